// The language files of the device: "/orbapp/bin/Language0.res" (English)
// and "/orbapp/bin/Language1.res" (German), with the same content under the
// LYR names "/orbapp/bin/LYRLanguage0.res" and "LYRLanguage1.res". Each is an
// ini file with the alarm names (section "ALARMTEXT", keys "Bit0" ..
// "Bit63", at most 22 characters) and the file's version (section
// "VERSION", key "Version").
#pragma once

#include <string>

namespace install {

constexpr int kLanguageCount = 2;  // 0 English, 1 German

// The name of alarm n (0..63) in a language: the number ("Alarm 46") for
// numbers not in use.
std::string AlarmName(int language, int n);
// The text of a language file.
std::string LanguageFileText(int language);
// Writes the four language files into the device root. 0, or -1 with a
// message on stderr.
int InstallLanguageFiles(const std::string& root);

}  // namespace install
