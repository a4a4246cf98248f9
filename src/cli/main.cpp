// orvane-cli: the map editor's rules without a window, for scripts and pipelines.
//
// CLI11 parses; every way the parse can end is turned into one of the three exit statuses here,
// so that usage errors are always 2 and always go to standard error with the tool's prefix.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_code.h"
#include "cli/output.h"
#include "platform/platform.h"

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

namespace {

using orvane::cli::ExitCode;

// The message for a command line that was not understood, pointing at the help of the
// subcommand it was meant for.
std::string UsageFailure(const CLI::App* app, const CLI::Error& error) {
  std::string where = app->get_name();
  for (const CLI::App* sub = app; sub != nullptr;) {
    const auto chosen = sub->get_subcommands();
    sub = chosen.empty() ? nullptr : chosen.front();
    if (sub != nullptr)
      where += " " + sub->get_name();
  }
  return "orvane-cli: " + std::string(error.what()) + "\norvane-cli: see '" + where + " --help'\n";
}

int Run(int argc, char** argv) {
  orvane::cli::ChooseTextMarks();
  CLI::App app("Inspect and edit game map files from scripts.", "orvane-cli");
  app.set_version_flag("--version", std::string("orvane-cli ") + ORVANE_VERSION);
  // Every argument that is not a "-" option is an operand on every system: on Windows the
  // library would otherwise take "/maps/a.map" (a root-relative path, and what Git Bash passes)
  // for an option. Subcommands copy this when they are made, so it comes before them.
  app.allow_windows_style_options(false);
  // At most one command. The check that there is one comes below, so a stray word is reported
  // as that word, not as a missing command.
  app.require_subcommand(0, 1);
  app.failure_message(UsageFailure);

  const std::vector<orvane::cli::Command> commands = {
      orvane::cli::AddInfoCommand(app),     orvane::cli::AddItemsCommand(app),
      orvane::cli::AddSetCommand(app),      orvane::cli::AddExpandCommand(app),
      orvane::cli::AddCompressCommand(app), orvane::cli::AddCheckCommand(app),
      orvane::cli::AddFindCommand(app),     orvane::cli::AddDiffCommand(app),
      orvane::cli::AddPatchCommand(app),
  };

  try {
    // Last to first, as CLI11 takes them; without the program's name.
    std::vector<std::string> arguments = orvane::platform::ProgramArguments(argc, argv);
    std::reverse(arguments.begin(), arguments.end());
    if (!arguments.empty())
      arguments.pop_back();
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    // --help and --version (CLI::Success) on standard output; usage errors on standard error.
    std::ostringstream out;
    std::ostringstream err;
    const bool asked = error.get_exit_code() == 0;
    app.exit(error, out, err);
    orvane::cli::WriteDiagnosticText(err.str());
    orvane::cli::WriteResult(out.str());
    return orvane::cli::ToStatus(
        orvane::cli::FinishResult(asked ? ExitCode::Success : ExitCode::Usage));
  }

  for (const orvane::cli::Command& command : commands) {
    if (command.app->parsed()) {
      const ExitCode code = orvane::cli::FinishResult(command.run());
      return command.status ? command.status(code) : orvane::cli::ToStatus(code);
    }
  }
  orvane::cli::Diagnose(
      "a command is required: info, items, set, expand, compress, check, find, diff or patch");
  orvane::cli::Diagnose("see 'orvane-cli --help'");
  return orvane::cli::ToStatus(ExitCode::Usage);
}

// An interrupted save removes its temporary file, then ends as the signal would have ended it.
extern "C" void OnTerminatingSignal(int signal) {
  orvane::platform::RemovePendingReplacements();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // A write past the file size limit must fail as a write, not kill the process half-way.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGHUP
  std::signal(SIGHUP, OnTerminatingSignal);
#endif
  for (const int signal : {SIGINT, SIGTERM})
    std::signal(signal, OnTerminatingSignal);
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    orvane::cli::Diagnose("out of memory; nothing was written");
  } catch (const std::exception& e) {
    orvane::cli::Diagnose(std::string("internal error: ") + e.what() + "; nothing was written");
  }
  return orvane::cli::ToStatus(ExitCode::Failed);
}
