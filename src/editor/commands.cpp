// The commands' labels, states and keys (see commands.h).
#include "editor/commands.h"

namespace orvane::editor {

namespace {

// `letter` has to be a capital: Text() prints it as given and Shortcut's equality compares it
// exactly, so 'z' would not match 'Z'.
Shortcut Ctrl(char letter, bool shift = false) {
  return Shortcut{true, shift, letter, 0};
}

// The zero letter is what makes Text() take its "F" branch; Function(5) reads "F5".
Shortcut Function(int number) {
  return Shortcut{false, false, 0, number};
}

std::vector<Shortcut> RedoKeys() {
#ifdef _WIN32
  return {Ctrl('Y'), Ctrl('Z', true)};
#else
  return {Ctrl('Z', true), Ctrl('Y')};
#endif
}

}  // namespace

// Modifiers come in a fixed order, so Ctrl('S', true) gives "Ctrl+Shift+S". A nonzero letter wins
// over functionKey, and a default Shortcut reads "F0".
std::string Shortcut::Text() const {
  std::string text;
  if (control)
    text += "Ctrl+";
  if (shift)
    text += "Shift+";
  if (letter != 0)
    text += letter;
  else
    text += "F" + std::to_string(functionKey);
  return text;
}

// Only `step` is escaped: the "&" in `command` stays single and so still marks the mnemonic.
// "&Undo" with "A & B" gives "&Undo A && B".
std::string StepLabel(std::string_view command, std::string_view step) {
  std::string label(command);
  // Returns before the separator is added, so a bare command has no trailing blank.
  if (step.empty())
    return label;
  label += ' ';
  for (const char c : step) {
    if (c == '&')
      label += "&&";
    else
      label += c == '\t' ? ' ' : c;
  }
  return label;
}

// Nothing is cached: label and enabled state are computed from `dlg` on each call, so a result
// kept across an edit can go stale.
CommandState DescribeCommand(CommandId command, COrvaneDlg& dlg) {
  const bool mapOpen = dlg.Image().IsLoaded();
  switch (command) {
    case CommandId::OpenMap:
      return {"&Open Map...", true, {Ctrl('O')}};
    case CommandId::Save:
      return {"&Save", true, {Ctrl('S')}};
    case CommandId::SaveAs:
      return {"Save &As...", true, {Ctrl('S', true)}};
    case CommandId::SaveMapPlain:
      return {"Save &Map (plain)...", true, {}};
    case CommandId::Compress:
      return {"&Compress...", true, {}};
    case CommandId::OpenCatalogue:
      // "t": "C" is Compress's in the File menu.
      return {"Open Ca&talogue...", mapOpen, {}};
    case CommandId::ReloadCatalogue:
      return {"Re&load Catalogue", mapOpen, {Function(5)}};
    case CommandId::Quit:
      return {"&Quit", true, {Ctrl('Q')}};
    case CommandId::Undo:
      // UndoText() is asked for only when there is a step to undo; otherwise the empty step leaves
      // plain "&Undo".
      return {StepLabel("&Undo", dlg.CanUndo() ? dlg.UndoText() : std::string()),
              dlg.CanUndo(),
              {Ctrl('Z')}};
    case CommandId::Redo:
      return {StepLabel("&Redo", dlg.CanRedo() ? dlg.RedoText() : std::string()), dlg.CanRedo(),
              RedoKeys()};
    case CommandId::RevertPlace:
      return {"Re&vert Place", dlg.CanRevertPlace(), {}};
    case CommandId::Find:
      return {"&Find", true, {Ctrl('F')}};
    case CommandId::PendingChanges:
      return {"&Pending Changes...", true, {}};
    case CommandId::ExportPatch:
      return {"&Export Edits as Patch...", dlg.CanExportPatch(), {}};
    case CommandId::ApplyPatch:
      return {"Apply &Patch...", mapOpen, {}};
  }
  // Reached only by a value that is none of the enumerators; the result has an empty label and no
  // keys, yet `enabled` is true by default.
  return {};
}

}  // namespace orvane::editor
