// fork and exec (CreateProcessW on Windows) rather than popen: the tests need the exit status,
// both streams apart, a working directory and a file size limit for the child, a kill at a chosen
// moment, and no shell between them and the arguments.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "cli_run.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "example_map.h"

#ifdef _WIN32
#include "platform/win32/text_win32.h"
#endif

namespace orvane::test {

#ifdef _WIN32
// RunCli refuses the signal options on this platform, so no child started by it can have been
// killed by one.
bool CliResult::Killed() const {
  return false;
}

namespace {

// One argument as the C runtime's command-line parser reads it back exactly: quoted, with the
// backslashes before a quote (and before the closing quote) doubled.
std::wstring QuoteArgument(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      // Backslashes are held back until the next character shows what they mean: they are special
      // only in front of a quote.
      ++backslashes;
      continue;
    }
    // For one backslash before a quote this writes three and then the quote: two for the backslash
    // and one to escape the quote. Before any other character the held ones are written as they
    // were.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring Wide(const std::string& utf8) {
  const std::optional<std::wstring> wide = platform::win32::WideFromUtf8(utf8);
  if (!wide)
    throw std::runtime_error("not UTF-8: " + utf8);
  return *wide;
}

// Reads until the pipe's last write handle is closed, then closes the read end, which it owns. The
// sink belongs to this thread until it has been joined.
void Drain(HANDLE pipe, std::string* sink) {
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
    sink->append(buffer, got);
  CloseHandle(pipe);
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const CliRunOptions& options) {
  // An unsupported option throws instead of being ignored, so that a test cannot pass without the
  // limit or signal it depends on.
  if (options.fileSizeLimit || options.addressSpaceLimit)
    throw std::runtime_error("no resource limit can be given to a Windows process");
  if (options.signalAfter || options.signalWhen)
    throw std::runtime_error("no signal can be sent to a Windows process");
  const auto start = std::chrono::steady_clock::now();
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  // Both ends were created inheritable, but only the write ends are meant for the child; the read
  // ends stay with this process.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE output = outWrite;
  if (!options.stdoutPath.empty()) {
    output = CreateFileW(Wide(options.stdoutPath).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  }
  // Windows takes one string instead of an argument list. CreateProcessW is given no separate
  // program name, so the quoted first word is also the program to start.
  std::wstring commandLine = QuoteArgument(Wide(ORVANE_CLI_PATH));
  for (const std::string& arg : args)
    commandLine += L" " + QuoteArgument(Wide(arg));
  const std::wstring workingDir = options.workingDir.empty() ? L"" : Wide(options.workingDir);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  // Which step failed and the system's code, so that a failure under Wine can be told apart.
  std::string notStarted;
  if (input == INVALID_HANDLE_VALUE)
    notStarted = "opening NUL failed: " + std::to_string(GetLastError());
  else if (output == INVALID_HANDLE_VALUE)
    notStarted = "opening " + options.stdoutPath + " failed: " + std::to_string(GetLastError());
  else if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &process))
    notStarted = "CreateProcessW failed: " + std::to_string(GetLastError());
  const bool started = notStarted.empty();
  // The child holds its own copies; the pipes end when it does.
  for (const HANDLE h : {input, outWrite, errWrite})
    CloseHandle(h);
  // When stdout goes to the pipe, output is the same handle as outWrite and was closed just above;
  // only a file opened separately is left to close.
  if (output != outWrite && output != INVALID_HANDLE_VALUE)
    CloseHandle(output);
  CliResult result;
  // Each pipe has its own reader, because a child that fills one pipe while this process waits on
  // the other would block for good. If no child was started, the write ends are already closed and
  // both readers end at once.
  std::thread out(Drain, outRead, &result.out);
  std::thread err(Drain, errRead, &result.err);
  out.join();
  err.join();
  // Thrown only after the joins: destroying a thread that has not been joined ends the whole
  // program.
  if (!started)
    throw std::runtime_error(notStarted);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.status = static_cast<int>(code);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

#else

bool CliResult::Killed() const {
  return signal == SIGKILL;
}

CliResult RunCli(const std::vector<std::string>& args, const CliRunOptions& options) {
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec removes the original pipe descriptors from the child at exec. The copies made by
  // dup2 do not inherit that flag, so only streams 1 and 2 stay open there.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Everything that allocates is done before the fork. argv points into these strings, so the
  // vector must not change until the exec.
  std::vector<std::string> argvStrings = {ORVANE_CLI_PATH};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings)
    argv.push_back(s.data());
  argv.push_back(nullptr);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> signalAt;
  if (options.signalAfter) {
    signalAt = start + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(*options.signalAfter));
  }
  bool signalPending = options.signalAfter || options.signalWhen;
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    const int devNull = open("/dev/null", O_RDONLY);
    const int out =
        options.stdoutPath.empty() ? outPipe[1] : open(options.stdoutPath.c_str(), O_WRONLY);
    // The stdout path is opened before the change of directory below, so a relative one counts
    // from the parent's directory. Failures leave by _exit with 127, which does not flush buffers
    // copied from the parent.
    if (devNull < 0 || out < 0 || dup2(devNull, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(errPipe[1], 2) < 0) {
      _exit(127);
    }
    if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0)
      _exit(127);
    // Soft and hard limit are set to the same value, so an ordinary child cannot raise it again.
    if (options.fileSizeLimit) {
      const auto bytes = static_cast<rlim_t>(*options.fileSizeLimit);
      const rlimit limit{bytes, bytes};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        _exit(127);
    }
    if (options.stackLimit) {
      const auto bytes = static_cast<rlim_t>(*options.stackLimit);
      const rlimit limit{bytes, bytes};
      if (setrlimit(RLIMIT_STACK, &limit) != 0)
        _exit(127);
    }
    if (options.addressSpaceLimit) {
      const auto bytes = static_cast<rlim_t>(*options.addressSpaceLimit);
      const rlimit limit{bytes, bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent must give up its write ends: while it holds them, read never reports the end and
  // the loop below never finishes.
  close(outPipe[1]);
  close(errPipe[1]);

  CliResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int remaining = 2;
  while (remaining > 0) {
    int timeoutMs = -1;
    if (signalPending) {
      // Either condition is enough. The signal is sent at most once, and reading then goes on
      // until both pipes end.
      const bool due =
          (signalAt && Clock::now() >= *signalAt) || (options.signalWhen && options.signalWhen());
      if (due) {
        kill(pid, options.signal);  // should it end, its pipes close as it does
        signalPending = false;
        continue;
      }
      // A condition from the caller can only be asked again and again, so poll wakes every
      // millisecond. With a time alone it can sleep until then, rounded up: 0.4 ms left becomes 1
      // and not 0, which would spin.
      timeoutMs = 1;
      if (signalAt && !options.signalWhen) {
        timeoutMs = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(*signalAt - Clock::now()).count());
      }
    }
    if (poll(fds, 2, timeoutMs) < 0) {
      if (errno == EINTR)
        continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char buffer[65536];
      // Any event leads here, a hang-up included: read then returns what is left in the pipe, and
      // 0 once it is empty.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the finished stream drops out while the other is
        // still read.
        fds[i].fd = -1;
        --remaining;
      }
    }
  }
  int status = 0;
  // Collects the child once its streams have ended. An interrupted wait is repeated, since giving
  // up would lose the exit status.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      throw std::runtime_error("waitpid failed");
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  return result;
}
#endif  // _WIN32

