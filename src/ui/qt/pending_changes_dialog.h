// The pending changes: every place whose identifier differs from the last open or save, in a
// window of its own beside the editor (the editor's window is a dialog, so it has no docks).
//
// It shows what the logic's query gives and decides nothing: choosing a row only asks the
// editor to select that row's item, as a click in the tree would.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "editor/orvane_dlg.h"

class QTreeWidget;
class QTreeWidgetItem;
class QLabel;

namespace orvane::ui {

class PendingChangesDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit PendingChangesDialog(QWidget* parent);

  // Shows `rows`, replacing what was shown.
  void SetRows(const std::vector<editor::COrvaneDlg::PendingChange>& rows);
  // Called with a row's item when the user chooses the row (click or Enter).
  std::function<void(editor::TreeItem)> m_fnOnChosen;

  QTreeWidget& Table() { return *m_pTable; }

 private:
  QTreeWidget* m_pTable;
  QLabel* m_pSummary;
};

}  // namespace orvane::ui
