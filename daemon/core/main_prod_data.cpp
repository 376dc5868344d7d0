// The production data check at the start of the daemon: the board must
// carry the type code of this product; a production data file in "/var/log"
// is written to the board first. The article number selects the variant.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "daemon/core/daemon_main.h"
#include "daemon/core/feature_set.h"
#include "daemon/hw/hw_fram.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/hw/hw_prod_data.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"
#include "src/proddata/prod_data.h"

namespace {

constexpr const char* kProdDataInput = "/var/log/ProductVersion.txt";
constexpr const char* kProdDataOutput = "/ram/ProductVersion.txt";
// A production data file with this production number is a test record: it
// stays and is written to the board at every start.
constexpr const char* kTestProdNbr = "12345678";
constexpr size_t kVariantChars = 6;

bool RightHardware(const tstProdData& data) {
  return std::memcmp(data.abyHWCode, ORB_TYPE_CODE1, sizeof ORB_TYPE_CODE1) == 0;
}

bool TestRecord(const tstProdData& data) {
  return std::strncmp(data.szProdNbr, kTestProdNbr, std::strlen(kTestProdNbr)) == 0;
}

// The file in "/var/log" goes to the board. 0, or -1 to end the start.
int WriteProdDataFile() {
  InitGPIOPin(kGpioFramWriteProtect, 1, 1);
  if (WriteProductData(kProdDataInput) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "main: product data not written");
  } else {
    PrintLogMsg(LOG_TYPE_INFO, "main: write product data");
  }
  if (ReadI2CProdData(&stActProdData) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "main: error can't read prod.data 2");
    GetProdDataFromFile(kProdDataInput, &stActProdData);
    if (!TestRecord(stActProdData)) return -1;
  } else if (!TestRecord(stActProdData)) {
    plat::System("rm /var/log/ProductVersion.txt");
  }
  if (!RightHardware(stActProdData)) {
    PrintLogMsg(LOG_TYPE_ERROR, "main: wrong hardware 2");
    WriteProdDataToFile(kProdDataOutput, &stActProdData);
    return -1;
  }
  return 0;
}

void SelectVariant() {
  const char* art = stActProdData.szArtNbr;
  if (std::strncmp(art, ORB_ARTICLE_PREFIX, kVariantChars) == 0) {
    lProdORBFeatureSet.fetch_or(PROD_FEATURE_BASE | PROD_FEATURE_ORB);
    PrintLogMsg(LOG_TYPE_INFO, "main: lProdORBFeatureSet ORB7710");
  } else if (std::strncmp(art, LYR_ARTICLE_PREFIX, kVariantChars) == 0) {
    lProdORBFeatureSet.fetch_or(PROD_FEATURE_BASE | PROD_FEATURE_LYR);
    PrintLogMsg(LOG_TYPE_INFO, "main: lProdORBFeatureSet LYR7710");
  } else {
    lProdORBFeatureSet.fetch_or(PROD_FEATURE_BASE | PROD_FEATURE_LYR);
    const unsigned char* c = reinterpret_cast<const unsigned char*>(art);
    PrintLogMsgF(LOG_TYPE_INFO, "main: lProdORBFeatureSet: else path!: %x,%x,%x,%x,%x,%x", c[0],
                 c[1], c[2], c[3], c[4], c[5]);
  }
}

}  // namespace

int CheckProductionData() {
  if (ReadI2CProdData(&stActProdData) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "main:  error can't read prod.data 1");
    std::memset(stActProdData.abyHWCode, 0, sizeof stActProdData.abyHWCode);
  }
  struct stat st;
  const bool have_file = plat::Stat(kProdDataInput, &st) == 0;
  if (!RightHardware(stActProdData) && !have_file) {
    std::perror("main: stat 1");
    WriteProdDataToFile(kProdDataOutput, &stActProdData);
    PrintLogMsg(LOG_TYPE_ERROR, "main: wrong hardware 1");
    return -1;
  }
  if (have_file && WriteProdDataFile() != 0) return -1;
  WriteProdDataToFile(kProdDataOutput, &stActProdData);
  SelectVariant();
  return 0;
}
