// The pending changes window (see pending_changes_dialog.h).
#include "ui/qt/pending_changes_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/place_status.h"
#include "editor/window_texts.h"
#include "ui/qt/qt_controls.h"

namespace orvane::ui {
namespace {

// Lists the pending changes in a flat table and reports which one the user picks. SetRows rebuilds
// the table and stores each change's tree item under this role; a click or activation reads it
// back and passes it to m_fnOnChosen. The dialog keeps no copy of the changes, so it shows the
// state of the last SetRows call.
constexpr int kItemRole = Qt::UserRole;  // the row's editor::TreeItem

}  // namespace

PendingChangesDialog::PendingChangesDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_pTable(new QTreeWidget(this)),
      m_pSummary(new QLabel(this)) {
  setObjectName(QStringLiteral("pendingChangesDialog"));
  setWindowTitle(QStringLiteral("Pending Changes"));
  // Non-modal, so the editor stays usable while the list is open.
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pSummary);
  layout->addWidget(m_pTable);
  m_pTable->setRootIsDecorated(false);
  m_pTable->setUniformRowHeights(true);
  m_pTable->setHeaderLabels({QStringLiteral("Place"), QStringLiteral("Offset"),
                             QStringLiteral("From"), QStringLiteral("To")});
  m_pTable->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  resize(560, 260);
  // The callback is looked up at each choice, so it may be set after construction; calling an
  // empty std::function would throw.
  const auto choose = [this](QTreeWidgetItem* row) {
    if (row != nullptr && m_fnOnChosen)
      m_fnOnChosen(row->data(0, kItemRole).value<editor::TreeItem>());
  };
  connect(m_pTable, &QTreeWidget::itemClicked, this,
          [choose](QTreeWidgetItem* row) { choose(row); });
  // A double click can raise both signals, so the callback must bear repeated calls for one row.
  connect(m_pTable, &QTreeWidget::itemActivated, this,
          [choose](QTreeWidgetItem* row) { choose(row); });
}

void PendingChangesDialog::SetRows(const std::vector<editor::COrvaneDlg::PendingChange>& rows) {
  // Deletes the old row objects; pointers to them end here.
  m_pTable->clear();
  for (const editor::COrvaneDlg::PendingChange& change : rows) {
    auto* row = new QTreeWidgetItem(m_pTable);
    row->setText(0, DisplayText(change.place));
    row->setText(1, QString::fromLatin1(editor::OffsetText(change.offset).c_str()));
    row->setText(2, DisplayText(change.from));
    row->setText(3, DisplayText(change.to));
    // Kept on column 0, where the choice handler reads it whichever column was clicked.
    row->setData(0, kItemRole, QVariant::fromValue(change.item));
  }
  m_pSummary->setText(DisplayText(editor::PendingChangesSummary(rows.size())));
}

}  // namespace orvane::ui
