// Regenerates the bundled example: make_example DIR writes canyon01.map and canyon01.ini there.
#include <cstdio>

#include "example_map.h"

// Exits with 2 for a wrong argument count and 1 when either file fails; DIR must already exist.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_example DIR\n");
    return 2;
  }
  switch (orvane::example::WriteExample(argv[1])) {
    case orvane::example::ExampleResult::Written:
      return 0;
    case orvane::example::ExampleResult::MapFailed:
      std::fprintf(stderr, "make_example: could not write %s/canyon01.map\n", argv[1]);
      return 1;
    // The map is saved first, so here the new canyon01.map is already in place.
    case orvane::example::ExampleResult::CatalogueFailed:
      std::fprintf(stderr, "make_example: could not write %s/canyon01.ini\n", argv[1]);
      return 1;
  }
  // Every case returns, so only a value outside the enumerators gets here.
  return 1;
}
