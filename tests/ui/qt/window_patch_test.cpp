// Patches in the Qt window, driven through its File menu and its real patch dialogs: the edits
// exported (an undone pick is no change) and applied by orvane-cli to the original, giving the
// window's own save byte for byte; a patch previewed, applied as one step, undone and redone;
// a conflict shown and refused.
#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <string>

#include "map/map_io.h"
#include "map/patch_file.h"
#include "support/test_support.h"
#include "ui/qt/editor_window.h"
#include "ui/qt/fake_dialogs.h"
#include "ui/qt/pending_changes_dialog.h"
#include "ui/qt/window_fixture.h"
#include "ui_editor_window.h"

using orvane::ui::test::FakeDialogs;
using orvane::ui::test::Q;

namespace {

// Offsets within the map image. The preview checks also spell the first one out as "0x0004F120",
// so a change here has to be made there too.
constexpr std::uint32_t kCarbine = 0x0004F120;
constexpr std::uint32_t kMedkit = 0x00053300;

// Most significant byte first, the order in which a map holds its dwords: 0x00B20001 becomes 00 B2
// 00 01 on whatever host the test runs.
std::vector<std::uint8_t> Be(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

}  // namespace

class WindowPatchTest : public QObject, private orvane::ui::test::WindowFixture {
  Q_OBJECT

 private:
  // Opens by path and not through the button, so the queued openAnswers are left to the patch
  // dialogs. The rows are expanded because a child of a closed root has no place on screen to
  // click.
  void OpenExample() {
    m_pWindow->OpenMapPath(MapCopy());
    QCOMPARE(m_pDialogs->messages, QStringList());
    W().itemTree->expandAll();
  }
  // Compares whole texts after taking the mnemonic's ampersand out of the copy that text()
  // returns, so the action itself keeps it. The text asked for must match an entry exactly,
  // trailing dots included, since both accessors below dereference the result.
  QAction* Action(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
      if (action->text().remove('&') == text)
        return action;
    return nullptr;
  }
  QAction& ExportAction() { return *Action(m_pWindow->FileMenu(), "Export Edits as Patch..."); }
  QAction& ApplyAction() { return *Action(m_pWindow->FileMenu(), "Apply Patch..."); }
  // The click comes first because a pick in the list writes to the selected place. The entry is
  // the full text, category in brackets included.
  void Pick(int root, int child, const char* entry) {
    ClickItem(Child(root, child));
    PickByMouse(W().changeToCombo->findText(entry));
  }
  // A copy and not a view: the tests hold it across an apply or an undo, which change the image.
  orvane::test::Bytes ImageBytes() {
    const orvane::MapImage& image = m_pWindow->Dialog().Image();
    return orvane::test::Bytes(image.Data(), image.Data() + image.Size());
  }
  // A patch of the example as the file holds it, with `changes`, written to `name`.
  QString WritePatch(std::vector<orvane::PatchChange> changes, const std::string& name) {
    // Loads the map from disk instead of using the window's image, so the length and CRC describe
    // the opened file even when the window already holds an unsaved pick, as in the conflict test.
    orvane::MapImage image;
    if (orvane::LoadMapFile(image, m_pDir->File("canyon01.map")) != orvane::MapLoadResult::Loaded)
      return {};
    orvane::Patch patch;
    patch.title = "Rovers";
    patch.map.name = "canyon01";
    patch.map.sizeClass = image.SizeClass();
    patch.map.expandedLength = image.ExpandedLength();
    patch.map.imageCrc32 = orvane::PatchImageCrc32(image);
    patch.changes = std::move(changes);
    orvane::test::WriteFileText(m_pDir->File(name), orvane::PatchText(patch));
    return Q(m_pDir->File(name));
  }
  // The before value is what the place must hold for the change to be written; the conflict test
  // sets the place to another value to have it refused.
  static orvane::PatchChange Change(std::uint32_t offset, std::uint32_t before,
                                    std::uint32_t after) {
    orvane::PatchChange change;
    change.offset = offset;
    change.before = Be(before);
    change.after = Be(after);
    return change;
  }

 private slots:
  void init() { MakeScene(); }
  void cleanup() { EndScene(); }

