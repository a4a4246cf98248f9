// The controls vocabulary over Qt widgets: the item tree, the "Change To:" list, the map-name
// field and the trace sink.
//
// Texts cross this layer as 8-bit strings and must come back byte for byte, whatever their
// encoding, because the logic finds catalogue entries by them. So every item keeps its original
// bytes, and the list sorts and searches those bytes, never the decoded display text. Each item
// and entry also keeps the editor's entry number beside it. Changes made from code block the
// widgets' own signals: only the user's acts reach the handlers.
//
// A catalogue has hundreds of thousands of places. The tree is therefore a view over a model
// of compact rows: one vector of rows in insertion order, their texts packed in one store, and
// per category the order the view shows. Texts for the view are made when it asks (to paint a
// row, mostly). Sorting and the filter reorder row numbers; nothing is made per place.
#pragma once

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTreeView>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/choice_model.h"
#include "editor/controls.h"
#include "editor/tree_pictures.h"

Q_DECLARE_LOGGING_CATEGORY(lcOrvaneTrace)

namespace orvane::ui {

// Item data roles the tree stores besides its display text.
inline constexpr int kTextBytesRole = Qt::UserRole;       // QByteArray: the text as given
inline constexpr int kImageIndexRole = Qt::UserRole + 1;  // int: the image index inserted with
inline constexpr int kEntryRole = Qt::UserRole + 2;       // uint: the editor's EntryRef
inline constexpr int kProblemRole = Qt::UserRole + 3;     // bool: the place has a problem

// The tree's columns: the label, then the place's details, then a hidden one that sorts the rows
// back into catalogue order.
enum TreeColumn : int {
  kLabelColumn = 0,
  kOffsetColumn = 1,
  kValueColumn = 2,
  kStatusColumn = 3,
  kOrderColumn = 4,
  kTreeColumnCount = 5
};

// The six tree images, in image-list order (index 0 is the arrow). Each item icon shows the arrow
// in the selected state, since items have no selected image of their own.
class TreeImages {
 public:
  TreeImages();
  static constexpr int kCount = static_cast<int>(editor::kTreePictureCount);
  // The icon for image `index`, the arrow's for an index outside the list.
  const QIcon& Icon(int index) const;
  // The plain picture of image `index` (the arrow's for an index outside the list).
  const QPixmap& Picture(int index) const;

 private:
  std::array<QPixmap, kCount> m_vPictures;
  std::array<QIcon, kCount> m_vIcons;
};

// The tree's view. It tells of changes of the current row and of the selection by signals of its
// own, so the controls can block those while they change either, and the view itself still
// follows every change.
class PlaceTreeView final : public QTreeView {
  Q_OBJECT
 public:
  explicit PlaceTreeView(QWidget* parent = nullptr);

 signals:
  void currentRowChanged(const QModelIndex& current, const QModelIndex& previous);
  void rowSelectionChanged();

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};

class QtItemTree final : public editor::IItemTree {
 public:
  QtItemTree(PlaceTreeView& view, const TreeImages& images);
  ~QtItemTree() override;
  QtItemTree(const QtItemTree&) = delete;
  QtItemTree& operator=(const QtItemTree&) = delete;

  editor::TreeItem InsertItem(editor::TreeItem parent, std::string_view text, int image,
                              editor::EntryRef entry) override;
  editor::EntryRef GetItemEntry(editor::TreeItem item) override;
  std::optional<std::string> GetItemText(editor::TreeItem item) override;
  void SetItemText(editor::TreeItem item, std::string_view text) override;
  editor::TreeItem GetRootItem() override;
  editor::TreeItem GetNextSibling(editor::TreeItem item) override;
  editor::TreeItem GetChildItem(editor::TreeItem item) override;
  editor::TreeItem GetParentItem(editor::TreeItem item) override;
  // The current item while it shows highlighted: a click on empty space takes the highlight
  // away and leaves no item selected. A selected place the filter took out of the view stays
  // the selected item until the selection changes.
  editor::TreeItem GetSelectedItem() override;
  void SelectItem(editor::TreeItem item) override;
  void ClearSelection() override;
  // Neither the item nor its category hidden (by the window's filter), and its category open.
  bool IsItemShown(editor::TreeItem item) override;
  bool IsExpanded(editor::TreeItem item) override;
  void SetExpanded(editor::TreeItem item, bool expanded) override;
  void DeleteAllItems() override;
  void SetRedraw(bool redraw) override;
  void SetItemToolTip(editor::TreeItem item, std::string_view text) override;
  void SetItemDetails(editor::TreeItem item, const editor::PlaceDetails& details) override;
  void SetEmptyText(std::string_view text) override;

