// The subcommands. Each adds itself to the parser with its own options and hands back the
// function that runs it once the command line has been parsed; main() runs the one that was
// chosen. One file per subcommand keeps each command's exact form in one place.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <utility>

#include "cli/exit_code.h"
#include "map/parallel_deflate.h"

namespace orvane::cli {

struct Command {
  Command(CLI::App* commandApp, std::function<ExitCode()> runIt,
          std::function<int(ExitCode)> statusOf = {})
      : app(commandApp), run(std::move(runIt)), status(std::move(statusOf)) {}

  CLI::App* app = nullptr;
  std::function<ExitCode()> run;
  // The process's status for what `run` (and writing its result) ended with; ToStatus when not
  // given. diff and find answer by it under --exit-code.
  std::function<int(ExitCode)> status;
};

// The --exit-code flag of a command that answers a question by its status (see AnswerStatus).
inline void AddExitCodeFlag(CLI::App& app, bool& exitCode, const std::string& answers) {
  app.add_flag("--exit-code", exitCode,
               "exit " + answers + "; 2 when the command fails (without it: 0 done, 1 failed)");
}

// The check on every argument that names a file, read or written: an empty path names no file, so
// it is a usage error before anything is read or written, never a failure that names no file.
inline CLI::Validator NonEmptyPath() {
  return CLI::Validator(
      [](const std::string& path) {
        return path.empty() ? std::string("an empty path names no file") : std::string();
      },
      "", "");
}

// The check on --level: one of the names or zlib's levels that ParseDeflateLevel takes.
inline CLI::Validator DeflateLevelName() {
  return CLI::Validator(
      [](const std::string& text) {
        DeflateLevel level;
        return ParseDeflateLevel(text, &level) == LevelChoice::Chosen
                   ? std::string()
                   : "unknown level " + text + ": fast, default, small or 1 to 9";
      },
      "", "");
}

// The compressor's settings for the level `text` names (already checked by DeflateLevelName).
inline DeflateOptions DeflateOptionsFor(const std::string& text) {
  DeflateLevel level;
  ParseDeflateLevel(text, &level);
  DeflateOptions options;
  options.engine = level.engine;
  options.level = level.level;
  return options;
}

inline constexpr const char* kLevelHelp =
    "compression level: fast (quickest, largest), default (zlib's default level), small (zlib 9), "
    "or 1 to 9";

Command AddInfoCommand(CLI::App& parent);   // info MAP [--json]
Command AddItemsCommand(CLI::App& parent);  // items MAP [--catalogue INI] [--json]
Command AddSetCommand(
    CLI::App& parent);  // set MAP -o OUT [--compress [--level L]] [--catalogue INI] EDIT...
Command AddExpandCommand(CLI::App& parent);    // expand IN OUT
Command AddCompressCommand(CLI::App& parent);  // compress IN OUT [--level L]
Command AddCheckCommand(CLI::App& parent);     // check INI [--map MAP] [--json]
// find MAP ID... [--aligned] [--catalogue INI] [--json] [--exit-code]
Command AddFindCommand(CLI::App& parent);
Command AddDiffCommand(CLI::App& parent);   // diff A B [--catalogue INI] [--json] [--exit-code]
Command AddPatchCommand(CLI::App& parent);  // patch make|apply|show|check ...

}  // namespace orvane::cli
