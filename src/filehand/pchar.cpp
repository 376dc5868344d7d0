// Heap-string functions.
#include "src/filehand/pchar.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "src/filehand/precondition.h"

namespace {

// Every string built in this file is later released with free(), so it is allocated with malloc.
// The first byte is set so the buffer is a valid empty string even before it is filled.
char* NewString(size_t length) {
  char* s = static_cast<char*>(malloc(length + 1));
  if (s != nullptr) s[0] = '\0';
  return s;
}

// The '\0' test is needed because strchr finds the terminator of set when searching for '\0'.
// Without it the end of s would count as a member of set, and the trim loops would run past it.
bool InSet(const char* set, char c) { return c != '\0' && strchr(set, c) != nullptr; }

// Latin-1 capitals of the display font that have a lower-case partner at
// code + 32. The other codes of the range (194, 202, 208, 212, 215, 216, 219,
// 222) are not converted.
bool IsConvertedCapital(unsigned char c) {
  static const unsigned char kCapitals[] = {192, 193, 195, 196, 197, 198, 199, 200,
                                            201, 203, 204, 205, 206, 207, 209, 210,
                                            211, 213, 214, 217, 218, 220, 221};
  for (unsigned char capital : kCapitals) {
    if (capital == c) return true;
  }
  return false;
}

char LowerChar(char c) {
  // The character is taken as unsigned char so that codes above 127 compare as 128 to 255 instead
  // of as negative values where char is signed.
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (IsConvertedCapital(u)) return static_cast<char>(u + 32);
  return c;
}

char UpperChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  // A code from 224 up is converted only when its partner at code - 32 is in the capital table.
  // This keeps the upper- and lower-case mappings inverse of each other for every converted
  // letter.
  if (u >= 224 && IsConvertedCapital(static_cast<unsigned char>(u - 32))) {
    return static_cast<char>(u - 32);
  }
  return c;
}

// Applies an in-place operation to a new copy.
char* OnCopy(const char* s, char* (*op)(char*)) {
  // A null input and a failed allocation both give null, so op never sees a null string.
  char* copy = MallocPChar(s);
  return copy == nullptr ? nullptr : op(copy);
}

char* OnCopy(const char* set, const char* s, char* (*op)(const char*, char*)) {
  char* copy = MallocPChar(s);
  return copy == nullptr ? nullptr : op(set, copy);
}

}  // namespace

char* MallocPChar(const char* s) {
  if (s == nullptr) return nullptr;
  size_t length = strlen(s);
  char* copy = NewString(length);
  if (copy != nullptr) memcpy(copy, s, length + 1);
  return copy;
}

char* Copy(const char* s, int startIndex, int count) {
  FH_REQUIRE(startIndex >= 0 && count >= 0);
  if (s == nullptr) return nullptr;
  size_t length = strlen(s);
  size_t start = static_cast<size_t>(startIndex);
  // When start equals the length the result is null, not "". For example, Copy("abc", 3, 1) and
  // Copy("", 0, 0) are null, while Copy("abcdef", 2, 10) takes n = min(4, 10) = 4 and gives
  // "cdef".
  if (start >= length) return nullptr;
  size_t n = length - start;
  if (static_cast<size_t>(count) < n) n = static_cast<size_t>(count);
  char* copy = NewString(n);
  if (copy == nullptr) return nullptr;
  memcpy(copy, s + start, n);
  copy[n] = '\0';
  return copy;
}

char* Concatenated(const char* a, const char* b) {
  if (a == nullptr) return const_cast<char*>(b);
  if (b == nullptr) return const_cast<char*>(a);
  size_t la = strlen(a);
  size_t lb = strlen(b);
  char* joined = NewString(la + lb);
  if (joined == nullptr) return nullptr;
  memcpy(joined, a, la);
  memcpy(joined + la, b, lb + 1);
  return joined;
}

// The arguments are walked twice: first to sum the lengths for a single allocation, then to copy.
// va_copy is needed because a va_list can be consumed only once.
char* ConcatenatedStrings(int stringCount, ...) {
  FH_REQUIRE(stringCount >= 0);
  va_list args;
  va_start(args, stringCount);
  va_list again;
  va_copy(again, args);
  size_t total = 0;
  for (int i = 0; i < stringCount; ++i) {
    const char* s = va_arg(args, const char*);
    if (s != nullptr) total += strlen(s);
  }
  va_end(args);
  // A total of 0 gives null, so a call whose arguments are all null or all empty returns null
  // rather than "".
  char* joined = total == 0 ? nullptr : NewString(total);
  if (joined != nullptr) {
    size_t at = 0;
    for (int i = 0; i < stringCount; ++i) {
      const char* s = va_arg(again, const char*);
      if (s == nullptr) continue;
      size_t n = strlen(s);
      memcpy(joined + at, s, n);
      at += n;
    }
    joined[at] = '\0';
  }
  va_end(again);
  return joined;
}

