// The map file commands' texts and forms: every load and save outcome with the window's message
// (the fixed first line, then the file and the reason), bytes after a compressed body, the save
// in place keeping the file's form, Save As changing the document, and what the file dialogs
// and the unsaved-edits question are asked with.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "fake_controls.h"
#include "map/map_io.h"
#include "platform/platform.h"
#include "support/forwarding_platform.h"

namespace orvane::editor::test {
namespace {

// How the message tells a user to let a write-protected file be replaced, on each system.
#ifdef _WIN32
const std::string kAllowWriting =
    "clear its read-only attribute (attrib -r, or in its Properties) and save again";
#else
const std::string kAllowWriting = "give it write permission (chmod u+w) and save again";
#endif

using orvane::test::ForwardingPlatform;
using orvane::test::Op;
using orvane::test::ReadFileBytes;
using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;
using Choice = IPrompts::UnsavedChoice;
using Dialog = IPrompts::SaveDialog;
using Lines = std::vector<std::string>;

constexpr std::uint32_t kCarbine = 0x0004F120;
constexpr char kCatalogue[] = "[Weapons]\nCarbine=0x00000900, 0x00A10001\n";

// A platform that can also misstate a file's length and refuse a save's target as the native
// layer refuses one: the failures no file on this machine gives on demand.
class MisleadingPlatform final : public ForwardingPlatform {
 public:
  std::uint64_t extraLength = 0;  // added to every length the system gives
  std::optional<platform::FileError> createRefusal;

  platform::FileResult FileLength(platform::FileHandle file, std::uint64_t* length,
                                  platform::FileError* error) override {
    const platform::FileResult result = ForwardingPlatform::FileLength(file, length, error);
    if (result == platform::FileResult::Ok)
      *length += extraLength;
    return result;
  }
  platform::Replacement CreateReplacement(const std::string& target) override {
    if (!createRefusal)
      return ForwardingPlatform::CreateReplacement(target);
    platform::Replacement refused;
    refused.targetPath = target;
    refused.error = *createRefusal;
    return refused;
  }
};

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(dir.File("canyon01.ini"), orvane::example::CatalogueText());
    WriteFileBytes(plainPath, WorkedExampleMap());
  }
  // Opens `path` and has Carbine hold a Rover.
  void OpenAndEdit(const std::string& path) {
    h.Open(path);
    ASSERT_TRUE(h.prompts.messages.empty()) << h.prompts.messages.front();
    h.tree.Select(h.dlg, h.tree.Find("Weapons", "Carbine"));
    h.list.Pick(h.dlg, "[Vehicles] Rover");
    ASSERT_TRUE(h.dlg.IsModified());
  }
  // The form a file loads back in, and the identifier at Carbine's place.
  static std::pair<MapForm, std::uint32_t> Reload(const std::string& path) {
    MapImage image;
    MapLoadReport report;
    EXPECT_EQ(LoadMapFile(image, path, {}, &report), MapLoadResult::Loaded) << path;
    return {report.form, image.HoldsDword(kCarbine) ? image.ReadMapDword(kCarbine) : 0};
  }
  // The worked example's image, written compressed to `name`, with `trailing` after the stream.
  std::string CompressedCopy(const std::string& name, const Bytes& trailing = {}) {
    const Bytes plain = WorkedExampleMap();
    Bytes file = orvane::test::MakeCompressedMap(
        "canyon01", Bytes(plain.begin() + kMapHeaderSize, plain.end()), 2);
    file.insert(file.end(), trailing.begin(), trailing.end());
    WriteFileBytes(dir.File(name), file);
    return dir.File(name);
  }
  TempDir dir;
  std::string plainPath = dir.File("canyon01.map");
  Harness h{dir.Path().string()};
};

