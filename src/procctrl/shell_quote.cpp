/*
 * Wraps outside text as one single-quoted shell word and refuses any text with a control
 * character; the buffer form builds the word as a string and copies it only when it fits.
 */
#include "src/procctrl/shell_quote.h"

#include <cstring>

bool HasControlChar(const char* text) {
  if (text == nullptr) return false;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

bool ShellQuote(const char* text, std::string* quoted) {
  if (text == nullptr || HasControlChar(text)) return false;
  std::string word = "'";
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\'') {
      // For example, it's becomes 'it'\''s'.
      word += "'\\''";  // end the quote, a quoted quote, quote again
    } else {
      word += *p;
    }
  }
  word += '\'';
  *quoted = word;
  return true;
}

bool ShellQuote(const char* text, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  std::string quoted;
  // The word plus its terminating zero must fit: "ab" becomes 'ab', which needs size 5.
  if (!ShellQuote(text, &quoted) || quoted.size() >= size) return false;
  std::memcpy(buffer, quoted.c_str(), quoted.size() + 1);
  return true;
}
