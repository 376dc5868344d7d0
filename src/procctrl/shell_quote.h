// Text that comes from outside the daemon (the Shared data area, a USB
// stick) on its way into a shell command or a generated file.
//
// Such a text goes to the shell only as ONE single-quoted word, so that
// blanks, quotes, ';', '$' or '`' in it stay plain characters. A text with a
// line break or another control character is refused altogether: it could
// end a command line or add a line to a generated file.
#pragma once

#include <cstddef>
#include <string>

// True when the text holds a control character (below 0x20, or 0x7f).
bool HasControlChar(const char* text);

// Writes `text` as one shell word: enclosed in single quotes, every single
// quote written as '\''. An empty text gives ''. False (and *quoted left
// unchanged) for a null text or one with a control character.
bool ShellQuote(const char* text, std::string* quoted);

// The same into a fixed buffer of `size` bytes; false as above or when the
// quoted word does not fit (the buffer then holds an empty text).
bool ShellQuote(const char* text, char* buffer, size_t size);