TEST_F(FilesTest, EveryFailedLoadShowsItsFixedLineThenTheFileAndWhy) {
  const std::string d = dir.Path().string();
  WriteFileBytes(dir.File("short.map"), Bytes(100, 'd'));
  WriteFileBytes(dir.File("nomagic.map"), Bytes(4096, 'x'));
  Bytes sizeClass = orvane::test::MakeCompressedMap("c", Bytes(4096, 1), 2);
  sizeClass[kSizeClassOffset] = 7;
  WriteFileBytes(dir.File("class.map"), sizeClass);
  Bytes damaged = orvane::test::MakeCompressedMap("c", Bytes(4096, 1), 2);
  damaged.resize(damaged.size() - 6);
  WriteFileBytes(dir.File("damaged.map"), damaged);
  WriteFileBytes(dir.File("long.map"),
                 orvane::test::MakeCompressedMap("c", Bytes(kExpandedSizes[2], 1), 2));
  struct Case {
    std::string name;
    std::string path;
    std::function<bool(Op)> fail;
    std::string message;
    std::uint64_t extraLength = 0;
  };
  const std::string ioError = platform::Os().ErrorText(EIO);  // what the failures inject
  const std::vector<Case> cases = {
      {"missing", dir.File("missing.map"), nullptr,
       "Open failed on input file.\n" + dir.File("missing.map") +
           ": it cannot be opened: " + OpenRefusalText(dir.File("missing.map"))},
      {"a directory", d, nullptr,
       "Open failed on input file.\n" + d +
           ": it is not a regular file (a directory, a device or a pipe)"},
      {"a read error", plainPath, [](Op op) { return op == Op::Read; },
       "Failed to load Map.\n" + plainPath + ": reading it failed: " + ioError},
      {"shorter than the header", dir.File("short.map"), nullptr,
       "Failed to load Map.\n" + dir.File("short.map") +
           ": it is shorter than the 2048-byte map header"},
      {"no magic", dir.File("nomagic.map"), nullptr,
       "Failed to load Map.\n" + dir.File("nomagic.map") +
           ": it does not begin with the map magic \"daeh\""},
      {"unknown size class", dir.File("class.map"), nullptr,
       "Failed to load Map.\n" + dir.File("class.map") +
           ": its body is compressed but its size class 7 is not 0, 1 or 2"},
      {"damaged stream", dir.File("damaged.map"), nullptr,
       "Failed to load Map.\n" + dir.File("damaged.map") +
           ": it is neither a plain map (the header gives 36698112 bytes of body, the file has " +
           std::to_string(damaged.size() - kMapHeaderSize) +
           ") nor a compressed one whose body expands (the zlib stream stops unfinished where "
           "the file ends, after " +
           std::to_string(damaged.size() - kMapHeaderSize) + " bytes)"},
      {"stream too long", dir.File("long.map"), nullptr,
       "Failed to load Map.\n" + dir.File("long.map") +
           ": its compressed body expands to more than the " +
           std::to_string(kExpandedSizes[2] - kMapHeaderSize) +
           " bytes its size class leaves after the header"},
      {"4 GiB or longer", plainPath, nullptr,
       "Failed to load Map.\n" + plainPath + ": it is 4 GiB or longer, more than any map can be",
       std::uint64_t{1} << 32},
      {"shrank while read", plainPath, nullptr,
       "Failed to load Map.\n" + plainPath +
           ": it ended before all of it was read: it shrank while being read",
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness fresh{d};
    MisleadingPlatform failing;
    failing.failWhen = c.fail;
    failing.extraLength = c.extraLength;
    {
      platform::ScopedPlatform scoped(failing);
      fresh.Open(c.path);
    }
    EXPECT_EQ(fresh.prompts.messages, (Lines{c.message}));
    EXPECT_FALSE(fresh.dlg.Image().IsLoaded());
  }
}

TEST_F(FilesTest, EveryFailedSaveShowsItsFixedLineThenTheFileAndWhy) {
  const std::string d = dir.Path().string();
  std::filesystem::create_directory(dir.File("adir.map"));
  WriteFileText(dir.File("noise.ini"), kCatalogue);
  WriteFileBytes(dir.File("noise.map"),
                 orvane::test::MakePlainMap("noise", orvane::test::Noise(8192, 7)));
  // Maps that load but whose other form would not load back as the same map.
  Bytes overstated =
      orvane::test::MakeCompressedMap("noise", Bytes(4096, 1), 2, kExpandedSizes[2] + 16);
  WriteFileBytes(dir.File("overstated.map"), overstated);
  Bytes class9 = orvane::test::MakePlainMap("noise", Bytes(4096, 1));
  class9[kSizeClassOffset] = 9;
  WriteFileBytes(dir.File("class9.map"), class9);
  WriteFileBytes(dir.File("oversized.map"),
                 orvane::test::MakePlainMap("noise", Bytes(kExpandedSizes[2], 1), 2));
  struct Case {
    std::string name;
    std::string map;  // the map opened and edited
    Dialog dialog;
    std::string target;
    std::function<bool(Op)> fail;
    std::string message;
    std::optional<platform::FileError> createRefusal = std::nullopt;
  };
  const std::string unchanged = "; the file is unchanged";
  const std::string ioError = platform::Os().ErrorText(EIO);  // what the failures inject
  const std::string noDir = (dir.Path() / "no").string();
  const std::string inNoDir = (dir.Path() / "no" / "x.map").string();
  std::vector<Case> cases = {
      {"no directory", plainPath, Dialog::Plain, inNoDir, nullptr,
       "Open failed on input file.\n" + inNoDir + ": no new file can be created in its directory " +
           noDir + ": " + CreateRefusalText(inNoDir)},
      {"a directory as target", plainPath, Dialog::Compressed, dir.File("adir.map"), nullptr,
       "Open failed on input file.\n" + dir.File("adir.map") +
           ": it is not a regular file (a directory, a device or a pipe), so it is not replaced"},
      {"a write error", plainPath, Dialog::Plain, dir.File("w.map"),
       [](Op op) { return op == Op::Write; },
       "Failed to save Map.\n" + dir.File("w.map") + ": writing the new file failed: " + ioError +
           unchanged},
      {"a flush error", plainPath, Dialog::Compressed, dir.File("f.map"),
       [](Op op) { return op == Op::Flush; },
       "Failed to save Map.\n" + dir.File("f.map") +
           ": pushing the new file to the disk failed: " + ioError + unchanged},
      {"a rename error", plainPath, Dialog::Plain, dir.File("r.map"),
       [](Op op) { return op == Op::Commit; },
       "Failed to save Map.\n" + dir.File("r.map") +
           ": putting the new file in its place failed: " + ioError + unchanged},
      {"would load back as plain", dir.File("noise.map"), Dialog::Compressed, dir.File("n.map"),
       nullptr,
       "Failed to save Map.\n" + dir.File("n.map") +
           ": a compressed copy of this map would be read back as a plain map: its compressed "
           "body is not shorter than the expanded length the header gives"},
      {"no temporary beside the target", plainPath, Dialog::Plain, dir.File("t.map"),
       [](Op op) { return op == Op::Create; },
       "Open failed on input file.\n" + dir.File("t.map") +
           ": no new file can be created in its directory " + d + ": " + ioError},
      {"a write-protected target", plainPath, Dialog::Compressed, dir.File("p.map"), nullptr,
       "Open failed on input file.\n" + dir.File("p.map") +
           ": it is write-protected, so it is not replaced; to allow it, " + kAllowWriting,
       platform::FileError{platform::Refusal::WriteProtected, EACCES}},
      {"would load back as compressed", dir.File("overstated.map"), Dialog::Plain,
       dir.File("o.map"), nullptr,
       "Failed to save Map.\n" + dir.File("o.map") +
           ": a plain copy of this map would be read back as a compressed map: it is shorter "
           "than the expanded length " +
           std::to_string(kExpandedSizes[2] + 16) + " the header gives"},
      {"would have an unknown size class", dir.File("class9.map"), Dialog::Compressed,
       dir.File("k.map"), nullptr,
       "Failed to save Map.\n" + dir.File("k.map") +
           ": a compressed copy of this map would be refused on load: its size class 9 is not 0, "
           "1 or 2"},
      {"would overflow its size class", dir.File("oversized.map"), Dialog::Compressed,
       dir.File("v.map"), nullptr,
       "Failed to save Map.\n" + dir.File("v.map") +
           ": a compressed copy of this map would be cut on load: the map is longer than the " +
           std::to_string(kExpandedSizes[2]) + "-byte image its size class gives"},
  };
#ifndef _WIN32
  // A loop of symbolic links, which only the POSIX layer meets.
  std::filesystem::create_symlink("loop2.map", dir.File("loop1.map"));
  std::filesystem::create_symlink("loop1.map", dir.File("loop2.map"));
  cases.push_back({"a symbolic link loop", plainPath, Dialog::Plain, dir.File("loop1.map"), nullptr,
                   "Open failed on input file.\n" + dir.File("loop1.map") +
                       ": it is a symbolic link that loops or whose chain is too long to follow, "
                       "so it is not replaced"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness fresh{d};
    fresh.Open(c.map);
    ASSERT_TRUE(fresh.prompts.messages.empty()) << fresh.prompts.messages.front();
    const TreeItem item = fresh.tree.GetChildItem(fresh.tree.GetRootItem());
    fresh.tree.Select(fresh.dlg, item);
    fresh.list.Pick(fresh.dlg, fresh.list.Texts().back());
    fresh.prompts.savePaths = {c.target};
    MisleadingPlatform failing;
    failing.failWhen = c.fail;
    failing.createRefusal = c.createRefusal;
    {
      platform::ScopedPlatform scoped(failing);
      (c.dialog == Dialog::Plain) ? fresh.dlg.OnSaveMap() : fresh.dlg.OnCompress();
    }
    EXPECT_EQ(fresh.prompts.messages, (Lines{c.message}));
    EXPECT_EQ(fresh.dlg.MapFilePath(), c.map);  // the document stays what it was
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::is_regular_file(c.target, ec));
  }
}

TEST_F(FilesTest, BytesAfterTheCompressedBodyAreToldKeptAndLeftOutOnlyByAPlainSave) {
  const Bytes trailing = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01, 0x02};
  const std::string path = CompressedCopy("tail.map", trailing);
  h.Open(path);
  EXPECT_EQ(h.prompts.messages,
            (Lines{"This map file holds 7 bytes after its compressed body. They are kept: a "
                   "compressed save writes them back after the new body; a plain save leaves "
                   "them out."}));
  h.prompts.messages.clear();
  h.tree.Select(h.dlg, h.tree.Find("Weapons", "Carbine"));
  h.list.Pick(h.dlg, "[Vehicles] Rover");

  h.dlg.OnSave();  // in place, compressed: the bytes go back after the new stream
  EXPECT_TRUE(h.prompts.messages.empty());
  const Bytes saved = ReadFileBytes(path);
  EXPECT_EQ(Bytes(saved.end() - 7, saved.end()), trailing);
  EXPECT_EQ(Reload(path), std::make_pair(MapForm::Compressed, 0x00B20001u));

  h.prompts.savePaths = {dir.File("plain.map")};
  h.dlg.OnSaveMap();
  EXPECT_EQ(h.prompts.messages,
            (Lines{"The 7 bytes that followed the compressed body were left out of " +
                   dir.File("plain.map") + ": a plain map has no room for them."}));
  EXPECT_EQ(ReadFileBytes(dir.File("plain.map")).size(), h.dlg.Image().Size());

  // A map without such bytes says nothing.
  Harness plain{dir.Path().string()};
  plain.Open(plainPath);
  EXPECT_TRUE(plain.prompts.messages.empty());
}

