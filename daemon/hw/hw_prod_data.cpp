// Production data from its text file to the board's FRAM.
#include "daemon/hw/hw_prod_data.h"

#include "daemon/hw/hw_fram.h"
#include "src/proddata/prod_data.h"

int WriteProductData(const char* path) {
  tstProdData record{};
  if (GetProdDataFromFile(path, &record) != 0) return -1;
  return WriteI2CProdData(record) == 0 ? 0 : -1;
}
