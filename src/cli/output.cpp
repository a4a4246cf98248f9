// Both streams go through the platform layer, so that no system's own calls appear here. The
// result is written in large pieces and every write checked; diagnostics go out with one write
// each, so that a line never interleaves with the progress bar.
#include "cli/output.h"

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

}  // namespace

std::string Printable(std::string_view bytes) {
  return Escaped(bytes, QuoteMark::AsIs, Backslash::Escaped);
}

std::string PrintablePath(std::string_view path) {
  return Escaped(path, QuoteMark::AsIs,
                 platform::kPathSeparator == '\\' ? Backslash::AsIs : Backslash::Escaped);
}

std::string Quoted(std::string_view bytes) {
  return "\"" + Escaped(bytes, QuoteMark::Escaped, Backslash::Escaped) + "\"";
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

void WriteDiagnosticText(std::string_view text) {
  // Nowhere left to say it if this fails.
  static_cast<void>(platform::Os().WriteStandard(platform::StandardStream::Error, text, nullptr));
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
  if (platform::Os().WriteStandard(platform::StandardStream::Output, g_pendingResult,
                                   &g_resultError) != platform::FileResult::Ok) {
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
