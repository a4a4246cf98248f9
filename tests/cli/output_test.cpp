// How text from strangers' files is shown in text output and in messages.
#ifdef _WIN32
#include <windows.h>  // before the platform layer's header, which undoes one of its macros
#endif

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

// Marks Off again at the end of the test, whatever happens in it.
struct ScopedTextMarks {
  explicit ScopedTextMarks(TextMarks marks) { SetTextMarks(marks); }
  ~ScopedTextMarks() { SetTextMarks(TextMarks::Off); }
};

// One message as the tool builds it, from names read from files (code page), paths and its own
// words (UTF-8), under the marks in force.
std::string Message(const std::string& name, const std::string& path) {
  return "name: " + Printable(name) + "\tfile: " + PrintablePath(path) + "\t" + Quoted(name) + " " +
         QuotedArgument("Zo\xC3\xAB") + "\n";
}

// A file or a pipe gets exactly the bytes it gets with no console at all, whatever the names
// hold (bytes that look like the marks included); a console gets each name converted from the
// code page (Windows) or the bytes as they are (POSIX), paths and words always as UTF-8.
TEST(StreamForm, ConsolePartsAreConvertedAndRedirectedBytesStayAsTheyWere) {
  const struct {
    std::string name;
    std::string path;
    std::string windowsConsoleName;  // each name as a console shows it, in UTF-8 (code page 1252)
  } cases[] = {
      {"Zo\xEB", "C:\\Zo\xC3\xAB \xE5\x9C\xB0\xE5\x9B\xBE\\canyon01.ini", "Zo\xC3\xAB"},
      {"canyon01", "/maps/canyon01.ini", "canyon01"},
      // Controls were escaped before any conversion; 0x81 has no character in 1252 and 0x9D maps
      // to a C1 control, so both show as their bytes.
      {"a\x01\x1B[2J\x81\x9D", "x\ny", "a\\x01\\x1B[2J\\x81\\x9D"},
      // The marks' bytes inside a name (0xFF is a character, y with diaeresis; 0x0E and 0x0F are
      // controls) or a path.
      {"\xFF\x0E\xFF\x0F\xFF", "\xFF\x0E\xFF", "\xC3\xBF\\x0E\xC3\xBF\\x0F\xC3\xBF"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.name));
    std::string plain;
    {
      ScopedTextMarks off(TextMarks::Off);
      plain = Message(c.name, c.path);
      EXPECT_EQ(StreamForm(plain, platform::StreamKind::Other), plain);
    }
    ScopedTextMarks on(TextMarks::On);
    const std::string marked = Message(c.name, c.path);
    EXPECT_EQ(StreamForm(marked, platform::StreamKind::Other), plain);
    std::string console = StreamForm(marked, platform::StreamKind::Terminal);
#ifdef _WIN32
    if (GetACP() != 1252)
      GTEST_SKIP() << "the console's rows are written for code page 1252, not " << GetACP();
    const std::string shown = c.windowsConsoleName;
    const std::string quotedShown = shown.empty() ? "\"\"" : "\"" + shown + "\"";
    EXPECT_EQ(console, "name: " + shown + "\tfile: " + PrintablePath(c.path) + "\t" + quotedShown +
                           " \"Zo\xC3\xAB\"\n");
#else
    EXPECT_EQ(console, plain);
#endif
  }
}

// Diagnostics and the result reach each stream in its own form: the marks never reach a file.
TEST(StreamForm, TheWritersGiveEachStreamItsForm) {
  struct KindPlatform : test::ForwardingPlatform {
    platform::StreamKind StandardStreamKind(platform::StandardStream stream) override {
      return stream == platform::StandardStream::Error ? platform::StreamKind::Terminal
                                                       : platform::StreamKind::Other;
    }
    platform::FileResult WriteStandard(platform::StandardStream stream, std::string_view text,
                                       platform::FileError*) override {
      (stream == platform::StandardStream::Error ? err : out) += text;
      return platform::FileResult::Ok;
    }
    std::string out, err;
  } os;
  platform::ScopedPlatform use(os);
  ScopedTextMarks on(TextMarks::On);
  Diagnose("no catalogue for the map " + Quoted("Zo\xEB"));
  WriteResult("name: " + Printable("Zo\xEB") + "\n");
  EXPECT_EQ(FinishResult(ExitCode::Success), ExitCode::Success);
  EXPECT_EQ(os.out, "name: Zo\xEB\n");
  EXPECT_EQ(os.err,
            "orvane-cli: no catalogue for the map \"" + platform::ShownFromText("Zo\xEB") + "\"\n");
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
