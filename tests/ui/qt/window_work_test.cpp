// The window for big work, driven as a user would: resizing and what it remembers, the columns
// and their verdicts, the filter, the search over "Change To:", the list showing what a place
// holds, the status bar with and without a catalogue, Open and Reload Catalogue, the recent maps
// and the menu commands. Only the questions that need a person go through FakeDialogs.
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "catalogue/catalogue_check.h"
#include "map/map_io.h"
#include "support/test_support.h"
#include "ui/qt/editor_window.h"
#include "ui/qt/fake_dialogs.h"
#include "ui/qt/qt_controls.h"
#include "ui/qt/window_fixture.h"
#include "ui_editor_window.h"

using orvane::ui::EditorWindow;
using orvane::ui::test::FakeDialogs;
using orvane::ui::test::Q;

namespace {

constexpr std::uint32_t kCarbineOffset = 0x0004F120;

std::uint32_t DwordAt(const orvane::MapImage& image, std::uint32_t offset) {
  return image.ReadMapDword(offset);
}

// Every kind of place over the example map: Carbine holds Sidearm's identifier, Orphan's place
// holds what no entry carries, Far lies past the image, Broken has one number, "carbine"
// repeats Carbine's key.
constexpr const char* kKindsCatalogue =
    "[Weapons]\n"
    "Carbine=0x0004F120, 0x00A10001\n"
    "Sidearm=0x0004F1C0, 0x00A10002\n"
    "Orphan=0x00000800, 0x00A10003\n"
    "Far=0x7FFFFFF0, 0x00A10004\n"
    "Broken=0x00000900\n"
    "carbine=0x00000A00, 0x00A10005\n"
    "[Vehicles]\n"
    "Rover=0x00051A00, 0x00B20001\n";

}  // namespace

class WindowWorkTest : public QObject, private orvane::ui::test::WindowFixture {
  Q_OBJECT

 private:
  void Open(const QString& path) {
    m_pWindow->OpenMapPath(path);
    W().itemTree->expandAll();
  }
  QStringList Visible() {
    QStringList shown;
    orvane::ui::PlaceTreeView* tree = W().itemTree;
    for (int r = 0; r < tree->model()->rowCount(); ++r) {
      orvane::ui::test::TreeRow root = Root(r);
      if (root->isHidden())
        continue;
      shown << root->text(0);
      for (int c = 0; c < root->childCount(); ++c)
        if (!root->child(c)->isHidden())
          shown << "  " + root->child(c)->text(0).section(" ->", 0, 0);
    }
    return shown;
  }
  QAction* Action(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
      if (action->text().remove('&') == text)
        return action;
    return nullptr;
  }

 private slots:
  void init() { MakeScene(); }
  void cleanup() { EndScene(); }

  void growsAndRemembersItsGeometry() {
    QVERIFY(m_pWindow->width() > 545);  // first wider than its least (see opensShowingEveryColumn)
    QCOMPARE(m_pWindow->height(), 375);
    const QSize treeBefore = W().itemTree->size();
    const int comboBefore = W().changeToCombo->width();
    const QSize larger(m_pWindow->width() + 400, 700);
    m_pWindow->resize(larger);
    QTRY_COMPARE(m_pWindow->size(), larger);
    QVERIFY(W().itemTree->width() > treeBefore.width() + 300);
    QVERIFY(W().itemTree->height() > treeBefore.height() + 250);
    QVERIFY(W().changeToCombo->width() > comboBefore + 300);
    // Not below the original size.
    m_pWindow->resize(300, 200);
    QTRY_COMPARE(m_pWindow->size(), QSize(545, 375));
    m_pWindow->resize(800, 600);
    QTRY_COMPARE(m_pWindow->size(), QSize(800, 600));
    m_pWindow->move(130, 90);
    QTRY_COMPARE(m_pWindow->pos(), QPoint(130, 90));
    // The columns too: a width the user gave, and one hidden from the View menu.
    W().itemTree->setColumnWidth(orvane::ui::kOffsetColumn, 151);
    QAction* value = nullptr;
    for (QAction* action : m_pWindow->ViewMenu().findChildren<QAction*>())
      if (action->text() == "Raw value")
        value = action;
    QVERIFY(value != nullptr);
    value->trigger();
    m_pWindow->done(0);
    m_pWindow.reset();
    MakeWindow();
    QCOMPARE(m_pWindow->size(), QSize(800, 600));
    QCOMPARE(m_pWindow->pos(), QPoint(130, 90));
    QCOMPARE(W().itemTree->columnWidth(orvane::ui::kOffsetColumn), 151);
    QVERIFY(W().itemTree->header()->isSectionHidden(orvane::ui::kValueColumn));
    for (QAction* action : m_pWindow->ViewMenu().findChildren<QAction*>())
      if (action->text() == "Raw value")
        QVERIFY(!action->isChecked());
  }

