// Production data of the board and its one-line text form
// "<prod.nbr> <art.nbr> <hw version> <t0>.<t1>...<t7> <text5>".
//
// The text fields of the record are fixed width and a full field has no
// terminating zero (the article number "35041200" fills its 8 bytes), so they
// are copied into terminated buffers before printing. When reading, each word
// lands in a buffer as long as the whole line and is then cut to its field:
// an over-long word can neither overflow the record nor shift the words after
// it into the wrong fields.
#include "src/proddata/prod_data.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/io.h"
#include "src/proddata/field_text.h"

tstProdData stActProdData;

namespace {

// Longest line looked at; the words of a line can never be longer. The
// width 1023 of the words in the read format follows from it.
constexpr size_t kLineMax = 1024;
constexpr int kItems = 12;

}  // namespace

int WriteProdDataToFile(const char* path, const tstProdData* data) {
  FILE* file = plat::Fopen(path, "w");
  if (file == nullptr) {
    std::perror("WriteProdDataToFile fopen");
    return -1;
  }
  const FieldText<sizeof(data->szProdNbr)> prod(data->szProdNbr);
  const FieldText<sizeof(data->szArtNbr)> art(data->szArtNbr);
  const FieldText<sizeof(data->szHWVersion)> hw(data->szHWVersion);
  const FieldText<sizeof(data->szText5)> text5(data->szText5);
  const uint8_t* c = data->abyHWCode;
  std::fprintf(file, "%s %s %s %i.%i.%i.%i.%i.%i.%i.%i %s\n", prod.text, art.text, hw.text, c[0],
               c[1], c[2], c[3], c[4], c[5], c[6], c[7], text5.text);
  std::fclose(file);
  return 0;
}

int GetProdDataFromFile(const char* path, tstProdData* data) {
  FILE* file = plat::Fopen(path, "r");
  if (file == nullptr) {
    std::perror("GetProdDataFromFile fopen");
    return -1;
  }
  char line[kLineMax];
  const bool have_line = std::fgets(line, sizeof(line), file) != nullptr;
  std::fclose(file);

  char prod[kLineMax] = "";
  char art[kLineMax] = "";
  char hw[kLineMax] = "";
  char text5[kLineMax] = "";
  int code[8] = {};
  int items = 0;
  if (have_line) {
    items = std::sscanf(line, "%1023s %1023s %1023s %i.%i.%i.%i.%i.%i.%i.%i %1023s", prod, art, hw,
                        &code[0], &code[1], &code[2], &code[3], &code[4], &code[5], &code[6],
                        &code[7], text5);
  }
  if (items != kItems) {
    if (items < 0) items = 0;
    errno = EINVAL;
    std::perror("WriteProductData sscanf");
    std::printf("GetProdDataFromFile: %i of %i items read\n", items, kItems);
    return -1;
  }

  tstProdData record{};
  for (int i = 0; i < 8; ++i) record.abyHWCode[i] = static_cast<uint8_t>(code[i]);
  StoreFieldText(record.szProdNbr, prod);
  StoreFieldText(record.szArtNbr, art);
  StoreFieldText(record.szHWVersion, hw);
  StoreFieldText(record.szText5, text5);
  *data = record;
  return 0;
}
