// The language files with the alarm names and the time information's texts.
#include "install/language_files.h"

#include <cstdio>

#include "install/root_text_file.h"

namespace install {
namespace {

// Maps an alarm bit number to its English and German names.
struct tstAlarmText {
  int nAlarm;
  const char* szEnglish;
  const char* szGerman;
};

// Names of the alarms in use. The German texts are written without umlauts,
// as the front display shows plain ASCII.
constexpr tstAlarmText kAlarmTexts[] = {
    {0, "System start", "Systemstart"},
    {2, "Power fail input 1", "Netzausfall Eingang 1"},
    {3, "Supply U1 too low", "Spannung U1 zu niedrig"},
    {4, "Supply U2 too low", "Spannung U2 zu niedrig"},
    {5, "Power fail input 2", "Netzausfall Eingang 2"},
    {6, "Power fail input 3", "Netzausfall Eingang 3"},
    {7, "Power fail input 4", "Netzausfall Eingang 4"},
    {8, "DCF out: no time zone", "DCF-Ausg.: keine Zone"},
    {9, "Time channel: no zone", "Zeitkanal: keine Zone"},
    {11, "Alarm input", "Alarmeingang"},
    {12, "Clock line 1 error", "Nebenuhrlinie 1 Fehler"},
    {13, "Line 1: no time zone", "Linie 1: keine Zone"},
    {14, "Clock line 2 error", "Nebenuhrlinie 2 Fehler"},
    {15, "Line 2: no time zone", "Linie 2: keine Zone"},
    {16, "Not synchronised", "Nicht synchronisiert"},
    {17, "Time source timeout", "Zeitquelle Timeout"},
    {18, "RTC time invalid", "RTC-Zeit ungueltig"},
    {19, "NTP no system peer", "NTP ohne Systempeer"},
    {20, "Quartz drift too big", "Quarzdrift zu gross"},
    {21, "NTP daemon failed", "NTP-Dienst gestoert"},
    {22, "NTP used as backup", "NTP als Reserve"},
    {23, "Time offset too big", "Zeitabweichung gross"},
    {24, "Mail not delivered", "Mail nicht zugestellt"},
    {25, "SNMP agent failed", "SNMP-Dienst gestoert"},
    {26, "SINEC: no time zone", "SINEC: keine Zone"},
    {27, "SINEC: foreign master", "SINEC: fremder Master"},
    {28, "SINEC: no telegram", "SINEC: kein Telegramm"},
    {30, "Red.: serial link lost", "Red.: seriell gestoert"},
    {31, "Red.: LAN link lost", "Red.: LAN gestoert"},
    {32, "Red.: became master", "Red.: wurde Master"},
    {33, "Slave offset too big", "Slave-Abweichung gross"},
    {34, "No time from source", "Keine Zeit von Quelle"},
    {38, "Serial 1: file error", "Seriell 1: Dateifehler"},
    {39, "Serial 1: no time zone", "Seriell 1: keine Zone"},
    {40, "Serial 2: file error", "Seriell 2: Dateifehler"},
    {41, "Serial 2: no time zone", "Seriell 2: keine Zone"},
    {44, "Switch: file error", "Schaltuhr: Dateifehler"},
    {45, "Switch: no time zone", "Schaltuhr: keine Zone"},
};

// Indexed like the languages; any language other than 1 falls back to English here and in the
// time-information texts.
constexpr const char* kVersions[kLanguageCount] = {"ENGLISH V1.00", "DEUTSCH V1.00"};

// Texts of the time information the daemon publishes itself: the NTP
// source when it is the device's own reference clock, or when there is none.
constexpr const char* kTimeInfoTexts[kLanguageCount] = {
    "\n[TIMEINFO_MENU]\nAntenna=Antenna\nNoSource=No source\n",
    "\n[TIMEINFO_MENU]\nAntenna=Antenne\nNoSource=Keine Quelle\n",
};

// One row per variant, one file per language. LanguageFileText ignores the variant, so both rows
// get identical texts.
const char* const kLanguageFiles[][kLanguageCount] = {
    {"/orbapp/bin/Language0.res", "/orbapp/bin/Language1.res"},
    {"/orbapp/bin/LYRLanguage0.res", "/orbapp/bin/LYRLanguage1.res"},
};

}  // namespace

// Linear search of kAlarmTexts. Language 1 gives German and any other value English. Numbers not
// in the table give "Alarm" with at least two digits: 1 gives "Alarm 01", 46 gives "Alarm 46". The
// buffer fits "Alarm " plus any int.
std::string AlarmName(int language, int n) {
  for (const tstAlarmText& text : kAlarmTexts) {
    if (text.nAlarm == n) return language == 1 ? text.szGerman : text.szEnglish;
  }
  char unused[24];
  std::snprintf(unused, sizeof(unused), "Alarm %02i", n);
  return unused;
}

std::string LanguageFileText(int language) {
  std::string text = "[VERSION]\nVersion=";
  text += kVersions[language == 1 ? 1 : 0];
  text += "\n\n[ALARMTEXT]\n";
  // Every bit from 0 to 63 gets a key, listed or not; Bit1, for example, is "Alarm 01".
  for (int n = 0; n < 64; ++n) {
    char key[16];
    std::snprintf(key, sizeof(key), "Bit%i=", n);
    text += key;
    text += AlarmName(language, n);
    text += "\n";
  }
  // The time-information section starts with a newline, which leaves a blank line after Bit63.
  text += kTimeInfoTexts[language == 1 ? 1 : 0];
  return text;
}

// Writes 2 × 2 = 4 files and stops at the first failure; files already written stay in place.
int InstallLanguageFiles(const std::string& root) {
  for (const auto& variant : kLanguageFiles) {
    for (int language = 0; language < kLanguageCount; ++language) {
      if (!WriteRootTextFile(root, variant[language], LanguageFileText(language))) return -1;
    }
  }
  return 0;
}

}  // namespace install