// Two lines that yield no value, added to the end of the example catalogue and so to its last
// section: Broken is listed as no-value, and Far starts three bytes before the image's end, too
// late for a four-byte read.
const std::string kFixtureCatalogue = example::CatalogueText() +
                                      "Broken=0X00060020, 0x00000002\n"
                                      "Far=0x00060FFD, 0x00000003\n";

// Starts from zeros and fills in one big-endian value for each place that the tests read, so any
// other place reads as 0. Apart from Carbine and Sidearm, each place holds its own entry's
// identifier and therefore matches itself.
Bytes MakeFixtureMap(const std::string& name) {
  Bytes map = MakePlainMap(name, Bytes(kFixtureMapLength - 2048, 0));
  PutBe32(map, 0x0004F120, 0x00A10002);  // Carbine holds a Sidearm
  // Sidearm holds Carbine's offset digits: no entry's identifier, so no match.
  PutBe32(map, 0x0004F1C0, 0x0004F120);
  PutBe32(map, 0x00051A00, 0x00B20001);
  PutBe32(map, 0x00051A80, 0x00B20002);
  PutBe32(map, 0x00054400, 0x00D40001);
  PutBe32(map, 0x00053300, 0x00C30001);
  PutBe32(map, 0x00060010, 0x00000001);
  return map;
}

}  // namespace orvane::test
