// The Qt controls on their own: what the logic relies on from the list and the tree (sort and
// search ignoring case, bytes kept whole, no events from code), tested on bare widgets.
#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ui/qt/editor_window.h"
#include "ui/qt/qt_controls.h"
#include "ui/qt/tree_row.h"

using orvane::editor::EntryRef;
using orvane::editor::kNoEntry;
using orvane::editor::kNoItem;
using orvane::editor::TreeItem;
using orvane::ui::QtChoiceList;
using orvane::ui::QtItemTree;
using orvane::ui::TreeImages;
using orvane::ui::test::RootRow;

Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

std::vector<std::string> Entries(QtChoiceList& list, const QComboBox& combo) {
  std::vector<std::string> entries;
  for (int i = 0; i < combo.count(); ++i)
    entries.push_back(list.GetText(i));
  return entries;
}

// A tree over its own bare view.
struct BareTree {
  // A category and `places` under it: its item first, then theirs, in order.
  std::vector<TreeItem> Category(const char* text, std::initializer_list<const char*> places) {
    std::vector<TreeItem> items{m_oTree.InsertItem(kNoItem, text, 3, kNoEntry)};
    for (const char* place : places)
      items.push_back(m_oTree.InsertItem(items.front(), place, 3, 0));
    return items;
  }
  orvane::ui::PlaceTreeView m_oView;
  TreeImages m_oImages;
  QtItemTree m_oTree{m_oView, m_oImages};
};

}  // namespace

class ControlsTest : public QObject {
  Q_OBJECT

 private slots:
  void listSortsIgnoringCase_data() {
    QTest::addColumn<std::vector<std::string>>("added");
    QTest::addColumn<std::vector<std::string>>("shown");
    QTest::newRow("example labels")
        << std::vector<std::string>{"[Weapons] Carbine",     "[Weapons] Sidearm",
                                    "[Vehicles] Rover",      "[Vehicles] Transport",
                                    "[Projectiles] Grenade", "[Equipment] Medkit",
                                    "[Spawn Points] North"}
        << std::vector<std::string>{"[Equipment] Medkit",   "[Projectiles] Grenade",
                                    "[Spawn Points] North", "[Vehicles] Rover",
                                    "[Vehicles] Transport", "[Weapons] Carbine",
                                    "[Weapons] Sidearm"};
    QTest::newRow("case plays no part")
        << std::vector<std::string>{"beta", "Alpha", "ALPHA2", "alpha1", "Beta0"}
        << std::vector<std::string>{"Alpha", "alpha1", "ALPHA2", "beta", "Beta0"};
    QTest::newRow("equal but for case keep their order")
        << std::vector<std::string>{"b", "KEY", "a", "key", "Key"}
        << std::vector<std::string>{"a", "b", "KEY", "key", "Key"};
    QTest::newRow("duplicates stand side by side")
        << std::vector<std::string>{"[S] K", "[A] A", "[S] K"}
        << std::vector<std::string>{"[A] A", "[S] K", "[S] K"};
  }
  void listSortsIgnoringCase() {
    QFETCH(std::vector<std::string>, added);
    QFETCH(std::vector<std::string>, shown);
    QComboBox combo;
    QtChoiceList list(combo);
    for (const std::string& text : added)
      list.AddString(text, kNoEntry);
    QCOMPARE(Entries(list, combo), shown);
    QCOMPARE(combo.count(), static_cast<int>(shown.size()));
    QCOMPARE(combo.itemText(0), QString::fromStdString(shown.front()));
  }

