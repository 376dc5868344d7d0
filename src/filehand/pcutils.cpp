// Line reading and direct lookups in ini-format files.
#include "src/filehand/pcutils.h"

#include <cstdlib>
#include <cstring>

#include "platform/io.h"
#include "src/filehand/pchar.h"
#include "src/filehand/precondition.h"

namespace {

constexpr size_t kLineStart = 8;  // first buffer size of ReadString
constexpr size_t kLineGrowth = 7; // bytes added whenever the buffer is full

// Trimmed, upper-cased copy; null for null.
char* UpperTrimmed(const char* s) { return DoUpperCase(Trim(s)); }

// The inner text of a section header line ("[name]"), trimmed and upper-cased,
// or null if the (trimmed) line is no header.
char* HeaderName(const char* line) {
  char* trimmed = Trim(line);
  char* name = nullptr;
  size_t length = trimmed == nullptr ? 0 : strlen(trimmed);
  if (length > 2 && trimmed[0] == '[' && trimmed[length - 1] == ']') {
    char* inner = Copy(trimmed, 1, static_cast<int>(length - 2));
    name = UpperTrimmed(inner);
    free(inner);
  }
  free(trimmed);
  return name;
}

// The right part of line if its left part (before the first '=') names key.
char* ValueIfKey(const char* line, const char* key) {
  char* left = LeftOf('=', line);
  if (left == nullptr) return nullptr;
  char* name = UpperTrimmed(left);
  free(left);
  char* value = nullptr;
  if (name != nullptr && strcmp(name, key) == 0) value = RightOf('=', line);
  free(name);
  return value;
}

}  // namespace

char* ReadString(FILE* stream) {
  FH_REQUIRE(stream != nullptr);
  size_t size = kLineStart;
  size_t length = 0;
  char* line = static_cast<char*>(malloc(size));
  if (line == nullptr) return nullptr;
  int c = EOF;
  while ((c = getc(stream)) != EOF) {
    if (length + 2 > size) {  // room for this character and the terminator
      char* bigger = static_cast<char*>(realloc(line, size + kLineGrowth));
      if (bigger == nullptr) {
        ungetc(c, stream);
        line[length] = '\0';
        return line;
      }
      line = bigger;
      size += kLineGrowth;
    }
    line[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (length == 0) {
    free(line);
    return nullptr;
  }
  if (line[length - 1] != '\n') {
    if (length + 2 > size) {
      char* bigger = static_cast<char*>(realloc(line, size + kLineGrowth));
      if (bigger == nullptr) {
        line[length] = '\0';
        return line;
      }
      line = bigger;
    }
    line[length++] = '\n';
  }
  line[length] = '\0';
  return line;
}

char* GetINI(const char* filename, const char* section, const char* key) {
  FH_REQUIRE(filename != nullptr && key != nullptr);
  FILE* file = plat::Fopen(filename, "r");
  if (file == nullptr) return nullptr;
  char* wantedKey = UpperTrimmed(key);
  char* wantedSection = UpperTrimmed(section);
  if (wantedSection != nullptr && wantedSection[0] == '\0') {
    free(wantedSection);
    wantedSection = nullptr;
  }
  bool active = wantedSection == nullptr;
  char* value = nullptr;
  char* line = nullptr;
  while (value == nullptr && wantedKey != nullptr && (line = ReadString(file)) != nullptr) {
    DoTrimEmbeddedChars("\n\r\f", line);
    char* header = wantedSection != nullptr ? HeaderName(line) : nullptr;
    if (header != nullptr) {
      active = strcmp(header, wantedSection) == 0;
      free(header);
    } else if (active) {
      value = ValueIfKey(line, wantedKey);
    }
    free(line);
  }
  fclose(file);
  free(wantedSection);
  free(wantedKey);
  return value;
}
