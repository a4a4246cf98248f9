// The file commands, the close question and where the catalogue is found: every message in its
// situation, cancelled dialogs changing nothing, nothing lost without a question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "fake_controls.h"
#include "map/map_io.h"
#include "platform/platform.h"
#include "support/forwarding_platform.h"

namespace orvane::editor::test {
namespace {

using orvane::test::ReadFileBytes;
using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;
using Choice = IPrompts::UnsavedChoice;
using Lines = std::vector<std::string>;

constexpr char kNoMap[] = "You cannot save when you have no file loaded!";
// Heads the message for a map that cannot be opened for reading and also for a save whose target
// cannot be opened. A failure after the open has its own text, kLoadFailed or kSaveFailed.
constexpr char kOpenFailed[] = "Open failed on input file.";
constexpr char kLoadFailed[] = "Failed to load Map.";
constexpr char kSaveFailed[] = "Failed to save Map.";

// Flattens the tree into lines, each category followed by its children indented by two spaces, so
// one comparison covers text, order and level. Only these two levels are walked.
Lines TreeTexts(FakeTree& tree) {
  Lines texts;
  for (TreeItem root = tree.GetRootItem(); root != kNoItem; root = tree.GetNextSibling(root)) {
    texts.push_back(tree.Text(root));
    for (TreeItem c = tree.GetChildItem(root); c != kNoItem; c = tree.GetNextSibling(c))
      texts.push_back("  " + tree.Text(c));
  }
  return texts;
}

// Fixture that writes the worked example and its catalogue but opens nothing, so a test can also
// start without a map. Member order counts: the map path and the harness are both built from
// m_oDir.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(m_oDir.File("canyon01.ini"), orvane::example::CatalogueText());
    WriteFileBytes(m_strMapPath, WorkedExampleMap());
  }
  // Opens the worked example and makes one edit: Carbine now holds a Rover.
  void OpenAndEdit() {
    m_oHarness.Open(m_strMapPath);
    // A fatal check inside a helper returns from the helper only; the calling test goes on after
    // it.
    ASSERT_TRUE(m_oHarness.prompts.messages.empty());
    m_oHarness.tree.Select(m_oHarness.dlg, m_oHarness.tree.Find("Weapons", "Carbine"));
    // Carbine's place, 0x0004F120, goes from Sidearm's 0x00A10002 to Rover's 0x00B20001. The tests
    // below look for these two values in memory and on disk to tell whether the edit is there.
    m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
    ASSERT_TRUE(m_oHarness.dlg.IsModified());
  }
  TempDir m_oDir;
  std::string m_strMapPath = m_oDir.File("canyon01.map");
  Harness m_oHarness{m_oDir.Path().string()};
};

TEST_F(CommandsTest, SavingWithNoMapRefusesWithoutAFileDialog) {
  m_oHarness.dlg.OnSaveMap();
  m_oHarness.dlg.OnCompress();
  // One refusal for each command, in the order they were called.
  EXPECT_EQ(m_oHarness.prompts.messages, (Lines{kNoMap, kNoMap}));
  EXPECT_EQ(m_oHarness.prompts.saveAsks, 0);
  EXPECT_EQ(m_oHarness.prompts.repaints, 0);
}

TEST_F(CommandsTest, CancelledDialogsChangeNothing) {
  m_oHarness.Open(m_strMapPath);
  const Lines before = TreeTexts(m_oHarness.tree);
  // The baselines are taken after the open, which itself repaints and records a document.
  const int repaints = m_oHarness.prompts.repaints;
  const auto documents = m_oHarness.prompts.documents;
  m_oHarness.prompts.openPaths.push_back(std::nullopt);
  m_oHarness.dlg.OnOpenMap();
  // An empty answer stands for a cancelled dialog. Two are queued, one for the plain save and one
  // for the compressed save.
  m_oHarness.prompts.savePaths = {std::nullopt, std::nullopt};
  m_oHarness.dlg.OnSaveMap();
  m_oHarness.dlg.OnCompress();
  EXPECT_EQ(TreeTexts(m_oHarness.tree), before);
  EXPECT_EQ(m_oHarness.prompts.repaints, repaints);
  EXPECT_EQ(m_oHarness.prompts.documents, documents);
  EXPECT_TRUE(m_oHarness.prompts.messages.empty());
  // Listing the whole directory shows that a cancelled save leaves no new file behind, under
  // whatever name.
  EXPECT_EQ(m_oDir.Entries(), (Lines{"canyon01.ini", "canyon01.map"}));
}