  void findExactIgnoresCase_data() {
    QTest::addColumn<QString>("sought");
    QTest::addColumn<int>("index");
    QTest::newRow("same case") << "[Vehicles] Rover" << 1;
    QTest::newRow("other case") << "[VEHICLES] rover" << 1;
    QTest::newRow("first of equals") << "[weapons] carbine" << 2;
    QTest::newRow("prefix only") << "[Vehicles] Rov" << -1;
    QTest::newRow("longer") << "[Vehicles] Rover2" << -1;
    QTest::newRow("empty") << "" << -1;
  }
  void findExactIgnoresCase() {
    QFETCH(QString, sought);
    QFETCH(int, index);
    QComboBox combo;
    QtChoiceList list(combo);
    for (const char* text :
         {"[Weapons] Carbine", "[Vehicles] Rover", "[WEAPONS] CARBINE", "[Equipment] Medkit"})
      list.AddString(text, kNoEntry);
    QCOMPARE(list.FindStringExact(sought.toStdString()), index);
  }

  void listSelectionFromCodeIsSilent() {
    QComboBox combo;
    QtChoiceList list(combo);
    QSignalSpy activated(&combo, &QComboBox::activated);
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    list.AddString("b", kNoEntry);
    list.AddString("a", kNoEntry);
    // A combo box selects its first entry by itself; the list does not.
    QCOMPARE(list.GetCurSel(), -1);
    list.SetCurSel(1);
    QCOMPARE(list.GetCurSel(), 1);
    QCOMPARE(combo.currentText(), QString("b"));
    list.AddString("0", kNoEntry);  // before the selection: the same entry stays selected
    QCOMPARE(list.GetText(list.GetCurSel()), std::string("b"));
    list.SetCurSel(7);
    QCOMPARE(list.GetCurSel(), -1);
    QCOMPARE(activated.count(), 0);
    QCOMPARE(changed.count(), 0);
    list.ResetContent();
    QCOMPARE(combo.count(), 0);
    QCOMPARE(list.GetCurSel(), -1);
    QCOMPARE(list.GetText(0), std::string());
    QCOMPARE(list.GetText(-1), std::string());
  }

  // While drawing is held back the logic reads back every selection it makes at once, and the
  // combo shows the last of them when drawing resumes, on the same entry whatever came before it.
  void listSelectionWhileHeld() {
    QComboBox combo;
    QtChoiceList list(combo);
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    list.AddString("b", 1);
    list.AddString("d", 3);
    list.SetCurSel(0);
    list.SetRedraw(false);
    list.AddString("c", 2);
    list.SetCurSel(2);  // "d"
    QCOMPARE(list.GetCurSel(), 2);
    QCOMPARE(list.GetEntry(list.GetCurSel()), EntryRef{3});
    list.AddString("a", 0);  // before it: the selection follows its entry
    QCOMPARE(list.GetCurSel(), 3);
    list.SetCurSel(9);  // outside the list
    QCOMPARE(list.GetCurSel(), -1);
    list.SetCurSel(1);  // "b"
    list.SetRedraw(true);
    QCOMPARE(combo.currentIndex(), 1);
    QCOMPARE(combo.currentText(), QString("b"));
    QCOMPARE(list.GetCurSel(), 1);
    QCOMPARE(changed.count(), 0);  // "b" was shown before and after

    // A refill while held selects nothing, and so does the combo once drawing resumes.
    list.SetRedraw(false);
    list.SetCurSel(0);
    list.ResetContent();
    QCOMPARE(list.GetCurSel(), -1);
    list.AddString("x", 4);
    QCOMPARE(list.GetCurSel(), -1);
    list.SetRedraw(true);
    QCOMPARE(combo.currentIndex(), -1);
    // Not held: each selection is shown at once.
    list.SetCurSel(0);
    QCOMPARE(combo.currentText(), QString("x"));
  }

  void textsKeepTheirBytes() {
    // Not valid UTF-8: what is shown may differ, what comes back may not.
    const std::string latin1 =
        "[Armes] \xE9p\xE9"
        "e";
    QComboBox combo;
    QtChoiceList list(combo);
    list.AddString(latin1, kNoEntry);
    QCOMPARE(list.GetText(0), latin1);
    QCOMPARE(list.FindStringExact(latin1), 0);

    orvane::ui::PlaceTreeView widget;
    TreeImages images;
    QtItemTree tree(widget, images);
    const TreeItem root = tree.InsertItem(kNoItem,
                                          "Arm\xE9"
                                          "es",
                                          3, kNoEntry);
    const TreeItem child = tree.InsertItem(root, latin1, 3, kNoEntry);
    QCOMPARE(tree.GetItemText(child), std::optional<std::string>(latin1));
    const std::string longer(1000, 'k');  // texts are never cut
    tree.SetItemText(child, longer);
    QCOMPARE(tree.GetItemText(child), std::optional<std::string>(longer));
  }

