// Both streams go through the platform layer, so that no system's own calls appear here. The
// result is written in large pieces and every write checked; diagnostics go out with one write
// each, so that a line never interleaves with the progress bar.
#include "cli/output.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/platform.h"

namespace orvane::cli {

namespace {

void AppendHexEscape(std::string& out, unsigned char c) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

// C1 control characters, U+0080 to U+009F, as UTF-8 encodes them: 0xC2 and then 0x80 to 0x9F.
bool IsUtf8C1Control(std::string_view bytes, std::size_t i) {
  return i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i]) == 0xC2 &&
         static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(bytes[i + 1]) <= 0x9F;
}

enum class QuoteMark { AsIs, Escaped };
enum class Backslash { Escaped, AsIs };

std::string Escaped(std::string_view bytes, QuoteMark quote, Backslash backslash) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\' && backslash == Backslash::Escaped) {
      out += "\\\\";
    } else if (c == '"' && quote == QuoteMark::Escaped) {
      out += "\\\"";
    } else if (c < 0x20 || c == 0x7F) {
      AppendHexEscape(out, c);
    } else if (IsUtf8C1Control(bytes, i)) {
      AppendHexEscape(out, c);
      AppendHexEscape(out, static_cast<unsigned char>(bytes[++i]));
    } else {
      out += bytes[i];
    }
  }
  return out;
}

// A marked part opens with a byte that UTF-8 never holds, followed by a control byte. No escaped
// text holds that control byte. So neither a word of the tool's nor a path, whatever its bytes,
// can open a marked part. The part closes with a control byte, which the escaped text inside
// never holds.
constexpr std::string_view kMarkOpen = "\xFF\x0E";
constexpr char kMarkClose = '\x0F';
TextMarks g_marks = TextMarks::Off;

std::string Marked(std::string text) {
  if (g_marks == TextMarks::Off || text.empty())
    return text;
  return std::string(kMarkOpen) + std::move(text) + kMarkClose;
}

}  // namespace

void SetTextMarks(TextMarks marks) {
  g_marks = marks;
}

void ChooseTextMarks() {
#ifdef _WIN32
  platform::Platform& os = platform::Os();
  const bool console =
      os.StandardStreamKind(platform::StandardStream::Output) == platform::StreamKind::Terminal ||
      os.StandardStreamKind(platform::StandardStream::Error) == platform::StreamKind::Terminal;
  SetTextMarks(console ? TextMarks::On : TextMarks::Off);
#else
  // A terminal here shows the bytes as they are; nothing needs converting.
  SetTextMarks(TextMarks::Off);
#endif
}

std::string StreamForm(std::string_view text, platform::StreamKind kind) {
  // Unmarked text is never parsed: its bytes are the form of every stream.
  if (g_marks == TextMarks::Off)
    return std::string(text);
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t open = text.find(kMarkOpen);
    out.append(text.substr(0, open));
    if (open == std::string_view::npos)
      break;
    text.remove_prefix(open + kMarkOpen.size());
    // A part left open runs to the end.
    const std::size_t close = std::min(text.find(kMarkClose), text.size());
    const std::string_view part = text.substr(0, close);
    if (kind == platform::StreamKind::Terminal) {
      out += platform::ShownFromText(part);
    } else {
      out.append(part);
    }
    text.remove_prefix(std::min(close + 1, text.size()));
  }
  return out;
}

std::string Printable(std::string_view bytes) {
  return Marked(Escaped(bytes, QuoteMark::AsIs, Backslash::Escaped));
}

std::string PrintableUtf8(std::string_view text) {
  return Escaped(text, QuoteMark::AsIs, Backslash::Escaped);
}

std::string PrintablePath(std::string_view path) {
  return Escaped(path, QuoteMark::AsIs,
                 platform::kPathSeparator == '\\' ? Backslash::AsIs : Backslash::Escaped);
}

std::string Quoted(std::string_view bytes) {
  return Marked("\"" + Escaped(bytes, QuoteMark::Escaped, Backslash::Escaped) + "\"");
}

std::string QuotedArgument(std::string_view argument) {
  return "\"" + Escaped(argument, QuoteMark::Escaped, Backslash::Escaped) + "\"";
}

void Diagnose(std::string_view message) {
  DiagnoseLines({message});
}

void DiagnoseLines(std::initializer_list<std::string_view> messages) {
  std::string text;
  for (const std::string_view message : messages) {
    text += "orvane-cli: ";
    text += message;
    text += '\n';
  }
  WriteDiagnosticText(text);
}

namespace {

platform::FileResult WriteStream(platform::StandardStream stream, std::string_view text,
                                 platform::FileError* error) {
  platform::Platform& os = platform::Os();
  if (g_marks == TextMarks::Off || text.find(kMarkOpen) == std::string_view::npos)
    return os.WriteStandard(stream, text, error);
  return os.WriteStandard(stream, StreamForm(text, os.StandardStreamKind(stream)), error);
}

}  // namespace

void WriteDiagnosticText(std::string_view text) {
  // Nowhere left to say it if this fails.
  static_cast<void>(WriteStream(platform::StandardStream::Error, text, nullptr));
}

namespace {

// The result waits here until it is long enough to be worth a write, as a stdio buffer would; a
// long result (a diff of two big maps) so never piles up in memory. After a failed write the rest
// is dropped, and FinishResult reports that failure.
constexpr std::size_t kResultWriteAt = 1 << 16;
std::string g_pendingResult;
bool g_resultFailed = false;
platform::FileError g_resultError;

void WritePendingResult() {
  if (g_pendingResult.empty() || g_resultFailed) {
    g_pendingResult.clear();
    return;
  }
  if (WriteStream(platform::StandardStream::Output, g_pendingResult, &g_resultError) !=
      platform::FileResult::Ok) {
    g_resultFailed = true;
  }
  g_pendingResult.clear();
}

}  // namespace

void WriteResult(std::string_view text) {
  g_pendingResult.append(text);
  if (g_pendingResult.size() >= kResultWriteAt)
    WritePendingResult();
}

ExitCode FinishResult(ExitCode code) {
  WritePendingResult();
  const bool failed = std::exchange(g_resultFailed, false);
  const platform::FileError error = std::exchange(g_resultError, {});
  if (!failed)
    return code;
  const std::string reason = error.code != platform::kNoErrorCode
                                 ? platform::Os().ErrorText(error.code)
                                 : std::string("it took nothing more");
  Diagnose("cannot write the result to standard output: " + reason);
  return ExitCode::Failed;
}

}  // namespace orvane::cli
