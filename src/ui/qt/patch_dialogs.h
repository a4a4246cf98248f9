// The patch dialogs of the Qt window: the title and notes asked before an export, and the
// preview of a patch before it is applied, in the pending changes' form (place, offset, now,
// after, state). They show what the editor gives and decide nothing: Apply is offered only when
// the preview says the patch can be applied.
#pragma once

#include <QDialog>

#include "editor/patch_preview.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace orvane::ui {

class PatchDetailsDialog final : public QDialog {
  Q_OBJECT
 public:
  PatchDetailsDialog(QWidget* parent, const editor::PatchDetails& suggested);
  // What the fields hold, UTF-8.
  editor::PatchDetails Details() const;

  QLineEdit& TitleEdit() { return *m_pTitle; }
  QPlainTextEdit& NotesEdit() { return *m_pNotes; }
  QPushButton& OkButton() { return *m_pOk; }

 private:
  QLineEdit* m_pTitle;
  QPlainTextEdit* m_pNotes;
  QPushButton* m_pOk;
};

class PatchPreviewDialog final : public QDialog {
  Q_OBJECT
 public:
  PatchPreviewDialog(QWidget* parent, const editor::PatchPreview& preview);

  QTreeWidget& Table() { return *m_pTable; }
  QLabel& Summary() { return *m_pSummary; }
  QPushButton& ApplyButton() { return *m_pApply; }
  QPushButton& CancelButton() { return *m_pCancel; }

 private:
  QTreeWidget* m_pTable;
  QLabel* m_pSummary;
  QPushButton* m_pApply;
  QPushButton* m_pCancel;
};

}  // namespace orvane::ui