  void treeNavigation() {
    orvane::ui::PlaceTreeView widget;
    TreeImages images;
    QtItemTree tree(widget, images);
    QCOMPARE(tree.GetRootItem(), kNoItem);
    const TreeItem a = tree.InsertItem(kNoItem, "A", 3, kNoEntry);
    const TreeItem b = tree.InsertItem(kNoItem, "B", 5, kNoEntry);
    const TreeItem a1 = tree.InsertItem(a, "a1", 3, kNoEntry);
    const TreeItem a2 = tree.InsertItem(a, "a2", 3, kNoEntry);
    QCOMPARE(tree.GetRootItem(), a);
    QCOMPARE(tree.GetNextSibling(a), b);
    QCOMPARE(tree.GetNextSibling(b), kNoItem);
    QCOMPARE(tree.GetChildItem(a), a1);
    QCOMPARE(tree.GetNextSibling(a1), a2);
    QCOMPARE(tree.GetNextSibling(a2), kNoItem);
    QCOMPARE(tree.GetChildItem(b), kNoItem);
    QCOMPARE(tree.GetParentItem(a2), a);
    QCOMPARE(tree.GetParentItem(a), kNoItem);
    QCOMPARE(tree.GetSelectedItem(), kNoItem);
    QCOMPARE(RootRow(tree, widget, 1)->data(0, orvane::ui::kImageIndexRole).toInt(), 5);
    QCOMPARE(RootRow(tree, widget, 0)->isExpanded(), false);

    // Handles of deleted items are refused, never followed.
    tree.DeleteAllItems();
    QCOMPARE(widget.model()->rowCount(), 0);
    QCOMPARE(tree.GetItemText(a1), std::nullopt);
    QCOMPARE(tree.GetParentItem(a1), kNoItem);
    QCOMPARE(tree.InsertItem(a, "orphan", 3, 0), kNoItem);
    QCOMPARE(tree.GetItemText(kNoItem), std::nullopt);
    QCOMPARE(widget.model()->rowCount(), 0);
    // Nor once the tree is filled again in the same shape, where new items take the old ones'
    // places and, often, their memory.
    const TreeItem c = tree.InsertItem(kNoItem, "C", 3, kNoEntry);
    const TreeItem c1 = tree.InsertItem(c, "c1", 3, 4);
    QVERIFY(c != a && c1 != a1);
    for (const TreeItem stale : {a, b, a1, a2}) {
      QCOMPARE(tree.GetItemText(stale), std::nullopt);
      QCOMPARE(tree.GetItemEntry(stale), kNoEntry);
      QCOMPARE(tree.GetChildItem(stale), kNoItem);
      QCOMPARE(tree.GetNextSibling(stale), kNoItem);
      QVERIFY(!tree.IndexOf(stale).isValid());
    }
    QCOMPARE(tree.GetItemText(c1), std::optional<std::string>("c1"));
    QCOMPARE(tree.GetChildItem(c), c1);
  }

