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

  QLineEdit& TitleEdit() { return *m_title; }
  QPlainTextEdit& NotesEdit() { return *m_notes; }
  QPushButton& OkButton() { return *m_ok; }

 private:
  QLineEdit* m_title;
  QPlainTextEdit* m_notes;
  QPushButton* m_ok;
};

class PatchPreviewDialog final : public QDialog {
  Q_OBJECT
 public:
  PatchPreviewDialog(QWidget* parent, const editor::PatchPreview& preview);

  QTreeWidget& Table() { return *m_table; }
  QLabel& Summary() { return *m_summary; }
  QPushButton& ApplyButton() { return *m_apply; }
  QPushButton& CancelButton() { return *m_cancel; }

 private:
  QTreeWidget* m_table;
  QLabel* m_summary;
  QPushButton* m_apply;
  QPushButton* m_cancel;
};

}  // namespace orvane::ui
