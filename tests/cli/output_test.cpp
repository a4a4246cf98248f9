#include "cli/output.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::cli {
namespace {

// A path in a message must read as the system spells it: Windows' separator as itself, never
// doubled; every control byte escaped everywhere, as in any other text.
TEST(PrintablePath, ShowsTheSeparatorAsItselfAndEscapesControls) {
  struct Case {
    std::string path;
    std::string windows;
    std::string posix;
  };
  const Case cases[] = {
      {"C:\\Users\\Zo\xC3\xAB\\m.map", "C:\\Users\\Zo\xC3\xAB\\m.map",
       "C:\\\\Users\\\\Zo\xC3\xAB\\\\m.map"},
      {"/home/z/m.map", "/home/z/m.map", "/home/z/m.map"},
      {"a\nb\x7F", "a\\x0Ab\\x7F", "a\\x0Ab\\x7F"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    EXPECT_EQ(PrintablePath(c.path), c.windows) << c.path;
#else
    EXPECT_EQ(PrintablePath(c.path), c.posix) << c.path;
#endif
  }
  // Texts from files keep their escaped backslash on every system.
  EXPECT_EQ(Printable("a\\b"), "a\\\\b");
}

}  // namespace
}  // namespace orvane::cli