  // The view is told of every change: its rows show the texts, details and tooltip as they are
  // now, in every column, and it repaints them.
  void viewSeesEveryChange() {
    orvane::ui::PlaceTreeView widget;
    TreeImages images;
    QtItemTree tree(widget, images);
    const TreeItem root = tree.InsertItem(kNoItem, "Weapons", 3, kNoEntry);
    const TreeItem child = tree.InsertItem(root, "Carbine", 2, 0);
    const orvane::ui::test::TreeRow row = RootRow(tree, widget, 0)->child(0);
    QSignalSpy changed(widget.model(), &QAbstractItemModel::dataChanged);
    tree.SetItemText(child, "Carbine -> [W] x");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(row->text(orvane::ui::kLabelColumn), QString("Carbine -> [W] x"));
    orvane::editor::PlaceDetails details;
    details.offsetText = "0x00000800";
    details.valueText = "0X01000000";
    tree.SetItemDetails(child, details);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(row->text(orvane::ui::kOffsetColumn), QString("0x00000800"));
    QCOMPARE(row->text(orvane::ui::kValueColumn), QString("0X01000000"));
    QCOMPARE(row->text(orvane::ui::kStatusColumn),
             QString::fromStdString(details.StatusColumnText()));
    QVERIFY(row->icon(orvane::ui::kStatusColumn).isNull());
    details.status = orvane::editor::PlaceStatus::OutOfRange;
    tree.SetItemDetails(child, details);
    QVERIFY(!row->icon(orvane::ui::kStatusColumn).isNull());
    QCOMPARE(row->data(0, orvane::ui::kProblemRole).toBool(), true);
    tree.SetItemToolTip(child, "At 0x00000800");
    QCOMPARE(changed.count(), 4);
    for (int column = 0; column < orvane::ui::kOrderColumn; ++column)
      QCOMPARE(row->toolTip(column), QString("At 0x00000800"));
    QCOMPARE(row->data(0, orvane::ui::kImageIndexRole).toInt(), 2);
    QCOMPARE(row->data(0, orvane::ui::kEntryRole).value<EntryRef>(), EntryRef{0});
  }

  void entriesStayWithTheirItems() {
    // Equal texts, texts that only look alike, and an order the sort changes: each entry still
    // gives back the number it was added with.
    QComboBox combo;
    QtChoiceList list(combo);
    const std::vector<std::pair<std::string, EntryRef>> added = {
        {"[W] b", 0}, {"[A]B] K", 1}, {"[W] a", 2}, {"[w] A", 3}, {"[A] B] K", 4}};
    for (const auto& [text, entry] : added)
      list.AddString(text, entry);
    for (int i = 0; i < combo.count(); ++i) {
      const auto it = std::find_if(added.begin(), added.end(),
                                   [&](const auto& a) { return a.second == list.GetEntry(i); });
      QVERIFY(it != added.end());
      QCOMPARE(list.GetText(i), it->first);
    }
    QCOMPARE(list.GetEntry(list.FindStringExact("[W] a")), EntryRef{2});
    QCOMPARE(list.GetEntry(-1), kNoEntry);
    QCOMPARE(list.GetEntry(combo.count()), kNoEntry);
    list.ResetContent();
    QCOMPARE(list.GetEntry(0), kNoEntry);

    orvane::ui::PlaceTreeView widget;
    TreeImages images;
    QtItemTree tree(widget, images);
    const TreeItem root = tree.InsertItem(kNoItem, "W", 3, kNoEntry);
    const TreeItem child = tree.InsertItem(root, "Gun ->Heavy", 3, 7);
    tree.SetItemText(child, "Gun -> [W] a");
    QCOMPARE(tree.GetItemEntry(child), EntryRef{7});
    QCOMPARE(tree.GetItemEntry(root), kNoEntry);
    QCOMPARE(tree.GetItemEntry(kNoItem), kNoEntry);
    tree.DeleteAllItems();
    QCOMPARE(tree.GetItemEntry(child), kNoEntry);
  }