TEST_F(CommandsTest, OpenReportsAndKeepsTheFirstMap) {
  WriteFileText(m_oDir.File("notamap.map"), std::string(4096, 'x'));
  struct Case {
    std::string path;
    std::string message;
  };
  // The failures come at different stages: the missing path and the directory are refused at the
  // open, while notamap.map opens and is then rejected for its first bytes. The first line of the
  // message tells the two stages apart, and the second names the path and the reason.
  const std::vector<Case> cases = {
      {m_oDir.File("missing.map"),
       std::string(kOpenFailed) + "\n" + m_oDir.File("missing.map") +
           ": it cannot be opened: " + OpenRefusalText(m_oDir.File("missing.map"))},
      {m_oDir.File("notamap.map"), std::string(kLoadFailed) + "\n" + m_oDir.File("notamap.map") +
                                       ": it does not begin with the map magic \"daeh\""},
      {m_oDir.Path().string(), std::string(kOpenFailed) + "\n" + m_oDir.Path().string() +
                                   ": it is not a regular file (a directory, a device or a pipe)"}};
  m_oHarness.Open(m_strMapPath);
  const Lines tree = TreeTexts(m_oHarness.tree);
  const Lines list = m_oHarness.list.Texts();
  // A copy, because a failed load that touched the image would otherwise change both sides of the
  // comparison below.
  const Bytes image(m_oHarness.dlg.Image().Data(),
                    m_oHarness.dlg.Image().Data() + m_oHarness.dlg.Image().Size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    m_oHarness.prompts.messages.clear();
    const int repaints = m_oHarness.prompts.repaints;
    m_oHarness.Open(c.path);
    EXPECT_EQ(m_oHarness.prompts.messages, (Lines{c.message}));
    // A failed open still repaints once. The count is taken inside the loop so that each case is
    // measured by itself.
    EXPECT_EQ(m_oHarness.prompts.repaints, repaints + 1);
    EXPECT_EQ(TreeTexts(m_oHarness.tree), tree);
    EXPECT_EQ(m_oHarness.list.Texts(), list);
    EXPECT_EQ(m_oHarness.mapName.text, "canyon01");
    // The path must stay with the first map, because a later save in place writes to the file it
    // names.
    EXPECT_EQ(m_oHarness.dlg.MapFilePath(), m_strMapPath);
    EXPECT_EQ(Bytes(m_oHarness.dlg.Image().Data(),
                    m_oHarness.dlg.Image().Data() + m_oHarness.dlg.Image().Size()),
              image);
  }
}

TEST_F(CommandsTest, OpenRunsAsALongTaskAndNamesTheDocument) {
  m_oHarness.Open(m_strMapPath);
  EXPECT_EQ(m_oHarness.prompts.taskTitles, (Lines{"Opening Map"}));
  EXPECT_GT(m_oHarness.prompts.progressCalls, 0);
  // Exactly one record is expected, naming the opened file as unmodified.
  EXPECT_EQ(m_oHarness.prompts.documents,
            (std::vector<std::pair<std::string, bool>>{{m_strMapPath, false}}));
  EXPECT_EQ(m_oHarness.prompts.repaints, 1);
}

TEST_F(CommandsTest, OpenMapPathIsOpenMapWithoutItsDialog) {
  m_oHarness.dlg.OpenMapPath(m_strMapPath);
  // No file dialog is asked for, although the rest of the open runs as usual: the name is shown
  // and the tree is labelled.
  EXPECT_EQ(m_oHarness.prompts.openAsks, 0);
  EXPECT_EQ(m_oHarness.mapName.text, "canyon01");
  EXPECT_EQ(m_oHarness.tree.Text(m_oHarness.tree.Find("Weapons", "Carbine")),
            "Carbine -> [Weapons] Sidearm");
}

