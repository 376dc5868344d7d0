// The maker's seasons: UTC first, then local-time rules of the whole world
// from west to east, one or more cities per rule. Each name is the zone's
// region and city as the time-zone database names it.
#include "tools/seasongen/zone_list.h"

#include "src/orb_util/season_types.h"

namespace seasongen {
namespace {

constexpr ZoneSpec kZones[] = {
    {"Etc/UTC", "UTC"},
    // UTC-11 .. UTC-9
    {"Pacific/Pago_Pago"},
    {"Pacific/Honolulu"},
    {"Pacific/Marquesas"},
    {"America/Anchorage"},
    // UTC-8 .. UTC-6
    {"America/Los_Angeles"},
    {"America/Denver"},
    {"America/Phoenix"},
    {"America/Chicago"},
    {"America/Mexico_City"},
    {"Pacific/Easter"},
    // UTC-5 .. UTC-3
    {"America/New_York"},
    {"America/Havana"},
    {"America/Bogota"},
    {"America/Lima"},
    {"America/Halifax"},
    {"America/Caracas"},
    {"America/Santiago"},
    {"America/St_Johns"},
    {"America/Sao_Paulo"},
    {"America/Argentina/Buenos_Aires"},
    {"America/Montevideo"},
    {"America/Miquelon"},
    // UTC-2 .. UTC
    {"America/Noronha"},
    {"Atlantic/Azores"},
    {"Atlantic/Cape_Verde"},
    {"Europe/London"},
    {"Europe/Lisbon"},
    {"Africa/Abidjan"},
    {"Antarctica/Troll"},
    // UTC+1
    {"Europe/Berlin"},
    {"Europe/Paris"},
    {"Europe/Rome"},
    {"Europe/Madrid"},
    {"Europe/Warsaw"},
    {"Africa/Lagos"},
    // UTC+2
    {"Europe/Athens"},
    {"Europe/Helsinki"},
    {"Europe/Kyiv"},
    {"Europe/Chisinau"},
    {"Africa/Cairo"},
    {"Africa/Johannesburg"},
    {"Asia/Jerusalem"},
    {"Asia/Beirut"},
    // UTC+3 .. UTC+4:30
    {"Europe/Istanbul"},
    {"Europe/Moscow"},
    {"Asia/Riyadh"},
    {"Africa/Nairobi"},
    {"Asia/Tehran"},
    {"Asia/Dubai"},
    {"Asia/Kabul"},
    // UTC+5 .. UTC+6:30
    {"Asia/Karachi"},
    {"Asia/Yekaterinburg"},
    {"Asia/Tashkent"},
    {"Asia/Kolkata"},
    {"Asia/Kathmandu"},
    {"Asia/Dhaka"},
    {"Asia/Yangon"},
    // UTC+7 .. UTC+8:45
    {"Asia/Bangkok"},
    {"Asia/Jakarta"},
    {"Asia/Shanghai"},
    {"Asia/Singapore"},
    {"Asia/Taipei"},
    {"Australia/Perth"},
    {"Australia/Eucla"},
    // UTC+9 .. UTC+10:30
    {"Asia/Tokyo"},
    {"Asia/Seoul"},
    {"Australia/Darwin"},
    {"Australia/Adelaide"},
    {"Australia/Brisbane"},
    {"Australia/Sydney"},
    {"Asia/Vladivostok"},
    {"Australia/Lord_Howe"},
    // UTC+11 .. UTC+14
    {"Pacific/Noumea"},
    {"Pacific/Norfolk"},
    {"Pacific/Auckland"},
    {"Pacific/Fiji"},
    {"Pacific/Chatham"},
    {"Pacific/Tongatapu"},
    {"Pacific/Kiritimati"},
};

static_assert(sizeof(kZones) / sizeof(kZones[0]) == SEASON_MAKER_COUNT, "one zone per season of the maker's table");

}  // namespace

const ZoneSpec* MakerZones() { return kZones; }
const char* SeasonName(const ZoneSpec& entry) { return entry.name != nullptr ? entry.name : entry.zone; }
size_t MakerZoneCount() { return sizeof(kZones) / sizeof(kZones[0]); }

}  // namespace seasongen