TEST_F(FilesTest, SaveWritesTheOpenFileInTheFormItWasOpenedIn) {
  const std::string packed = CompressedCopy("packed.map");
  for (const auto& [path, form] : std::vector<std::pair<std::string, MapForm>>{
           {plainPath, MapForm::Plain}, {packed, MapForm::Compressed}}) {
    SCOPED_TRACE(path);
    Harness fresh{dir.Path().string()};
    fresh.Open(path);
    fresh.tree.Select(fresh.dlg, fresh.tree.Find("Weapons", "Carbine"));
    fresh.list.Pick(fresh.dlg, "[Vehicles] Rover");
    fresh.dlg.OnSave();
    EXPECT_TRUE(fresh.prompts.messages.empty());
    EXPECT_EQ(fresh.prompts.saveAsks, 0);  // no file dialog, no overwrite question
    EXPECT_EQ(Reload(path), std::make_pair(form, 0x00B20001u));
    EXPECT_FALSE(fresh.dlg.IsModified());
    EXPECT_TRUE(fresh.dlg.CanUndo());  // the history stays, its saved point moved
    fresh.dlg.OnUndo();
    EXPECT_TRUE(fresh.dlg.IsModified());
    EXPECT_EQ(fresh.prompts.taskTitles.back(),
              form == MapForm::Compressed ? "Compressing Map" : "Saving Map");
  }
  // Without a map it refuses as the other saves do.
  Harness empty{dir.Path().string()};
  empty.dlg.OnSave();
  empty.dlg.OnSaveAs();
  EXPECT_EQ(empty.prompts.messages, (Lines{"You cannot save when you have no file loaded!",
                                           "You cannot save when you have no file loaded!"}));
  EXPECT_EQ(empty.prompts.saveAsks, 0);
}

