// Precondition checks of the list, table and ini-file library.
//
// A violated precondition is a programming error of the caller. The check
// stays in every build (release builds define NDEBUG, so <cassert> would
// vanish there) and aborts the process with the failed condition.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FH_REQUIRE(cond)                                                                   \
  do {                                                                                     \
    if (!(cond)) {                                                                         \
      std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", __FILE__, __LINE__,      \
                   __func__, #cond);                                                       \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

// Every list and table operation needs a live list.
#define FH_REQUIRE_LIST(list) FH_REQUIRE((list) != nullptr && (list)->elementCount >= 0)
