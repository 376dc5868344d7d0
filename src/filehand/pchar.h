// Heap-string functions.
//
// Functions whose names begin with Do change their argument in place and
// return it. All others return a new heap string that the caller releases
// with free(). A null input string gives a null result unless noted.
#pragma once

#include <time.h>

// New copy of s.
char* MallocPChar(const char* s);
// At most count characters from startIndex; "" for count 0; null when
// startIndex is at or beyond the end.
char* Copy(const char* s, int startIndex, int count);
// a followed by b. If either is null the other pointer itself is returned
// (no copy), so the result is only a new string when both are given.
char* Concatenated(const char* a, const char* b);
// The stringCount following const char* arguments joined (null ones
// skipped); null when stringCount is 0 or the result would be empty.
char* ConcatenatedStrings(int stringCount, ...);
// Copy of s with c appended unless s already ends with c.
char* EnsureEndsWith(const char* s, char c);

// Position of the first / last c in s, or -1.
int IndexOf(char c, const char* s);
int IndexOfLast(char c, const char* s);
// Position of the first occurrence of sub in s, or -1 (also for an empty sub).
int IndexOfPChar(const char* sub, const char* s);
// True if s begins / ends with the given text (always for an empty text).
bool StartsWith(const char* s, const char* prefix);
bool EndsWith(const char* s, const char* suffix);

// Text before / after the first c in s; null if s has no c.
char* LeftOf(char c, const char* s);
char* RightOf(char c, const char* s);

// Remove the characters of set at the start / end / both ends / anywhere.
char* DoTrimLeadingChars(const char* set, char* s);
char* DoTrimTrailingChars(const char* set, char* s);
char* DoTrimChars(const char* set, char* s);
char* DoTrimEmbeddedChars(const char* set, char* s);
// DoTrimChars with blank, tab, carriage return, line feed and form feed.
char* DoTrim(char* s);
char* Trim(const char* s);
char* TrimChars(const char* set, const char* s);
char* TrimLeadingChars(const char* set, const char* s);
char* TrimTrailingChars(const char* set, const char* s);
char* TrimEmbeddedChars(const char* set, const char* s);

// Deletes up to count characters from startIndex (nothing when startIndex is
// at or beyond the end or count < 1).
char* DoDelete(char* s, int startIndex, int count);
char* Delete(const char* s, int startIndex, int count);
// Copy(s, startIndex, count), and that part deleted from s.
char* Grab(char* s, int startIndex, int count);
// Every non-overlapping occurrence of oldText (from the left) replaced.
char* ReplaceAll(const char* oldText, const char* newText, const char* text);

// Case conversion: ASCII letters and the Latin-1 letters of the display font.
char* DoLowerCase(char* s);
char* DoUpperCase(char* s);
char* LowerCase(const char* s);
char* UpperCase(const char* s);

// Decimal value of s (as strtoul on a 32-bit system, taken as int); def when
// s is null, empty or has characters after the number.
int PCharToIntDef(const char* s, int def);
char* IntToPChar(int n);
// "YYYY-MM-DD hh:mm:ss" of a broken-down time / of the current local time.
char* DateTime(const struct tm* tm);
char* DateTimeNow();
