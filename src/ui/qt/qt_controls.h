// The controls vocabulary over Qt widgets: the item tree, the "Change To:" list, the map-name
// field and the trace sink.
//
// Texts cross this layer as 8-bit strings and must come back byte for byte, whatever their
// encoding, because the logic finds catalogue entries by them. So every item keeps its original
// bytes, and the list sorts and searches those bytes, never the decoded display text. Each item
// and entry also keeps the editor's entry number beside it. Changes made from code block the
// widgets' own signals: only the user's acts reach the handlers.
//
// A catalogue has hundreds of thousands of places. A tree item therefore holds only the bytes it
// was handed and answers the view's questions from them: the texts the view shows, its pictures
// and tooltips are made when it asks (to paint a row, mostly), not kept as toolkit values in
// every column. Items are found by number, not through a map of pointers.
#pragma once

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTreeWidget>
#include <array>
#include <memory>
#include <string>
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

class QtItemTree final : public editor::IItemTree {
 public:
  QtItemTree(QTreeWidget& widget, const TreeImages& images);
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
  // away and leaves no item selected.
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

  // The handle of a widget item (kNoItem for null and for an item no QtItemTree made) and
  // back; a handle this tree did not hand out, or one deleted since, gives null.
  static editor::TreeItem Handle(const QTreeWidgetItem* item);
  QTreeWidgetItem* Item(editor::TreeItem handle) const;

  // The label shown while the tree has no items (see SetEmptyText).
  QLabel& EmptyLabel() { return *m_pEmptyLabel; }
  // Counts every change of the items or their texts: what was read from them while it stays
  // the same is still what they hold.
  std::uint64_t Changes() const { return m_nChanges; }
  // Counts the times the tree was emptied to be filled again.
  std::uint64_t Fills() const { return m_nFills; }
  // The selection the logic last learnt of: from its own calls here, or from the window's
  // handing on the user's (NoteSelectionTold), so each change reaches it once.
  editor::TreeItem SelectionTold() const { return m_hTold; }
  void NoteSelectionTold(editor::TreeItem item) { m_hTold = item; }

 private:
  class PlaceItem;
  // What every item shows the same way, shared by all of them; the widget's items may outlive
  // this tree.
  struct Looks {
    std::array<QIcon, TreeImages::kCount> icons;
    QIcon problemIcon;
  };
  PlaceItem* Place(editor::TreeItem handle) const;
  void ShowEmptyText();

  QTreeWidget& m_rWidget;
  std::shared_ptr<const Looks> m_pLooks;
  // Every item by the number in its handle, which is its place in the insertion order (the
  // catalogue's, kept apart from the widget: the user may sort the view, and asking a widget item
  // for its index is linear). The handle's upper half is the fill it belongs to, so a handle
  // from before DeleteAllItems follows nothing.
  std::vector<PlaceItem*> m_vItems;
  std::uint32_t m_nGeneration = 1;
  PlaceItem* m_pFirstRoot = nullptr;
  PlaceItem* m_pLastRoot = nullptr;
  std::uint64_t m_nChanges = 0;
  std::uint64_t m_nFills = 0;
  editor::TreeItem m_hTold = editor::kNoItem;
  bool m_bSortingWanted = false;
  bool m_bHeld = false;
  QList<QTreeWidgetItem*> m_vPendingRoots;  // owned until they join the widget
  QLabel* m_pEmptyLabel;                    // owned by the widget's viewport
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
