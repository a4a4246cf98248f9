// Runs orvane-cli as its own process, as a user's script would, for the tests that need a real
// process: killing it mid-save, or limiting what it may write.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::test {

struct CliRun {
  bool killed = false;  // SIGKILL arrived before it ended
  int status = -1;      // its exit status when it ended on its own
  double seconds = 0;
};

struct CliOptions {
  std::optional<double> killAfter;      // seconds after the start
  std::string stderrPath;               // where its standard error goes; /dev/null when empty
  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE for the child, SIGXFSZ ignored
};

// Starts orvane-cli with `args`, then waits for it, or kills it at `killAfter` unless it ended
// before.
inline CliRun RunCli(const std::vector<std::string>& args, const CliOptions& options = {}) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::string> argv{ORVANE_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv)
    raw.push_back(a.data());
  raw.push_back(nullptr);
  const std::string errPath = options.stderrPath.empty() ? "/dev/null" : options.stderrPath;

  CliRun run;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return run;
  }
  if (pid == 0) {  // only async-signal-safe calls until exec
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(126);
    if (options.fileSizeLimit) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit;
      limit.rlim_cur = limit.rlim_max = *options.fileSizeLimit;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        _exit(126);
    }
    execv(raw[0], raw.data());
    _exit(127);
  }
  int status = 0;
  const auto finish = [&](bool waited) {
    if (!waited)
      waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  };
  if (options.killAfter) {
    const auto at = start + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(*options.killAfter));
    while (Clock::now() < at) {
      if (waitpid(pid, &status, WNOHANG) == pid)
        return finish(true);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGKILL);
  }
  return finish(false);
}

}  // namespace orvane::test