TEST_F(CommandsTest, SavesPlainAndCompressedLoadBackWithTheEdit) {
  OpenAndEdit();
  const std::string plain = m_oDir.File("plain.map");
  const std::string packed = m_oDir.File("packed.map");
  m_oHarness.prompts.savePaths = {plain};
  m_oHarness.dlg.OnSaveMap();
  EXPECT_FALSE(m_oHarness.dlg.IsModified());
  // Saving under a new name moves the document to that file and clears the modified flag.
  EXPECT_EQ(m_oHarness.prompts.documents.back(), std::make_pair(plain, false));
  m_oHarness.prompts.savePaths = {packed};
  m_oHarness.dlg.OnCompress();
  EXPECT_TRUE(m_oHarness.prompts.messages.empty());
  EXPECT_EQ(m_oHarness.prompts.taskTitles, (Lines{"Opening Map", "Saving Map", "Compressing Map"}));

  // The plain file has exactly the size of the image in memory. The compressed one only has to be
  // smaller, so its exact length is not fixed here.
  EXPECT_EQ(ReadFileBytes(plain).size(), m_oHarness.dlg.Image().Size());
  EXPECT_LT(ReadFileBytes(packed).size(), m_oHarness.dlg.Image().Size());
  // Both forms go through the same loader, which must give back the edited value whichever way the
  // file was stored.
  for (const std::string& path : {plain, packed}) {
    SCOPED_TRACE(path);
    MapImage image;
    ASSERT_EQ(LoadMapFile(image, path), MapLoadResult::Loaded);
    EXPECT_EQ(image.ReadMapDword(0x0004F120), 0x00B20001u);
  }
  // The file it came from is untouched until it is saved over.
  MapImage original;
  ASSERT_EQ(LoadMapFile(original, m_strMapPath), MapLoadResult::Loaded);
  EXPECT_EQ(original.ReadMapDword(0x0004F120), 0x00A10002u);
}

TEST_F(CommandsTest, FailedSavesReportAndKeepTheEdits) {
  OpenAndEdit();
  // The directories in this path do not exist, so the save fails at opening its target, before
  // anything is written. Hence the message for a failed open rather than for a failed save.
  m_oHarness.prompts.savePaths = {m_oDir.File("no/such/dir/x.map")};
  m_oHarness.dlg.OnSaveMap();
  ASSERT_EQ(m_oHarness.prompts.messages.size(), 1u);
  EXPECT_EQ(m_oHarness.prompts.messages[0].substr(0, m_oHarness.prompts.messages[0].find('\n')),
            kOpenFailed);

  orvane::test::ForwardingPlatform failing;
  // Only writes fail: the target can still be opened, which takes both commands past the open and
  // into the failed-save message.
  failing.failWhen = [](orvane::test::Op op) { return op == orvane::test::Op::Write; };
  {
    // The failing platform is in force only inside these braces, so the checks after them run on
    // the normal one.
    platform::ScopedPlatform scoped(failing);
    m_oHarness.prompts.savePaths = {m_oDir.File("a.map"), m_oDir.File("b.map")};
    m_oHarness.dlg.OnSaveMap();
    m_oHarness.dlg.OnCompress();
  }
  // The messages are not cleared after the first save: one from the failed open and two from the
  // failed writes make three, and the loop therefore starts at 1.
  ASSERT_EQ(m_oHarness.prompts.messages.size(), 3u);
  for (std::size_t i = 1; i < 3; ++i)
    EXPECT_EQ(m_oHarness.prompts.messages[i].substr(0, m_oHarness.prompts.messages[i].find('\n')),
              kSaveFailed);
  EXPECT_TRUE(m_oHarness.dlg.IsModified());
  EXPECT_EQ(m_oHarness.dlg.MapFilePath(), m_strMapPath);
  // Neither a.map nor b.map may remain, so a write that fails halfway leaves no partial file.
  EXPECT_EQ(m_oDir.Entries(), (Lines{"canyon01.ini", "canyon01.map"}));
}

// Carbine's place already holds Sidearm's identifier, so the pick writes the same value. It must
// not count as an edit, or closing would ask about changes that do not exist.
TEST_F(CommandsTest, PickingWhatThePlaceHoldsIsNoEdit) {
  m_oHarness.Open(m_strMapPath);
  m_oHarness.tree.Select(m_oHarness.dlg, m_oHarness.tree.Find("Weapons", "Carbine"));
  m_oHarness.list.Pick(m_oHarness.dlg, "[Weapons] Sidearm");
  EXPECT_FALSE(m_oHarness.dlg.IsModified());
  EXPECT_TRUE(m_oHarness.dlg.QueryClose());
  EXPECT_EQ(m_oHarness.prompts.unsavedAsks, 0);
}

