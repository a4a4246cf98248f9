// What each file dialog asks, the question before unsaved edits are lost, and the window's
// title: the same for every window, so a front end only shows them with its own dialogs.
//
// orvane.exe keeps the fixed dialogs of its three commands (Open Map, Save Map, Compress): no
// name suggested and none completed. The windows for real work (the Qt window, the workbench)
// suggest the open file's name and give a name typed without an extension ".map", so that the
// file saved is one their open dialog's filter shows. Every dialog starts beside the open map,
// else where the last one ended; what "last" means (this run, or kept between runs) is the
// window's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/controls.h"
#include "map/map_io.h"

namespace orvane::editor {

// Which window asks.
enum class DialogStyle {
  Fixed,    // orvane.exe
  Working,  // the Qt window and the workbench
};

struct FileFilter {
  std::string name;     // "Zephron Map File"
  std::string pattern;  // "*.map"
  // The form a save chosen under this filter takes; nullopt: the form offered.
  std::optional<MapForm> form;
  // "Zephron Map File (*.map)", as the dialogs show it.
  std::string Label() const;
};

enum class FileMode { Open, Save };

struct FileRequest {
  FileMode mode = FileMode::Open;
  std::string title;
  std::string directory;      // where it starts; empty: where the system chooses
  std::string suggestedName;  // the name already typed in; empty: none
  std::vector<FileFilter> filters;
  std::size_t selectedFilter = 0;  // the one chosen at first, an index into `filters`
  // Added (after a ".") to a name typed without an extension; empty: none. A dialog adds it
  // itself, so that its overwrite question is about the file that will be written.
  std::string defaultExtension;
};

// `current` is the open map's file (empty: none), `lastDirectory` where the last dialog ended;
// paths in the system's spelling (UTF-8 on Windows).
FileRequest OpenMapRequest(std::string_view current, std::string_view lastDirectory);
FileRequest SaveMapRequest(IPrompts::SaveDialog dialog, std::string_view current, MapForm form,
                           std::string_view lastDirectory, DialogStyle style);
FileRequest OpenCatalogueRequest(std::string_view lastDirectory);
// The patch dialogs: start beside the open map (else where the last dialog ended), offer the
// patch filter and "All files"; the save dialog suggests the map's name with ".orvpatch" and, in
// the windows for real work, completes a name typed without an extension.
FileRequest SavePatchRequest(std::string_view current, std::string_view lastDirectory,
                             DialogStyle style);
FileRequest OpenPatchRequest(std::string_view current, std::string_view lastDirectory);

// The form a save dialog's answer asks for: that of the filter chosen (an index), else `offered`.
MapForm ChosenForm(const FileRequest& request, std::size_t chosenFilter, MapForm offered);

// Where the next dialog starts after one ended on `chosen`.
std::string RememberedDirectory(std::string_view chosen);

// Paths as either system spells them: Posix separates by "/" only, Windows by "\" or "/" and
// keeps a drive's root whole ("C:\", not "C:", the drive's current directory).
enum class PathStyle { Posix, Windows };
#ifdef _WIN32
inline constexpr PathStyle kSystemPathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kSystemPathStyle = PathStyle::Posix;
#endif
// The directory part of `path`, empty when it has none; the file name part.
std::string PathDirectory(std::string_view path, PathStyle style = kSystemPathStyle);
std::string PathFileName(std::string_view path, PathStyle style = kSystemPathStyle);

// "Orvane" without a document; else its file name, `mark` when it has unsaved edits, and
// " - Orvane".
std::string DocumentTitle(std::string_view path, bool modified, std::string_view mark = "*");

// The question asked before unsaved edits to the map file `path` would be lost to `context` (its
// name is given; empty: "The map").
std::string UnsavedChangesQuestion(IPrompts::UnsavedContext context, std::string_view path);

}  // namespace orvane::editor
