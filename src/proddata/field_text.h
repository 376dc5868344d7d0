// Fixed-width text fields of the board's records (production data, version
// records) hold no terminating zero when they are full. FieldText makes a
// terminated copy for printing; StoreFieldText fills a field from a string,
// cut to the field and padded with zeros.
#pragma once

#include <cstddef>
#include <cstring>

template <size_t N>
struct FieldText {
  explicit FieldText(const char (&field)[N]) {
    std::memcpy(text, field, N);
    text[N] = '\0';
  }
  char text[N + 1];
};

template <size_t N>
void StoreFieldText(char (&field)[N], const char* text) {
  const size_t len = strnlen(text, N);
  std::memset(field, 0, N);
  std::memcpy(field, text, len);
}