TEST_F(CommandsTest, CloseAsksOnlyOverUnsavedEdits) {
  EXPECT_TRUE(m_oHarness.dlg.QueryClose());  // nothing open
  struct Case {
    std::string name;
    Choice choice;
    bool writeFails;
    bool closes;
    bool modifiedAfter;
  };
  // Discard lets the window close but does not reset the flag, so the map still counts as modified
  // afterwards. A save that fails must keep the window open, since closing then would lose the
  // edit.
  const std::vector<Case> cases = {
      {"cancel", Choice::Cancel, false, false, true},
      {"discard", Choice::Discard, false, true, true},
      {"save, the write fails", Choice::Save, true, false, true},
      {"save", Choice::Save, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written afresh so that each case starts from the unedited file, even after one that saved
    // over it.
    WriteFileBytes(m_strMapPath, WorkedExampleMap());
    // Each case has its own harness: the question counts start from zero, and no edit or answer is
    // carried over from the case before.
    Harness fresh{m_oDir.Path().string()};
    fresh.Open(m_strMapPath);
    fresh.tree.Select(fresh.dlg, fresh.tree.Find("Weapons", "Carbine"));
    fresh.list.Pick(fresh.dlg, "[Vehicles] Rover");
    fresh.prompts.choices = {c.choice};
    orvane::test::ForwardingPlatform failing;
    failing.failWhen = [&](orvane::test::Op op) {
      return c.writeFails && op == orvane::test::Op::Write;
    };
    {
      // Put in place only around the question, so that opening and editing before it, and reading
      // the file back after it, do not meet the failing writes.
      platform::ScopedPlatform scoped(failing);
      EXPECT_EQ(fresh.dlg.QueryClose(), c.closes);
    }
    EXPECT_EQ(fresh.prompts.unsavedAsks, 1);
    EXPECT_EQ(fresh.prompts.unsavedContexts, std::vector{IPrompts::UnsavedContext::Closing});
    EXPECT_EQ(fresh.prompts.saveAsks, 0);  // "Save" is the save in place
    EXPECT_EQ(fresh.dlg.IsModified(), c.modifiedAfter);
    // In every case the image in memory keeps the edit; the answer decides only what happens to
    // the file.
    EXPECT_EQ(fresh.dlg.Image().ReadMapDword(0x0004F120), 0x00B20001u);
    MapImage onDisk;
    ASSERT_EQ(LoadMapFile(onDisk, m_strMapPath), MapLoadResult::Loaded);
    // The flag and the file must agree: still modified means the disk holds the old 0x00A10002,
    // and a successful save means it holds 0x00B20001.
    EXPECT_EQ(onDisk.ReadMapDword(0x0004F120), c.modifiedAfter ? 0x00A10002u : 0x00B20001u);
  }
}

TEST_F(CommandsTest, OpeningOverUnsavedEditsAsksFirst) {
  WriteFileText(m_oDir.File("mesa.ini"), "[Gear]\nRope=0x00000900, 0x00000007\n");
  WriteFileBytes(m_oDir.File("mesa.map"), PlainMap("mesa", 0x1000, {{0x900, 7}}));
  OpenAndEdit();

  // Cancelling the question also cancels the open: the first map stays, with its edit and its
  // modified flag.
  m_oHarness.prompts.choices = {Choice::Cancel};
  m_oHarness.Open(m_oDir.File("mesa.map"));
  EXPECT_EQ(m_oHarness.mapName.text, "canyon01");
  EXPECT_TRUE(m_oHarness.dlg.IsModified());
  EXPECT_EQ(m_oHarness.dlg.Image().ReadMapDword(0x0004F120), 0x00B20001u);

  // The same open again, now answered with a save: the first map is written to its own file, and
  // only then does mesa take its place.
  m_oHarness.prompts.choices = {Choice::Save};
  m_oHarness.Open(m_oDir.File("mesa.map"));
  EXPECT_EQ(m_oHarness.mapName.text, "mesa");
  EXPECT_FALSE(m_oHarness.dlg.IsModified());
  EXPECT_EQ(m_oHarness.prompts.documents.back(), std::make_pair(m_oDir.File("mesa.map"), false));
  EXPECT_EQ(m_oHarness.prompts.unsavedContexts,
            (std::vector{IPrompts::UnsavedContext::Opening, IPrompts::UnsavedContext::Opening}));
  // Saved in place: the map's own file, no file dialog.
  EXPECT_EQ(m_oHarness.prompts.saveAsks, 0);
  MapImage edited;
  ASSERT_EQ(LoadMapFile(edited, m_strMapPath), MapLoadResult::Loaded);
  EXPECT_EQ(edited.ReadMapDword(0x0004F120), 0x00B20001u);
  EXPECT_TRUE(m_oHarness.prompts.messages.empty());
}

TEST(CatalogueLocationTest, StartDirectoryFirstThenBesideTheMap) {
  TempDir start;
  TempDir maps;
  WriteFileBytes(maps.File("c.map"), PlainMap("c", 0x1000, {{0x900, 7}}));
  WriteFileText(maps.File("c.ini"), "[Beside]\nRope=0x00000900, 0x00000007\n");

  // The start directory is empty at this point, so the search has to fall back to the one beside
  // the map.
  Harness beside{start.Path().string()};
  beside.Open(maps.File("c.map"));
  EXPECT_EQ(TreeTexts(beside.tree), (Lines{"Beside", "  Rope -> [Beside] Rope"}));

  // Both catalogues describe the same place and identifier, so only their category and key show
  // which one was read. The result holds the start directory's entry alone: the two are not
  // merged.
  WriteFileText(start.File("c.ini"), "[Start]\nHook=0x00000900, 0x00000007\n");
  Harness first{start.Path().string()};
  first.Open(maps.File("c.map"));
  EXPECT_EQ(TreeTexts(first.tree), (Lines{"Start", "  Hook -> [Start] Hook"}));
}

// Records every path opened for reading.
class ReadRecorder : public orvane::test::ForwardingPlatform {
 public:
  platform::FileHandle OpenForRead(const std::string& path, platform::FileError* error) override {
    // Noted before the call is passed on, so attempts that fail are recorded as well.
    reads.push_back(path);
    return ForwardingPlatform::OpenForRead(path, error);
  }
  std::vector<std::string> reads;
};

TEST(CatalogueLocationTest, WithoutAStartDirectoryOnlyTheMapsDirectoryIsLookedIn) {
  TempDir maps;
  WriteFileBytes(maps.File("c.map"), PlainMap("c", 0x1000, {{0x900, 7}}));
  WriteFileText(maps.File("c.ini"), "[Beside]\nRope=0x00000900, 0x00000007\n");
  ReadRecorder recorder;
  // The recorder is declared before the scope that installs it and so outlives it; the other order
  // would leave a destroyed platform installed for a moment.
  platform::ScopedPlatform scoped(recorder);
  Harness h{""};
  h.Open(maps.File("c.map"));
  EXPECT_EQ(TreeTexts(h.tree), (Lines{"Beside", "  Rope -> [Beside] Rope"}));
  // With no map file either there is no directory to look in at all.
  Harness direct{""};
  // Asks for a catalogue by name with no map open, so neither a start directory nor a map
  // directory is known.
  direct.dlg.PopulateTree("c");
  EXPECT_EQ(direct.tree.Count(), 0u);
  // Joining an empty directory with the file name would give a separator followed by "c.ini", a
  // file in the root directory. No such path may even be tried.
  for (const std::string& path : recorder.reads)
    EXPECT_NE(path, std::string(1, platform::kPathSeparator) + "c.ini");
}

TEST(CatalogueLocationTest, AMissingCatalogueLeavesEmptyControlsAndTheMapSavable) {
  TempDir dir;
  WriteFileBytes(dir.File("c.map"), PlainMap("c", 0x1000, {}));
  Harness h{dir.Path().string()};
  h.Open(dir.File("c.map"));
  EXPECT_EQ(h.tree.Count(), 0u);
  EXPECT_TRUE(h.list.Texts().empty());
  EXPECT_EQ(h.mapName.text, "c");
  h.prompts.savePaths = {dir.File("out.map")};
  h.dlg.OnSaveMap();
  EXPECT_TRUE(h.prompts.messages.empty());
  // With no catalogue and no edit, the saved file must equal the original byte for byte.
  EXPECT_EQ(ReadFileBytes(dir.File("out.map")), ReadFileBytes(dir.File("c.map")));
}

TEST(CatalogueLocationTest, AMapNameWithAPathCharacterNamesNoCatalogue) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "sub");
  const std::string catalogue = "[Stolen]\nRope=0x00000900, 0x00000007\n";
  // These files exist on purpose: were the name simply joined to the directory, "sub/evil" would
  // find sub/evil.ini and fill the tree. An empty tree therefore shows that the name was refused,
  // not that a file was lacking.
  WriteFileText(dir.File("sub/evil.ini"), catalogue);
  WriteFileText(dir.File("sub\\evil.ini"), catalogue);
  WriteFileText(dir.File("c:evil.ini"), catalogue);
  for (const std::string name : {"sub/evil", "../evil", "sub\\evil", "c:evil"}) {
    SCOPED_TRACE(name);
    // The file is m.map each time and only the name inside the map changes, because it is that
    // name the catalogue is looked for under.
    WriteFileBytes(dir.File("m.map"), PlainMap(name, 0x1000, {{0x900, 7}}));
    Harness h{dir.Path().string()};
    h.Open(dir.File("m.map"));
    EXPECT_EQ(h.tree.Count(), 0u);
    EXPECT_TRUE(h.list.Texts().empty());
    EXPECT_TRUE(h.prompts.messages.empty());
    // The name is refused only for finding a catalogue; the map itself opens without a message and
    // shows its name unchanged.
    EXPECT_EQ(h.mapName.text, name);
  }
}

