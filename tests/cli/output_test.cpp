// How text from strangers' files is shown in text output and in messages.
#include "cli/output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/forwarding_platform.h"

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

// Standard output and standard error as the tool reaches them, kept; standard output can be made
// to refuse every write from the `failFrom`th on.
struct StreamsPlatform : test::ForwardingPlatform {
  platform::FileResult WriteStandard(platform::StandardStream stream, std::string_view text,
                                     platform::FileError* error) override {
    if (stream == platform::StandardStream::Error) {
      err += text;
      return platform::FileResult::Ok;
    }
    if (outWrites.size() >= failFrom) {
      if (error != nullptr)
        *error = platform::FileError{platform::Refusal::None, EIO};
      return platform::FileResult::Failed;
    }
    outWrites.emplace_back(text);
    return platform::FileResult::Ok;
  }
  std::size_t failFrom = SIZE_MAX;
  std::vector<std::string> outWrites;
  std::string err;
};

// A long result reaches standard output whole and in order, in a few large writes while it is
// made (not held whole until the end); a short one in one write at the end.
TEST(Result, ALongResultIsWrittenWholeInLargePiecesAsItGrows) {
  StreamsPlatform os;
  platform::ScopedPlatform use(os);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string row = "0x" + std::to_string(i) + "\trow\n";
    WriteResult(row);
    expected += row;
  }
  const std::size_t writtenBeforeTheEnd = os.outWrites.size();
  EXPECT_GT(writtenBeforeTheEnd, 0u);
  EXPECT_EQ(FinishResult(ExitCode::Success), ExitCode::Success);
  std::string written;
  for (const std::string& piece : os.outWrites)
    written += piece;
  EXPECT_EQ(written, expected);
  EXPECT_LE(os.outWrites.size(), expected.size() / 4096 + 1);
  EXPECT_EQ(os.err, "");

  os.outWrites.clear();
  WriteResult("name: x\n");
  EXPECT_TRUE(os.outWrites.empty());
  EXPECT_EQ(FinishResult(ExitCode::Success), ExitCode::Success);
  EXPECT_EQ(os.outWrites, std::vector<std::string>{"name: x\n"});
}

// A write refused part-way through a long result fails the command once, with the system's reason,
// and nothing after it is written.
TEST(Result, ARefusedWriteFailsTheCommandWithItsReason) {
  StreamsPlatform os;
  os.failFrom = 1;
  platform::ScopedPlatform use(os);
  for (int i = 0; i < 20000; ++i)
    WriteResult("0123456789abcdef\n");
  EXPECT_EQ(FinishResult(ExitCode::Success), ExitCode::Failed);
  EXPECT_EQ(os.outWrites.size(), 1u);
  EXPECT_EQ(os.err, "orvane-cli: cannot write the result to standard output: " +
                        platform::NativeOs().ErrorText(EIO) + "\n");
  // The next command's result starts afresh.
  os.failFrom = SIZE_MAX;
  os.err.clear();
  WriteResult("ok\n");
  EXPECT_EQ(FinishResult(ExitCode::Success), ExitCode::Success);
  EXPECT_EQ(os.outWrites.back(), "ok\n");
}

}  // namespace
}  // namespace orvane::cli