  void columnsGiveEachPlaceItsVerdict() {
    orvane::test::WriteFileText(m_pDir->File("canyon01.ini"), kKindsCatalogue);
    Open(MapCopy());
    orvane::ui::PlaceTreeView* tree = W().itemTree;
    QCOMPARE(tree->model()->headerData(1, Qt::Horizontal).toString(), QString("Offset"));
    QCOMPARE(tree->model()->headerData(2, Qt::Horizontal).toString(), QString("Raw value"));
    QCOMPARE(tree->model()->headerData(3, Qt::Horizontal).toString(), QString("Status"));
    struct Row {
      const char* offset;
      const char* value;
      const char* status;
      const char* advice;
    };
    const Row rows[] = {
        {"0x0004F120", "0X00A10002", "ok", nullptr},
        {"0x0004F1C0", "0X00A10002", "ok", nullptr},
        {"0x00000800", "0X01000000", "no match", "add an entry for 0X01000000"},
        {"0x7FFFFFF0", "", "out of range", "do not lie inside the map"},
        // The catalogue check adds its remark on the line.
        {"", "", "no usable value (1 remark)", "Correct the line"},
        {"0x0004F120", "0X00A10002", "duplicate key", "only the first line counts"},
    };
    for (int i = 0; i < 6; ++i) {
      orvane::ui::test::TreeRow item = Child(0, i);
      QCOMPARE(item->text(orvane::ui::kOffsetColumn), QString(rows[i].offset));
      QCOMPARE(item->text(orvane::ui::kValueColumn), QString(rows[i].value));
      QCOMPARE(item->text(orvane::ui::kStatusColumn), QString(rows[i].status));
      const bool problem = rows[i].advice != nullptr;
      QCOMPARE(item->data(0, orvane::ui::kProblemRole).toBool(), problem);
      QCOMPARE(!item->icon(orvane::ui::kStatusColumn).isNull(), problem);
      // The tooltip is the row's, over every column, and says what to do.
      for (int column = 0; column < 4; ++column)
        QCOMPARE(item->toolTip(column), item->toolTip(0));
      if (problem)
        QVERIFY2(item->toolTip(0).contains(rows[i].advice), qPrintable(item->toolTip(0)));
    }
    QVERIFY(m_pWindow->CountStatus().text().startsWith("7 places, 4 not ok; catalogue check: "));

    // Sortable: by offset, then back to the catalogue's order.
    tree->sortByColumn(orvane::ui::kOffsetColumn, Qt::AscendingOrder);
    QCOMPARE(Child(0, 0)->text(orvane::ui::kOffsetColumn), QString(""));  // no value sorts first
    QCOMPARE(Child(0, 1)->text(orvane::ui::kOffsetColumn), QString("0x00000800"));
    QAction* order = nullptr;
    for (QAction* action : m_pWindow->ViewMenu().findChildren<QAction*>())
      if (action->text().remove('&') == "Catalogue Order")
        order = action;
    QVERIFY(order != nullptr);
    order->trigger();
    QVERIFY(Child(0, 0)->text(0).startsWith("Carbine ->"));
    QVERIFY(Child(0, 5)->text(0).startsWith("carbine ->"));
    // Resizable, and each can be hidden from the View menu.
    QCOMPARE(tree->header()->sectionResizeMode(orvane::ui::kOffsetColumn),
             QHeaderView::Interactive);
    QAction* status = nullptr;
    for (QAction* action : m_pWindow->ViewMenu().findChildren<QAction*>())
      if (action->text() == "Status")
        status = action;
    QVERIFY(status != nullptr);
    status->trigger();
    QVERIFY(tree->header()->isSectionHidden(orvane::ui::kStatusColumn));
    status->trigger();
    QVERIFY(!tree->header()->isSectionHidden(orvane::ui::kStatusColumn));
  }

  void longLabelsAreShownWhole() {
    const std::string key(150, 'K');
    orvane::test::WriteFileText(m_pDir->File("canyon01.ini"),
                                "[Weapons]\n" + key + "=0x0004F120, 0x00A10002\n");
    Open(MapCopy());
    orvane::ui::PlaceTreeView* tree = W().itemTree;
    const QString label = Child(0, 0)->text(0);
    QVERIFY(label.endsWith(" -> [Weapons] " + Q(key)));
    const int needed = tree->fontMetrics().horizontalAdvance(label);
    QVERIFY2(tree->columnWidth(0) > needed, qPrintable(QString::number(tree->columnWidth(0))));
    QVERIFY(tree->horizontalScrollBar()->maximum() > 0);  // reached by scrolling
  }

  // Not only after a fill: a pick that makes a label longer widens the column to show it whole.
  void longLabelsAreShownWholeAfterAPick() {
    const std::string key(150, 'K');
    orvane::test::WriteFileText(m_pDir->File("canyon01.ini"),
                                "[Weapons]\nCarbine=0x0004F120, 0x00A10001\n"
                                "[Vehicles]\n" +
                                    key + "=0x00051A00, 0x00B20001\n");
    m_pWindow->OpenMapPath(MapCopy());  // both categories closed: nothing long shown yet
    orvane::ui::PlaceTreeView* tree = W().itemTree;
    Root(0)->setExpanded(true);
    const int before = tree->columnWidth(0);
    ClickItem(Child(0, 0));
    PickByMouse(W().changeToCombo->findText("[Vehicles] " + Q(key)));
    const QString label = Child(0, 0)->text(0);
    QVERIFY(label.endsWith(" -> [Vehicles] " + Q(key)));
    const int needed = tree->fontMetrics().horizontalAdvance(label);
    QVERIFY2(tree->columnWidth(0) > needed,
             qPrintable(
                 QString("%1 (was %2) for %3").arg(tree->columnWidth(0)).arg(before).arg(needed)));
  }