// Makes one file fail as a catalogue that is there but cannot be read does: its open refused by
// the system, or every read of it failing.
class UnreadableFile : public orvane::test::ForwardingPlatform {
 public:
  // Open refuses the file outright. Read lets it open and then fails each read, which takes the
  // caller through a later error path.
  enum class Fault { Open, Read };
  UnreadableFile(std::string path, Fault fault) : m_strPath(std::move(path)), m_eFault(fault) {}
  platform::FileHandle OpenForRead(const std::string& path, platform::FileError* error) override {
    if (path == m_strPath && m_eFault == Fault::Open) {
      if (error != nullptr)
        *error = platform::FileError{platform::Refusal::None, EACCES};
      return platform::kNoFile;
    }
    const platform::FileHandle file = ForwardingPlatform::OpenForRead(path, error);
    if (path == m_strPath)
      m_vHandles.push_back(file);
    return file;
  }
  platform::FileResult Read(platform::FileHandle file, void* buffer, std::uint32_t count,
                            std::uint32_t* delivered, platform::FileError* error) override {
    // Read is given only a handle and no path, so OpenForRead keeps the handles of the chosen file
    // for this lookup. Reads on other handles are passed on.
    if (std::find(m_vHandles.begin(), m_vHandles.end(), file) != m_vHandles.end()) {
      if (error != nullptr)
        *error = platform::FileError{platform::Refusal::None, EIO};
      return platform::FileResult::Failed;
    }
    return ForwardingPlatform::Read(file, buffer, count, delivered, error);
  }

