// Test helpers: an ini file as the text SaveIniFile would write.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/filehand/mini.h"
#include "src/filehand/pcutils.h"

namespace filehand_test {

inline std::string IniText(const ListStruct* ini, bool* ok = nullptr) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  bool written = PrintIniFileToStream(stream, ini);
  fclose(stream);
  if (ok != nullptr) *ok = written;
  std::string text(buffer, size);
  free(buffer);
  return text;
}

// Reads every line of a text with ReadString; the lines joined with '|'
// after each.
inline std::string ReadAllLines(const std::string& text, int* lines) {
  FILE* stream = tmpfile();
  fwrite(text.data(), 1, text.size(), stream);
  rewind(stream);
  std::string out;
  *lines = 0;
  while (char* line = ReadString(stream)) {
    out += line;
    out += '|';
    free(line);
    ++*lines;
  }
  fclose(stream);
  return out;
}

}  // namespace filehand_test
