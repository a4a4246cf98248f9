// A row of the window's tree as the tests read and drive it: a category or a place, named by its
// item and read through the view's model, as the view reads it to paint. A row the filter hides
// has no index in the view; it is still read, from the same texts, as the tree keeps them.
#pragma once

#include <QIcon>
#include <QItemSelectionModel>
#include <QModelIndex>
#include <QString>
#include <QVariant>

#include "ui/qt/qt_controls.h"

namespace orvane::ui::test {

class TreeRow {
 public:
  TreeRow() = default;
  TreeRow(QtItemTree& tree, PlaceTreeView& view, editor::TreeItem item)
      : m_pTree(&tree), m_pView(&view), m_hItem(item) {}

  // `row->text(0)` reads as it did on the toolkit's own items.
  const TreeRow* operator->() const { return this; }
  bool operator==(const TreeRow& other) const { return m_hItem == other.m_hItem; }
  bool IsNull() const { return m_hItem == editor::kNoItem; }

  editor::TreeItem Item() const { return m_hItem; }
  // The view's index of the row in `column`; invalid while the filter hides it.
  QModelIndex Index(int column = 0) const {
    if (m_pTree == nullptr)
      return {};
    const QModelIndex index = m_pTree->IndexOf(m_hItem);
    return column == 0 || !index.isValid() ? index : index.siblingAtColumn(column);
  }

  QVariant data(int column, int role) const {
    const QModelIndex index = Index(column);
    if (index.isValid())
      return index.data(role);
    return m_pTree == nullptr ? QVariant() : m_pTree->ItemData(m_hItem, column, role);
  }
  QString text(int column) const { return data(column, Qt::DisplayRole).toString(); }
  QString toolTip(int column) const { return data(column, Qt::ToolTipRole).toString(); }
  QIcon icon(int column) const { return data(column, Qt::DecorationRole).value<QIcon>(); }
  bool isHidden() const { return m_pTree != nullptr && m_pTree->IsFilteredOut(m_hItem); }
  bool isExpanded() const { return m_pView != nullptr && m_pView->isExpanded(Index()); }
  void setExpanded(bool expanded) const { m_pView->setExpanded(Index(), expanded); }
  bool isSelected() const {
    return m_pView != nullptr && Index().isValid() &&
           m_pView->selectionModel()->isSelected(Index());
  }
  int childCount() const { return m_pTree == nullptr ? 0 : m_pTree->ChildCount(m_hItem); }
  // The `position`-th place in the view's order, those the filter hides counted.
  TreeRow child(int position) const {
    return {*m_pTree, *m_pView, m_pTree->ChildInViewOrder(m_hItem, position)};
  }

 private:
  QtItemTree* m_pTree = nullptr;
  PlaceTreeView* m_pView = nullptr;
  editor::TreeItem m_hItem = editor::kNoItem;
};

// The `row`-th category in the view's order, hidden ones counted.
inline TreeRow RootRow(QtItemTree& tree, PlaceTreeView& view, int row) {
  return {tree, view, tree.ItemAt(view.model()->index(row, 0))};
}

// The view's current row (none: a null row).
inline TreeRow CurrentRow(QtItemTree& tree, PlaceTreeView& view) {
  return {tree, view, tree.ItemAt(view.currentIndex())};
}

}  // namespace orvane::ui::test
