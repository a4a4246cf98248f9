// Standard output goes through stdio (buffered, one flush at the end, checked); diagnostics go
// out with one write each, so that a line never interleaves with the progress bar.
#include "cli/output.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "catalogue/catalogue.h"
#include "platform/platform.h"

namespace orvane::cli {

namespace {

std::string Escaped(std::string_view bytes, bool backslashAsIs) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' && !backslashAsIs) {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string Printable(std::string_view bytes) {
  return Escaped(bytes, false);
}

std::string PrintablePath(std::string_view path) {
  return Escaped(path, platform::kPathSeparator == '\\');
}

std::string Quoted(std::string_view bytes) {
  return "\"" + Printable(bytes) + "\"";
}

std::string OffsetText(std::uint32_t offset) {
  return FormatOffsetText(offset);
}

void Diagnose(std::string_view message) {
  std::string line = "orvane-cli: ";
  line += message;
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n =
        ::write(STDERR_FILENO, line.data() + done,
                static_cast<unsigned>(std::min<std::size_t>(line.size() - done, 1u << 20)));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;  // nowhere left to say it
    done += static_cast<std::size_t>(n);
  }
}

void WriteResult(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

ExitCode FinishResult(ExitCode code) {
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed)
    return code;
  const int error = errno;
  Diagnose(std::string("cannot write the result to standard output: ") + std::strerror(error));
  return ExitCode::Failed;
}

}  // namespace orvane::cli