  // Sorting is the model's: by the column's text ignoring case, ties in catalogue order, the
  // categories sorted too; a relabelled or added place takes its sorted place, and the hidden
  // order column gives the catalogue's order back.
  void treeSortsInTheModel() {
    BareTree bare;
    orvane::ui::PlaceTreeView& widget = bare.m_oView;
    QtItemTree& tree = bare.m_oTree;
    const TreeItem b = bare.Category("B", {"b2", "A1", "c", "a1"}).front();
    const TreeItem a = bare.Category("a", {}).front();
    const auto shown = [&] {
      QStringList rows;
      for (int r = 0; r < widget.model()->rowCount(); ++r) {
        const QModelIndex root = widget.model()->index(r, 0);
        rows << root.data().toString();
        for (int c = 0; c < widget.model()->rowCount(root); ++c)
          rows << "  " + widget.model()->index(c, 0, root).data().toString();
      }
      return rows;
    };
    QCOMPARE(shown(), QStringList({"B", "  b2", "  A1", "  c", "  a1", "a"}));
    widget.sortByColumn(orvane::ui::kLabelColumn, Qt::AscendingOrder);
    QCOMPARE(shown(), QStringList({"a", "B", "  A1", "  a1", "  b2", "  c"}));
    const TreeItem c = tree.ChildInViewOrder(b, 3);
    tree.SetItemText(c, "0");
    QCOMPARE(shown(), QStringList({"a", "B", "  0", "  A1", "  a1", "  b2"}));
    tree.InsertItem(b, "b1", 3, 0);  // drawn at once
    tree.SetRedraw(false);
    tree.InsertItem(b, "Z", 3, 0);  // held back, then sorted in
    tree.InsertItem(a, "x", 3, 0);
    tree.SetRedraw(true);
    QCOMPARE(shown(), QStringList({"a", "  x", "B", "  0", "  A1", "  a1", "  b1", "  b2", "  Z"}));
    widget.sortByColumn(orvane::ui::kLabelColumn, Qt::DescendingOrder);
    QCOMPARE(shown(), QStringList({"B", "  Z", "  b2", "  b1", "  A1", "  a1", "  0", "a", "  x"}));
    widget.sortByColumn(orvane::ui::kOrderColumn, Qt::AscendingOrder);
    QCOMPARE(shown(), QStringList({"B", "  b2", "  A1", "  0", "  a1", "  b1", "  Z", "a", "  x"}));
    // The controls' own walk is the catalogue's order whatever the view shows.
    widget.sortByColumn(orvane::ui::kLabelColumn, Qt::AscendingOrder);
    QStringList walked;
    for (TreeItem child = tree.GetChildItem(b); child != kNoItem;
         child = tree.GetNextSibling(child))
      walked << QString::fromStdString(tree.GetItemText(child).value_or(""));
    QCOMPARE(walked, QStringList({"b2", "A1", "0", "a1", "b1", "Z"}));
  }

  // The filter over the model: the places it hides leave the view, the order stays, and a
  // selected place it hides stays the selected item (out of sight) until the selection changes;
  // shown again, it is the view's current row again.
  void treeFilterKeepsOrderAndSelection() {
    BareTree bare;
    orvane::ui::PlaceTreeView& widget = bare.m_oView;
    QtItemTree& tree = bare.m_oTree;
    std::vector<TreeItem> places = bare.Category("W", {"ab", "b", "ac", "d"});
    const TreeItem root = places.front();
    places.erase(places.begin());
    const TreeItem other = bare.Category("V", {"zz"}).front();
    tree.SelectItem(places[1]);
    QCOMPARE(tree.GetSelectedItem(), places[1]);
    const auto byLabel = [](const char* needle) {
      return [needle](std::string_view, std::string_view label, std::string_view) {
        return label.find(needle) != std::string_view::npos;
      };
    };
    const QtItemTree::FilterShown shown = tree.Filter(byLabel("a"), true);
    QCOMPARE(shown.places, std::size_t{2});
    QCOMPARE(shown.categories, std::vector<TreeItem>({root}));
    const QModelIndex category = tree.IndexOf(root);
    QCOMPARE(widget.model()->rowCount(category), 2);
    QCOMPARE(widget.model()->index(1, 0, category).data().toString(), QString("ac"));
    QVERIFY(widget.isRowHidden(tree.IndexOf(other).row(), QModelIndex()));
    QVERIFY(tree.IsFilteredOut(other));
    QVERIFY(tree.IsFilteredOut(places[1]));
    QCOMPARE(tree.GetSelectedItem(), places[1]);
    QVERIFY(!tree.IsItemShown(places[1]));
    QVERIFY(tree.IsItemShown(places[2]));
    QCOMPARE(tree.ChildInViewOrder(root, 1), places[1]);  // the hidden ones counted
    tree.Filter(byLabel(""), false);
    QCOMPARE(widget.model()->rowCount(category), 4);
    QVERIFY(!widget.isRowHidden(tree.IndexOf(other).row(), QModelIndex()));
    QCOMPARE(tree.GetSelectedItem(), places[1]);
    QCOMPARE(tree.ItemAt(widget.currentIndex()), places[1]);
    QVERIFY(tree.IsItemShown(places[1]));
    // Cleared while hidden, it is not selected when shown again.
    tree.Filter(byLabel("a"), true);
    tree.ClearSelection();
    tree.Filter(byLabel(""), false);
    QCOMPARE(tree.GetSelectedItem(), kNoItem);
  }