 private:
  std::string m_strPath;
  Fault m_eFault;
  std::vector<platform::FileHandle> m_vHandles;
};

TEST(UnreadableCatalogueTest, IsToldAndTheMapStaysOpenUnlabelledAndSavable) {
  using Fault = UnreadableFile::Fault;
  struct Case {
    const char* name;
    Fault fault;
    platform::ErrorCode code;
  };
  // The codes repeat what UnreadableFile reports for each fault, since the message must carry the
  // system's text for exactly that error.
  for (const Case& c : {Case{"its open refused", Fault::Open, EACCES},
                        Case{"its reads failing", Fault::Read, EIO}}) {
    SCOPED_TRACE(c.name);
    TempDir start;
    TempDir maps;
    WriteFileBytes(maps.File("c.map"), PlainMap("c", 0x1000, {{0x900, 7}}));
    // The one beside the map is never taken in place of the one in the start directory.
    WriteFileText(maps.File("c.ini"), "[Beside]\nRope=0x00000900, 0x00000007\n");
    WriteFileText(start.File("c.ini"), "[Start]\nHook=0x00000900, 0x00000007\n");
    Harness h{start.Path().string()};
    UnreadableFile os(start.File("c.ini"), c.fault);
    {
      // The fault lasts only for the open, so the later save and reload find the file readable
      // again.
      platform::ScopedPlatform scoped(os);
      h.Open(maps.File("c.map"));
    }
    const std::string told = "The catalogue " + start.File("c.ini") +
                             " cannot be read: " + platform::Os().ErrorText(c.code);
    // Exactly one message is expected, and it names the catalogue in the start directory. An
    // unreadable file there ends the search and does not fall through to the readable one beside
    // the map.
    EXPECT_EQ(h.prompts.messages,
              (Lines{told + ".\nThe map is open without its labels and can be saved."}));
    EXPECT_EQ(h.tree.Count(), 0u);
    EXPECT_TRUE(h.list.Texts().empty());
    EXPECT_EQ(h.tree.m_strEmptyText, told + ".\nFile > Open Catalogue... uses another one.");
    EXPECT_EQ(h.prompts.status.catalogue, "Catalogue unreadable: " + start.File("c.ini"));
    EXPECT_EQ(h.mapName.text, "c");
    EXPECT_EQ(h.dlg.MapFilePath(), maps.File("c.map"));
    // Cleared so that the empty list checked after the save speaks for the save alone.
    h.prompts.messages.clear();
    h.prompts.savePaths = {maps.File("out.map")};
    h.dlg.OnSaveMap();
    EXPECT_TRUE(h.prompts.messages.empty());
    EXPECT_EQ(ReadFileBytes(maps.File("out.map")), ReadFileBytes(maps.File("c.map")));

    // Readable again: a reload labels the map from it.
    h.dlg.OnReloadCatalogue();
    EXPECT_TRUE(h.prompts.messages.empty());
    EXPECT_EQ(TreeTexts(h.tree), (Lines{"Start", "  Hook -> [Start] Hook"}));
    EXPECT_EQ(h.prompts.status.catalogue, "Catalogue: " + start.File("c.ini"));
  }
}

