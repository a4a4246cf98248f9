// The editor's commands as every window offers them: each one's label, whether it can be used
// now, and its keys. One policy, so that a menu, a context menu and a keyboard agree in every
// window; a front end only turns the label and the keys into its own (a QAction, a menu row).
//
// A command that would do nothing is greyed: Open and Reload Catalogue need an open map, Undo,
// Redo and Revert Place a step or a changed place, Export Edits as Patch a place that differs
// from the file, Apply Patch an open map. The saves stay enabled without a map, since
// they answer with the message that says why ("You cannot save when you have no file loaded!").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/orvane_dlg.h"

namespace orvane::editor {

enum class CommandId {
  OpenMap,
  Save,
  SaveAs,
  SaveMapPlain,
  Compress,
  OpenCatalogue,
  ReloadCatalogue,
  Quit,
  Undo,
  Redo,
  RevertPlace,
  Find,
  PendingChanges,
  ExportPatch,
  ApplyPatch,
};

struct Shortcut {
  bool control = false;
  bool shift = false;
  char letter = 0;      // 'A' to 'Z'; 0 for a function key
  int functionKey = 0;  // 1 to 12 for F1 to F12
  // "Ctrl+Shift+S", "F5".
  std::string Text() const;
  bool operator==(const Shortcut&) const = default;
};

struct CommandState {
  // "&" marks the mnemonic; the text of a step (from the catalogue) is shown as written.
  std::string label;
  bool enabled = true;
  // Every key that runs it, the one a menu shows first. Redo is Ctrl+Y first on Windows and
  // Ctrl+Shift+Z first elsewhere, each system's habit; both work on both.
  std::vector<Shortcut> shortcuts;
};

// The command as `dlg` now stands.
CommandState DescribeCommand(CommandId command, COrvaneDlg& dlg);

// A command's label followed by the step it would take, the step's own "&" shown (doubled) and
// a tab, which would start a menu's shortcut column, shown as a blank.
std::string StepLabel(std::string_view command, std::string_view step);

}  // namespace orvane::editor