  // Takes two ways from the same original to the edited map, the window's compressed save and
  // orvane-cli applying the exported patch, and asks for equal bytes at the end.
  void exportedEditsApplyToTheOriginalAsTheWindowSavesThem() {
    OpenExample();
    QVERIFY(!ExportAction().isEnabled());
    Pick(0, 0, "[Vehicles] Rover");
    Pick(3, 0, "[Projectiles] Grenade");
    Pick(4, 0, "[Vehicles] Transport");
    m_pWindow->UndoAction().trigger();  // North as opened: no change
    QVERIFY(ExportAction().isEnabled());

    const std::string patchPath = m_pDir->File("rovers.orvpatch");
    m_pDialogs->detailsAnswers.push_back(std::make_pair(QString("Rovers"), QString("two\nlines")));
    m_pDialogs->saveAnswers.push_back(Q(patchPath));
    ExportAction().trigger();
    QCOMPARE(m_pDialogs->messages, QStringList());
    QCOMPARE(m_pDialogs->detailsAsked, 1);
    const orvane::ui::FileRequest& request = m_pDialogs->requests.back();
    QCOMPARE(request.title, QString("Export Edits as Patch"));
    QCOMPARE(request.suggestedName, QString("canyon01.orvpatch"));
    QCOMPARE(request.filters.value(0), QString("Orvane Patch (*.orvpatch)"));
    QCOMPARE(request.defaultSuffix, QString("orvpatch"));
    orvane::Patch patch;
    orvane::PatchReadError error;
    // Three picks less the undone one leave two changes. Carbine precedes Medkit by pick order and
    // by offset alike, 0x0004F120 being below 0x00053300.
    QCOMPARE(orvane::ReadPatchFile(patchPath, &patch, &error), orvane::PatchReadResult::Read);
    QCOMPARE(patch.changes.size(), std::size_t{2});
    QCOMPARE(patch.changes[0].offset, kCarbine);
    QCOMPARE(patch.changes[1].offset, kMedkit);
    QCOMPARE(patch.title, std::string("Rovers"));
    QCOMPARE(patch.notes, std::string("two\nlines"));
    QVERIFY(m_pWindow->isWindowModified());  // an export is no save

    // The window's compressed save, and orvane-cli's apply on the untouched original.
    const std::string saved = m_pDir->File("saved.map");
    m_pDialogs->saveAnswers.push_back(Q(saved));
    QTest::mouseClick(W().compressButton, Qt::LeftButton);
    QCOMPARE(m_pDialogs->messages, QStringList());
    const std::string applied = m_pDir->File("applied.map");
    QProcess cli;
    // MapCopy() still holds the unedited map, as the window saved to saved.map. The result must be
    // compressed to be comparable with what the Compress button wrote.
    cli.start(QStringLiteral(ORVANE_CLI_EXE),
              {"patch", "apply", MapCopy(), Q(patchPath), "-o", Q(applied), "--compress"});
    QVERIFY(cli.waitForFinished(60000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QVERIFY(orvane::test::ReadFileBytes(applied) == orvane::test::ReadFileBytes(saved));
  }

  void aPatchIsPreviewedAppliedAsOneStepAndUndone() {
    OpenExample();
    const orvane::test::Bytes opened = ImageBytes();
    QVERIFY(ApplyAction().isEnabled());
    const QString path = WritePatch(
        {Change(kCarbine, 0x00A10002, 0x00B20001), Change(kMedkit, 0x00C30001, 0x00D40001)},
        "mod.orvpatch");
    m_pDialogs->openAnswers.push_back(path);
    m_pDialogs->previewAnswers.push_back(orvane::editor::PreviewChoice::Apply);
    ApplyAction().trigger();
    QCOMPARE(m_pDialogs->messages, QStringList());
    QCOMPARE(m_pDialogs->requests.back().title, QString("Apply Patch"));
    QCOMPARE(m_pDialogs->previews.size(), std::size_t{1});
    const FakeDialogs::PreviewSeen& seen = m_pDialogs->previews[0];
    QVERIFY(seen.applyEnabled);
    QCOMPARE(seen.title, QString("Apply Patch - Rovers"));
    QCOMPARE(seen.rows.size(), std::size_t{2});
    // The columns are the place, its offset, what it holds now, what it will hold, and the state
    // of the change.
    QCOMPARE(seen.rows[0], (QStringList{"[Weapons] Carbine", "0x0004F120", "[Weapons] Sidearm",
                                        "[Vehicles] Rover", "written"}));
    QCOMPARE(seen.rows[1].value(4), QString("written"));

    QCOMPARE(Child(0, 0)->text(0), QString("Carbine -> [Vehicles] Rover"));
    QCOMPARE(Child(3, 0)->text(0), QString("Medkit -> [Projectiles] Grenade"));
    QVERIFY(m_pWindow->isWindowModified());
    QCOMPARE(m_pWindow->UndoAction().text().remove('&'), QString("Undo Apply Patch \"Rovers\""));
    m_pWindow->PendingChangesAction().trigger();
    // The table counts places, not steps: two rows for the one undo step.
    QCOMPARE(m_pWindow->PendingChanges().Table().topLevelItemCount(), 2);

    m_pWindow->UndoAction().trigger();  // one step takes back both places
    QVERIFY(ImageBytes() == opened);
    QCOMPARE(Child(0, 0)->text(0), QString("Carbine -> [Weapons] Sidearm"));
    QCOMPARE(Child(3, 0)->text(0), QString("Medkit -> [Equipment] Medkit"));
    QVERIFY(!m_pWindow->isWindowModified());
    QCOMPARE(m_pWindow->PendingChanges().Table().topLevelItemCount(), 0);
    QVERIFY(!m_pWindow->UndoAction().isEnabled());

    m_pWindow->RedoAction().trigger();
    QCOMPARE(Child(0, 0)->text(0), QString("Carbine -> [Vehicles] Rover"));
    QCOMPARE(m_pWindow->PendingChanges().Table().topLevelItemCount(), 2);

    // Applied again: every change is in place, said so, nothing recorded.
    m_pDialogs->openAnswers.push_back(path);
    // No preview answer is queued for this second run: the preview count stays at one, and the
    // information box alone reports.
    ApplyAction().trigger();
    QCOMPARE(m_pDialogs->previews.size(), std::size_t{1});
    QCOMPARE(m_pDialogs->informations.size(), qsizetype{1});
    QVERIFY2(m_pDialogs->informations[0].contains("applied to this map already"),
             qPrintable(m_pDialogs->informations[0]));
  }

  void aConflictIsShownAndApplyingRefused() {
    OpenExample();
    // The pick puts 0x00A10001 where the patch expects 0x00A10002 and would write 0x00B20001, so
    // the place matches neither side of the change.
    Pick(0, 0, "[Weapons] Carbine");  // the player's own edit where the patch expects Sidearm
    const orvane::test::Bytes before = ImageBytes();
    m_pDialogs->openAnswers.push_back(WritePatch(
        {Change(kCarbine, 0x00A10002, 0x00B20001), Change(kMedkit, 0x00C30001, 0x00D40001)},
        "mod.orvpatch"));
    // Apply is answered although the preview has it disabled, so the checks below show that the
    // answer alone writes nothing.
    m_pDialogs->previewAnswers.push_back(orvane::editor::PreviewChoice::Apply);
    ApplyAction().trigger();
    QCOMPARE(m_pDialogs->previews.size(), std::size_t{1});
    const FakeDialogs::PreviewSeen& seen = m_pDialogs->previews[0];
    QVERIFY(!seen.applyEnabled);
    // The third column shows the value found, Carbine, and not the Sidearm the patch expects.
    QCOMPARE(seen.rows[0], (QStringList{"[Weapons] Carbine", "0x0004F120", "[Weapons] Carbine",
                                        "[Vehicles] Rover", "conflict"}));
    QVERIFY2(seen.summary.contains("cannot be applied"), qPrintable(seen.summary));
    QVERIFY(ImageBytes() == before);
    // The newest undo step is still the pick: the refused patch recorded none.
    QCOMPARE(m_pWindow->UndoAction().text().remove('&'),
             QString("Undo Carbine: [Weapons] Sidearm -> [Weapons] Carbine"));

    // A file that is no patch: the message names the file and the line.
    const QString bad = Q(m_pDir->File("bad.orvpatch"));
    // The format key stands on the second line of this text, which is where the ":2:" in the
    // message comes from.
    orvane::test::WriteFileText(orvane::ui::LocalPath(bad), "{\n  \"format\": 3\n}\n");
    m_pDialogs->openAnswers.push_back(bad);
    ApplyAction().trigger();
    QCOMPARE(m_pDialogs->messages.size(), qsizetype{1});
    QVERIFY2(m_pDialogs->messages[0].startsWith("Failed to read the patch.\n" + bad + ":2: format"),
             qPrintable(m_pDialogs->messages[0]));
  }
};

QTEST_MAIN(WindowPatchTest)
#include "window_patch_test.moc"
