// The real window driven through whole edits: the example map opened, items selected and
// changed by mouse and keyboard, saved both ways and loaded back, closing with and without
// unsaved edits, and long work behind the progress dialog. Only the questions that need a person
// (file dialogs, message boxes) are answered by FakeDialogs.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

#include "map/map_io.h"
#include "platform/platform.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"
#include "ui/qt/editor_window.h"
#include "ui/qt/fake_dialogs.h"
#include "ui/qt/window_fixture.h"
#include "ui_editor_window.h"

using orvane::editor::IPrompts;
using orvane::ui::EditorWindow;
using orvane::ui::LongTaskDialog;
using orvane::ui::test::FakeDialogs;
using orvane::ui::test::Q;

namespace {

// Where Carbine's place lies in the example map. It holds 0x00A10002 (Sidearm) as opened, and
// 0x00B20001 after the pick of Rover that many tests below make.
constexpr std::uint32_t kCarbineOffset = 0x0004F120;

// Collects the lines of the trace category.
QStringList g_traceLines;
QtMessageHandler g_previousHandler = nullptr;
// Sorts messages by category: trace lines go to g_traceLines and are kept out of the test log. The
// category is compared as text, since it arrives as a plain C string whose address says nothing.
void CollectTrace(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (context.category != nullptr && QByteArray(context.category) == "orvane.trace") {
    g_traceLines << message;
    return;
  }
  // Messages of other categories go on to the handler that initTestCase replaced, so Qt's own
  // warnings still show up in the test output.
  if (g_previousHandler != nullptr)
    g_previousHandler(type, context, message);
}

// The time as the window's long work reads it, moved on by the test alone.
class TestClock final : public orvane::editor::IClock {
 public:
  // Starts at zero and stands still until Advance is called, so how long a save seems to last does
  // not depend on the speed of the machine. The value is atomic because the worker moves it on
  // while the window's thread may be reading it.
  std::chrono::milliseconds Now() override { return std::chrono::milliseconds(m_nNow.load()); }
  void Advance(std::chrono::milliseconds by) { m_nNow += by.count(); }