TEST_F(FilesTest, SaveAsMakesTheSavedFileTheDocumentInItsForm) {
  OpenAndEdit(plainPath);
  const std::string copy = dir.File("copy.map");
  h.prompts.savePaths = {copy};
  h.prompts.saveAsForms = {MapForm::Compressed};
  h.dlg.OnSaveAs();
  ASSERT_TRUE(h.prompts.messages.empty());
  EXPECT_EQ(h.prompts.saveDialogs.back().dialog, Dialog::SaveAs);
  EXPECT_EQ(h.prompts.saveDialogs.back().current, plainPath);
  EXPECT_EQ(h.prompts.saveDialogs.back().form, MapForm::Plain);  // the open file's, offered first
  EXPECT_EQ(h.dlg.MapFilePath(), copy);
  EXPECT_EQ(h.prompts.documents.back(), std::make_pair(copy, false));
  EXPECT_EQ(Reload(copy), std::make_pair(MapForm::Compressed, 0x00B20001u));
  EXPECT_EQ(Reload(plainPath), std::make_pair(MapForm::Plain, 0x00A10002u));  // untouched

  // The next Save writes the new document in its new form.
  h.tree.Select(h.dlg, h.tree.Find("Weapons", "Carbine"));
  h.list.Pick(h.dlg, "[Vehicles] Transport");
  h.dlg.OnSave();
  EXPECT_EQ(Reload(copy), std::make_pair(MapForm::Compressed, 0x00B20002u));
  h.prompts.savePaths = {std::nullopt};
  h.dlg.OnSaveAs();  // cancelled: nothing changes
  EXPECT_EQ(h.dlg.MapFilePath(), copy);
  EXPECT_EQ(h.prompts.saveDialogs.back().form, MapForm::Compressed);
}

