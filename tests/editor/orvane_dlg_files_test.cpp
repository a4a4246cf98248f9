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
// The write-protected case expects this wording right after "to allow it, ", so it has to match
// the dialog's text for the same system exactly.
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

// The offset of Carbine's place in the worked example. It holds 0x00A10002 before an edit,
// 0x00B20001 after Rover is picked and 0x00B20002 after Transport.
constexpr std::uint32_t kCarbine = 0x0004F120;
// Its place at 0x900 lies 0x100 bytes past the 2048-byte header, so a pick changes the map's body
// and leaves the header fields that the failure cases depend on.
constexpr char kCatalogue[] = "[Weapons]\nCarbine=0x00000900, 0x00A10001\n";

// A platform that can also misstate a file's length and refuse a save's target as the native
// layer refuses one: the failures no file on this machine gives on demand.
class MisleadingPlatform final : public ForwardingPlatform {
 public:
  std::uint64_t extraLength = 0;  // added to every length the system gives
  // Empty means that creation is forwarded as usual; once set, each CreateReplacement is answered
  // with this error.
  std::optional<platform::FileError> createRefusal;

  // The system is asked first and the surplus is added on success alone, so a real failure passes
  // through with its error. A surplus of 2^32 makes a small file seem at least 4 GiB long, and one
  // of 100 makes reading run out early.
  platform::FileResult FileLength(platform::FileHandle file, std::uint64_t* length,
                                  platform::FileError* error) override {
    const platform::FileResult result = ForwardingPlatform::FileLength(file, length, error);
    if (result == platform::FileResult::Ok)
      *length += extraLength;
    return result;
  }
  // A refusal carries just the target path and the error. Nothing is created on disk for it, so
  // the save must stop on the error and has no temporary file to remove.
  platform::Replacement CreateReplacement(const std::string& target) override {
    if (!createRefusal)
      return ForwardingPlatform::CreateReplacement(target);
    platform::Replacement refused;
    refused.targetPath = target;
    refused.error = *createRefusal;
    return refused;
  }
};

// The fixture writes the worked example but opens nothing, because the failure tests need a new
// dialog for each case. Catalogues are found by the map name in the header, which is why copies
// named tail.map or packed.map still use canyon01.ini.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(m_oDir.File("canyon01.ini"), orvane::example::CatalogueText());
    WriteFileBytes(m_strPlainPath, WorkedExampleMap());
  }
  // Opens `path` and has Carbine hold a Rover.
  void OpenAndEdit(const std::string& path) {
    // An ASSERT that fails in this helper returns from the helper alone; the calling test goes on,
    // so its own checks may fail after it.
    m_oHarness.Open(path);
    ASSERT_TRUE(m_oHarness.prompts.messages.empty()) << m_oHarness.prompts.messages.front();
    m_oHarness.tree.Select(m_oHarness.dlg, m_oHarness.tree.Find("Weapons", "Carbine"));
    m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
    ASSERT_TRUE(m_oHarness.dlg.IsModified());
  }
  // The form a file loads back in, and the identifier at Carbine's place.
  static std::pair<MapForm, std::uint32_t> Reload(const std::string& path) {
    // The file is loaded directly, without the dialog, so the result shows what is on disk and not
    // what the window believes it saved.
    MapImage image;
    MapLoadReport report;
    EXPECT_EQ(LoadMapFile(image, path, {}, &report), MapLoadResult::Loaded) << path;
    // An image too short to hold Carbine's place gives 0, which differs from the identifiers the
    // tests expect, so reading out of range is avoided and the comparison still fails.
    return {report.form, image.HoldsDword(kCarbine) ? image.ReadMapDword(kCarbine) : 0};
  }
  // The worked example's image, written compressed to `name`, with `trailing` after the stream.
  std::string CompressedCopy(const std::string& name, const Bytes& trailing = {}) {
    // The plain map's header is dropped, since MakeCompressedMap puts its own before the packed
    // body; leaving it in would shift Carbine's place by 2048 bytes.
    const Bytes plain = WorkedExampleMap();
    Bytes file = orvane::test::MakeCompressedMap(
        "canyon01", Bytes(plain.begin() + kMapHeaderSize, plain.end()), 2);
    file.insert(file.end(), trailing.begin(), trailing.end());
    WriteFileBytes(m_oDir.File(name), file);
    return m_oDir.File(name);
  }
  TempDir m_oDir;
  // This path and the harness are both initialised from m_oDir, so m_oDir must stay declared above
  // them.
  std::string m_strPlainPath = m_oDir.File("canyon01.map");
  Harness m_oHarness{m_oDir.Path().string()};
};

