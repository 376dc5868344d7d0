// MAIL: alarm e-mail.
#include <cstdio>

#include "daemon/config/config_codec.h"
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

// Section indices into the block's {"MAIL", "NETWORK"}.
constexpr uint8_t kMail = 0;
constexpr uint8_t kNetwork = 1;
constexpr const char* kMailSection = "MAIL";

#define CFG_REC tstMailConfig
// Hostname comes from the NETWORK section and has no area slot; it is read only to build the
// default sender address.
constexpr tstCfgKey kMailKeys[] = {
    CFG_U8(kMail, "Mode", byMode, OFS_MAIL_MODE, "0"),
    CFG_MASK(kMail, "Mailmask", abyMask, OFS_MAIL_MASK, CFG_MASK_ALL),
    CFG_TEXT(kMail, "Mailservername", szServer, OFS_MAIL_SERVER, ""),
    CFG_U32_FIX(kMail, "Mailserverport", lPort, OFS_MAIL_PORT, "25", Alias, 0xffffffffu),
    CFG_TEXT(kMail, "Dest_addr1", szDest1, OFS_MAIL_DEST1, ""),
    CFG_TEXT(kMail, "Dest_addr2", szDest2, OFS_MAIL_DEST2, ""),
    CFG_TEXT(kMail, "Reply_addr", szReply, OFS_MAIL_REPLY, MAIL_DEFAULT_REPLY),
    CFG_TEXT(kMail, "From_addr", szFrom, OFS_MAIL_FROM, ""),
    CFG_U8(kMail, "AuthMode", byAuthMode, OFS_MAIL_AUTHMODE, "0"),
    CFG_TEXT(kMail, "User", szUser, OFS_MAIL_USER, ""),
    CFG_TEXT(kMail, "Password", szPassword, OFS_MAIL_PASSWORD, ""),
    CFG_TEXT(kNetwork, "Hostname", szHostname, CFG_NO_SLOT, ""),
};
#undef CFG_REC

constexpr tstCfgBlock kMailBlocks[] = {{kMailKeys, CfgCount(kMailKeys), {kMailSection, "NETWORK"}, 0, 0}};

}  // namespace

const tstCfgGroupSchema stCfgMAIL = {"MAIL", {&CFG_GROUP_MAIL, nullptr, nullptr}, kMailBlocks,
                                     CfgCount(kMailBlocks), FillMailConfigData, SaveMailConfig};

void GetMAILConfig(tstMailConfig* config) {
  CConfigReadLock lock;
  LoadCfgGroup(stCfgMAIL, config, sizeof *config);
  // The sender defaults only when ReadConfigFile finds no From_addr; otherwise the stored value is
  // kept as loaded.
  if (ReadConfigFile(kMailSection, "From_addr") == nullptr) {
    // The device's own name at the maker's mail domain.
    const char* host = config->szHostname[0] != '\0' ? config->szHostname : MAIL_DEFAULT_HOST;
    // Room for host, '@' and domain; snprintf cuts a longer result, and CopyTextField cuts it
    // again to szFrom's size. A host of "clock1" gives "clock1@" followed by the default domain.
    char from[2 * CFG_ADDRESS_LEN];
    std::snprintf(from, sizeof from, "%s@%s", host, MAIL_DEFAULT_DOMAIN);
    CopyTextField(config->szFrom, sizeof config->szFrom, from);
  }
}

void FillMailConfigData() {
  tstMailConfig config;
  GetMAILConfig(&config);
  PublishCfgGroup(stCfgMAIL, &config);
}

// The record is only scratch space for SaveCfgGroup to fetch the published values into.
CfgSave SaveMailConfig() {
  tstMailConfig config;
  return SaveCfgGroup(stCfgMAIL, &config, sizeof config);
}