char* EnsureEndsWith(const char* s, char c) {
  if (s == nullptr) return nullptr;
  size_t length = strlen(s);
  if (length > 0 && s[length - 1] == c) return MallocPChar(s);
  // NewString(length + 1) reserves length + 2 bytes, room for c and the terminator. An empty s
  // gives a string of just c, for example "/".
  char* result = NewString(length + 1);
  if (result == nullptr) return nullptr;
  memcpy(result, s, length);
  result[length] = c;
  result[length + 1] = '\0';
  return result;
}

int IndexOf(char c, const char* s) {
  // A c of '\0' is rejected because strchr would find the terminator and report the length of s.
  if (s == nullptr || c == '\0') return -1;
  const char* at = strchr(s, c);
  return at == nullptr ? -1 : static_cast<int>(at - s);
}

int IndexOfLast(char c, const char* s) {
  if (s == nullptr || c == '\0') return -1;
  const char* at = strrchr(s, c);
  return at == nullptr ? -1 : static_cast<int>(at - s);
}

int IndexOfPChar(const char* sub, const char* s) {
  // An empty sub is rejected because strstr would match it at position 0.
  if (sub == nullptr || s == nullptr || *sub == '\0') return -1;
  const char* at = strstr(s, sub);
  return at == nullptr ? -1 : static_cast<int>(at - s);
}

bool StartsWith(const char* s, const char* prefix) {
  FH_REQUIRE(s != nullptr && prefix != nullptr);
  // Only strlen(prefix) characters are compared, so a shorter s fails at its terminator and an
  // empty prefix always matches.
  return strncmp(s, prefix, strlen(prefix)) == 0;
}

bool EndsWith(const char* s, const char* suffix) {
  FH_REQUIRE(s != nullptr && suffix != nullptr);
  size_t ls = strlen(s);
  size_t lx = strlen(suffix);
  // The length test comes first because s + ls - lx would point before s when the suffix is
  // longer.
  return lx <= ls && strcmp(s + ls - lx, suffix) == 0;
}

char* LeftOf(char c, const char* s) {
  int at = IndexOf(c, s);
  if (at < 0) return nullptr;
  // The count is the position of c, so LeftOf('=', "a=b") gives "a", and a c in the first position
  // gives "".
  return Copy(s, 0, at);
}

char* RightOf(char c, const char* s) {
  int at = IndexOf(c, s);
  if (at < 0) return nullptr;
  // When c is the last character, s + at + 1 points at the terminator and the result is "".
  return MallocPChar(s + at + 1);
}

char* DoTrimLeadingChars(const char* set, char* s) {
  if (s == nullptr || set == nullptr) return s;
  size_t skip = 0;
  while (InSet(set, s[skip])) ++skip;
  // memmove is used because source and target overlap. The + 1 moves the terminator too.
  if (skip > 0) memmove(s, s + skip, strlen(s + skip) + 1);
  return s;
}

char* DoTrimTrailingChars(const char* set, char* s) {
  if (s == nullptr || set == nullptr) return s;
  size_t length = strlen(s);
  while (length > 0 && InSet(set, s[length - 1])) --length;
  s[length] = '\0';
  return s;
}

char* DoTrimChars(const char* set, char* s) {
  // The trailing characters are cut first, so the memmove of the leading trim moves fewer bytes.
  return DoTrimLeadingChars(set, DoTrimTrailingChars(set, s));
}

char* DoTrimEmbeddedChars(const char* set, char* s) {
  if (s == nullptr || set == nullptr) return s;
  char* out = s;
  // The write pointer never passes the read pointer, so compacting in place cannot overwrite
  // characters not yet read.
  for (const char* in = s; *in != '\0'; ++in) {
    if (!InSet(set, *in)) *out++ = *in;
  }
  *out = '\0';
  return s;
}

char* DoTrim(char* s) { return DoTrimChars(" \t\r\n\f", s); }
char* Trim(const char* s) { return OnCopy(s, DoTrim); }
char* TrimChars(const char* set, const char* s) { return OnCopy(set, s, DoTrimChars); }
char* TrimLeadingChars(const char* set, const char* s) {
  return OnCopy(set, s, DoTrimLeadingChars);
}
char* TrimTrailingChars(const char* set, const char* s) {
  return OnCopy(set, s, DoTrimTrailingChars);
}
char* TrimEmbeddedChars(const char* set, const char* s) {
  return OnCopy(set, s, DoTrimEmbeddedChars);
}

char* DoDelete(char* s, int startIndex, int count) {
  FH_REQUIRE(startIndex >= 0 && count >= 0);
  if (s == nullptr || count < 1) return s;
  size_t length = strlen(s);
  size_t start = static_cast<size_t>(startIndex);
  if (start >= length) return s;
  size_t n = length - start;
  if (static_cast<size_t>(count) < n) n = static_cast<size_t>(count);
  // Example: "abcdef" with startIndex 1 and count 2 gives n = 2 and moves 6 - 1 - 2 + 1 = 4 bytes
  // ("ef" and the terminator) to s + 1, giving "adef".
  memmove(s + start, s + start + n, length - start - n + 1);
  return s;
}