  // The first size shows every column whole beside the buttons, and the status bar's texts once
  // a map is open; the original size stays the least.
  void opensShowingEveryColumnAndTheStatusBar() {
    orvane::ui::PlaceTreeView* tree = W().itemTree;
    int columns = 0;
    for (int column = 0; column < tree->header()->count(); ++column)
      if (!tree->header()->isSectionHidden(column))
        columns += tree->columnWidth(column);
    QVERIFY2(tree->viewport()->width() >= columns,
             qPrintable(QString("%1 < %2").arg(tree->viewport()->width()).arg(columns)));
    QCOMPARE(m_pWindow->minimumSize(), QSize(545, 375));
    m_pWindow->OpenMapPath(MapCopy());
    for (QLabel* label :
         {&m_pWindow->CatalogueStatus(), &m_pWindow->CountStatus(), &m_pWindow->FormStatus()}) {
      QVERIFY(!label->text().isEmpty());
      QTRY_VERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                   qPrintable(label->text()));
    }
  }

  // A reload and a cleared filter leave open what the user had open; another map opens closed.
  void categoriesKeepTheirStateOverReloadAndFilter() {
    m_pWindow->OpenMapPath(MapCopy());
    orvane::ui::PlaceTreeView* tree = W().itemTree;
    const auto opened = [this, tree] {
      QStringList names;
      for (int r = 0; r < tree->model()->rowCount(); ++r)
        if (Root(r)->isExpanded())
          names << Root(r)->text(0);
      return names;
    };
    QCOMPARE(opened(), QStringList());
    Root(1)->setExpanded(true);  // Vehicles
    QTest::keyClick(m_pWindow.get(), Qt::Key_F5);
    QCOMPARE(opened(), QStringList({"Vehicles"}));
    QTest::keyClicks(W().filterEdit, "medkit");  // opens Equipment to show it
    QVERIFY2(opened().contains("Equipment"), qPrintable(opened().join(",")));
    QTest::keyClick(m_pWindow.get(), Qt::Key_F5);  // a reload while filtering
    W().filterEdit->clear();
    QCOMPARE(opened(), QStringList({"Vehicles"}));
    // A place selected while filtering keeps its category open, and its selection.
    QTest::keyClicks(W().filterEdit, "medkit");
    ClickItem(Child(3, 0));
    W().filterEdit->clear();
    QCOMPARE(opened(), QStringList({"Vehicles", "Equipment"}));
    QCOMPARE(m_pWindow->Tree().GetSelectedItem(), Child(3, 0)->Item());
    QVERIFY(W().changeToCombo->isEnabled());
    Root(3)->setExpanded(false);
    m_pWindow->OpenMapPath(MapCopy());
    QCOMPARE(opened(), QStringList());
    // View > Expand All and Collapse All.
    m_pWindow->ExpandAllAction().trigger();
    QCOMPARE(opened().size(), tree->model()->rowCount());
    // Only the categories: the view's own expandAll() marks every place opened, one signal each,
    // and the window fitted its columns at each (minutes at 32,768 places).
    for (int r = 0; r < tree->model()->rowCount(); ++r)
      QVERIFY(!Root(r)->child(0)->isExpanded());
    m_pWindow->CollapseAllAction().trigger();
    QCOMPARE(opened(), QStringList());
  }

  // The status bar's check counts are the command-line check's for the same files.
  void statusCountsAreTheChecks() {
    orvane::test::WriteFileText(m_pDir->File("canyon01.ini"), kKindsCatalogue);
    m_pWindow->OpenMapPath(MapCopy());
    orvane::MapImage image;
    QCOMPARE(orvane::LoadMapFile(image, m_pDir->File("canyon01.map"), {}, nullptr),
             orvane::MapLoadResult::Loaded);
    const auto findings = orvane::CheckCatalogue(kKindsCatalogue, &image);
    const auto count = [](std::size_t n, const char* what) {
      return QString("%1 %2%3").arg(n).arg(what).arg(n == 1 ? "" : "s");
    };
    const QString expected =
        "7 places, 4 not ok; catalogue check: " +
        count(orvane::CountFindings(findings, orvane::FindingSeverity::Error), "error") + ", " +
        count(orvane::CountFindings(findings, orvane::FindingSeverity::Warning), "warning");
    QCOMPARE(m_pWindow->CountStatus().text(), expected);
  }

  // A hex identifier entered in the list's search is written to the selected place.
  void aRawIdentifierEnteredInTheSearchIsWritten() {
    Open(MapCopy());
    ClickItem(Child(0, 0));  // Carbine
    W().entrySearchEdit->setFocus();
    QTest::keyClicks(W().entrySearchEdit, "0x00C30099");
    QTest::keyClick(W().entrySearchEdit, Qt::Key_Return);
    QCOMPARE(m_pWindow->Dialog().Image().ReadMapDword(kCarbineOffset), 0x00C30099u);
    QVERIFY(m_pWindow->isWindowModified());
    QCOMPARE(Child(0, 0)->text(orvane::ui::kValueColumn), QString("0X00C30099"));
    // No entry carries it: the place is shown bare, not as the entry it held before.
    QCOMPARE(Child(0, 0)->text(orvane::ui::kLabelColumn), QString("Carbine"));
    QCOMPARE(W().entrySearchEdit->text(), QString());
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_pWindow->Dialog().Image().ReadMapDword(kCarbineOffset), 0x00A10002u);
  }

  void filterNarrowsAndClearingKeepsTheSelection() {
    Open(MapCopy());
    ClickItem(Child(1, 1));  // Transport
    QTest::keyClick(m_pWindow.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), W().filterEdit);
    struct Case {
      const char* text;
      QStringList shown;
    };
    // Each keeps Transport shown, and with it the selection.
    const Case cases[] = {
        {"vehic", {"Vehicles", "  Rover", "  Transport"}},
        {"51a8", {"Vehicles", "  Transport"}},
    };
    for (const Case& c : cases) {
      W().filterEdit->clear();
      QTest::keyClicks(W().filterEdit, c.text);
      QCOMPARE(Visible(), c.shown);
      QCOMPARE(Current(), Child(1, 1));
      QVERIFY(W().changeToCombo->isEnabled());
    }
    QTest::keyClick(W().filterEdit, Qt::Key_Escape);
    QCOMPARE(W().filterEdit->text(), QString());
    QCOMPARE(Visible().size(), 12);
    QVERIFY(m_pWindow->isVisible());  // Escape cleared the field; it did not close the window
    QCOMPARE(Current(), Child(1, 1));
  }

  // A filter that hides the selected place takes the selection with it: the list is disabled and
  // no pick reaches the place out of sight, also when the filter is cleared again.
  void filterHidingTheSelectionClearsIt() {
    Open(MapCopy());
    ClickItem(Child(1, 1));  // Transport
    QVERIFY(W().changeToCombo->isEnabled());
    const struct {
      const char* text;
      QStringList shown;
    } cases[] = {
        {"SIDE", {"Weapons", "  Carbine", "  Sidearm"}},  // Carbine's label holds Sidearm
        {"no such thing", {}},
    };
    for (const auto& c : cases) {
      ClickItem(Child(1, 1));
      W().filterEdit->clear();
      QTest::keyClicks(W().filterEdit, c.text);
      QCOMPARE(Visible(), c.shown);
      QCOMPARE(m_pWindow->Tree().GetSelectedItem(), orvane::editor::kNoItem);
      QVERIFY(!W().changeToCombo->isEnabled());
      QCOMPARE(W().changeToCombo->currentIndex(), -1);
      W().filterEdit->clear();
    }
    // A pick forced through the list and a raw identifier entered both write nothing.
    W().changeToCombo->setCurrentIndex(W().changeToCombo->findText("[Vehicles] Rover"));
    emit W().changeToCombo->activated(W().changeToCombo->currentIndex());
    W().entrySearchEdit->setText("0x12345678");
    QTest::keyClick(W().entrySearchEdit, Qt::Key_Return);
    QVERIFY(!m_pWindow->isWindowModified());
    QCOMPARE(m_pWindow->Dialog().Image().ReadMapDword(0x00051A80), 0x00B20002u);
  }

  // A click on empty space takes the highlight away, and with it the list; a click on the place
  // again gives both back.
  void clickOnEmptySpaceLeavesNoPlaceToWrite() {
    m_pWindow->OpenMapPath(MapCopy());
    Root(0)->setExpanded(true);
    ClickItem(Child(0, 0));  // Carbine
    QVERIFY(W().changeToCombo->isEnabled());
    orvane::ui::PlaceTreeView* tree = W().itemTree;
    const QPoint below(20, tree->viewport()->height() - 5);
    QVERIFY(!tree->indexAt(below).isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, below);
    QVERIFY(tree->selectionModel()->selectedIndexes().isEmpty());
    QCOMPARE(m_pWindow->Tree().GetSelectedItem(), orvane::editor::kNoItem);
    QVERIFY(!W().changeToCombo->isEnabled());
    // Even a pick that reaches the handler writes nothing.
    W().changeToCombo->setCurrentIndex(W().changeToCombo->findText("[Vehicles] Rover"));
    emit W().changeToCombo->activated(W().changeToCombo->currentIndex());
    QVERIFY(!m_pWindow->isWindowModified());
    QCOMPARE(m_pWindow->Dialog().Image().ReadMapDword(kCarbineOffset), 0x00A10002u);
    ClickItem(Child(0, 0));
    QVERIFY(Child(0, 0)->isSelected());
    QVERIFY(W().changeToCombo->isEnabled());
    QCOMPARE(W().changeToCombo->currentText(), QString("[Weapons] Sidearm"));
  }

  // Closing the category of the selected place, however it is closed, leaves no place out of
  // sight selected, and the list takes no pick.
  void closingTheSelectedPlacesCategoryLeavesNoHiddenSelection() {
    m_pWindow->OpenMapPath(MapCopy());
    orvane::ui::PlaceTreeView* tree = W().itemTree;
    const std::function<void()> closes[] = {
        [this, tree] { tree->collapse(Root(0)->Index()); },  // its button, as the view does
        [this] { m_pWindow->CollapseAllAction().trigger(); },
        [tree] {
          tree->setFocus();
          QTest::keyClick(tree, Qt::Key_Left);  // to the category
          QTest::keyClick(tree, Qt::Key_Left);  // closes it
        },
    };
    for (const auto& close : closes) {
      Root(0)->setExpanded(true);
      ClickItem(Child(0, 0));
      QVERIFY(W().changeToCombo->isEnabled());
      close();
      QVERIFY(!Root(0)->isExpanded());
      QVERIFY(!W().changeToCombo->isEnabled());
      W().changeToCombo->setCurrentIndex(W().changeToCombo->findText("[Vehicles] Rover"));
      emit W().changeToCombo->activated(W().changeToCombo->currentIndex());
      QVERIFY(!m_pWindow->isWindowModified());
    }
  }

  // In a text field with nothing of its own to undo, Ctrl+Z is the map's; with its own edit,
  // the field's. Another map empties the filter, with nothing to undo back to.
  void undoInTheFilterFieldIsTheMapsUnlessTheFieldHasAnEdit() {
    Open(MapCopy());
    QTest::keyClicks(W().filterEdit, "rov");
    QCOMPARE(Visible(), QStringList({"Vehicles", "  Rover"}));
    Open(MapCopy());  // the same map again: another open
    QCOMPARE(W().filterEdit->text(), QString());
    QCOMPARE(Visible().size(), 12);
    QVERIFY(!W().filterEdit->isUndoAvailable());
    ClickItem(Child(0, 0));
    PickByMouse(W().changeToCombo->findText("[Vehicles] Rover"));
    QCOMPARE(m_pWindow->Dialog().Image().ReadMapDword(kCarbineOffset), 0x00B20001u);
    W().filterEdit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), W().filterEdit);
    QTest::keyClick(W().filterEdit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_pWindow->Dialog().Image().ReadMapDword(kCarbineOffset), 0x00A10002u);
    QCOMPARE(W().filterEdit->text(), QString());
    QCOMPARE(Visible().size(), 12);
    // Redo too.
    QTest::keyClick(W().filterEdit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_pWindow->Dialog().Image().ReadMapDword(kCarbineOffset), 0x00B20001u);
    // Text typed in the field is the field's to undo.
    QTest::keyClicks(W().filterEdit, "x");
    QTest::keyClick(W().filterEdit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(W().filterEdit->text(), QString());
    QCOMPARE(m_pWindow->Dialog().Image().ReadMapDword(kCarbineOffset), 0x00B20001u);
  }

  // The filter compares what the tree shows now: after a pick relabels a place, and after the
  // tree is filled afresh from another catalogue.
  void filterFollowsRelabelsAndRefills() {
    Open(MapCopy());
    QTest::keyClicks(W().filterEdit, "rover");
    QCOMPARE(Visible(), QStringList({"Vehicles", "  Rover"}));
    W().filterEdit->clear();
    ClickItem(Child(0, 0));  // Carbine, holding Sidearm
    const int rover = W().changeToCombo->findText("[Vehicles] Rover");
    W().changeToCombo->setCurrentIndex(rover);
    emit W().changeToCombo->activated(rover);
    QCOMPARE(Child(0, 0)->text(0), QString("Carbine -> [Vehicles] Rover"));
    QTest::keyClicks(W().filterEdit, "rover");
    QCOMPARE(Visible(), QStringList({"Weapons", "  Carbine", "Vehicles", "  Rover"}));

    orvane::test::WriteFileText(m_pDir->File("other.ini"),
                                "[Depot]\nRover spare=0x0004F1C0, 0x00A10002\n"
                                "Crate=0x00051A80, 0x00B20002\n");
    m_pDialogs->catalogueAnswers.push_back(Q(m_pDir->File("other.ini")));
    Action(m_pWindow->FileMenu(), "Open Catalogue...")->trigger();
    W().filterEdit->clear();
    QCOMPARE(Visible(), QStringList({"Depot", "  Rover spare", "  Crate"}));
    QTest::keyClicks(W().filterEdit, "spare");
    QCOMPARE(Visible(), QStringList({"Depot", "  Rover spare"}));
    // A reload fills the tree afresh; the filter still in the field applies to it.
    QTest::keyClick(m_pWindow.get(), Qt::Key_F5);
    QCOMPARE(W().filterEdit->text(), QString("spare"));
    QCOMPARE(Visible(), QStringList({"Depot", "  Rover spare"}));
    QTest::keyClick(W().filterEdit, Qt::Key_Escape);
    QCOMPARE(Visible(), QStringList({"Depot", "  Rover spare", "  Crate"}));
  }

  void typingOnTheListSearchesAndNeverWrites() {
    Open(MapCopy());
    ClickItem(Child(0, 0));  // Carbine, holding Sidearm
    const std::vector<std::uint8_t> before(m_pWindow->Dialog().Image().Data(),
                                           m_pWindow->Dialog().Image().Data() + 64 * 1024);
    W().changeToCombo->setFocus();
    QTest::keyClick(W().changeToCombo, 'r');  // the first key moves the typing to the search
    QCOMPARE(QApplication::focusWidget(), W().entrySearchEdit);
    QTest::keyClicks(W().entrySearchEdit, "ov");
    QCOMPARE(QApplication::focusWidget(), W().entrySearchEdit);
    QCOMPARE(W().entrySearchEdit->text(), QString("rov"));
    QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset), 0x00A10002u);
    QVERIFY(!m_pWindow->isWindowModified());
    // What is offered: entries holding the text anywhere, ignoring case.
    QCompleter& completer = m_pWindow->EntryCompleter();
    QTRY_VERIFY(completer.popup()->isVisible());
    QStringList offered;
    for (int i = 0; i < completer.completionModel()->rowCount(); ++i)
      offered << completer.completionModel()->index(i, 0).data().toString();
    QCOMPARE(offered, QStringList({"[Vehicles] Rover"}));
    completer.setCompletionPrefix("ar");
    offered.clear();
    for (int i = 0; i < completer.completionModel()->rowCount(); ++i)
      offered << completer.completionModel()->index(i, 0).data().toString();
    QCOMPARE(offered, QStringList({"[Weapons] Carbine", "[Weapons] Sidearm"}));
    // The list keeps every entry.
    QCOMPARE(W().changeToCombo->count(), 7);
    // Choosing in the popup is the pick.
    completer.setCompletionPrefix("rov");
    QListView* popup = qobject_cast<QListView*>(completer.popup());
    QVERIFY(popup != nullptr);
    popup->setCurrentIndex(completer.completionModel()->index(0, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    QTRY_COMPARE(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset), 0x00B20001u);
    QCOMPARE(W().changeToCombo->currentText(), QString("[Vehicles] Rover"));
    QCOMPARE(Child(0, 0)->text(0), QString("Carbine -> [Vehicles] Rover"));
    QVERIFY(m_pWindow->isWindowModified());
    QTRY_COMPARE(W().entrySearchEdit->text(), QString());
  }

  void theListShowsNoEntryWhereThePlaceHoldsNone() {
    orvane::test::WriteFileText(m_pDir->File("canyon01.ini"), kKindsCatalogue);
    Open(MapCopy());
    QComboBox* combo = W().changeToCombo;
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(!combo->isEnabled());
    ClickItem(Child(0, 0));
    QCOMPARE(combo->currentText(), QString("[Weapons] Sidearm"));
    QVERIFY(combo->isEnabled());
    ClickItem(Child(0, 2));  // Orphan: what it holds, no entry carries
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(combo->isEnabled());
    // Stepping with the keys picks from there, each step writing.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), 0x800), 0x00B20001u);  // [Vehicles] Rover
    QCOMPARE(combo->currentText(), QString("[Vehicles] Rover"));
    ClickItem(Root(1));  // a category
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(!combo->isEnabled());
    // An entry without a usable value: listed, greyed, its reason in its tooltip.
    const int broken = combo->findText("[Weapons] Broken");
    QVERIFY(broken >= 0);
    QVERIFY(combo->itemData(broken, Qt::ForegroundRole).isValid());
    QVERIFY(combo->itemData(broken, Qt::ToolTipRole).toString().contains("writes nothing"));
    QVERIFY(combo->model()->flags(combo->model()->index(broken, 0)) & Qt::ItemIsEnabled);
    // A repeated key's entry: usable, not greyed, its tooltip saying the key is repeated and
    // which line a pick of it writes; its first line's entry has none.
    const int repeated = combo->findText("[Weapons] carbine");
    QVERIFY(repeated >= 0);
    QVERIFY(!combo->itemData(repeated, Qt::ForegroundRole).isValid());
    const QString note = combo->itemData(repeated, Qt::ToolTipRole).toString();
    QVERIFY2(note.contains("Duplicate key") && note.contains("[Weapons] Carbine"),
             qPrintable(note));
    QVERIFY(!combo->itemData(combo->findText("[Weapons] Carbine"), Qt::ToolTipRole).isValid());
    ClickItem(Child(0, 1));  // Sidearm
    combo->setCurrentIndex(broken);
    emit combo->activated(broken);
    QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), 0x0004F1C0), 0x00A10002u);
    QVERIFY(m_pWindow->StatusBar().currentMessage().contains("no usable value"));
    QCOMPARE(combo->currentText(), QString("[Weapons] Sidearm"));
  }

  void statusBarWithAndWithoutCatalogue() {
    QCOMPARE(m_pWindow->CatalogueStatus().text(), QString());
    Open(MapCopy());
    QCOMPARE(m_pWindow->CatalogueStatus().text(),
             "Catalogue: " + QDir::toNativeSeparators(Q(m_pDir->File("canyon01.ini"))));
    QCOMPARE(m_pWindow->CountStatus().text(),
             QString("7 places, 0 not ok; catalogue check: 0 errors, 0 warnings"));
    QCOMPARE(m_pWindow->FormStatus().text(), QString("compressed map"));

    std::filesystem::remove(m_pDir->File("canyon01.ini"));
    Open(MapCopy());
    QCOMPARE(W().itemTree->model()->rowCount(), 0);
    const QString lookedIn = "looked for canyon01.ini in " + Q(m_pDir->Path().string());
    QCOMPARE(m_pWindow->CatalogueStatus().text(), "No catalogue: " + lookedIn);
    QCOMPARE(m_pWindow->StatusBar().currentMessage(),
             "This map has no catalogue: " + lookedIn + ".");
    QCOMPARE(m_pWindow->CountStatus().text(), QString("0 places, 0 not ok"));
    QLabel& empty = m_pWindow->Tree().EmptyLabel();
    QVERIFY(empty.isVisible());
    QVERIFY2(empty.text().contains(lookedIn), qPrintable(empty.text()));
    QVERIFY(m_pDialogs->messages.isEmpty());
  }

  void catalogueCommandsWaitForAMap() {
    // Without a map they would do nothing: greyed, as in every window.
    QAction* open = Action(m_pWindow->FileMenu(), "Open Catalogue...");
    QAction* reload = Action(m_pWindow->FileMenu(), "Reload Catalogue");
    QVERIFY(open != nullptr && reload != nullptr);
    QVERIFY(!open->isEnabled());
    QVERIFY(!reload->isEnabled());
    QVERIFY(Action(m_pWindow->FileMenu(), "Save Map (plain)...")->isEnabled());  // says why
    Open(MapCopy());
    QVERIFY(open->isEnabled());
    QVERIFY(reload->isEnabled());
  }

  void openAndReloadCatalogue() {
    Open(MapCopy());
    orvane::test::WriteFileText(m_pDir->File("other.ini"),
                                "[Vehicles]\nRover=0x0004F120, 0x00A10002\n");
    m_pDialogs->catalogueAnswers.push_back(Q(m_pDir->File("other.ini")));
    QAction* open = Action(m_pWindow->FileMenu(), "Open Catalogue...");
    QVERIFY(open != nullptr);
    open->trigger();
    W().itemTree->expandAll();
    QCOMPARE(W().itemTree->model()->rowCount(), 1);
    QCOMPARE(Child(0, 0)->text(0), QString("Rover -> [Vehicles] Rover"));
    QVERIFY(m_pWindow->CatalogueStatus().text().startsWith("Catalogue (chosen): "));

    // F5 reads it again and relabels, the selection kept.
    ClickItem(Child(0, 0));
    orvane::test::WriteFileText(m_pDir->File("other.ini"),
                                "[Vehicles]\nRover=0x0004F120, 0x00A10002\n"
                                "[Weapons]\nSidearm=0x0004F1C0, 0x00A10003\n");
    QTest::keyClick(m_pWindow.get(), Qt::Key_F5);
    QCOMPARE(W().itemTree->model()->rowCount(), 2);
    QCOMPARE(Current()->text(0), QString("Rover -> [Vehicles] Rover"));
    QCOMPARE(m_pWindow->CountStatus().text(),
             QString("2 places, 0 not ok; catalogue check: 0 errors, 0 warnings"));

    // Another map: the search again.
    Open(MapCopy());
    QCOMPARE(W().itemTree->model()->rowCount(), 5);
    QVERIFY(m_pWindow->CatalogueStatus().text().startsWith("Catalogue: "));
  }

  void recentMapsInOrderOnceAndMissingOnesRemoved() {
    QStringList maps;
    for (const char* name : {"a.map", "b.map", "c.map"}) {
      std::filesystem::copy_file(m_pDir->File("canyon01.map"), m_pDir->File(name));
      maps << Q(m_pDir->File(name));
    }
    for (const QString& map : maps)
      Open(map);
    QCOMPARE(m_pWindow->RecentMaps(), QStringList({maps[2], maps[1], maps[0]}));
    Open(maps[0]);
    QCOMPARE(m_pWindow->RecentMaps(), QStringList({maps[0], maps[2], maps[1]}));
    QCOMPARE(m_pWindow->RecentMenu().actions().size(), 3);
    QVERIFY(m_pWindow->RecentMenu().actions().at(0)->text().endsWith(
        QDir::toNativeSeparators(maps[0])));
    // Remembered by the next window.
    m_pWindow->done(0);
    m_pWindow.reset();
    MakeWindow();
    QCOMPARE(m_pWindow->RecentMaps(), QStringList({maps[0], maps[2], maps[1]}));
    // Picking one opens it; one no longer there is removed, with a message.
    m_pWindow->RecentMenu().actions().at(1)->trigger();
    QCOMPARE(m_pWindow->Dialog().MapFilePath(), maps[2].toStdString());
    QCOMPARE(m_pWindow->RecentMaps().first(), maps[2]);
    std::filesystem::remove(maps[1].toStdString());
    m_pWindow->RecentMenu().actions().at(2)->trigger();
    QCOMPARE(m_pWindow->RecentMaps(), QStringList({maps[2], maps[0]}));
    QCOMPARE(m_pDialogs->messages.size(), 1);
    QVERIFY(m_pDialogs->messages.first().contains("no longer there"));
    QCOMPARE(m_pWindow->Dialog().MapFilePath(), maps[2].toStdString());
    // At most ten.
    for (int i = 0; i < 12; ++i) {
      const std::string name = "m" + std::to_string(i) + ".map";
      std::filesystem::copy_file(m_pDir->File("canyon01.map"), m_pDir->File(name));
      Open(Q(m_pDir->File(name)));
    }
    QCOMPARE(m_pWindow->RecentMaps().size(), 10);
    QCOMPARE(m_pWindow->RecentMaps().first(), Q(m_pDir->File("m11.map")));
  }

  void menuCommands() {
    const QStringList menus = {"File", "Edit", "View", "Help"};
    QStringList titles;
    for (QAction* action : m_pWindow->MenuBar().actions())
      titles << action->text().remove('&');
    QCOMPARE(titles, menus);
    struct Command {
      QMenu* menu;
      const char* text;
      QKeySequence keys;
    };
    const Command commands[] = {
        {&m_pWindow->FileMenu(), "Open Map...", QKeySequence::Open},
        {&m_pWindow->FileMenu(), "Save Map (plain)...", QKeySequence()},
        {&m_pWindow->FileMenu(), "Compress...", QKeySequence()},
        {&m_pWindow->FileMenu(), "Open Catalogue...", QKeySequence()},
        {&m_pWindow->FileMenu(), "Reload Catalogue", QKeySequence(Qt::Key_F5)},
        {&m_pWindow->FileMenu(), "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {&m_pWindow->EditMenu(), "Find", QKeySequence::Find},
    };
    for (const Command& c : commands) {
      QAction* action = Action(*c.menu, c.text);
      QVERIFY2(action != nullptr, c.text);
      QCOMPARE(action->shortcut(), c.keys);
    }
    QVERIFY(Action(m_pWindow->FileMenu(), "Open Recent") != nullptr);
    // Each menu in its order, the saving and history commands among them.
    const auto texts = [](QMenu& menu) {
      QStringList shown;
      for (QAction* action : menu.actions())
        if (!action->isSeparator())
          shown << action->text().remove('&');
      return shown;
    };
    QCOMPARE(texts(m_pWindow->FileMenu()),
             QStringList({"Open Map...", "Open Recent", "Save", "Save As...", "Save Map (plain)...",
                          "Compress...", "Open Catalogue...", "Reload Catalogue",
                          "Export Edits as Patch...", "Apply Patch...", "Quit"}));
    QCOMPARE(texts(m_pWindow->EditMenu()), QStringList({"Undo", "Redo", "Revert Place", "Find"}));
    QCOMPARE(texts(m_pWindow->ViewMenu()),
             QStringList({"Pending Changes...", "Expand All", "Collapse All", "Columns"}));
    // The menus show the window's own actions, so shortcut, enabling and text are one.
    struct Shown {
      QMenu* menu;
      QAction* action;
      QKeySequence keys;
    };
    const Shown shown[] = {
        {&m_pWindow->FileMenu(), &m_pWindow->SaveAction(), QKeySequence(Qt::CTRL | Qt::Key_S)},
        {&m_pWindow->FileMenu(), &m_pWindow->SaveAsAction(),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {&m_pWindow->EditMenu(), &m_pWindow->UndoAction(), QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {&m_pWindow->EditMenu(), &m_pWindow->RedoAction(),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {&m_pWindow->EditMenu(), &m_pWindow->RevertPlaceAction(), QKeySequence()},
        {&m_pWindow->ViewMenu(), &m_pWindow->PendingChangesAction(), QKeySequence()},
    };
    for (const Shown& s : shown) {
      QVERIFY2(s.menu->actions().contains(s.action), qPrintable(s.action->text()));
      QCOMPARE(s.action->shortcut(), s.keys);
    }
    // Ctrl+O asks for a map as the button does; the plain save asks for a path.
    m_pDialogs->openAnswers.push_back(MapCopy());
    QTest::keyClick(m_pWindow.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_pDialogs->opensAsked, 1);
    QCOMPARE(W().itemTree->model()->rowCount(), 5);
    m_pDialogs->saveAnswers.push_back(Q(m_pDir->File("plain.map")));
    Action(m_pWindow->FileMenu(), "Save Map (plain)...")->trigger();
    QVERIFY(std::filesystem::exists(m_pDir->File("plain.map")));
    QCOMPARE(std::filesystem::file_size(m_pDir->File("plain.map")),
             std::uintmax_t{m_pWindow->Dialog().Image().Size()});
    // Undo from the Edit menu takes back a pick, and names it while it can.
    QVERIFY(!m_pWindow->UndoAction().isEnabled());
    ClickItem(Child(0, 0));  // Carbine, holding Sidearm
    const int rover = W().changeToCombo->findText("[Vehicles] Rover");
    W().changeToCombo->setCurrentIndex(rover);
    emit W().changeToCombo->activated(rover);
    QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset), 0x00B20001u);
    QAction* undo = m_pWindow->EditMenu().actions().value(0);
    QVERIFY(undo->isEnabled());
    QVERIFY2(undo->text().contains("Rover"), qPrintable(undo->text()));
    undo->trigger();
    QCOMPARE(DwordAt(m_pWindow->Dialog().Image(), kCarbineOffset), 0x00A10002u);
    QVERIFY(!undo->isEnabled());
    QVERIFY(m_pWindow->EditMenu().actions().value(1)->isEnabled());  // Redo
    // Help > About names the version.
    QVERIFY(!orvane::ui::VersionText().isEmpty());
    QMenu* help = m_pWindow->MenuBar().actions().at(3)->menu();
    QVERIFY(help != nullptr);
    QAction* about = Action(*help, "About Orvane");
    QVERIFY(about != nullptr);
    QString aboutText;
    QTimer::singleShot(0, [&aboutText] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        aboutText = box->text();
        box->accept();
      }
    });
    about->trigger();
    QVERIFY2(aboutText.contains(orvane::ui::VersionText()), qPrintable(aboutText));
    // Ctrl+Q ends the window as the close box does.
    m_pWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pWindow.get()));
    QTest::keyClick(m_pWindow.get(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!m_pWindow->isVisible());
  }

  void mapNameFieldLooksReadOnly() {
    QLineEdit* field = W().mapNameEdit;
    QVERIFY(field->isReadOnly());
    QCOMPARE(field->palette().color(QPalette::Base), field->palette().color(QPalette::Window));
  }
};

QTEST_MAIN(WindowWorkTest)
#include "window_work_test.moc"
