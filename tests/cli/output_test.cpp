// How text from strangers' files is shown in text output and in messages.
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

TEST(Printable, ControlsAndBackslashesAreEscaped) {
  const struct {
    std::string bytes, printable, quoted;
  } cases[] = {
      {"Spawn Points", "Spawn Points", "\"Spawn Points\""},
      {"a\\b", "a\\\\b", "\"a\\\\b\""},
      {"tab\there\n", "tab\\x09here\\x0A", "\"tab\\x09here\\x0A\""},
      {std::string("nul\0", 4) + "\x7F\x1B[2J", "nul\\x00\\x7F\\x1B[2J",
       "\"nul\\x00\\x7F\\x1B[2J\""},
      // A quote is the name's own inside a message's quotes.
      {"say \"hi\"", "say \"hi\"", "\"say \\\"hi\\\"\""},
      // C1 controls in UTF-8 (U+0085, U+009B, U+0080, U+009F) are controls too.
      {"a\xC2\x85z", "a\\xC2\\x85z", "\"a\\xC2\\x85z\""},
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m", "\"\\xC2\\x9B31m\""},
      {"\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F", "\"\\xC2\\x80\\xC2\\x9F\""},
      // The rest of UTF-8 and bytes of an 8-bit code page pass unchanged.
      {"\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9", "\"\xC2\xA0\xC3\xA9\""},
      {"\x85\x9B\xC2", "\x85\x9B\xC2", "\"\x85\x9B\xC2\""},
      {"\xC2\xC2\x85", "\xC2\\xC2\\x85", "\"\xC2\\xC2\\x85\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Printable(c.bytes), c.printable) << c.printable;
    EXPECT_EQ(Quoted(c.bytes), c.quoted) << c.printable;
  }
}

}  // namespace
}  // namespace orvane::cli