// Each case gets a dialog with no map open. The message therefore ends with the reason, without
// the extra line that follows when an edited map stays open, and the image must still be unloaded
// afterwards.
TEST_F(FilesTest, EveryFailedLoadShowsItsFixedLineThenTheFileAndWhy) {
  const std::string d = m_oDir.Path().string();
  WriteFileBytes(m_oDir.File("short.map"), Bytes(100, 'd'));
  // At 4096 bytes the file is longer than the header, so the length check passes and the missing
  // magic is what stops the load.
  WriteFileBytes(m_oDir.File("nomagic.map"), Bytes(4096, 'x'));
  Bytes sizeClass = orvane::test::MakeCompressedMap("c", Bytes(4096, 1), 2);
  sizeClass[kSizeClassOffset] = 7;
  WriteFileBytes(m_oDir.File("class.map"), sizeClass);
  Bytes damaged = orvane::test::MakeCompressedMap("c", Bytes(4096, 1), 2);
  // Dropping the last six bytes leaves a zlib stream that begins well and never finishes. The file
  // is also far shorter than the length its header gives, so it fits neither form and the message
  // has to explain both.
  damaged.resize(damaged.size() - 6);
  WriteFileBytes(m_oDir.File("damaged.map"), damaged);
  // The size class covers header and body together, so a body of the full kExpandedSizes[2] bytes
  // is 2048 too long.
  WriteFileBytes(m_oDir.File("long.map"),
                 orvane::test::MakeCompressedMap("c", Bytes(kExpandedSizes[2], 1), 2));
  struct Case {
    std::string name;
    std::string path;
    std::function<bool(Op)> fail;
    std::string message;
    std::uint64_t extraLength = 0;
  };
  // The text is taken from the platform and not written out, because the wording for an error code
  // differs between systems.
  const std::string ioError = platform::Os().ErrorText(EIO);  // what the failures inject
  const std::vector<Case> cases = {
      {"missing", m_oDir.File("missing.map"), nullptr,
       "Open failed on input file.\n" + m_oDir.File("missing.map") +
           ": it cannot be opened: " + OpenRefusalText(m_oDir.File("missing.map"))},
      {"a directory", d, nullptr,
       "Open failed on input file.\n" + d +
           ": it is not a regular file (a directory, a device or a pipe)"},
      {"a read error", m_strPlainPath, [](Op op) { return op == Op::Read; },
       "Failed to load Map.\n" + m_strPlainPath + ": reading it failed: " + ioError},
      {"shorter than the header", m_oDir.File("short.map"), nullptr,
       "Failed to load Map.\n" + m_oDir.File("short.map") +
           ": it is shorter than the 2048-byte map header"},
      {"no magic", m_oDir.File("nomagic.map"), nullptr,
       "Failed to load Map.\n" + m_oDir.File("nomagic.map") +
           ": it does not begin with the map magic \"daeh\""},
      {"unknown size class", m_oDir.File("class.map"), nullptr,
       "Failed to load Map.\n" + m_oDir.File("class.map") +
           ": its body is compressed but its size class 7 is not 0, 1 or 2"},
      {"damaged stream", m_oDir.File("damaged.map"), nullptr,
       "Failed to load Map.\n" + m_oDir.File("damaged.map") +
           ": it is neither a plain map (the header gives 36698112 bytes of body, the file has " +
           std::to_string(damaged.size() - kMapHeaderSize) +
           ") nor a compressed one whose body expands (the zlib stream stops unfinished where "
           "the file ends, after " +
           std::to_string(damaged.size() - kMapHeaderSize) + " bytes)"},
      {"stream too long", m_oDir.File("long.map"), nullptr,
       "Failed to load Map.\n" + m_oDir.File("long.map") +
           ": its compressed body expands to more than the " +
           std::to_string(kExpandedSizes[2] - kMapHeaderSize) +
           " bytes its size class leaves after the header"},
      {"4 GiB or longer", m_strPlainPath, nullptr,
       "Failed to load Map.\n" + m_strPlainPath +
           ": it is 4 GiB or longer, more than any map can be",
       std::uint64_t{1} << 32},
      {"shrank while read", m_strPlainPath, nullptr,
       "Failed to load Map.\n" + m_strPlainPath +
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
      // The faulty platform is in force just while the map is opened; the scope ends before the
      // checks.
      platform::ScopedPlatform scoped(failing);
      fresh.Open(c.path);
    }
    EXPECT_EQ(fresh.prompts.messages, (Lines{c.message}));
    EXPECT_FALSE(fresh.dlg.Image().IsLoaded());
  }
}