  // The view's index of an item (invalid for kNoItem, a stale handle, and a place the filter
  // hides) and back (kNoItem for an index of no item of this tree).
  QModelIndex IndexOf(editor::TreeItem item);
  editor::TreeItem ItemAt(const QModelIndex& index) const;
  // What the view is shown for `item` in `column` and `role`, hidden or not.
  QVariant ItemData(editor::TreeItem item, int column, int role) const;
  // The category's `position`-th item in the order the view shows them, counting the places
  // the filter hides; kNoItem past its end. ChildCount counts them all.
  editor::TreeItem ChildInViewOrder(editor::TreeItem category, int position) const;
  int ChildCount(editor::TreeItem category) const;
  // Whether the filter hides the item (a place it does not match, a category left empty).
  bool IsFilteredOut(editor::TreeItem item);

  // Shows only the places `matches` takes (given the category's text, the place's label and its
  // offset text), and hides each category left without a place shown when `hideEmpty`. The
  // places and categories that are shown, counted and named.
  struct FilterShown {
    std::size_t places = 0;
    std::vector<editor::TreeItem> categories;  // those with a place shown
  };
  using PlaceMatch = std::function<bool(std::string_view section, std::string_view label,
                                        std::string_view offsetText)>;
  FilterShown Filter(const PlaceMatch& matches, bool hideEmpty);

  // The width `column` needs to show every text of the rows the view shows whole: the texts'
  // widths are estimated from a table of each byte's width, and the widest few measured as the
  // view draws them.
  int ColumnWidthNeeded(int column);

  // The label shown while the tree has no items (see SetEmptyText).
  QLabel& EmptyLabel() { return *m_pEmptyLabel; }
  // Counts every change of the items or their texts.
  std::uint64_t Changes() const { return m_nChanges; }
  // Counts the times the tree was emptied to be filled again.
  std::uint64_t Fills() const { return m_nFills; }
  // The selection the logic last learnt of: from its own calls here, or from the window's
  // handing on the user's (NoteSelectionTold), so each change reaches it once.
  editor::TreeItem SelectionTold() const { return m_hTold; }
  void NoteSelectionTold(editor::TreeItem item) { m_hTold = item; }

 private:
  class Model;
  // The item number a handle of this fill names (1-based), or 0.
  std::uint32_t Number(editor::TreeItem handle) const;
  editor::TreeItem Handle(std::uint32_t number) const;
  void ShowEmptyText();

  PlaceTreeView& m_rView;
  std::unique_ptr<Model> m_pModel;
  // The handle's upper half is the fill it belongs to, so a handle from before DeleteAllItems
  // follows nothing.
  std::uint32_t m_nGeneration = 1;
  std::uint64_t m_nChanges = 0;
  std::uint64_t m_nFills = 0;
  editor::TreeItem m_hTold = editor::kNoItem;
  // The selected place while the filter keeps it out of the view.
  std::uint32_t m_nHiddenCurrent = 0;
  bool m_bHeld = false;
  QLabel* m_pEmptyLabel;  // owned by the view's viewport
  QMetaObject::Connection m_oCurrentWatch;
};

class QtChoiceList final : public editor::ModelChoiceList {
 public:
  explicit QtChoiceList(QComboBox& widget);

  void ResetContent() override;
  void AddString(std::string_view text, editor::EntryRef entry) override;
  void SetCurSel(int index) override;
  int GetCurSel() override;
  void SetRedraw(bool redraw) override;
  void SetEnabled(bool enabled) override;
  void SetEntryUnusable(int index, std::string_view reason) override;
  void SetEntryNote(int index, std::string_view note) override;

 private:
  class Model;
  // The waiting entries merged in (see editor::ChoiceModel).
  void Settle() override;
  // The selection as the logic sees it, and showing one: while drawing is held back it waits
  // here, since the fill selects once per place and each selection costs the combo a relayout.
  int Current() const { return m_bSelectionHeld ? m_nHeldSelection : m_rWidget.currentIndex(); }
  void Show(int index);

  QComboBox& m_rWidget;
  Model* m_pModel;  // owned by the widget
  bool m_bSelectionHeld = false;
  int m_nHeldSelection = -1;
};

class QtTextField final : public editor::ITextField {
 public:
  explicit QtTextField(QLineEdit& widget) : m_rWidget(widget) {}
  void SetText(std::string_view text) override;

 private:
  QLineEdit& m_rWidget;
};

// Writes each trace line, without its line feed, as one debug message of `orvane.trace`, a
// category that is off unless enabled by the logging rules.
class QtTraceSink final : public editor::ITraceSink {
 public:
  void Trace(std::string_view line) override;
};

// Registers the window's images (":/images/..."); safe to call more than once.
void InitResources();

// 8-bit text to and from what Qt displays.
QString DisplayText(std::string_view bytes);
QByteArray Bytes(std::string_view bytes);

}  // namespace orvane::ui
