// A failed property is a crash to libFuzzer: it saves the input and stops, like any other fault.
#pragma once

#include <cstdio>
#include <cstdlib>

#define ORVANE_FUZZ_CHECK(condition)                                                         \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)