  // Texts over many chunks of the store, one longer than a chunk, and so many relabels that the
  // store is packed afresh: each reads back as it was given. A tooltip that is the one the
  // details give stays what it was given when the details change.
  void textsSurviveTheirStore() {
    BareTree bare;
    QtItemTree& tree = bare.m_oTree;
    const TreeItem root = tree.InsertItem(kNoItem, "R", 3, kNoEntry);
    std::vector<TreeItem> items;
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
      texts.push_back("place " + std::to_string(i) +
                      std::string(static_cast<std::size_t>(i % 97), 'x'));
      items.push_back(tree.InsertItem(root, texts.back(), 3, static_cast<EntryRef>(i)));
    }
    // Each round replaces a different share of the texts, so chunks are left partly used.
    for (std::size_t round = 0; round < 12; ++round) {
      for (std::size_t i = 0; i < items.size(); ++i) {
        if ((i * 7 + round) % (round % 3 + 2) != 0)
          continue;
        texts[i] = "round " + std::to_string(round) + " " + std::string(i % 131, 'y');
        tree.SetItemText(items[i], texts[i]);
      }
    }
    texts[7] = std::string(70000, 'L');
    tree.SetItemText(items[7], texts[7]);
    // The long text has a chunk of its own; a short one after it goes where short ones go.
    tree.SetItemText(items[8], texts[8]);
    for (std::size_t i = 0; i < items.size(); ++i) {
      QCOMPARE(tree.GetItemText(items[i]), std::optional<std::string>(texts[i]));
      QCOMPARE(tree.GetItemEntry(items[i]), static_cast<EntryRef>(i));
    }
    QCOMPARE(tree.ItemData(items[7], 0, orvane::ui::kTextBytesRole).toByteArray().size(), 70000);

