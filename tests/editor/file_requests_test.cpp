// The file dialogs every window shows, decided once: orvane.exe's three commands suggest and
// complete no name, the windows for real work suggest the map's and complete ".map"; every
// dialog starts beside the map, else where the last one ended; Save As takes its form from the
// filter. Paths split as either system spells them.
#include "editor/file_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::editor {
namespace {

using SD = IPrompts::SaveDialog;
using Labels = std::vector<std::string>;

// Keeps the filters' order, so one comparison catches a missing, extra or reordered filter. Order
// counts because ChosenForm is given a filter's index, not its label.
Labels LabelsOf(const FileRequest& request) {
  Labels labels;
  for (const FileFilter& filter : request.filters)
    labels.push_back(filter.Label());
  return labels;
}

#ifdef _WIN32
// The label and the paths follow the build's platform because the map requests below are called
// without a PathStyle, so kMap must be spelled with the separators of the system the test runs on.
const std::string kAll = "All files (*.*)";
const std::string kMap = "C:\\maps\\canyon01.map";
const std::string kMapDir = "C:\\maps";
#else
const std::string kAll = "All files (*)";
const std::string kMap = "/maps/canyon01.map";
const std::string kMapDir = "/maps";
#endif

// One row of the table: the name and the four inputs come first, then the fields expected in the
// request. Rows are filled by position, and title, directory, suggested and extension are all
// strings, so swapping two of them would still compile.
struct SaveCase {
  const char* name;
  SD dialog;
  DialogStyle style;
  std::string current;
  MapForm form;
  std::string title;
  std::string directory;
  std::string suggested;
  std::string extension;
  Labels filters;
  // Zero-based index into `filters`.
  std::size_t selected;
};

// Fixed and Working differ in what they fill in. Under Fixed, Save Map and Compress expect neither
// name nor extension, while Save As expects the map's name but still no extension. Under Working,
// every row expects "map", without a dot, even when there is no name to suggest.
TEST(FileRequests, SaveDialogsByWindowAndCommand) {
  const Labels map = {"Zephron Map File (*.map)", kAll};
  // Plain stands before compressed, so a Save As offered MapForm::Compressed must preselect index
  // 1 and one offered Plain index 0.
  const Labels forms = {"Zephron Map File, plain (*.map)", "Zephron Map File, compressed (*.map)",
                        kAll};
  // Differs from kMapDir on purpose: the directory in the result then tells whether it came from
  // the current map or from this fallback, which only the row with an empty path expects.
  const std::string last = "/last";
  const std::vector<SaveCase> cases = {
      {"orvane.exe, Save Map", SD::Plain, DialogStyle::Fixed, kMap, MapForm::Plain,
       "Save Map (plain)", kMapDir, "", "", map, 0},
      {"orvane.exe, Compress", SD::Compressed, DialogStyle::Fixed, kMap, MapForm::Plain,
       "Save Map (compressed)", kMapDir, "", "", map, 0},
      {"orvane.exe, Save As", SD::SaveAs, DialogStyle::Fixed, kMap, MapForm::Compressed,
       "Save Map As", kMapDir, "canyon01.map", "", forms, 1},
      {"working window, Save Map", SD::Plain, DialogStyle::Working, kMap, MapForm::Plain,
       "Save Map (plain)", kMapDir, "canyon01.map", "map", map, 0},
      {"working window, Compress", SD::Compressed, DialogStyle::Working, kMap, MapForm::Plain,
       "Save Map (compressed)", kMapDir, "canyon01.map", "map", map, 0},
      {"working window, Save As", SD::SaveAs, DialogStyle::Working, kMap, MapForm::Plain,
       "Save Map As", kMapDir, "canyon01.map", "map", forms, 0},
      {"no map open: the last directory, no name", SD::Plain, DialogStyle::Working, "",
       MapForm::Plain, "Save Map (plain)", last, "", "map", map, 0},
  };
  for (const SaveCase& c : cases) {
    // The checks are EXPECTs, so a failing row doesn't stop the rest; the trace says which row
    // each failure belongs to.
    SCOPED_TRACE(c.name);
    const FileRequest request = SaveMapRequest(c.dialog, c.current, c.form, last, c.style);
    EXPECT_EQ(request.mode, FileMode::Save);
    EXPECT_EQ(request.title, c.title);
    EXPECT_EQ(request.directory, c.directory);
    EXPECT_EQ(request.suggestedName, c.suggested);
    EXPECT_EQ(request.defaultExtension, c.extension);
    EXPECT_EQ(LabelsOf(request), c.filters);
    EXPECT_EQ(request.selectedFilter, c.selected);
  }
}

// The directory comes from the current path if there is one, else from the last directory; with
// both empty it stays empty.
TEST(FileRequests, OpenDialogsSuggestAndCompleteNothing) {
  const FileRequest map = OpenMapRequest(kMap, "/last");
  EXPECT_EQ(map.mode, FileMode::Open);
  EXPECT_EQ(map.title, "Open Map");
  EXPECT_EQ(map.directory, kMapDir);
  EXPECT_EQ(map.suggestedName, "");
  EXPECT_EQ(map.defaultExtension, "");
  EXPECT_EQ(LabelsOf(map), (Labels{"Zephron Map File (*.map)", kAll}));
  EXPECT_EQ(map.filters[0].pattern, "*.map");
  EXPECT_EQ(OpenMapRequest("", "/last").directory, "/last");
  EXPECT_EQ(OpenMapRequest("", "").directory, "");

  const FileRequest catalogue = OpenCatalogueRequest("/last");
  EXPECT_EQ(catalogue.title, "Open Catalogue");
  EXPECT_EQ(catalogue.directory, "/last");
  EXPECT_EQ(LabelsOf(catalogue), (Labels{"Catalogue (*.ini)", kAll}));
  EXPECT_EQ(catalogue.defaultExtension, "");
}

// In the first two checks the form offered is the opposite of the filter's, so a ChosenForm that
// merely returned the offer would fail. Index 2 is "All files", and 9 lies past the three filters.
TEST(FileRequests, TheFormFollowsTheFilterChosen) {
  const FileRequest saveAs =
      SaveMapRequest(SD::SaveAs, kMap, MapForm::Plain, "", DialogStyle::Working);
  EXPECT_EQ(ChosenForm(saveAs, 0, MapForm::Compressed), MapForm::Plain);
  EXPECT_EQ(ChosenForm(saveAs, 1, MapForm::Plain), MapForm::Compressed);
  // "All files", or no filter known: the form offered.
  EXPECT_EQ(ChosenForm(saveAs, 2, MapForm::Compressed), MapForm::Compressed);
  EXPECT_EQ(ChosenForm(saveAs, 9, MapForm::Plain), MapForm::Plain);
  // The plain and compressed commands save their own form whatever the filter.
  const FileRequest compress =
      SaveMapRequest(SD::Compressed, kMap, MapForm::Compressed, "", DialogStyle::Fixed);
  EXPECT_EQ(ChosenForm(compress, 0, MapForm::Compressed), MapForm::Compressed);
}

// The style is passed explicitly, so both spellings are checked on either platform.
TEST(FileRequests, PathsSplitAsEachSystemSpellsThem) {
  struct Case {
    std::string path;
    PathStyle style;
    std::string directory;
    std::string name;
  };
  // A root keeps its separator: "/canyon01.map" gives "/", since an empty directory is already the
  // answer for a bare name. The Windows rows accept both slashes, keep a share's leading pair, and
  // leave non-ASCII bytes whole.
  const std::vector<Case> cases = {
      {"/maps/canyon01.map", PathStyle::Posix, "/maps", "canyon01.map"},
      {"/canyon01.map", PathStyle::Posix, "/", "canyon01.map"},
      {"canyon01.map", PathStyle::Posix, "", "canyon01.map"},
      {"/maps/a\\b.map", PathStyle::Posix, "/maps", "a\\b.map"},  // "\" is a name's byte there
      {"C:\\maps\\canyon01.map", PathStyle::Windows, "C:\\maps", "canyon01.map"},
      {"C:/maps/canyon01.map", PathStyle::Windows, "C:/maps", "canyon01.map"},
      {"C:\\canyon01.map", PathStyle::Windows, "C:\\", "canyon01.map"},  // the root, not "C:"
      {"\\\\server\\share\\x.map", PathStyle::Windows, "\\\\server\\share", "x.map"},
      {"C:\\Zo\xC3\xAB\\\xE5\x9C\xB0.map", PathStyle::Windows, "C:\\Zo\xC3\xAB",
       "\xE5\x9C\xB0.map"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathDirectory(c.path, c.style), c.directory) << c.path;
    EXPECT_EQ(PathFileName(c.path, c.style), c.name) << c.path;
  }
  // Takes no style, so it is checked with the platform's own kMap.
  EXPECT_EQ(RememberedDirectory(kMap), kMapDir);
}

// With no path the title is the bare program name, even when modified is true. Otherwise the
// marker, "*" unless a third argument replaces it, goes straight after the file name.
TEST(FileRequests, TitleAndUnsavedQuestion) {
  EXPECT_EQ(DocumentTitle("", false), "Orvane");
  EXPECT_EQ(DocumentTitle("", true), "Orvane");
  EXPECT_EQ(DocumentTitle(kMap, false), "canyon01.map - Orvane");
  EXPECT_EQ(DocumentTitle(kMap, true), "canyon01.map* - Orvane");
  EXPECT_EQ(DocumentTitle(kMap, true, "[*]"), "canyon01.map[*] - Orvane");
  EXPECT_EQ(UnsavedChangesQuestion(IPrompts::UnsavedContext::Opening, ""),
            "The map has unsaved changes. Save them before opening another map?");
  EXPECT_EQ(UnsavedChangesQuestion(IPrompts::UnsavedContext::Closing, ""),
            "The map has unsaved changes. Save them before closing?");
}

TEST(UnsavedQuestionTest, NamesTheFile) {
  using C = IPrompts::UnsavedContext;
  EXPECT_EQ(UnsavedChangesQuestion(C::Closing, "/maps/canyon01.map"),
            "The map canyon01.map has unsaved changes. Save them before closing?");
  // A backslash path is passed with no style and must yield "canyon02.map" on every platform,
  // though PathStyle::Posix would treat the backslashes as part of the name.
  EXPECT_EQ(UnsavedChangesQuestion(C::Opening, "C:\\maps\\canyon02.map"),
            "The map canyon02.map has unsaved changes. Save them before opening another map?");
  EXPECT_EQ(UnsavedChangesQuestion(C::Closing, ""),
            "The map has unsaved changes. Save them before closing?");
}

}  // namespace
}  // namespace orvane::editor