 private:
  std::atomic<std::chrono::milliseconds::rep> m_nNow{0};
};

// Blocks the worker until the window's thread has seen what the test waits for; the bound only
// keeps a broken window from hanging the run.
void AwaitFlag(const std::atomic<bool>& flag) {
  // At most 1000 rounds of 10 ms, about ten seconds. It returns in the same way whether the flag
  // was set or the time ran out, so a test has to check afterwards that what it waited for did
  // happen.
  for (int i = 0; i < 1000 && !flag.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A platform whose first write lasts, by the test's clock, past the progress dialog's delay, and
// goes on only once `release` is set: a save that lasts without a huge map or a real wait.
class SlowWritePlatform final : public orvane::test::ForwardingPlatform {
 public:
  // Keeps references to both: the clock and the flag must outlive the platform and the save that
  // runs through it. The tests declare them before the platform for this reason.
  SlowWritePlatform(TestClock& clock, const std::atomic<bool>& release)
      : m_rClock(clock), m_bRelease(release) {}
  orvane::platform::FileResult Write(orvane::platform::FileHandle file, const void* data,
                                     std::uint32_t count, std::uint32_t* written,
                                     orvane::platform::FileError* error) override {
    // exchange gives back the old value, false for the first call alone, so one write is held up
    // and the following ones of the same save pass straight through.
    if (!m_bSlept.exchange(true)) {
      // The clock moves before the wait: the window then finds the delay exceeded by 100 ms while
      // the write is still held, which is when the progress dialog has to appear.
      m_rClock.Advance(orvane::editor::kProgressDelay + std::chrono::milliseconds(100));
      AwaitFlag(m_bRelease);
    }
    // The held write is still carried out for real, so the slow save ends in a complete file that
    // the test can load back.
    return Native().Write(file, data, count, written, error);
  }

 private:
  static orvane::platform::Platform& Native() { return orvane::platform::NativeOs(); }
  TestClock& m_rClock;
  const std::atomic<bool>& m_bRelease;
  std::atomic<bool> m_bSlept{false};
};

// An offset the image does not hold gives 0xDEADBEEF, which equals none of the values the tests
// expect. A wrong offset then fails the comparison instead of reading past the image.
std::uint32_t DwordAt(const orvane::MapImage& image, std::uint32_t offset) {
  return image.HoldsDword(offset) ? image.ReadMapDword(offset) : 0xDEADBEEFu;
}

}  // namespace

class WindowTest : public QObject, private orvane::ui::test::WindowFixture {
  Q_OBJECT

 private:
  // Opens the example through the "Open Map" button.
  void OpenExample() {
    // The answer is queued before the click because the command asks for the file while the click
    // is being handled. No message and five root rows together tell that the open succeeded; the
    // rows are then expanded so that the tests can click the children.
    m_pDialogs->openAnswers.push_back(MapCopy());
    QTest::mouseClick(W().openMapButton, Qt::LeftButton);
    QCOMPARE(m_pDialogs->messages, QStringList());
    QCOMPARE(W().itemTree->model()->rowCount(), 5);
    W().itemTree->expandAll();
  }

  // Counts whole lines, not parts of them. "->FixEntry()" marks the entry into a step and
  // "FixEntry()->" its normal end, so the two are counted apart, and a line with an error text
  // after the arrow is neither.
  int CountTrace(const QString& line) const { return static_cast<int>(g_traceLines.count(line)); }

  // Three places two bytes apart and one on the middle one's offset, over a map whose bytes
  // 0x1000..0x1007 are 11 11 22 22 33 33 44 44, and entries elsewhere carrying what the outer two
  // read once the middle one holds X: opened through "Open Map". Returns the file's bytes.
  orvane::test::Bytes OpenOverlappingPlaces() {
    // A covers 0x1000 to 0x1003, B 0x1002 to 0x1005 and C 0x1004 to 0x1007, so B shares two bytes
    // with each neighbour. Twin lies on B's offset but has an identifier of its own that the map
    // holds nowhere there, so its label has to come from the bytes and not from its name.
    orvane::test::WriteFileText(m_pDir->File("ov.ini"),
                                "[Near]\nA=0x00001000, 0x11112222\nB=0x00001002, 0x22223333\n"
                                "C=0x00001004, 0x33334444\nTwin=0x00001002, 0x77777777\n"
                                "[Far]\nX=0x00000800, 0x55556666\nY=0x00000810, 0x11115555\n"
                                "Z=0x00000820, 0x66664444\n");
    orvane::test::Bytes file =
        orvane::test::MakePlainMap("ov", orvane::test::Bytes(0x2000 - 2048, 0));
    // Two aligned dwords lay down the eight bytes; B's value 0x22223333 arises from the end of the
    // first and the start of the second. The offsets count from the start of the file, as those in
    // the catalogue do.
    orvane::test::PutBe32(file, 0x1000, 0x11112222);
    orvane::test::PutBe32(file, 0x1004, 0x33334444);
    orvane::test::WriteFileBytes(m_pDir->File("ov.map"), file);
    m_pDialogs->openAnswers.push_back(Q(m_pDir->File("ov.map")));
    QTest::mouseClick(W().openMapButton, Qt::LeftButton);
    W().itemTree->expandAll();
    // These are the bytes as opened, which a test can hold against ImageBytes() once its edits are
    // taken back.
    return file;
  }
  // The labels of the first root's places.
  QStringList NearLabels() {
    // Read from the tree at the time of the call, in the order of the catalogue: A, B, C, Twin.
    QStringList labels;
    for (int c = 0; c < Root(0)->childCount(); ++c)
      labels << Child(0, c)->text(0);
    return labels;
  }
  // Copies the bytes, so the result keeps its value when the window's image changes later.
  orvane::test::Bytes ImageBytes() {
    const orvane::MapImage& image = m_pWindow->Dialog().Image();
    return orvane::test::Bytes(image.Data(), image.Data() + image.Size());
  }

 private slots:
  void initTestCase() {
    // Runs once before the first test, and the handler stays for the whole run. If the example map
    // is missing, the failure here keeps Qt Test from running the test functions, which need it.
    g_previousHandler = qInstallMessageHandler(CollectTrace);
    QVERIFY(QFile::exists(ORVANE_EXAMPLES_DIR "/canyon01.map"));
  }

  void init() {
    // Set again before each test, because traceIsOffUnlessEnabled clears the rules and would
    // otherwise silence the tests after it. The lines are emptied before the scene is made, so
    // nothing is left over from the test before.
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.trace=true"));
    g_traceLines.clear();
    MakeScene();
  }

  void cleanup() { EndScene(); }

  void startsEmptyWithItsLayout() {
    QCOMPARE(W().itemTree->model()->rowCount(), 0);
    QCOMPARE(W().changeToCombo->count(), 0);
    QCOMPARE(W().mapNameEdit->text(), QString());
    QVERIFY(W().mapNameEdit->isReadOnly());
    QCOMPARE(m_pWindow->windowTitle(), QString("Orvane"));
    QVERIFY(!m_pWindow->isWindowModified());
    // Focus arrives through the event loop once the window is active, so it is polled for and not
    // read at once.
    QTRY_COMPARE(QApplication::focusWidget(), W().openMapButton);
    // The original size is its least; it opens wider, to show every column. No OK or Cancel
    // button.
    QCOMPARE(m_pWindow->minimumSize(), QSize(545, 375));
    QVERIFY(m_pWindow->width() > 545);
    QCOMPARE(m_pWindow->height(), 375);
    QVERIFY(m_pWindow->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(m_pWindow->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(m_pWindow->findChildren<QDialogButtonBox*>().size(), 0);
    // The captions are sorted before the comparison, so the check pins which buttons exist and not
    // the order in which findChildren meets them. A further push button anywhere in the window
    // makes it fail.
    QStringList buttons;
    for (const QPushButton* button : m_pWindow->findChildren<QPushButton*>())
      buttons << button->text();
    buttons.sort();
    QCOMPARE(buttons, QStringList({"Compress", "Open Map", "Save Map"}));
    // Tab order: the controls' order, focusable ones only.
    QList<QWidget*> chain;
    // Qt's focus chain is a ring that also holds hidden widgets and those that take no focus; the
    // inner loop steps over them. The walk ends on its return to the Open Map button, and the
    // limit of 20 ends it if it does not come back there.
    QWidget* w = W().openMapButton;
    do {
      chain << w;
      w = w->nextInFocusChain();
      while (w->focusPolicy() == Qt::NoFocus || !w->isVisible())
        w = w->nextInFocusChain();
    } while (w != W().openMapButton && chain.size() < 20);
    // The original controls first, in their order; what the window adds comes after them.
    QCOMPARE(chain, QList<QWidget*>({W().openMapButton, W().saveMapButton, W().mapNameEdit,
                                     W().compressButton, W().itemTree, W().changeToCombo,
                                     W().filterEdit, W().entrySearchEdit}));
    // The controls sit in their arrangement: buttons right of the field and tree, banner below.
    QVERIFY(W().openMapButton->x() > W().itemTree->geometry().right());
    QVERIFY(W().saveMapButton->y() > W().openMapButton->geometry().bottom());
    QVERIFY(W().compressButton->y() > W().saveMapButton->geometry().bottom());
    QVERIFY(W().changeToCombo->y() > W().itemTree->geometry().bottom());
    QVERIFY(W().bannerLabel->y() > W().changeToCombo->geometry().bottom());
    QCOMPARE(W().bannerLabel->pixmap().size(), QSize(400, 40));
    // The icon in its three sizes.
    const QList<QSize> sizes = m_pWindow->windowIcon().availableSizes();
    // Asks for the three sizes to be among those offered; further sizes in the icon do no harm.
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)})
      QVERIFY2(sizes.contains(size), qPrintable(QString::number(size.width())));
  }

  void openShowsTheExample() {
    OpenExample();
    const QStringList roots = {"Weapons", "Vehicles", "Projectiles", "Equipment", "Spawn Points"};
    // Picture numbers, not positions: the third root shows picture 1 and the first picture 3. The
    // children carry the number of their root, which the inner loop checks.
    const QList<int> images = {3, 4, 1, 2, 5};
    const QList<int> children = {2, 2, 1, 1, 1};
    int total = 0;
    for (int i = 0; i < 5; ++i) {
      orvane::ui::test::TreeRow root = Root(i);
      QCOMPARE(root->text(0), roots[i]);
      QCOMPARE(root->data(0, orvane::ui::kImageIndexRole).toInt(), images[i]);
      // Compared as images because a QPixmap has no comparison of its own.
      QCOMPARE(root->icon(0).pixmap(16).toImage(),
               m_pWindow->Images().Picture(images[i]).toImage());
      QCOMPARE(root->childCount(), children[i]);
      for (int c = 0; c < root->childCount(); ++c)
        QCOMPARE(root->child(c)->data(0, orvane::ui::kImageIndexRole).toInt(), images[i]);
      total += root->childCount();
    }
    QCOMPARE(total, 7);
    // The list is sorted by its text across the categories, unlike the tree: Medkit 0, Grenade 1,
    // North 2, Rover 3, Transport 4, Carbine 5, Sidearm 6. Tests that call PickByMouse(3) or
    // expect index 6 depend on this order.
    QStringList entries;
    for (int i = 0; i < W().changeToCombo->count(); ++i)
      entries << W().changeToCombo->itemText(i);
    QCOMPARE(entries,
             QStringList({"[Equipment] Medkit", "[Projectiles] Grenade", "[Spawn Points] North",
                          "[Vehicles] Rover", "[Vehicles] Transport", "[Weapons] Carbine",
                          "[Weapons] Sidearm"}));
    QCOMPARE(Child(0, 0)->text(0), QString("Carbine -> [Weapons] Sidearm"));
    QCOMPARE(Child(1, 0)->text(0), QString("Rover -> [Vehicles] Rover"));
    QCOMPARE(W().mapNameEdit->text(), QString("canyon01"));
    // The "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as it was set,
    // whether or not the mark is being shown.
    QCOMPARE(m_pWindow->windowTitle(), QString("canyon01.map[*] - Orvane"));
    QVERIFY(!m_pWindow->isWindowModified());
    // The tooltip carries the raw value there.
    QVERIFY2(Child(0, 0)->toolTip(0).contains("0X00A10002"), qPrintable(Child(0, 0)->toolTip(0)));

    ClickItem(Child(0, 0));
    QCOMPARE(W().changeToCombo->currentText(), QString("[Weapons] Sidearm"));
  }

  void selectingRelabelsWithTheFourteenLines() {
    OpenExample();
    orvane::ui::test::TreeRow carbine = Child(0, 0);
    // No place is selected after the open: the list shows no entry and takes no pick. Clicking
    // Carbine relabels it and moves the list.
    QCOMPARE(W().changeToCombo->currentIndex(), -1);
    QVERIFY(!W().changeToCombo->isEnabled());
    // The open has already traced a relabelling of the places, so the lines are emptied to leave
    // those of the click alone.
    g_traceLines.clear();
    ClickItem(carbine);
    QCOMPARE(carbine->text(0), QString("Carbine -> [Weapons] Sidearm"));
    QCOMPARE(W().changeToCombo->currentText(), QString("[Weapons] Sidearm"));
    // The order shows the nesting. GetItemName runs twice: once for the item itself and once
    // inside GetParentName, which first finds the parent through GetParentItem. The value is read
    // only after both names are known, and the list is moved last.
    QCOMPARE(
        g_traceLines,
        QStringList({"->FixEntry()", "->GetItemName()", "GetItemName()->", "->GetParentName()",
                     "->GetParentItem()", "GetParentItem()->", "->GetItemName()", "GetItemName()->",
                     "GetParentName()->", "->GetCurrentValue()", "GetCurrentValue()->",
                     "->SetComboSelection()", "SetComboSelection()->", "FixEntry()->"}));
    QVERIFY(!m_pWindow->isWindowModified());
  }

  void failureTraceLines() {
    OpenExample();
    g_traceLines.clear();
    // A root has no parent, so the name lookup fails and the relabelling stops there: the normal
    // end line of FixEntry must be missing, as the next check but one asks.
    ClickItem(Root(1));  // a category
    QCOMPARE(CountTrace("GetParentName()->XX ERRROR XX hParent == NULL"), 1);
    QCOMPARE(CountTrace("FixEntry()->"), 0);

    // A catalogue line whose place lies outside the image, read afresh at the next selection.
    orvane::test::WriteFileText(m_pDir->File("canyon01.ini"),
                                "[Weapons]\nCarbine=0xFFFFFFFE, 0x00A10001\n"
                                "Sidearm=0x0004F1C0\n");
    g_traceLines.clear();
    // Four bytes from 0xFFFFFFFE would run past the end of 32 bits and wrap round to 2, so a range
    // check made by plain 32-bit addition would take the place for one inside the image. The old
    // label stays, and the tooltip tells of the failure instead.
    ClickItem(Child(0, 0));
    QCOMPARE(CountTrace("GetCurrentValue()->XX ERROR XX Address Out Of Range."), 1);
    QCOMPARE(Child(0, 0)->text(0), QString("Carbine -> [Weapons] Sidearm"));  // kept
    QVERIFY2(Child(0, 0)->toolTip(0).contains("out of range"), qPrintable(Child(0, 0)->toolTip(0)));
    g_traceLines.clear();
    // Sidearm's line now has an offset but no identifier after it. The lookup ends without a
    // match, the label stays, and the tooltip has some text but no raw value in it.
    ClickItem(Child(0, 1));
    QCOMPARE(CountTrace("GetCurrentValue()->XX ERROR XX No match made."), 1);
    QCOMPARE(Child(0, 1)->text(0), QString("Sidearm -> [Weapons] Sidearm"));  // kept
    QVERIFY(!Child(0, 1)->toolTip(0).isEmpty());
    QVERIFY(!Child(0, 1)->toolTip(0).contains("0X"));

    // The value there (0x00A10002) is carried by no line any more.
    orvane::test::WriteFileText(m_pDir->File("canyon01.ini"),
                                "[Weapons]\nCarbine=0x0004F120, 0x00A10001\n");
    // Kept for comparison, because a value without an entry must leave the list where it was.
    const QString listBefore = W().changeToCombo->currentText();
    g_traceLines.clear();
    ClickItem(Child(0, 0));
    // The last two lines are enough: the list finds no entry, yet FixEntry comes to its normal
    // end. That sets this case apart from the click on a category above, where the end line is
    // missing.
    QCOMPARE(
        g_traceLines.mid(g_traceLines.size() - 2),
        QStringList({"SetComboSelection()->XX ERROR XX Combo Item Not Found.", "FixEntry()->"}));
    QCOMPARE(Child(0, 0)->text(0), QString("Carbine -> [Weapons] Sidearm"));
    QCOMPARE(W().changeToCombo->currentText(), listBefore);
  }

  void labelsMatchTheIdentifierAndKeepLongNames() {
    // Carbine's place holds 0x00A10002. Decoy's offset field holds those digits and Sidearm's
    // identifier begins with them, both before Sidearm2, whose identifier alone equals the value.
    // The long key is looked up whole.
    const std::string key(300, 'K');
    orvane::test::WriteFileText(m_pDir->File("canyon01.ini"),
                                "[Weapons]\n" + key +
                                    "=0x0004F120, 0x00A10001\n"
                                    "Decoy=0x00A10002, 0x00A1000F\n"
                                    "Sidearm=0x0004F1C0, 0x00A100021\n"
                                    "Sidearm2=0x0004F1C0, 0x00A10002\n");
    // Opened by hand and not through OpenExample, which expects the five categories of the example
    // while this catalogue has one.
    m_pDialogs->openAnswers.push_back(MapCopy());
    QTest::mouseClick(W().openMapButton, Qt::LeftButton);
    W().itemTree->expandAll();
    QCOMPARE(Child(0, 0)->text(0), Q(key) + " -> [Weapons] Sidearm2");
    // The label was right after the open already; the click reads the catalogue again and must
    // come to the same result by the other path.
    ClickItem(Child(0, 0));
    QCOMPARE(Child(0, 0)->text(0), Q(key) + " -> [Weapons] Sidearm2");
    QCOMPARE(W().changeToCombo->currentText(), QString("[Weapons] Sidearm2"));
    // Picks the entry with the 300-character name, so the long key is also used for writing: its
    // identifier 0x00A10001 has to reach the place, and the label must hold the whole key on both
    // sides of the arrow.
    PickByMouse(W().changeToCombo->findText(Q("[Weapons] " + key)));
    QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset), 0x00A10001u);
    QCOMPARE(Child(0, 0)->text(0), Q(key + " -> [Weapons] " + key));
  }

  void catalogueBesideTheMap() {
    // Started elsewhere: the start directory holds no catalogue, the map's directory does.
    orvane::test::TempDir elsewhere;
    // The new window is built before the assignment destroys the one from init. Both use the same
    // FakeDialogs, so the answers that OpenExample queues reach the new window.
    m_pWindow = std::make_unique<EditorWindow>(elsewhere.Path().string(), *m_pDialogs);
    m_pWindow->show();
    // The window has to be on screen before the simulated clicks are sent to its widgets.
    QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
    OpenExample();
    QCOMPARE(Child(0, 0)->text(0), QString("Carbine -> [Weapons] Sidearm"));
  }

  void traceIsOffUnlessEnabled() {
    QLoggingCategory::setFilterRules(QString());
    // Rules from this environment variable rank above those set in code, so the trace could be on
    // in spite of the cleared rules. The test is then skipped, as it could say nothing about the
    // default.
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
      QSKIP("QT_LOGGING_RULES is set in the environment");
    OpenExample();
    QCOMPARE(g_traceLines, QStringList());
  }

  // Clicking a place moves the list from code. If that were taken for a pick by the user, the
  // place would be written and the map marked as modified; the image, the mark and the file on
  // disk are checked for it.
  void codeSelectionWritesNothing() {
    OpenExample();
    const orvane::test::Bytes before = orvane::test::ReadFileBytes(m_pDir->File("canyon01.map"));
    const auto image = [this] {
      const orvane::MapImage& img = m_pWindow->Dialog().Image();
      return std::vector<std::uint8_t>(img.Data(), img.Data() + img.Size());
    };
    // Taken after the open and before the first click, so it is the state that the clicks have to
    // leave as it is.
    const std::vector<std::uint8_t> loaded = image();
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < Root(r)->childCount(); ++c)
        ClickItem(Child(r, c));
    QVERIFY(image() == loaded);
    QVERIFY(!m_pWindow->Dialog().IsModified());
    QCOMPARE(CountTrace("->FixEntry()"), 7 + 7);  // at open, then once per click
    QCOMPARE(orvane::test::ReadFileBytes(m_pDir->File("canyon01.map")), before);
  }

  void pickByKeyboardWritesEveryStep() {
    OpenExample();
    ClickItem(Child(0, 0));
    QComboBox* combo = W().changeToCombo;
    // Starts on the last of the seven entries, so three presses of Up pass over 5, 4 and 3:
    // Carbine, Transport, Rover. The list stays closed, and each press is a pick of its own that
    // is written at once.
    QCOMPARE(combo->currentIndex(), 6);  // [Weapons] Sidearm
    combo->setFocus();
    const struct {
      const char* entry;
      std::uint32_t id;
    } steps[] = {{"[Weapons] Carbine", 0x00A10001},
                 {"[Vehicles] Transport", 0x00B20002},
                 {"[Vehicles] Rover", 0x00B20001}};
    for (const auto& step : steps) {
      // Emptied at each step so that the count below belongs to one key press. A second FixEntry
      // would mean that moving the list from code had been taken for another pick.
      g_traceLines.clear();
      QTest::keyClick(combo, Qt::Key_Up);
      QCOMPARE(combo->currentText(), QString(step.entry));
      QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset), step.id);
      QCOMPARE(CountTrace("->FixEntry()"), 1);
      QCOMPARE(Child(0, 0)->text(0), QString("Carbine -> ") + step.entry);
    }
    // Looks at the raw bytes as well, since reading the dword back through the image would not
    // show a wrong byte order if writing and reading shared it.
    const std::uint8_t* at = m_pWindow->Dialog().Image().Data() + kCarbineOffset;
    // The length of 4 has to be given: the expected bytes begin with a zero, at which a QByteArray
    // made from the bare literal would end.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(at), 4), QByteArray("\x00\xB2\x00\x01", 4));
    QVERIFY(m_pWindow->isWindowModified());
  }

  void pickByMouseWritesOnce() {
    OpenExample();
    ClickItem(Child(0, 0));
    // The click on the place has traced a FixEntry of its own, so the lines are emptied between
    // the click and the pick.
    g_traceLines.clear();
    PickByMouse(3);  // [Vehicles] Rover
    QCOMPARE(CountTrace("->FixEntry()"), 1);
    // The pointer is fetched after the pick, so the four bytes are those the image holds once the
    // write is done.
    const std::uint8_t* at = m_pWindow->Dialog().Image().Data() + kCarbineOffset;
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(at), 4), QByteArray("\x00\xB2\x00\x01", 4));
    QCOMPARE(Child(0, 0)->text(0), QString("Carbine -> [Vehicles] Rover"));
    QCOMPARE(W().changeToCombo->currentText(), QString("[Vehicles] Rover"));
    QVERIFY(m_pWindow->isWindowModified());
    QVERIFY(m_pWindow->windowTitle().contains("canyon01.map"));
  }

  // Both rows run the same steps and differ in the button pressed, hence in the form of the file
  // written.
  void savedFilesLoadBackWithTheEdit_data() {
    QTest::addColumn<bool>("compressed");
    QTest::newRow("Save Map") << false;
    QTest::newRow("Compress") << true;
  }
  void savedFilesLoadBackWithTheEdit() {
    QFETCH(bool, compressed);
    OpenExample();
    ClickItem(Child(0, 0));
    PickByMouse(3);
    const QString target = Q(m_pDir->File("edited.map"));
    m_pDialogs->saveAnswers.push_back(target);
    // Either save clears the modified mark and moves the window to the new name, as the title
    // check shows.
    QTest::mouseClick(compressed ? W().compressButton : W().saveMapButton, Qt::LeftButton);
    QCOMPARE(m_pDialogs->messages, QStringList());
    QVERIFY(!m_pWindow->isWindowModified());
    QCOMPARE(m_pWindow->windowTitle(), QString("edited.map[*] - Orvane"));

    const orvane::test::Bytes file = orvane::test::ReadFileBytes(target.toStdString());
    const std::uint32_t imageSize = m_pWindow->Dialog().Image().Size();
    if (compressed) {
      // A compressed file has to be smaller than the image and start a zlib stream right behind
      // the header, which stays uncompressed. A plain file has exactly the size of the image,
      // header included.
      QVERIFY(file.size() < imageSize);
      QCOMPARE(static_cast<int>(file[orvane::kMapHeaderSize]), 0x78);  // a zlib stream
    } else {
      QCOMPARE(static_cast<std::uint32_t>(file.size()), imageSize);
    }
    // Loaded through a MapImage of its own, so the check does not lean on the window's state. The
    // edited dword is looked at first, then the bytes of the whole image, so a save that damaged
    // another place would be noticed.
    orvane::MapImage loaded;
    QCOMPARE(orvane::LoadMapFile(loaded, target.toStdString()), orvane::MapLoadResult::Loaded);
    QCOMPARE(loaded.ReadMapDword(kCarbineOffset), 0x00B20001u);
    QVERIFY(std::equal(loaded.Data(), loaded.Data() + loaded.Size(),
                       m_pWindow->Dialog().Image().Data()));

    // And the window shows it so when opened again.
    m_pDialogs->openAnswers.push_back(target);
    // Nothing is asked about unsaved edits here, since the save has just cleared the mark.
    QTest::mouseClick(W().openMapButton, Qt::LeftButton);
    QCOMPARE(Root(0)->child(0)->text(0), QString("Carbine -> [Vehicles] Rover"));
  }

  void commandMessages_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("openFirst");
    // An empty path turns into an answer of nullopt, which stands for a dialog that was cancelled;
    // another one is taken as a name in the test directory, which also allows for directories that
    // do not exist.
    QTest::addColumn<QString>("path");  // relative to the test directory; "" cancels
    QTest::addColumn<bool>("failWrites");
    QTest::addColumn<QString>("message");
    // The second line: the file, then why ("%D" stands for the scratch directory).
    QTest::addColumn<QString>("detail");
    QTest::newRow("save, no map") << "save" << false << "x.map" << false
                                  << "You cannot save when you have no file loaded!"
                                  << "";
    QTest::newRow("compress, no map") << "compress" << false << "x.map" << false
                                      << "You cannot save when you have no file loaded!"
                                      << "";
    QTest::newRow("open, missing file")
        << "open" << false << "missing.map" << false << "Open failed on input file."
        << "%D/missing.map: it cannot be opened: No such file or directory";
    // Opened over a map that is already open, so the test can also check that a file refused as a
    // map leaves the open one in the window.
    QTest::newRow("open, not a map")
        << "open" << true << "canyon01.ini" << false << "Failed to load Map."
        << "%D/canyon01.ini: it is shorter than the 2048-byte map header";
    QTest::newRow("save, failed write")
        << "save" << true << "out.map" << true << "Failed to save Map."
        << "%D/out.map: writing the new file failed: Input/output error; the file is unchanged";
    QTest::newRow("compress, failed write")
        << "compress" << true << "out.map" << true << "Failed to save Map."
        << "%D/out.map: writing the new file failed: Input/output error; the file is unchanged";
    // The first line of the message is the one also used for a missing input file; the second
    // tells the cases apart by naming the target and the directory in which no file can be
    // created.
    QTest::newRow("save, no such directory")
        << "save" << true << "no/such/dir/out.map" << false << "Open failed on input file."
        << "%D/no/such/dir/out.map: no new file can be created in its directory %D/no/such/dir: "
           "No such file or directory";
    QTest::newRow("open, cancelled") << "open" << true << "" << false << ""
                                     << "";
    QTest::newRow("save, cancelled") << "save" << true << "" << false << ""
                                     << "";
  }
  void commandMessages() {
    QFETCH(QString, command);
    QFETCH(bool, openFirst);
    QFETCH(QString, path);
    QFETCH(bool, failWrites);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    // Qt Test runs the data function before init, when the test's own directory is not yet there.
    // That is why the rows carry "%D" and its path is put in here.
    if (!detail.isEmpty())
      message += "\n" + QString(detail).replace("%D", Q(m_pDir->Path().string()));
    if (openFirst)
      OpenExample();
    // OpenExample has already raised the counter by one in the rows that open a map first, so the
    // check below compares against this value and not against zero.
    const int opensBefore = m_pDialogs->opensAsked;
    const std::optional<QString> answer =
        path.isEmpty() ? std::nullopt : std::optional<QString>(Q(m_pDir->File(path.toStdString())));
    (command == "open" ? m_pDialogs->openAnswers : m_pDialogs->saveAnswers).push_back(answer);

    // Passes file operations on to the real system except where failWhen returns true. In the rows
    // with failWrites that is the write alone, so the file can still be created and the failure
    // comes halfway through the save.
    orvane::test::ForwardingPlatform platform;
    platform.failWhen = [failWrites](orvane::test::Op op) {
      return failWrites && op == orvane::test::Op::Write;
    };
    // Taken after the example was opened and before the command runs, so a temporary file left
    // behind by a failed save shows up as an extra entry.
    const auto entriesBefore = m_pDir->Entries();
    {
      // The failing platform is in force for the click alone; it is taken away at the end of the
      // block, before the results are checked.
      orvane::platform::ScopedPlatform scoped(platform);
      QPushButton* button = command == "open"   ? W().openMapButton
                            : command == "save" ? W().saveMapButton
                                                : W().compressButton;
      QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(m_pDialogs->messages, message.isEmpty() ? QStringList() : QStringList{message});
    if (!openFirst && command != "open")
      QCOMPARE(m_pDialogs->savesAsked, 0);  // refused before any file dialog
    if (command == "open")
      QCOMPARE(m_pDialogs->opensAsked, opensBefore + 1);
    if (command != "open" || message.isEmpty() || openFirst) {
      // Nothing written, nothing left behind, the window as it was.
      QCOMPARE(m_pDir->Entries(), entriesBefore);
    }
    // A failure and a cancelled dialog must look alike here: the example stays open with its rows,
    // its name, its list entries and its title.
    if (openFirst) {
      QCOMPARE(W().itemTree->model()->rowCount(), 5);
      QCOMPARE(W().mapNameEdit->text(), QString("canyon01"));
      QCOMPARE(W().changeToCombo->count(), 7);
      QCOMPARE(m_pWindow->windowTitle(), QString("canyon01.map[*] - Orvane"));
    } else {
      QCOMPARE(W().itemTree->model()->rowCount(), 0);
      QCOMPARE(W().mapNameEdit->text(), QString());
    }
  }

  void closing_data() {
    QTest::addColumn<bool>("escape");  // else the close box
    QTest::addColumn<bool>("edited");
    // Rows without edits hold a 0 that is not used: the test queues the answer for edited maps
    // alone.
    QTest::addColumn<int>("choice");  // IPrompts::UnsavedChoice
    QTest::addColumn<bool>("writeFails");
    QTest::addColumn<bool>("closes");
    using C = IPrompts::UnsavedChoice;
    // Two ways of closing times five cases give ten rows. The window closes in all but two kinds:
    // when the question is cancelled, and when Save is chosen but the write fails.
    for (const bool escape : {true, false}) {
      const char* how = escape ? "Escape" : "close box";
      QTest::addRow("%s, no edits", how) << escape << false << 0 << false << true;
      QTest::addRow("%s, cancel", how) << escape << true << int(C::Cancel) << false << false;
      QTest::addRow("%s, discard", how) << escape << true << int(C::Discard) << false << true;
      QTest::addRow("%s, save", how) << escape << true << int(C::Save) << false << true;
      QTest::addRow("%s, save fails", how) << escape << true << int(C::Save) << true << false;
    }
  }
  void closing() {
    QFETCH(bool, escape);
    QFETCH(bool, edited);
    QFETCH(int, choice);
    QFETCH(bool, writeFails);
    QFETCH(bool, closes);
    OpenExample();
    // Read before the edit, for comparison with the file after a close that must not have written.
    const orvane::test::Bytes before = orvane::test::ReadFileBytes(m_pDir->File("canyon01.map"));
    if (edited) {
      ClickItem(Child(0, 0));
      PickByMouse(3);
      QVERIFY(m_pWindow->isWindowModified());
      m_pDialogs->unsavedAnswers.push_back(static_cast<IPrompts::UnsavedChoice>(choice));
    }
    orvane::test::ForwardingPlatform platform;
    platform.failWhen = [writeFails](orvane::test::Op op) {
      return writeFails && op == orvane::test::Op::Write;
    };
    {
      // The failing writes are in force during the close itself, so in the "save fails" rows they
      // meet the save that the answer starts.
      orvane::platform::ScopedPlatform scoped(platform);
      if (escape)
        QTest::keyClick(W().itemTree, Qt::Key_Escape);
      else
        m_pWindow->close();
    }
    // A failed save has to leave the window open, or the edits would be lost with it.
    QCOMPARE(m_pWindow->isVisible(), !closes);
    QCOMPARE(m_pDialogs->unsavedAsked, edited ? 1 : 0);
    QCOMPARE(m_pDialogs->savesAsked, 0);  // "Save" saves the open file in place
    if (edited)
      QCOMPARE(m_pDialogs->questions,
               QStringList{"The map canyon01.map has unsaved changes. Save them before closing?"});
    // The file changes in one case alone: there was an edit, the answer was Save and the write
    // succeeded. The remaining checks follow from this value.
    const bool saved = edited && choice == int(IPrompts::UnsavedChoice::Save) && !writeFails;
    orvane::MapImage loaded;
    orvane::MapLoadReport report;
    // Read from disk, as the window may be closed by now: Rover's 0x00B20001 after a save,
    // Sidearm's 0x00A10002 otherwise. The form is compressed in both cases, because saving in
    // place keeps the form of the opened file.
    QCOMPARE(orvane::LoadMapFile(loaded, m_pDir->File("canyon01.map"), {}, &report),
             orvane::MapLoadResult::Loaded);
    QCOMPARE(loaded.ReadMapDword(kCarbineOffset), saved ? 0x00B20001u : 0x00A10002u);
    QCOMPARE(report.form, orvane::MapForm::Compressed);
    // Compares the whole file and not just the dword, so that a failed write is shown to have left
    // the old file untouched to the byte.
    if (!saved)
      QCOMPARE(orvane::test::ReadFileBytes(m_pDir->File("canyon01.map")), before);
  }

  // The map is edited first on purpose: an attempt to close would then ask about unsaved edits, so
  // a count of zero questions shows that none was made.
  void enterNeverEndsTheWindow() {
    OpenExample();
    ClickItem(Child(0, 0));
    PickByMouse(3);
    for (QWidget* w :
         {static_cast<QWidget*>(W().itemTree), static_cast<QWidget*>(W().changeToCombo),
          static_cast<QWidget*>(W().mapNameEdit)}) {
      w->setFocus();
      QTest::keyClick(w, Qt::Key_Return);
      // The Enter key of the number pad is a key code of its own and is tried besides Return.
      QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
      QVERIFY(m_pWindow->isVisible());
    }
    QCOMPARE(m_pDialogs->unsavedAsked, 0);
    // The one open asked for so far is that of OpenExample, so no key press above reached the
    // default action of a button.
    QCOMPARE(m_pDialogs->opensAsked, 1);
    // A focused push button is pressed by it.
    W().openMapButton->setFocus();
    // No answer is queued for this open. The raised counter is proof enough that the key pressed
    // the button.
    QTest::keyClick(W().openMapButton, Qt::Key_Return);
    QCOMPARE(m_pDialogs->opensAsked, 2);
    QVERIFY(m_pWindow->isVisible());
  }

  void droppedMapOpens() {
    // Sends the drop only if the window accepted the entering drag, as a real drag and drop does.
    // The result therefore tells whether the window was willing to take these URLs, not whether a
    // map was opened; the row count checks that.
    auto drop = [this](const QList<QUrl>& urls) {
      QMimeData mime;
      mime.setUrls(urls);
      const QPoint at = W().itemTree->geometry().center();
      // The MIME data lives on the lambda's stack and is passed by pointer, so both events have to
      // be sent before it returns.
      QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(m_pWindow.get(), &enter);
      if (!enter.isAccepted())
        return false;
      QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(m_pWindow.get(), &dropped);
      return true;
    };
    const QUrl map = QUrl::fromLocalFile(MapCopy());
    // Three things are refused: a local file that is no map by its name, two maps at once, and a
    // URL that is not a local file. The empty tree afterwards shows that none of them was opened.
    QVERIFY(!drop({QUrl::fromLocalFile(Q(m_pDir->File("canyon01.ini")))}));
    QVERIFY(!drop({map, map}));
    QVERIFY(!drop({QUrl("https://example.org/canyon01.map")}));
    QCOMPARE(W().itemTree->model()->rowCount(), 0);
    QVERIFY(drop({map}));
    QCOMPARE(W().itemTree->model()->rowCount(), 5);
    QCOMPARE(W().mapNameEdit->text(), QString("canyon01"));
  }

  // The save's first write waits in a worker until the probe timer, running on the window's
  // thread, has seen the dialog, a repaint and ten ticks. The timer can fire during the click only
  // if the event loop goes on while the save lasts, and that is what the test is after.
  void longSaveShowsProgressAndRepaints() {
    OpenExample();
    TestClock clock;
    // The window now measures the duration of its work by this clock, which SlowWritePlatform
    // moves past the progress delay. Clock, flag and platform are locals and have to last until
    // the save is over.
    m_pWindow->Prompts().SetClock(clock);
    std::atomic<bool> release{false};
    SlowWritePlatform platform(clock, release);
    m_pDialogs->saveAnswers.push_back(Q(m_pDir->File("slow.map")));
    int ticks = 0;
    int paintsDuringTask = 0;
    bool dialogSeen = false;
    bool commandStarted = false;
    int percentSeen = -1;
    // Counts paint events and returns false, so that the watched field still receives them and is
    // really painted.
    struct PaintCounter : QObject {
      int* count;
      explicit PaintCounter(int* c) : count(c) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
          ++*count;
        return false;
      }
    } counter(&paintsDuringTask);
    QTimer probe;
    probe.setInterval(50);
    connect(&probe, &QTimer::timeout, this, [&] {
      // Ticks are counted before the check for running work, so those from just before the save
      // count as well.
      ++ticks;
      if (!m_pWindow->Prompts().Busy())
        return;
      auto* dialog = m_pWindow->findChild<LongTaskDialog*>("longTaskDialog");
      // Entered once, at the first sight of the dialog. The percentage is read here, while the
      // write is still held.
      if (dialog != nullptr && dialog->isVisible() && !dialogSeen) {
        dialogSeen = true;
        percentSeen = dialog->Percent();
        W().mapNameEdit->installEventFilter(&counter);
        // update() merely queues a repaint. It is carried out, and counted, only when the event
        // loop gets to it during the save.
        W().mapNameEdit->update();
        // No command starts meanwhile, nor does the window end.
        const int opens = m_pDialogs->opensAsked;
        // Both attempts have to come to nothing: the counter of open dialogs must not move, and
        // the window must still be visible at the end.
        W().openMapButton->click();
        m_pWindow->close();
        commandStarted = m_pDialogs->opensAsked != opens;
      } else if (dialogSeen && paintsDuringTask > 0 && ticks >= 10) {
        // The worker is let go once the repaint has been seen and ten ticks have passed, roughly
        // half a second at 50 ms each.
        release = true;
      }
    });
    probe.start();
    {
      orvane::platform::ScopedPlatform scoped(platform);
      // The click returns when the save has ended, so the lines after the block see the finished
      // result.
      QTest::mouseClick(W().saveMapButton, Qt::LeftButton);
    }
    probe.stop();
    // The counter is a local, so it is taken off the field before it goes out of scope.
    W().mapNameEdit->removeEventFilter(&counter);
    QVERIFY(release.load());  // set only once all of the below had been seen
    QVERIFY(ticks >= 10);     // the event loop ran all along
    QVERIFY(dialogSeen);
    // The first write had not finished when the value was read, so 100 would be wrong; -1 would
    // mean that the dialog was not seen.
    QVERIFY(percentSeen >= 0 && percentSeen < 100);
    QVERIFY(paintsDuringTask > 0);
    QVERIFY(!commandStarted);
    QVERIFY(m_pWindow->isVisible());
    QCOMPARE(m_pDialogs->messages, QStringList());
    // The dialog has to be gone with its work, and not merely hidden, or the next search by this
    // name would find the old one.
    QVERIFY(m_pWindow->findChild<LongTaskDialog*>("longTaskDialog") == nullptr);
    orvane::MapImage loaded;
    QCOMPARE(orvane::LoadMapFile(loaded, m_pDir->File("slow.map")), orvane::MapLoadResult::Loaded);
  }

  void progressDialogShowsThePercentage() {
    TestClock clock;
    m_pWindow->Prompts().SetClock(clock);
    int seen = -1;
    // Set by the probe on the window's thread and read by the worker in AwaitFlag, hence atomic;
    // the plain int beside it is used on the window's thread alone.
    std::atomic<bool> seenQuarter{false};
    QTimer probe;
    probe.setInterval(30);
    connect(&probe, &QTimer::timeout, this, [&] {
      if (auto* dialog = m_pWindow->findChild<LongTaskDialog*>("longTaskDialog")) {
        seen = dialog->Percent();
        seenQuarter = seen == 25;
      }
    });
    probe.start();
    m_pWindow->Prompts().RunLongTask("Saving Map", [&](const orvane::ProgressFn& progress) {
      // One of four parts done is 25 percent. It is reported before the clock passes the delay, so
      // the dialog does not exist yet and has to show the earlier report when it appears.
      progress(1, 4);
      clock.Advance(orvane::editor::kProgressDelay);
      // Keeps the work going until the probe has read 25 from the dialog. If that does not happen
      // within the bound, the comparison below fails with what was seen last, or with -1.
      AwaitFlag(seenQuarter);
    });
    probe.stop();
    QCOMPARE(seen, 25);
    QVERIFY(m_pWindow->findChild<LongTaskDialog*>("longTaskDialog") == nullptr);
  }

  void workFailureReachesTheCaller() {
    bool caught = false;
    try {
      // The work throws on its own thread and the exception has to come out of RunLongTask with
      // its type and text kept. The work must also count as ended afterwards, since commands are
      // refused while Busy() is true.
      m_pWindow->Prompts().RunLongTask(
          "Saving Map", [](const orvane::ProgressFn&) { throw std::runtime_error("out of room"); });
    } catch (const std::runtime_error& e) {
      caught = QByteArray(e.what()) == "out of room";
    }
    QVERIFY(caught);
    QVERIFY(!m_pWindow->Prompts().Busy());
  }

  // A file's name may hold what reads as markup ("<b>", "<img ...>"): every box and the
  // status bar show it as the characters it is, as the Windows faces do.
  void namesThatLookLikeMarkupAreShownAsTheyAre() {
    const QString name = "a<b>b</b>.map";
    // The label drawn with the text as markup would be narrower than the text as characters.
    const auto literal = [](const QLabel& label) {
      return label.sizeHint().width() >= label.fontMetrics().horizontalAdvance(label.text());
    };
    // The real dialogs are used here and not the fake ones, since the subject is how Qt draws the
    // text.
    orvane::ui::QtUserDialogs dialogs;
    for (int box = 0; box < 3; ++box) {
      bool shown = false;
      // Queued before the box is opened, because the call below does not return until the box is
      // closed. The timer fires inside the box's own event loop, inspects it and then closes it
      // with Escape.
      QTimer::singleShot(0, this, [&] {
        auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (open == nullptr)
          return;
        // Looks for the label that carries the whole name. If there is none, or no box came up,
        // the flag stays false and the check names the box by its number.
        for (const QLabel* label : open->findChildren<QLabel*>())
          if (label->text() == name)
            shown = literal(*label);
        QTest::keyClick(open, Qt::Key_Escape);
      });
      if (box == 0)
        dialogs.Message(m_pWindow.get(), name);
      else if (box == 1)
        dialogs.Information(m_pWindow.get(), name);
      else
        dialogs.AskSaveChanges(m_pWindow.get(), name);
      QVERIFY2(shown, qPrintable(QString("box %1").arg(box)));
    }
    const QString dir = Q(m_pDir->File("x<b>y</b>"));
    // The slash in "</b>" separates directories, so this makes two levels, "x<b>y<" and "b>"
    // within it. That is why mkpath is used; the path as a whole still reads as markup.
    QVERIFY(QDir().mkpath(dir));
    for (const char* file : {"canyon01.map", "canyon01.ini"})
      QVERIFY(QFile::copy(Q(m_pDir->File(file)), dir + "/" + file));
    QVERIFY(QFile::remove(Q(m_pDir->File("canyon01.ini"))));  // found beside the map, not first
    m_pWindow->OpenMapPath(dir + "/canyon01.map");
    QVERIFY(m_pWindow->CatalogueStatus().text().contains("x<b>y</b>"));
    // The text check alone would pass with markup too, as the label keeps the characters it was
    // given; the width shows how they are drawn.
    QVERIFY(literal(m_pWindow->CatalogueStatus()));
  }

  void realMessageBoxLooksRight() {
    orvane::ui::QtUserDialogs dialogs;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = -1;
    // The box is modal and blocks the call below, so it is read and closed from a timer queued
    // beforehand. Its properties are copied into locals because the box may be gone when Message
    // returns.
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr)
        return;
      title = box->windowTitle();
      icon = box->icon();
      buttons = static_cast<int>(box->buttons().size());
      box->button(QMessageBox::Ok)->click();
    });
    dialogs.Message(m_pWindow.get(), "Failed to load Map.");
    // The caption is the application's name and not the text of the message. The icon says
    // warning, in contrast to the information box in the next test.
    QCOMPARE(title, QCoreApplication::applicationName());
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(buttons, 1);
  }

  // The note on bytes after the body tells of no fault: information, captioned as the others.
  void realInformationBoxLooksRight() {
    orvane::ui::QtUserDialogs dialogs;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Works as in the test before: the timer reads the open box and presses OK, which lets
    // Information return.
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr)
        return;
      title = box->windowTitle();
      icon = box->icon();
      box->button(QMessageBox::Ok)->click();
    });
    dialogs.Information(m_pWindow.get(), "This map file holds 3 bytes after its compressed body.");
    QCOMPARE(title, QCoreApplication::applicationName());
    QCOMPARE(icon, QMessageBox::Information);
  }

  void trailingBytesNoteIsInformation() {
    QFile file(MapCopy());
    // Adds three bytes behind the compressed body of this test's copy. The map still has to open,
    // and the number in the note has to be the number of bytes added.
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write("abc", 3), qint64(3));
    file.close();
    m_pWindow->OpenMapPath(MapCopy());
    // The note has to arrive as information; had it come as a message, this list would be empty.
    QCOMPARE(m_pDialogs->informations.size(), 1);
    QVERIFY(m_pDialogs->informations[0].startsWith("This map file holds 3 bytes after its "));
  }

  void realUnsavedQuestion_data() {
    // Zero is no button at all in QMessageBox, so it is free to stand for the Escape key.
    QTest::addColumn<int>("button");  // QMessageBox::StandardButton; 0: Escape
    QTest::addColumn<int>("choice");
    using C = IPrompts::UnsavedChoice;
    QTest::newRow("Save") << int(QMessageBox::Save) << int(C::Save);
    QTest::newRow("Discard") << int(QMessageBox::Discard) << int(C::Discard);
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << int(C::Cancel);
    // Escape has to mean the same as Cancel, the answer that leaves the edits alone; Discard here
    // would throw them away.
    QTest::newRow("Escape") << 0 << int(C::Cancel);
  }
  void realUnsavedQuestion() {
    QFETCH(int, button);
    QFETCH(int, choice);
    orvane::ui::QtUserDialogs dialogs;
    QString title;
    int buttons = -1;
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr)
        return;
      title = box->windowTitle();
      buttons = static_cast<int>(box->buttons().size());
      if (button == 0)
        QTest::keyClick(box, Qt::Key_Escape);
      else
        box->button(static_cast<QMessageBox::StandardButton>(button))->click();
    });
    // The call returns once the timer has closed the box, so the answer, the caption and the count
    // of buttons belong to the same box.
    QCOMPARE(int(dialogs.AskSaveChanges(m_pWindow.get(), "Save them?")), choice);
    QCOMPARE(title, QCoreApplication::applicationName());
    QCOMPARE(buttons, 3);
  }

  void realSaveDialogConfirmsOverwrite() {
    orvane::ui::QtUserDialogs dialogs;
    const QString existing = MapCopy();
    // Declined first, then accepted, so the first round cannot have changed what the second one
    // finds: the file exists in both.
    for (const bool replace : {false, true}) {
      bool asked = false;
      // Type the existing name and accept; answer the question; give up if it stays open.
      QTimer::singleShot(100, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->nameFilters(), QStringList({"Zephron Map File (*.map)", "All files (*)"}));
        // Arranged before the name is accepted, because the overwrite question opens a modal loop
        // of its own and code after it would have to wait. By then the active modal widget is the
        // question and not the file dialog.
        QTimer::singleShot(100, this, [&, dialog] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          if (box != nullptr) {
            asked = true;
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
          }
          // After No the file dialog stays open for another name, and nothing else here would
          // close it; rejecting it gives the empty answer expected below. The dialog is the
          // timer's context, so nothing is run if it has been destroyed by then.
          QTimer::singleShot(100, dialog, [dialog] {
            if (dialog->isVisible())
              dialog->reject();
          });
        });
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name != nullptr);
        name->setText(existing);  // typed, as a user would
        // Queued, so the dialog handles it after this timer function has returned. It is called by
        // name because accept is not public in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      });
      const std::optional<orvane::ui::FileAnswer> chosen = dialogs.SaveFileName(
          m_pWindow.get(), orvane::ui::QtPrompts::SaveRequest(IPrompts::SaveDialog::Plain, {},
                                                              orvane::MapForm::Plain));
      // Must hold in both rounds: a name that exists may not be accepted without the question,
      // whatever the answer to it.
      QVERIFY(asked);
      if (replace)
        QCOMPARE(chosen ? chosen->path : QString(), existing);
      else
        QVERIFY(!chosen);
    }
  }

  void realSaveDialogGivesATypedNameTheMapExtension() {
    // Saved as typed, "noext" would be a file the open dialog's filter then hides.
    orvane::ui::QtUserDialogs dialogs;
    QTimer::singleShot(100, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name != nullptr);
      name->setText(Q(m_pDir->File("noext")));
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      // A way out if the dialog refuses the name: it is closed after half a second and the test
      // fails on the empty answer instead of hanging.
      QTimer::singleShot(500, dialog, [dialog] { dialog->reject(); });  // should it stay
    });
    const std::optional<orvane::ui::FileAnswer> chosen = dialogs.SaveFileName(
        m_pWindow.get(), orvane::ui::QtPrompts::SaveRequest(IPrompts::SaveDialog::Plain, {},
                                                            orvane::MapForm::Plain));
    // The path returned is the one to be written, with the extension already added: "noext"
    // becomes "noext.map".
    QCOMPARE(chosen ? chosen->path : QString(), Q(m_pDir->File("noext.map")));
  }

  void realOpenDialogPassesATypedMissingName() {
    orvane::ui::QtUserDialogs dialogs;
    // No such file is made. The dialog has to hand the name on instead of refusing it itself, so
    // that the window can report it in its own message.
    const QString missing = Q(m_pDir->File("typed.map"));
    QTimer::singleShot(100, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      QCOMPARE(dialog->nameFilters(), QStringList({"Zephron Map File (*.map)", "All files (*)"}));
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name != nullptr);
      name->setText(missing);
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      QTimer::singleShot(500, dialog, [dialog] { dialog->reject(); });  // should it stay
    });
    QCOMPARE(dialogs.OpenFileName(m_pWindow.get(), orvane::ui::QtPrompts::OpenRequest({})),
             std::optional<QString>(missing));
  }

  void commandLineOpensTheMap() {
    QProcess editor;
    // The editor runs as a process of its own, out of reach of this test's message handler and
    // filter rules. The trace is therefore switched on through the environment and read from the
    // output.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "orvane.trace=true");
    editor.setProcessEnvironment(env);
    // The map is given by a bare name, which is looked up in the working directory: the test's
    // copy is opened.
    editor.setWorkingDirectory(Q(m_pDir->Path().string()));
    editor.setProcessChannelMode(QProcess::MergedChannels);
    editor.start(ORVANE_EDITOR_EXE, {"canyon01.map"});
    QVERIFY(editor.waitForStarted());
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    // Seven places mean seven finished relabellings. The loop reads on until they have come, or
    // for 20 seconds at most, in steps of up to 200 ms.
    while (output.count("FixEntry()->") < 7 && clock.elapsed() < 20000) {
      editor.waitForReadyRead(200);
      output += editor.readAll();
    }
    // With a map open the editor goes on running and waits for its user, so it has to be ended
    // from here.
    editor.kill();
    editor.waitForFinished();
    // The line break in the pattern matters: it leaves out lines with an error text after the
    // arrow, so seven successful moves of the list are asked for.
    QCOMPARE(output.count("SetComboSelection()->\n"), 7);

    QProcess two;
    // One map is the most the command line takes. The two names need not exist, as the count is
    // what is refused, with exit code 2.
    two.start(ORVANE_EDITOR_EXE, {"a.map", "b.map"});
    QVERIFY(two.waitForFinished(20000));
    QCOMPARE(two.exitCode(), 2);
  }

  // As the command-line tool's: the name and version on standard output, exit 0, and no
  // display needed.
  void versionIsPrinted() {
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");  // would fail, were a window made
    editor.setProcessEnvironment(env);
    editor.start(ORVANE_EDITOR_EXE, {"--version"});
    QVERIFY(editor.waitForFinished(20000));
    // Asked before the exit code, which has a meaning only if the process ended by itself.
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), 0);
    QCOMPARE(editor.readAllStandardOutput(), QByteArray("orvane " ORVANE_VERSION_TEXT "\n"));
    // An attempt to start the window system would have complained on standard error, so the empty
    // text belongs to the proof.
    QCOMPARE(editor.readAllStandardError(), QByteArray());
  }

  // ---- Saving in place, Save As and the file dialogs ----------------------------------------

  void ctrlSKeepsACompressedMapCompressed() {
    OpenExample();  // the example is compressed
    ClickItem(Child(0, 0));
    PickByMouse(W().changeToCombo->findText("[Vehicles] Rover"));
    // The size of the unpacked image. The saved file has to stay below a tenth of it, which a
    // plain save, as large as the image, could not do.
    const qint64 imageSize = m_pWindow->Dialog().Image().Size();
    QTest::keyClick(W().itemTree, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_pDialogs->messages, QStringList());
    QCOMPARE(m_pDialogs->savesAsked, 0);  // no dialog, no overwrite question
    QVERIFY(!m_pWindow->isWindowModified());
    QVERIFY(QFileInfo(MapCopy()).size() < imageSize / 10);
    // The file is loaded back to see its form and the edit in it; a small size alone would not
    // show that the contents are right.
    orvane::MapImage loaded;
    orvane::MapLoadReport report;
    QCOMPARE(orvane::LoadMapFile(loaded, MapCopy().toStdString(), {}, &report),
             orvane::MapLoadResult::Loaded);
    QCOMPARE(report.form, orvane::MapForm::Compressed);
    QCOMPARE(loaded.ReadMapDword(kCarbineOffset), 0x00B20001u);
    // Undo goes back past the saved point: the mark comes back.
    QTest::keyClick(W().itemTree, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(m_pWindow->isWindowModified());
  }

  void saveAsAsksPathAndFormAndMovesTheDocument() {
    OpenExample();
    ClickItem(Child(0, 0));
    PickByMouse(W().changeToCombo->findText("[Vehicles] Rover"));
    const QString copy = Q(m_pDir->File("plain copy.map"));
    m_pDialogs->saveAnswers.push_back(copy);
    // The chosen filter decides the form. The dialog proposes the compressed one, after the form
    // of the opened file, and the answer switches to plain.
    m_pDialogs->saveFilters.push_back("Zephron Map File, plain (*.map)");
    QTest::keyClick(W().itemTree, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    const orvane::ui::FileRequest& request = m_pDialogs->requests.back();
    QCOMPARE(request.title, QString("Save Map As"));
    QCOMPARE(request.filters,
             QStringList({"Zephron Map File, plain (*.map)", "Zephron Map File, compressed (*.map)",
                          "All files (*)"}));
    QCOMPARE(request.selectedFilter, QString("Zephron Map File, compressed (*.map)"));
    QCOMPARE(m_pDialogs->messages, QStringList());
    QCOMPARE(m_pWindow->windowTitle(), QString("plain copy.map[*] - Orvane"));
    QVERIFY(!m_pWindow->isWindowModified());
    // A plain file has the size of the image, so the length alone shows that the filter was
    // followed.
    QCOMPARE(QFileInfo(copy).size(), qint64(m_pWindow->Dialog().Image().Size()));  // plain
    // Ctrl+S now writes the copy, still plain; the opened file stays as it was.
    const orvane::test::Bytes original = orvane::test::ReadFileBytes(MapCopy().toStdString());
    ClickItem(Child(0, 0));
    PickByMouse(W().changeToCombo->findText("[Vehicles] Transport"));
    m_pWindow->SaveAction().trigger();
    // Still the one dialog of Save As: the plain save knows its path and form and asks for
    // neither.
    QCOMPARE(m_pDialogs->savesAsked, 1);
    orvane::MapImage loaded;
    QCOMPARE(orvane::LoadMapFile(loaded, copy.toStdString()), orvane::MapLoadResult::Loaded);
    QCOMPARE(loaded.ReadMapDword(kCarbineOffset), 0x00B20002u);
    QCOMPARE(QFileInfo(copy).size(), qint64(m_pWindow->Dialog().Image().Size()));
    QCOMPARE(orvane::test::ReadFileBytes(MapCopy().toStdString()), original);
  }

  void fileDialogsStartBesideTheOpenMap() {
    // Nothing open: the last directory a dialog was accepted in, kept between runs.
    orvane::test::TempDir last;
    orvane::ui::Settings()->setValue("files/lastDirectory", Q(last.Path().string()));
    // A cancelled dialog is enough, since the request is recorded before it is answered. It also
    // leaves the stored directory unchanged.
    m_pDialogs->openAnswers.push_back(std::nullopt);
    QTest::mouseClick(W().openMapButton, Qt::LeftButton);
    QCOMPARE(m_pDialogs->requests.back().directory, Q(last.Path().string()));
    QCOMPARE(m_pDialogs->requests.back().filters,
             QStringList({"Zephron Map File (*.map)", "All files (*)"}));

    OpenExample();
    const QString mapDir = Q(m_pDir->Path().string());
    // Accepting the open has replaced the directory that was stored at the start of the test.
    QCOMPARE(orvane::ui::Settings()->value("files/lastDirectory").toString(), mapDir);
    m_pDialogs->openAnswers.push_back(std::nullopt);
    m_pDialogs->saveAnswers = {std::nullopt, std::nullopt};
    QTest::mouseClick(W().openMapButton, Qt::LeftButton);
    QTest::mouseClick(W().saveMapButton, Qt::LeftButton);
    QTest::mouseClick(W().compressButton, Qt::LeftButton);
    // Request 0 is the cancelled open from the start and 1 the one OpenExample made, so the three
    // clicks above are 2, 3 and 4.
    const auto& r = m_pDialogs->requests;
    QCOMPARE(r.size(), std::size_t(5));
    QCOMPARE(r[2].title, QString("Open Map"));
    QCOMPARE(r[3].title, QString("Save Map (plain)"));
    QCOMPARE(r[4].title, QString("Save Map (compressed)"));  // titled as the others are
    for (std::size_t i = 2; i < 5; ++i) {
      QCOMPARE(r[i].directory, mapDir);
      QCOMPARE(r[i].filters, QStringList({"Zephron Map File (*.map)", "All files (*)"}));
    }
    QCOMPARE(r[3].suggestedName, QString("canyon01.map"));
    QCOMPARE(r[4].suggestedName, QString("canyon01.map"));

    // The next run, nothing open yet, starts where the map was opened.
    m_pWindow.reset();
    m_pDialogs = std::make_unique<FakeDialogs>();
    MakeWindow();
    m_pDialogs->openAnswers.push_back(std::nullopt);
    QTest::mouseClick(W().openMapButton, Qt::LeftButton);
    QCOMPARE(m_pDialogs->requests.back().directory, mapDir);
    // With no map open there is no name to suggest, while the directory is known from the
    // settings.
    QCOMPARE(m_pDialogs->requests.back().suggestedName, QString());
  }

  void anUnreadableCatalogueIsToldAndTheMapStillSaves() {
    // The catalogue beside the map is there, but the system refuses to open it.
    class RefusedCatalogue final : public orvane::test::ForwardingPlatform {
     public:
      explicit RefusedCatalogue(std::string path) : m_strPath(std::move(path)) {}
      orvane::platform::FileHandle OpenForRead(const std::string& path,
                                               orvane::platform::FileError* error) override {
        // Refuses the one path, compared character by character, and passes the others on, so the
        // map beside the catalogue is still read and saved normally.
        if (path != m_strPath)
          return ForwardingPlatform::OpenForRead(path, error);
        // The caller may pass no error to fill in, so the pointer is checked first. EACCES is the
        // code whose text the message has to repeat.
        if (error != nullptr)
          *error = orvane::platform::FileError{orvane::platform::Refusal::None, EACCES};
        return orvane::platform::kNoFile;
      }

     private:
      std::string m_strPath;
    };
    const std::string catalogue = m_pDir->File("canyon01.ini");
    RefusedCatalogue platform(catalogue);
    orvane::platform::ScopedPlatform scoped(platform);
    // Not done by OpenExample, which expects no message and five categories; here one message and
    // an empty tree are right.
    m_pDialogs->openAnswers.push_back(MapCopy());
    QTest::mouseClick(W().openMapButton, Qt::LeftButton);
    // The system's wording is asked for and not written out, so the test does not depend on how
    // the platform phrases the error.
    const QString told = "The catalogue " + Q(catalogue) +
                         " cannot be read: " + Q(orvane::platform::NativeOs().ErrorText(EACCES));
    QCOMPARE(m_pDialogs->messages,
             QStringList{told + ".\nThe map is open without its labels and can be saved."});
    QCOMPARE(W().itemTree->model()->rowCount(), 0);
    QCOMPARE(W().mapNameEdit->text(), QString("canyon01"));
    QCOMPARE(m_pWindow->CatalogueStatus().text(), "Catalogue unreadable: " + Q(catalogue));
    QTest::keyClick(W().itemTree, Qt::Key_S, Qt::ControlModifier);
    // Still the one message from the open, so the save went through without a complaint and
    // without a dialog.
    QCOMPARE(m_pDialogs->messages.size(), 1);
    QCOMPARE(m_pDialogs->savesAsked, 0);
    orvane::MapImage loaded;
    orvane::MapLoadReport report;
    QCOMPARE(orvane::LoadMapFile(loaded, MapCopy().toStdString(), {}, &report),
             orvane::MapLoadResult::Loaded);
    QCOMPARE(report.form, orvane::MapForm::Compressed);
    // The image saved without labels has to be the same as the window's, and still in the
    // compressed form the file had.
    QCOMPARE(orvane::test::ImageBytes(loaded),
             orvane::test::ImageBytes(m_pWindow->Dialog().Image()));
  }

  void saveBeforeOpeningAnotherMapSavesInPlace() {
    OpenExample();
    ClickItem(Child(0, 0));
    PickByMouse(W().changeToCombo->findText("[Vehicles] Rover"));
    const QString other = Q(m_pDir->File("other.map"));
    std::filesystem::copy_file(std::filesystem::path(ORVANE_EXAMPLES_DIR) / "canyon01.map",
                               other.toStdString());
    // The answer concerns the map that is open. It has to be saved under its own name before the
    // other one takes its place.
    m_pDialogs->unsavedAnswers.push_back(IPrompts::UnsavedChoice::Save);
    m_pDialogs->openAnswers.push_back(other);
    QTest::mouseClick(W().openMapButton, Qt::LeftButton);
    QCOMPARE(m_pDialogs->messages, QStringList());
    QCOMPARE(m_pDialogs->savesAsked, 0);  // the open file, in place
    QCOMPARE(m_pWindow->windowTitle(), QString("other.map[*] - Orvane"));
    QVERIFY(!m_pWindow->isWindowModified());
    orvane::MapImage saved;
    orvane::MapLoadReport report;
    QCOMPARE(orvane::LoadMapFile(saved, MapCopy().toStdString(), {}, &report),
             orvane::MapLoadResult::Loaded);
    QCOMPARE(report.form, orvane::MapForm::Compressed);
    // The two values keep the maps apart: the edit is in the file that was open before, while the
    // window shows the other copy with its original Sidearm value.
    QCOMPARE(saved.ReadMapDword(kCarbineOffset), 0x00B20001u);
    QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset), 0x00A10002u);
  }

  void openingOverEditsAsksInItsOwnWords() {
    OpenExample();
    ClickItem(Child(0, 0));
    PickByMouse(W().changeToCombo->findText("[Vehicles] Rover"));
    // Discard is only an intention until the other map has been loaded. As that fails here, the
    // edits must still be in the window, with the mark, and the message has to say so.
    m_pDialogs->unsavedAnswers.push_back(IPrompts::UnsavedChoice::Discard);
    m_pDialogs->openAnswers.push_back(Q(m_pDir->File("missing.map")));
    QTest::mouseClick(W().openMapButton, Qt::LeftButton);
    QCOMPARE(m_pDialogs->questions,
             QStringList{"The map canyon01.map has unsaved changes. Save them before opening "
                         "another map?"});
    QCOMPARE(m_pDialogs->messages.size(), 1);
    QVERIFY2(m_pDialogs->messages[0].endsWith(
                 "\nThe map that was open is still open, with its unsaved changes."),
             qPrintable(m_pDialogs->messages[0]));
    QVERIFY(m_pWindow->isWindowModified());
    QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset), 0x00B20001u);
  }

  // ---- The edit history's commands ----------------------------------------------------------

  void undoAndRedoByTheirShortcuts() {
    OpenExample();
    ClickItem(Child(0, 0));
    PickByMouse(W().changeToCombo->findText("[Vehicles] Rover"));
    ClickItem(Child(3, 0));  // Medkit: undo must go back to Carbine
    QVERIFY(m_pWindow->isWindowModified());
    QVERIFY(m_pWindow->UndoAction().isEnabled());
    // The action's text names the place, the old entry and the new one. The ampersand is part of
    // it here, unlike in the comparisons that strip it.
    QCOMPARE(m_pWindow->UndoAction().text(),
             QString("&Undo Carbine: [Weapons] Sidearm -> [Vehicles] Rover"));

    struct Key {
      const char* name;
      Qt::KeyboardModifiers modifiers;
      Qt::Key key;
      std::uint32_t carbine;
    };
    // Undone, redone, undone, redone, with the value Carbine's place must hold after each key.
    // Both shortcuts for redo are covered, and the second undo shows that a redone step can be
    // taken back again.
    const Key keys[] = {
        {"Ctrl+Z", Qt::ControlModifier, Qt::Key_Z, 0x00A10002},
        {"Ctrl+Shift+Z", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, 0x00B20001},
        {"Ctrl+Z again", Qt::ControlModifier, Qt::Key_Z, 0x00A10002},
        {"Ctrl+Y", Qt::ControlModifier, Qt::Key_Y, 0x00B20001}};
    for (const Key& k : keys) {
      g_traceLines.clear();
      QTest::keyClick(W().itemTree, k.key, k.modifiers);
      QVERIFY2(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset) == k.carbine, k.name);
      // Each step has to select the place it changed. For the first one that is a real move, since
      // Medkit was selected last.
      QCOMPARE(Current(), Child(0, 0));
      const QString shown =
          k.carbine == 0x00B20001 ? QString("[Vehicles] Rover") : QString("[Weapons] Sidearm");
      QCOMPARE(Child(0, 0)->text(0), "Carbine -> " + shown);
      QCOMPARE(W().changeToCombo->currentText(), shown);
      // The mark follows the contents: it goes when undo restores Sidearm, and returns with the
      // redo.
      QCOMPARE(m_pWindow->isWindowModified(), k.carbine == 0x00B20001);
      QCOMPARE(CountTrace("->FixEntry()"), 1);
      QCOMPARE(CountTrace("FixEntry()->"), 1);
    }
    QVERIFY(!m_pWindow->RedoAction().isEnabled());
    // The shortcut works with the focus anywhere in the window, the list included.
    W().changeToCombo->setFocus();
    QTest::keyClick(W().changeToCombo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset), 0x00A10002u);
  }

  void undoOpensTheCategoryOfTheEditedItem() {
    OpenExample();
    // The edit is made under the second root, then the tree is closed and the first root selected,
    // so undo has to find the place, open its category and select it.
    ClickItem(Child(1, 0));
    PickByMouse(W().changeToCombo->findText("[Vehicles] Transport"));
    W().itemTree->collapseAll();
    ClickItem(Root(0));
    m_pWindow->UndoAction().trigger();
    QVERIFY(Root(1)->isExpanded());
    QCOMPARE(Current(), Child(1, 0));
    QVERIFY(Child(1, 0)->isSelected());
  }

  // The example without its Sidearm line: Carbine's place holds what no entry carries, and after
  // an undo or a revert it shows so again, everywhere the window shows it.
  void undoAndRevertShowABarePlaceAsTheMapHoldsIt() {
    const orvane::test::Bytes catalogue = orvane::test::ReadFileBytes(m_pDir->File("canyon01.ini"));
    std::string text(catalogue.begin(), catalogue.end());
    const std::size_t line = text.find("Sidearm=");
    // Removes the line together with its line break: the end position plus one, less the start, is
    // the length. Were it the last line without a break, npos plus one would wrap to zero and the
    // count become huge, which erase cuts off at the end of the text.
    text.erase(line, text.find('\n', line) + 1 - line);
    orvane::test::WriteFileText(m_pDir->File("canyon01.ini"), text);
    m_pDialogs->openAnswers.push_back(MapCopy());
    QTest::mouseClick(W().openMapButton, Qt::LeftButton);
    W().itemTree->expandAll();
    orvane::ui::test::TreeRow carbine = Child(0, 0);
    QCOMPARE(carbine->text(0), QString("Carbine"));
    ClickItem(carbine);
    // The tooltip of the place as opened, with its raw value. Undo and revert must both bring back
    // exactly this text.
    const QString bareTip = carbine->toolTip(0);
    QVERIFY2(bareTip.contains("0X00A10002"), qPrintable(bareTip));
    // Makes the same pick twice and takes it back in two ways, first by Undo, then by Revert
    // Place. The checks in the loop are the same, so the two ways have to show the same result.
    for (QAction* back : {&m_pWindow->UndoAction(), &m_pWindow->RevertPlaceAction()}) {
      PickByMouse(W().changeToCombo->findText("[Vehicles] Rover"));
      QCOMPARE(carbine->text(0), QString("Carbine -> [Vehicles] Rover"));
      QCOMPARE(carbine->text(3), QString("ok"));
      back->trigger();
      QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset), 0x00A10002u);
      QCOMPARE(carbine->text(0), QString("Carbine"));
      QCOMPARE(carbine->text(2), QString("0X00A10002"));
      QCOMPARE(carbine->text(3), QString("no match"));
      QCOMPARE(carbine->toolTip(0), bareTip);
      // No entry carries the value, so the list must show none; leaving Rover there would
      // contradict the map.
      QCOMPARE(W().changeToCombo->currentIndex(), -1);
    }
  }

  // A pick for the middle place changes the bytes of both neighbours: all of them, and the place
  // on the same offset, show what they now hold; Pending Changes counts the three places; undo
  // brings back every label and the mark goes.
  void aWriteRelabelsEveryPlaceItTouches() {
    const QStringList opened = {"A -> [Near] A", "B -> [Near] B", "C -> [Near] C",
                                "Twin -> [Near] B"};
    OpenOverlappingPlaces();
    QCOMPARE(NearLabels(), opened);
    ClickItem(Child(0, 1));
    // X writes 55 55 66 66 at 0x1002, which turns the eight bytes into 11 11 55 55 66 66 44 44. A
    // now reads 0x11115555, which is Y, and C reads 0x66664444, which is Z.
    PickByMouse(W().changeToCombo->findText("[Far] X"));
    QCOMPARE(NearLabels(),
             (QStringList{"A -> [Far] Y", "B -> [Far] X", "C -> [Far] Z", "Twin -> [Far] X"}));
    QCOMPARE(Child(0, 0)->text(2), QString("0X11115555"));
    QCOMPARE(Child(0, 2)->text(2), QString("0X66664444"));
    QCOMPARE(W().changeToCombo->currentText(), QString("[Far] X"));
    m_pWindow->PendingChangesAction().trigger();
    // Four labels changed but three rows are listed: B and Twin lie on the same offset and count
    // as one place.
    QCOMPARE(m_pWindow->PendingChanges().Table().topLevelItemCount(), 3);
    QVERIFY(m_pWindow->isWindowModified());

    m_pWindow->UndoAction().trigger();
    QCOMPARE(NearLabels(), opened);
    QCOMPARE(Child(0, 0)->text(2), QString("0X11112222"));
    QCOMPARE(m_pWindow->PendingChanges().Table().topLevelItemCount(), 0);
    QVERIFY(!m_pWindow->isWindowModified());
  }

  // Edit the place at 0x1002, then the one at 0x1000, revert the first, then the second: the mark
  // stays until every byte is as in the file, and then the window closes without a question.
  void theMarkStaysUntilEveryByteIsBack() {
    // Traced on the eight bytes: X at 0x1002 gives 11 11 55 55 66 66 44 44, and Z at 0x1000 then
    // gives 66 66 44 44 66 66 44 44. Reverting B leaves 66 66 22 22 33 33 44 44, so the first two
    // bytes still differ; reverting A brings back the rest.
    const orvane::test::Bytes file = OpenOverlappingPlaces();
    ClickItem(Child(0, 1));
    PickByMouse(W().changeToCombo->findText("[Far] X"));
    ClickItem(Child(0, 0));
    PickByMouse(W().changeToCombo->findText("[Far] Z"));
    ClickItem(Child(0, 1));
    m_pWindow->RevertPlaceAction().trigger();
    QVERIFY(m_pWindow->isWindowModified());
    ClickItem(Child(0, 0));
    QVERIFY(m_pWindow->RevertPlaceAction().isEnabled());
    // Revert has to restore what the file holds, 11 11 22 22, and not what A held just before its
    // own edit, which was 11 11 55 55.
    m_pWindow->RevertPlaceAction().trigger();
    QVERIFY(ImageBytes() == file);
    QVERIFY(!m_pWindow->isWindowModified());
    QVERIFY(m_pWindow->close());
    QVERIFY(m_pDialogs->questions.isEmpty());
  }

  void pendingChangesListAndChooseTheirPlaces() {
    OpenExample();
    m_pWindow->PendingChangesAction().trigger();
    // The same dialog object is used for the rest of the test; it stays open while the edits are
    // made in the window.
    orvane::ui::PendingChangesDialog& pending = m_pWindow->PendingChanges();
    QVERIFY(pending.isVisible());
    QCOMPARE(pending.Table().topLevelItemCount(), 0);

    ClickItem(Child(0, 0));
    PickByMouse(W().changeToCombo->findText("[Vehicles] Rover"));
    ClickItem(Child(3, 0));
    PickByMouse(W().changeToCombo->findText("[Projectiles] Grenade"));
    // Shown afresh after every command while it is open.
    QCOMPARE(pending.Table().topLevelItemCount(), 2);
    QTreeWidgetItem* first = pending.Table().topLevelItem(0);
    QCOMPARE(first->text(0), QString("[Weapons] Carbine"));
    QCOMPARE(first->text(1), QString("0x0004F120"));
    QCOMPARE(first->text(2), QString("[Weapons] Sidearm"));
    QCOMPARE(first->text(3), QString("[Vehicles] Rover"));
    QCOMPARE(pending.Table().topLevelItem(1)->text(0), QString("[Equipment] Medkit"));

    W().itemTree->collapseAll();
    // Closing the selected place's category is a command: the rows were shown afresh.
    first = pending.Table().topLevelItem(0);
    // The rectangle is given in the coordinates of the viewport, so the click is sent there and
    // not to the table itself.
    const QRect rect = pending.Table().visualItemRect(first);
    QTest::mouseClick(pending.Table().viewport(), Qt::LeftButton, {}, rect.center());
    // Choosing a row selects its place in the tree, opens the closed category and sets the list to
    // the value the place holds now.
    QCOMPARE(Current(), Child(0, 0));
    QVERIFY(Root(0)->isExpanded());
    QCOMPARE(W().changeToCombo->currentText(), QString("[Vehicles] Rover"));

    // Revert Place on the selected Carbine: one row left.
    QVERIFY(m_pWindow->RevertPlaceAction().isEnabled());
    m_pWindow->RevertPlaceAction().trigger();
    QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset), 0x00A10002u);
    QCOMPARE(pending.Table().topLevelItemCount(), 1);
    // The place is as in the file again, so there is nothing left to revert, although it is still
    // selected.
    QVERIFY(!m_pWindow->RevertPlaceAction().isEnabled());
    // A revert is a step in the history like a pick, so undo brings the edit back and with it the
    // second row.
    m_pWindow->UndoAction().trigger();
    QCOMPARE(pending.Table().topLevelItemCount(), 2);
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