    orvane::editor::PlaceDetails details;
    details.offsetText = "0x00000800";
    details.valueText = "0X01000000";
    const std::string tip = details.ToolTip();
    tree.SetItemToolTip(items[1], tip);
    tree.SetItemDetails(items[1], details);
    QCOMPARE(tree.ItemData(items[1], 2, Qt::ToolTipRole).toString(), QString::fromStdString(tip));
    details.offsetText = "0x00000900";
    tree.SetItemDetails(items[1], details);
    QCOMPARE(tree.ItemData(items[1], 0, Qt::ToolTipRole).toString(), QString::fromStdString(tip));
    QCOMPARE(tree.ItemData(items[1], orvane::ui::kOffsetColumn, Qt::DisplayRole).toString(),
             QString("0x00000900"));
    tree.SetItemToolTip(items[1], "");
    QVERIFY(!tree.ItemData(items[1], 0, Qt::ToolTipRole).isValid());
    // Details in another form than the usual come back as they were given.
    for (const char* offset : {"0x0000abcd", "0x00000800 ", "0X00000800", "", "0x0000080G"}) {
      details.offsetText = offset;
      details.valueText = offset;
      tree.SetItemDetails(items[2], details);
      QCOMPARE(tree.ItemData(items[2], orvane::ui::kOffsetColumn, Qt::DisplayRole).toString(),
               QString(offset));
      QCOMPARE(tree.ItemData(items[2], orvane::ui::kValueColumn, Qt::DisplayRole).toString(),
               QString(offset));
    }
  }

  void settingTextRaisesNoSelectionEvent() {
    orvane::ui::PlaceTreeView widget;
    TreeImages images;
    QtItemTree tree(widget, images);
    const TreeItem root = tree.InsertItem(kNoItem, "Weapons", 3, kNoEntry);
    const TreeItem child = tree.InsertItem(root, "Carbine", 3, kNoEntry);
    widget.setCurrentIndex(tree.IndexOf(child));
    QSignalSpy current(&widget, &orvane::ui::PlaceTreeView::currentRowChanged);
    QSignalSpy selection(&widget, &orvane::ui::PlaceTreeView::rowSelectionChanged);
    tree.SetItemText(child, "Carbine -> [Weapons] Sidearm");
    tree.SetItemText(root, "Weapons2");
    QCOMPARE(current.count(), 0);
    QCOMPARE(selection.count(), 0);
    QCOMPARE(tree.GetSelectedItem(), child);
    QCOMPARE(RootRow(tree, widget, 0)->child(0)->text(0), QString("Carbine -> [Weapons] Sidearm"));
  }

  void imagesAndSelectedArrow() {
    TreeImages images;
    const QImage arrow = QImage(":/images/tree_arrow.png").convertToFormat(QImage::Format_RGB32);
    QVERIFY(!arrow.isNull());
    for (int i = 0; i < TreeImages::kCount; ++i) {
      QCOMPARE(images.Picture(i).size(), QSize(16, 16));
      const QImage normal = images.Icon(i).pixmap(16, QIcon::Normal).toImage();
      const QImage selected = images.Icon(i).pixmap(16, QIcon::Selected).toImage();
      QCOMPARE(normal.convertToFormat(QImage::Format_RGB32),
               images.Picture(i).toImage().convertToFormat(QImage::Format_RGB32));
      QCOMPARE(selected.convertToFormat(QImage::Format_RGB32), arrow);
    }
    // The six pictures are six different drawings.
    for (int i = 0; i < TreeImages::kCount; ++i)
      for (int j = i + 1; j < TreeImages::kCount; ++j)
        QVERIFY(images.Picture(i).toImage() != images.Picture(j).toImage());
  }

  // At 200 % a view asks an icon for 16 pixels at a ratio of 2: it must get the drawing with every
  // pixel doubled, not a smoothed enlargement, in both states.
  void treeIconsAreSharpAtTwice() {
    TreeImages images;
    for (int i = 0; i < TreeImages::kCount; ++i) {
      for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
        const QImage small =
            images.Icon(i).pixmap(16, mode).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage large = images.Icon(i)
                                 .pixmap(QSize(16, 16), 2.0, mode)
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(large.size(), QSize(32, 32));
        QImage doubled = small.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        doubled.setDevicePixelRatio(large.devicePixelRatio());
        QCOMPARE(large, doubled);
      }
    }
  }

  void appIconAndBannerAtEveryScale() {
    const QIcon icon = orvane::ui::AppIcon();
    for (const int size : {16, 32, 48, 64, 128, 256})
      QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
               qPrintable(QString::number(size)));
    // The vector icon is there for packages and large scales.
    QFile svg(":/images/app_icon.svg");
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QVERIFY(svg.readAll().startsWith("<svg "));

    const QPixmap plain = orvane::ui::BannerPicture(1.0);
    const QPixmap large = orvane::ui::BannerPicture(2.0);
    QCOMPARE(plain.size(), QSize(400, 40));
    QCOMPARE(large.size(), QSize(800, 80));
    QCOMPARE(large.deviceIndependentSize(), QSizeF(400, 40));
  }
};

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