TEST_F(FilesTest, TheButtonsSaveCopiesInTheirFormAndTheDialogsKnowTheOpenFile) {
  EXPECT_TRUE(h.prompts.openCurrents.empty());
  OpenAndEdit(plainPath);
  EXPECT_EQ(h.prompts.openCurrents, (Lines{""}));
  h.prompts.openPaths.push_back(std::nullopt);
  h.dlg.OnOpenMap();
  EXPECT_EQ(h.prompts.openCurrents.back(), plainPath);

  h.prompts.savePaths = {dir.File("p.map"), dir.File("c.map")};
  h.dlg.OnSaveMap();
  h.dlg.OnCompress();
  ASSERT_EQ(h.prompts.saveDialogs.size(), 2u);
  EXPECT_EQ(h.prompts.saveDialogs[0].dialog, Dialog::Plain);
  EXPECT_EQ(h.prompts.saveDialogs[0].current, plainPath);
  EXPECT_EQ(h.prompts.saveDialogs[1].dialog, Dialog::Compressed);
  EXPECT_EQ(h.prompts.saveDialogs[1].current, dir.File("p.map"));  // the document saved last
  EXPECT_EQ(Reload(dir.File("p.map")).first, MapForm::Plain);
  EXPECT_EQ(Reload(dir.File("c.map")).first, MapForm::Compressed);
  EXPECT_EQ(h.dlg.MapFilePath(), dir.File("c.map"));
  // Each save says in the status bar what it wrote, and where.
  ASSERT_GE(h.prompts.statusMessages.size(), 2u);
  const std::size_t n = h.prompts.statusMessages.size();
  EXPECT_EQ(h.prompts.statusMessages[n - 2], "Saved the plain map to " + dir.File("p.map") + ".");
  EXPECT_EQ(h.prompts.statusMessages[n - 1],
            "Saved the compressed map to " + dir.File("c.map") + ".");
}

TEST_F(FilesTest, DiscardThenAFailedOpenKeepsTheEditsAndSaysSo) {
  OpenAndEdit(plainPath);
  h.prompts.choices = {Choice::Discard};
  h.Open(dir.File("missing.map"));
  EXPECT_EQ(h.prompts.messages,
            (Lines{"Open failed on input file.\n" + dir.File("missing.map") +
                   ": it cannot be opened: " + OpenRefusalText(dir.File("missing.map")) +
                   "\nThe map that was open is "
                   "still open, with its unsaved changes."}));
  EXPECT_TRUE(h.dlg.IsModified());
  EXPECT_EQ(h.dlg.Image().ReadMapDword(kCarbine), 0x00B20001u);
  EXPECT_EQ(h.dlg.MapFilePath(), plainPath);
  EXPECT_TRUE(h.dlg.CanUndo());
  // Asked again next time: the edits were never let go.
  h.prompts.choices = {Choice::Cancel};
  h.Open(plainPath);
  EXPECT_EQ(h.prompts.unsavedAsks, 2);
}

}  // namespace
}  // namespace orvane::editor::test