// Each case opens a map that loads, picks an entry and then saves to a target that is not a
// regular file beforehand. Afterwards there must be one message, the same document, and still no
// regular file at the target.
TEST_F(FilesTest, EveryFailedSaveShowsItsFixedLineThenTheFileAndWhy) {
  const std::string d = m_oDir.Path().string();
  std::filesystem::create_directory(m_oDir.File("adir.map"));
  WriteFileText(m_oDir.File("noise.ini"), kCatalogue);
  // Noise hardly compresses, so its packed body is not shorter than the length in the header, and
  // that length is what the loader uses to tell the two forms apart.
  WriteFileBytes(m_oDir.File("noise.map"),
                 orvane::test::MakePlainMap("noise", orvane::test::Noise(8192, 7)));
  // Maps that load but whose other form would not load back as the same map.
  Bytes overstated =
      orvane::test::MakeCompressedMap("noise", Bytes(4096, 1), 2, kExpandedSizes[2] + 16);
  // The header claims 16 bytes more than the full image of size class 2. The compressed file
  // loads, but a plain copy would be shorter than that claim and so be taken for a compressed one.
  WriteFileBytes(m_oDir.File("overstated.map"), overstated);
  Bytes class9 = orvane::test::MakePlainMap("noise", Bytes(4096, 1));
  // A plain map loads whatever its size class says. The value matters once the map is to be
  // compressed, because the loader accepts 0, 1 and 2 for a compressed body.
  class9[kSizeClassOffset] = 9;
  WriteFileBytes(m_oDir.File("class9.map"), class9);
  // The body alone fills the image of size class 2, so with the header the map is 2048 bytes
  // longer than a compressed load could hold.
  WriteFileBytes(m_oDir.File("oversized.map"),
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
  // This ending belongs to failures while writing, flushing or renaming, when a new file already
  // exists beside the target. Refusals before that point do not carry it.
  const std::string unchanged = "; the file is unchanged";
  const std::string ioError = platform::Os().ErrorText(EIO);  // what the failures inject
  const std::string noDir = (m_oDir.Path() / "no").string();
  // Joining with the path operator gives the system's own separator, which the message repeats.
  const std::string inNoDir = (m_oDir.Path() / "no" / "x.map").string();
  std::vector<Case> cases = {
      {"no directory", m_strPlainPath, Dialog::Plain, inNoDir, nullptr,
       "Open failed on input file.\n" + inNoDir + ": no new file can be created in its directory " +
           noDir + ": " + CreateRefusalText(inNoDir)},
      {"a directory as target", m_strPlainPath, Dialog::Compressed, m_oDir.File("adir.map"),
       nullptr,
       "Open failed on input file.\n" + m_oDir.File("adir.map") +
           ": it is not a regular file (a directory, a device or a pipe), so it is not replaced"},
      {"a write error", m_strPlainPath, Dialog::Plain, m_oDir.File("w.map"),
       [](Op op) { return op == Op::Write; },
       "Failed to save Map.\n" + m_oDir.File("w.map") +
           ": writing the new file failed: " + ioError + unchanged},
      {"a flush error", m_strPlainPath, Dialog::Compressed, m_oDir.File("f.map"),
       [](Op op) { return op == Op::Flush; },
       "Failed to save Map.\n" + m_oDir.File("f.map") +
           ": pushing the new file to the disk failed: " + ioError + unchanged},
      {"a rename error", m_strPlainPath, Dialog::Plain, m_oDir.File("r.map"),
       [](Op op) { return op == Op::Commit; },
       "Failed to save Map.\n" + m_oDir.File("r.map") +
           ": putting the new file in its place failed: " + ioError + unchanged},
      {"would load back as plain", m_oDir.File("noise.map"), Dialog::Compressed,
       m_oDir.File("n.map"), nullptr,
       "Failed to save Map.\n" + m_oDir.File("n.map") +
           ": a compressed copy of this map would be read back as a plain map: its compressed "
           "body is not shorter than the expanded length the header gives"},
      {"no temporary beside the target", m_strPlainPath, Dialog::Plain, m_oDir.File("t.map"),
       [](Op op) { return op == Op::Create; },
       "Open failed on input file.\n" + m_oDir.File("t.map") +
           ": no new file can be created in its directory " + d + ": " + ioError},
      {"a write-protected target", m_strPlainPath, Dialog::Compressed, m_oDir.File("p.map"),
       nullptr,
       "Open failed on input file.\n" + m_oDir.File("p.map") +
           ": it is write-protected, so it is not replaced; to allow it, " + kAllowWriting,
       platform::FileError{platform::Refusal::WriteProtected, EACCES}},
      {"would load back as compressed", m_oDir.File("overstated.map"), Dialog::Plain,
       m_oDir.File("o.map"), nullptr,
       "Failed to save Map.\n" + m_oDir.File("o.map") +
           ": a plain copy of this map would be read back as a compressed map: it is shorter "
           "than the expanded length " +
           std::to_string(kExpandedSizes[2] + 16) + " the header gives"},
      {"would have an unknown size class", m_oDir.File("class9.map"), Dialog::Compressed,
       m_oDir.File("k.map"), nullptr,
       "Failed to save Map.\n" + m_oDir.File("k.map") +
           ": a compressed copy of this map would be refused on load: its size class 9 is not 0, "
           "1 or 2"},
      {"would overflow its size class", m_oDir.File("oversized.map"), Dialog::Compressed,
       m_oDir.File("v.map"), nullptr,
       "Failed to save Map.\n" + m_oDir.File("v.map") +
           ": a compressed copy of this map would be cut on load: the map is longer than the " +
           std::to_string(kExpandedSizes[2]) + "-byte image its size class gives"},
  };
#ifndef _WIN32
  // A loop of symbolic links, which only the POSIX layer meets.
  std::filesystem::create_symlink("loop2.map", m_oDir.File("loop1.map"));
  // The second link closes the circle: loop1 leads to loop2 and loop2 back to loop1, so following
  // either one never reaches a file.
  std::filesystem::create_symlink("loop1.map", m_oDir.File("loop2.map"));
  cases.push_back({"a symbolic link loop", m_strPlainPath, Dialog::Plain, m_oDir.File("loop1.map"),
                   nullptr,
                   "Open failed on input file.\n" + m_oDir.File("loop1.map") +
                       ": it is a symbolic link that loops or whose chain is too long to follow, "
                       "so it is not replaced"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness fresh{d};
    fresh.Open(c.map);
    ASSERT_TRUE(fresh.prompts.messages.empty()) << fresh.prompts.messages.front();
    // Taking the first child of the first root works for both catalogues in use here, the worked
    // example's and the one-entry noise catalogue.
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
    // The overload with an error code returns false for a missing path or a link loop instead of
    // throwing, so one check serves every kind of target, the directory included.
    EXPECT_FALSE(std::filesystem::is_regular_file(c.target, ec));
  }
}

TEST_F(FilesTest, BytesAfterTheCompressedBodyAreToldKeptAndLeftOutOnlyByAPlainSave) {
  const Bytes trailing = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01, 0x02};
  const std::string path = CompressedCopy("tail.map", trailing);
  m_oHarness.Open(path);
  EXPECT_EQ(m_oHarness.prompts.messages,
            (Lines{"This map file holds 7 bytes after its compressed body. They are kept: a "
                   "compressed save writes them back after the new body; a plain save leaves "
                   "them out."}));
  // The notice from opening has to be cleared, since the next check expects the save in place to
  // say nothing.
  m_oHarness.prompts.messages.clear();
  m_oHarness.tree.Select(m_oHarness.dlg, m_oHarness.tree.Find("Weapons", "Carbine"));
  m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");

  m_oHarness.dlg.OnSave();  // in place, compressed: the bytes go back after the new stream
  EXPECT_TRUE(m_oHarness.prompts.messages.empty());
  const Bytes saved = ReadFileBytes(path);
  // The file's last seven bytes are compared in order, while the reload below shows that the new
  // stream before them still expands and holds the edit.
  EXPECT_EQ(Bytes(saved.end() - 7, saved.end()), trailing);
  EXPECT_EQ(Reload(path), std::make_pair(MapForm::Compressed, 0x00B20001u));

  m_oHarness.prompts.savePaths = {m_oDir.File("plain.map")};
  m_oHarness.dlg.OnSaveMap();
  EXPECT_EQ(m_oHarness.prompts.messages,
            (Lines{"The 7 bytes that followed the compressed body were left out of " +
                   m_oDir.File("plain.map") + ": a plain map has no room for them."}));
  // A file exactly as long as the image has no room for the seven bytes, so they were really left
  // out and not merely reported.
  EXPECT_EQ(ReadFileBytes(m_oDir.File("plain.map")).size(), m_oHarness.dlg.Image().Size());

  // A map without such bytes says nothing.
  Harness plain{m_oDir.Path().string()};
  plain.Open(m_strPlainPath);
  EXPECT_TRUE(plain.prompts.messages.empty());
}

TEST_F(FilesTest, SaveWritesTheOpenFileInTheFormItWasOpenedIn) {
  const std::string packed = CompressedCopy("packed.map");
  // Both forms run through the same steps, so a Save that always wrote one fixed form would fail
  // for one of the two files.
  for (const auto& [path, form] : std::vector<std::pair<std::string, MapForm>>{
           {m_strPlainPath, MapForm::Plain}, {packed, MapForm::Compressed}}) {
    SCOPED_TRACE(path);
    Harness fresh{m_oDir.Path().string()};
    fresh.Open(path);
    fresh.tree.Select(fresh.dlg, fresh.tree.Find("Weapons", "Carbine"));
    fresh.list.Pick(fresh.dlg, "[Vehicles] Rover");
    fresh.dlg.OnSave();
    EXPECT_TRUE(fresh.prompts.messages.empty());
    EXPECT_EQ(fresh.prompts.saveAsks, 0);  // no file dialog, no overwrite question
    EXPECT_EQ(Reload(path), std::make_pair(form, 0x00B20001u));
    EXPECT_FALSE(fresh.dlg.IsModified());
    EXPECT_TRUE(fresh.dlg.CanUndo());  // the history stays, its saved point moved
    // The saved state is now the edited one, so undoing moves away from it and the map counts as
    // modified again.
    fresh.dlg.OnUndo();
    EXPECT_TRUE(fresh.dlg.IsModified());
    // The title of the latest task tells which writer ran: compressing for the packed file, plain
    // saving for the other.
    EXPECT_EQ(fresh.prompts.taskTitles.back(),
              form == MapForm::Compressed ? "Compressing Map" : "Saving Map");
  }
  // Without a map it refuses as the other saves do.
  Harness empty{m_oDir.Path().string()};
  // Both commands must refuse before asking for a path, hence two identical messages and a count
  // of 0 file dialogs.
  empty.dlg.OnSave();
  empty.dlg.OnSaveAs();
  EXPECT_EQ(empty.prompts.messages, (Lines{"You cannot save when you have no file loaded!",
                                           "You cannot save when you have no file loaded!"}));
  EXPECT_EQ(empty.prompts.saveAsks, 0);
}

TEST_F(FilesTest, SaveAsMakesTheSavedFileTheDocumentInItsForm) {
  OpenAndEdit(m_strPlainPath);
  const std::string copy = m_oDir.File("copy.map");
  m_oHarness.prompts.savePaths = {copy};
  // This is the form the fake file dialog answers with. It differs from the open file's on
  // purpose, to show that the user's choice decides and not the form offered.
  m_oHarness.prompts.saveAsForms = {MapForm::Compressed};
  m_oHarness.dlg.OnSaveAs();
  ASSERT_TRUE(m_oHarness.prompts.messages.empty());
  EXPECT_EQ(m_oHarness.prompts.saveDialogs.back().dialog, Dialog::SaveAs);
  EXPECT_EQ(m_oHarness.prompts.saveDialogs.back().current, m_strPlainPath);
  EXPECT_EQ(m_oHarness.prompts.saveDialogs.back().form,
            MapForm::Plain);  // the open file's, offered first
  EXPECT_EQ(m_oHarness.dlg.MapFilePath(), copy);
  // The new path is reported together with a cleared modified mark, because the edits are now in
  // the document's own file.
  EXPECT_EQ(m_oHarness.prompts.documents.back(), std::make_pair(copy, false));
  EXPECT_EQ(Reload(copy), std::make_pair(MapForm::Compressed, 0x00B20001u));
  // The original still has 0x00A10002 at Carbine's place: the edit went to the copy alone.
  EXPECT_EQ(Reload(m_strPlainPath), std::make_pair(MapForm::Plain, 0x00A10002u));  // untouched

  // The next Save writes the new document in its new form.
  m_oHarness.tree.Select(m_oHarness.dlg, m_oHarness.tree.Find("Weapons", "Carbine"));
  // A second edit is needed so that the next Save has a value, 0x00B20002, that the first one
  // cannot have written.
  m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Transport");
  m_oHarness.dlg.OnSave();
  EXPECT_EQ(Reload(copy), std::make_pair(MapForm::Compressed, 0x00B20002u));
  // An empty path stands for a cancelled file dialog. The dialog was still asked, so its record
  // shows that the form now offered is the one chosen by the earlier Save As.
  m_oHarness.prompts.savePaths = {std::nullopt};
  m_oHarness.dlg.OnSaveAs();  // cancelled: nothing changes
  EXPECT_EQ(m_oHarness.dlg.MapFilePath(), copy);
  EXPECT_EQ(m_oHarness.prompts.saveDialogs.back().form, MapForm::Compressed);
}

TEST_F(FilesTest, TheButtonsSaveCopiesInTheirFormAndTheDialogsKnowTheOpenFile) {
  EXPECT_TRUE(m_oHarness.prompts.openCurrents.empty());
  OpenAndEdit(m_strPlainPath);
  // With no map open the file dialog gets an empty current path; the next request, cancelled here,
  // already carries the open file's path.
  EXPECT_EQ(m_oHarness.prompts.openCurrents, (Lines{""}));
  m_oHarness.prompts.openPaths.push_back(std::nullopt);
  m_oHarness.dlg.OnOpenMap();
  EXPECT_EQ(m_oHarness.prompts.openCurrents.back(), m_strPlainPath);

  // The two answers are used in order, the first by OnSaveMap and the second by OnCompress.
  m_oHarness.prompts.savePaths = {m_oDir.File("p.map"), m_oDir.File("c.map")};
  m_oHarness.dlg.OnSaveMap();
  m_oHarness.dlg.OnCompress();
  ASSERT_EQ(m_oHarness.prompts.saveDialogs.size(), 2u);
  EXPECT_EQ(m_oHarness.prompts.saveDialogs[0].dialog, Dialog::Plain);
  EXPECT_EQ(m_oHarness.prompts.saveDialogs[0].current, m_strPlainPath);
  EXPECT_EQ(m_oHarness.prompts.saveDialogs[1].dialog, Dialog::Compressed);
  EXPECT_EQ(m_oHarness.prompts.saveDialogs[1].current,
            m_oDir.File("p.map"));  // the document saved last
  EXPECT_EQ(Reload(m_oDir.File("p.map")).first, MapForm::Plain);
  EXPECT_EQ(Reload(m_oDir.File("c.map")).first, MapForm::Compressed);
  // The button commands change the document too, so after both saves the window stands on c.map,
  // the later one.
  EXPECT_EQ(m_oHarness.dlg.MapFilePath(), m_oDir.File("c.map"));
  // Each save says in the status bar what it wrote, and where.
  ASSERT_GE(m_oHarness.prompts.statusMessages.size(), 2u);
  // Counting from the end leaves out any status messages given before these two saves.
  const std::size_t n = m_oHarness.prompts.statusMessages.size();
  EXPECT_EQ(m_oHarness.prompts.statusMessages[n - 2],
            "Saved the plain map to " + m_oDir.File("p.map") + ".");
  EXPECT_EQ(m_oHarness.prompts.statusMessages[n - 1],
            "Saved the compressed map to " + m_oDir.File("c.map") + ".");
}

TEST_F(FilesTest, DiscardThenAFailedOpenKeepsTheEditsAndSaysSo) {
  OpenAndEdit(m_strPlainPath);
  // Discard lets the open go ahead, but the edits may be dropped just when the new map has loaded.
  // The missing file fails first, so image, path, modified mark and undo history must all survive.
  m_oHarness.prompts.choices = {Choice::Discard};
  m_oHarness.Open(m_oDir.File("missing.map"));
  EXPECT_EQ(m_oHarness.prompts.messages,
            (Lines{"Open failed on input file.\n" + m_oDir.File("missing.map") +
                   ": it cannot be opened: " + OpenRefusalText(m_oDir.File("missing.map")) +
                   "\nThe map that was open is "
                   "still open, with its unsaved changes."}));
  EXPECT_TRUE(m_oHarness.dlg.IsModified());
  EXPECT_EQ(m_oHarness.dlg.Image().ReadMapDword(kCarbine), 0x00B20001u);
  EXPECT_EQ(m_oHarness.dlg.MapFilePath(), m_strPlainPath);
  EXPECT_TRUE(m_oHarness.dlg.CanUndo());
  // Asked again next time: the edits were never let go.
  m_oHarness.prompts.choices = {Choice::Cancel};
  m_oHarness.Open(m_strPlainPath);
  // One question came with the failed open and one with this second attempt. Had the first Discard
  // cleared the modified mark, the second would not have been asked.
  EXPECT_EQ(m_oHarness.prompts.unsavedAsks, 2);
}

}  // namespace
}  // namespace orvane::editor::test
