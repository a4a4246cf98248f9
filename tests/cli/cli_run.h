// Runs the built orvane-cli as a child process, as a user's script would, and collects what it
// said; plus the map and catalogue fixture of the end-to-end tests. The command-line tests and
// the hostile tests (a kill mid-save, a file size limit) share this one runner.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace orvane::test {

struct CliResult {
  int status = -1;  // the exit status, or -1 when the child was killed
  int signal = 0;   // the signal that killed it, or 0
  std::string out;
  std::string err;
  double seconds = 0;   // from its start to its end
  bool Killed() const;  // SIGKILL ended it (never on Windows)
};

struct CliRunOptions {
  std::string workingDir;                      // the child's working directory; empty: the test's
  std::optional<std::uint64_t> fileSizeLimit;  // RLIMIT_FSIZE for the child, in bytes (POSIX)
  std::optional<std::uint64_t> addressSpaceLimit;  // RLIMIT_AS for the child, in bytes (POSIX)
  // RLIMIT_STACK for the child, in bytes (POSIX): glibc gives each thread a stack this large, so
  // with an address-space limit below it no thread can be started.
  std::optional<std::uint64_t> stackLimit;
  std::string stdoutPath;  // a file to give the child as standard output
  // POSIX only: `signal` is sent once, `signalAfter` seconds after the start or as soon as
  // `signalWhen` (asked about every millisecond while the child runs) says so, whichever comes
  // first; never when neither is given or the child ends before.
#ifdef _WIN32
  int signal = 0;  // Windows has no signal to send
#else
  int signal = SIGKILL;
#endif
  std::optional<double> signalAfter;
  std::function<bool()> signalWhen;
};

inline CliRunOptions InDir(std::string dir) {
  CliRunOptions options;
  options.workingDir = std::move(dir);
  return options;
}
inline CliRunOptions WithFileSizeLimit(std::uint64_t bytes) {
  CliRunOptions options;
  options.fileSizeLimit = bytes;
  return options;
}
inline CliRunOptions WithStdout(std::string path) {
  CliRunOptions options;
  options.stdoutPath = std::move(path);
  return options;
}

// Runs orvane-cli with `args` (argv[1] onwards), standard input closed, and waits for its end.
// On Windows a limit or a signal cannot be given: asking for one throws.
CliResult RunCli(const std::vector<std::string>& args, const CliRunOptions& options = {});

// The catalogue the end-to-end tests share: the bundled example's, plus one item whose value
// does not scan and one whose offset lies past the fixture map's end.
extern const std::string kFixtureCatalogue;

// A plain map named "canyon01" of kFixtureMapLength bytes in which Carbine's place holds
// Sidearm's identifier, Sidearm's place holds a value no entry carries as its identifier, and every
// other place holds its own entry's identifier.
inline constexpr std::uint32_t kFixtureMapLength = 0x61000;
Bytes MakeFixtureMap(const std::string& name = "canyon01");

}  // namespace orvane::test