TEST_F(CommandsTest, AnUnreadableCatalogueOnReloadOrChosenKeepsTheEdits) {
  OpenAndEdit();
  const std::string chosen = m_oDir.File("chosen.ini");
  WriteFileText(chosen, orvane::example::CatalogueText());
  struct Case {
    const char* name;
    std::string path;
    bool choose;
  };
  // Both ways to read a catalogue again with a map open, run in turn on the same edited map, so
  // the edit has to survive two failures in a row.
  for (const Case& c :
       {Case{"reloaded", m_oDir.File("canyon01.ini"), false}, Case{"chosen", chosen, true}}) {
    SCOPED_TRACE(c.name);
    m_oHarness.prompts.messages.clear();
    // Changed since it was read, so that it is read again, and failing.
    WriteFileText(c.path, orvane::example::CatalogueText() + "; changed\n");
    UnreadableFile os(c.path, UnreadableFile::Fault::Read);
    {
      platform::ScopedPlatform scoped(os);
      if (c.choose)
        m_oHarness.dlg.UseCatalogue(c.path);
      else
        m_oHarness.dlg.OnReloadCatalogue();
    }
    EXPECT_EQ(
        m_oHarness.prompts.messages,
        (Lines{"The catalogue " + c.path + " cannot be read: " + platform::Os().ErrorText(EIO) +
               ".\nThe map is open without its labels and can be saved."}));
    EXPECT_EQ(m_oHarness.prompts.statusMessages.back(), "Catalogue unreadable: " + c.path);
    // The tree is emptied while the image keeps the edit, because the labels come from the
    // catalogue and the values from the map.
    EXPECT_EQ(m_oHarness.tree.Count(), 0u);
    EXPECT_TRUE(m_oHarness.dlg.IsModified());
    EXPECT_EQ(m_oHarness.dlg.Image().ReadMapDword(0x0004F120), 0x00B20001u);
  }
  // A chosen catalogue that is not there is told too; the search's own missing one is not.
  m_oHarness.prompts.messages.clear();
  // Here the path was named explicitly, so a missing file is an error worth a message. Only the
  // start of the text is compared, which leaves the system's own wording open.
  m_oHarness.dlg.UseCatalogue(m_oDir.File("gone.ini"));
  ASSERT_EQ(m_oHarness.prompts.messages.size(), 1u);
  EXPECT_EQ(m_oHarness.prompts.messages[0].rfind(
                "The catalogue " + m_oDir.File("gone.ini") + " cannot be read: ", 0),
            0u)
      << m_oHarness.prompts.messages[0];
  // Saves without queuing a path for a file dialog. The edit made before all three catalogue
  // failures must still reach the disk and clear the modified flag.
  m_oHarness.dlg.OnSave();  // the edits reach the map's own file
  MapImage saved;
  ASSERT_EQ(LoadMapFile(saved, m_strMapPath), MapLoadResult::Loaded);
  EXPECT_EQ(saved.ReadMapDword(0x0004F120), 0x00B20001u);
  EXPECT_FALSE(m_oHarness.dlg.IsModified());
}

}  // namespace
}  // namespace orvane::editor::test
