// COrvaneApp: the program's start-up. It captures the working directory before any window
// exists (the catalogue is looked for there, wherever a file dialog later leaves the working
// directory), builds the one editor window and runs it until it ends.
#pragma once

namespace orvane::ui {

class COrvaneApp {
 public:
  // Runs the program: `orvane [MAP]`, `orvane --help`, `orvane --version`. Returns the process's
  // exit status: 0 when the window ended, 2 for a command line it cannot use.
  static int Run(int argc, char** argv);
};

}  // namespace orvane::ui