char* Delete(const char* s, int startIndex, int count) {
  FH_REQUIRE(startIndex >= 0 && count >= 0);
  char* copy = MallocPChar(s);
  return copy == nullptr ? nullptr : DoDelete(copy, startIndex, count);
}

char* Grab(char* s, int startIndex, int count) {
  // The part is copied before the deletion shifts the text. A startIndex at or beyond the end
  // gives a null part and leaves s unchanged.
  char* part = Copy(s, startIndex, count);
  DoDelete(s, startIndex, count);
  return part;
}

char* ReplaceAll(const char* oldText, const char* newText, const char* text) {
  if (oldText == nullptr || newText == nullptr || text == nullptr) return nullptr;
  size_t lo = strlen(oldText);
  // An empty oldText returns a plain copy, since strstr would match it at every position and the
  // loops would never advance.
  if (lo == 0) return MallocPChar(text);
  size_t ln = strlen(newText);
  size_t hits = 0;
  // Each search resumes after the previous match, so matches do not overlap. Replacing "aa" in
  // "aaa" counts 1 hit and gives "b" followed by "a".
  for (const char* at = strstr(text, oldText); at != nullptr; at = strstr(at + lo, oldText)) {
    ++hits;
  }
  // The exact result length is known before copying. For "a-b-c" with "-" replaced by "--": 5 - 2
  // * 1 + 2 * 2 = 7.
  size_t length = strlen(text) - hits * lo + hits * ln;
  char* result = NewString(length);
  if (result == nullptr) return nullptr;
  char* out = result;
  const char* in = text;
  for (const char* at = strstr(in, oldText); at != nullptr; at = strstr(in, oldText)) {
    memcpy(out, in, static_cast<size_t>(at - in));
    out += at - in;
    memcpy(out, newText, ln);
    out += ln;
    in = at + lo;
  }
  // strcpy copies the text after the last match, including its terminator.
  strcpy(out, in);
  return result;
}

char* DoLowerCase(char* s) {
  if (s == nullptr) return nullptr;
  for (char* p = s; *p != '\0'; ++p) *p = LowerChar(*p);
  return s;
}

char* DoUpperCase(char* s) {
  if (s == nullptr) return nullptr;
  for (char* p = s; *p != '\0'; ++p) *p = UpperChar(*p);
  return s;
}

char* LowerCase(const char* s) { return OnCopy(s, DoLowerCase); }
char* UpperCase(const char* s) { return OnCopy(s, DoUpperCase); }

int PCharToIntDef(const char* s, int def) {
  if (s == nullptr || *s == '\0') return def;
  // strtoul of the 32-bit target: optional blanks and sign, decimal digits,
  // out-of-range magnitudes saturate at 0xFFFFFFFF, a minus sign negates
  // modulo 2^32. Done with a 64-bit conversion so that 64-bit hosts agree.
  const char* p = s;
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // A digit must follow the optional sign. This rejects "+", "-" and a second sign or blank, which
  // strtoull would otherwise accept.
  if (!isdigit(static_cast<unsigned char>(*p))) return def;
  errno = 0;
  char* end = nullptr;
  unsigned long long magnitude = strtoull(p, &end, 10);
  // Any character after the digits, including a trailing blank, gives def: "12 " returns def.
  if (*end != '\0') return def;
  uint32_t value;
  // Overflow saturates whatever the sign, so both "99999999999" and "-99999999999" give
  // UINT32_MAX, which becomes -1.
  if (errno == ERANGE || magnitude > UINT32_MAX) {
    value = UINT32_MAX;
  } else {
    value = static_cast<uint32_t>(magnitude);
    // Negation is modulo 2^32. "-5" gives 4294967291, which is -5 as int32. "3000000000" stays
    // unsigned and comes out as -1294967296.
    if (negative) value = 0u - value;
  }
  return static_cast<int>(static_cast<int32_t>(value));
}

char* IntToPChar(int n) {
  char text[16];
  // snprintf bounds the write to the buffer. The longest 32-bit text, "-2147483648", needs 12 of
  // its 16 bytes.
  snprintf(text, sizeof text, "%d", n);
  return MallocPChar(text);
}

char* DateTime(const struct tm* tm) {
  if (tm == nullptr) return nullptr;
  // The 19 characters of "YYYY-MM-DD hh:mm:ss" plus the terminator fill the 20 bytes given to
  // strftime. A longer result, such as a year past four digits, makes strftime return 0 and the
  // function return null.
  char* text = NewString(19);
  if (text == nullptr) return nullptr;
  if (strftime(text, 20, "%Y-%m-%d %H:%M:%S", tm) == 0) {
    free(text);
    return nullptr;
  }
  return text;
}

char* DateTimeNow() {
  time_t now = plat::Time();
  struct tm local;
  // localtime_r fills this local struct instead of a shared static one, so concurrent callers do
  // not overwrite each other's result.
  if (localtime_r(&now, &local) == nullptr) return nullptr;
  return DateTime(&local);
}
