// The file dialogs' requests, the unsaved-edits question and the title (see file_requests.h).
#include "editor/file_requests.h"

#include "catalogue/catalogue_path.h"

namespace orvane::editor {

namespace {

// Builds the dialogs' requests and texts as plain values, without showing anything or keeping any
// state. A window fills its dialog from a request, then hands the same request and the index of
// the filter picked to ChosenForm to learn the form to save in. The path picked goes through
// RememberedDirectory, whose result serves as `lastDirectory` for the next request. The path
// helpers beneath supply the start directories, suggested names and titles.
constexpr char kMapFilterName[] = "Zephron Map File";
constexpr char kMapPattern[] = "*.map";
constexpr char kMapExtension[] = "map";
// Every file, as each system writes it.
#ifdef _WIN32
constexpr char kAllFilesPattern[] = "*.*";
#else
constexpr char kAllFilesPattern[] = "*";
#endif

FileFilter MapFilter() {
  return FileFilter{kMapFilterName, kMapPattern, std::nullopt};
}

FileFilter AllFilesFilter() {
  return FileFilter{"All files", kAllFilesPattern, std::nullopt};
}

// `lastDirectory` counts only when no map is open. An open map given as a bare file name yields an
// empty directory, which leaves the start to the system.
std::string StartDirectory(std::string_view current, std::string_view lastDirectory) {
  return current.empty() ? std::string(lastDirectory) : PathDirectory(current);
}

// Under Posix a backslash is an ordinary character of a name, so it must not split the path there.
std::size_t LastSeparator(std::string_view path, PathStyle style) {
  return path.find_last_of(style == PathStyle::Windows ? "\\/" : "/");
}

}  // namespace

std::string FileFilter::Label() const {
  return name + " (" + pattern + ")";
}

FileRequest OpenMapRequest(std::string_view current, std::string_view lastDirectory) {
  FileRequest request;
  request.mode = FileMode::Open;
  request.title = "Open Map";
  request.directory = StartDirectory(current, lastDirectory);
  request.filters = {MapFilter(), AllFilesFilter()};
  return request;
}

FileRequest SaveMapRequest(IPrompts::SaveDialog dialog, std::string_view current, MapForm form,
                           std::string_view lastDirectory, DialogStyle style) {
  using SaveDialog = IPrompts::SaveDialog;
  FileRequest request;
  request.mode = FileMode::Save;
  request.directory = StartDirectory(current, lastDirectory);
  request.filters = {MapFilter(), AllFilesFilter()};
  // orvane.exe's own two commands suggest nothing and complete nothing; its Save As, an
  // addition, suggests the name as the other windows do.
  const bool fixedCommand = style == DialogStyle::Fixed && dialog != SaveDialog::SaveAs;
  // The name alone is suggested, since the directory is already set apart in the request.
  if (!fixedCommand && !current.empty())
    request.suggestedName = PathFileName(current);
  // Depends on the style alone, so Save As in the fixed style suggests a name but does not
  // complete one typed without an extension.
  if (style == DialogStyle::Working)
    request.defaultExtension = kMapExtension;
  switch (dialog) {
    case SaveDialog::Plain:
      request.title = "Save Map (plain)";
      break;
    case SaveDialog::Compressed:
      request.title = "Save Map (compressed)";
      break;
    case SaveDialog::SaveAs:
      // The form is chosen with the filter; "All files" keeps the one offered.
      request.title = "Save Map As";
      // Replaces the general filters set above. The order is tied to `selectedFilter` below, where
      // index 0 is plain and 1 compressed, so both must change together.
      request.filters = {
          FileFilter{"Zephron Map File, plain", kMapPattern, MapForm::Plain},
          FileFilter{"Zephron Map File, compressed", kMapPattern, MapForm::Compressed},
          AllFilesFilter()};
      request.selectedFilter = form == MapForm::Compressed ? 1 : 0;
      break;
  }
  return request;
}

FileRequest OpenCatalogueRequest(std::string_view lastDirectory) {
  FileRequest request;
  request.mode = FileMode::Open;
  request.title = "Open Catalogue";
  // The open map has no say here: a catalogue dialog starts where the last dialog ended.
  request.directory = std::string(lastDirectory);
  request.filters = {FileFilter{"Catalogue", "*.ini", std::nullopt}, AllFilesFilter()};
  return request;
}

namespace {

FileFilter PatchFilter() {
  return FileFilter{"Orvane Patch", "*.orvpatch", std::nullopt};
}

}  // namespace

FileRequest SavePatchRequest(std::string_view current, std::string_view lastDirectory,
                             DialogStyle style) {
  FileRequest request;
  request.mode = FileMode::Save;
  request.title = "Export Edits as Patch";
  request.directory = StartDirectory(current, lastDirectory);
  request.filters = {PatchFilter(), AllFilesFilter()};
  if (!current.empty()) {
    std::string name = PathFileName(current);
    const std::size_t dot = name.find_last_of('.');
    // A dot at the very start is part of the name, not an extension. So "a.b.map" suggests
    // "a.b.orvpatch", "level" suggests "level.orvpatch", and ".map" suggests ".map.orvpatch".
    if (dot != std::string::npos && dot > 0)
      name.erase(dot);
    request.suggestedName = name + ".orvpatch";
  }
  if (style == DialogStyle::Working)
    request.defaultExtension = "orvpatch";
  return request;
}

FileRequest OpenPatchRequest(std::string_view current, std::string_view lastDirectory) {
  FileRequest request;
  request.mode = FileMode::Open;
  request.title = "Apply Patch";
  request.directory = StartDirectory(current, lastDirectory);
  request.filters = {PatchFilter(), AllFilesFilter()};
  return request;
}

// An index beyond the filters falls back to `offered`, as does a filter without a form. With
// Compressed offered in Save As, index 0 gives Plain, while index 2, "All files", keeps
// Compressed.
MapForm ChosenForm(const FileRequest& request, std::size_t chosenFilter, MapForm offered) {
  if (chosenFilter < request.filters.size() && request.filters[chosenFilter].form)
    return *request.filters[chosenFilter].form;
  return offered;
}

std::string RememberedDirectory(std::string_view chosen) {
  return PathDirectory(chosen);
}

// The separator is dropped except after a root: "/maps/a.map" gives "/maps", but "/a.map" gives
// "/", and in Windows style "C:\a.map" gives "C:\". Testing for position 0 first also keeps the
// look at the character before the separator within the path.
std::string PathDirectory(std::string_view path, PathStyle style) {
  const std::size_t slash = LastSeparator(path, style);
  if (slash == std::string_view::npos)
    return {};
  // The root itself: "/" or "\", and a drive's "C:\".
  if (slash == 0 || (style == PathStyle::Windows && path[slash - 1] == ':'))
    return std::string(path.substr(0, slash + 1));
  return std::string(path.substr(0, slash));
}

// A path ending in a separator has an empty file name; one without a separator is returned whole.
std::string PathFileName(std::string_view path, PathStyle style) {
  const std::size_t slash = LastSeparator(path, style);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DocumentTitle(std::string_view path, bool modified, std::string_view mark) {
  if (path.empty())
    return "Orvane";
  std::string title = PathFileName(path);
  // The mark goes directly after the file name, as in "level.map* - Orvane".
  if (modified)
    title += mark;
  return title + " - Orvane";
}

std::string UnsavedChangesQuestion(IPrompts::UnsavedContext context, std::string_view path) {
  // The file's name, as Windows and POSIX paths alike end in it.
  const std::size_t cut = path.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  // The name is also empty when the path ends in a separator, and the general wording then applies
  // too.
  std::string text = name.empty() ? std::string("The map") : "The map " + std::string(name);
  // Every context other than Opening gets the closing wording.
  text += context == IPrompts::UnsavedContext::Opening
              ? " has unsaved changes. Save them before opening another map?"
              : " has unsaved changes. Save them before closing?";
  return text;
}

}  // namespace orvane::editor
