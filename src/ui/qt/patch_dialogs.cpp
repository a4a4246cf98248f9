// The patch dialogs (see patch_dialogs.h).
#include "ui/qt/patch_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/window_texts.h"
#include "ui/qt/qt_controls.h"
#include "ui/qt/qt_prompts.h"

namespace orvane::ui {

// Builds two dialogs from data the editor supplies: one edits a patch's title and notes, the other
// lists a patch's rows and asks for a yes or no. Both fill their widgets in the constructor and
// end through accept or reject. Text crosses into the widgets once; edited details come back
// through Details, which reads the fields at the time of the call. The widgets belong to their
// dialog through Qt's parent links, so the stored pointers are never deleted here.
PatchDetailsDialog::PatchDetailsDialog(QWidget* parent, const editor::PatchDetails& suggested)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_pTitle(new QLineEdit(this)),
      m_pNotes(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("patchDetailsDialog"));
  setWindowTitle(QStringLiteral("Export Edits as Patch"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_pTitle->setText(QString::fromUtf8(suggested.title.c_str()));
  m_pNotes->setPlainText(QString::fromUtf8(suggested.notes.c_str()));
  // Tab moves on to the buttons instead of typing a tab character into the notes.
  m_pNotes->setTabChangesFocus(true);
  form->addRow(QStringLiteral("&Title:"), m_pTitle);
  form->addRow(QStringLiteral("&Notes:"), m_pNotes);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_pOk = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  resize(420, 240);
}

editor::PatchDetails PatchDetailsDialog::Details() const {
  // A title is one line: line breaks pasted into the field become blanks.
  QString title = m_pTitle->text();
  // Works on a copy, so the field itself keeps its text. Each control character is replaced one
  // for one: "A\tB" becomes "A B", and a tab counts as much as a line break.
  for (QChar& c : title)
    if (c.category() == QChar::Other_Control)
      c = QLatin1Char(' ');
  return {title.toUtf8().toStdString(), m_pNotes->toPlainText().toUtf8().toStdString()};
}

PatchPreviewDialog::PatchPreviewDialog(QWidget* parent, const editor::PatchPreview& preview)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_pTable(new QTreeWidget(this)),
      m_pSummary(new QLabel(this)) {
  setObjectName(QStringLiteral("patchPreviewDialog"));
  QString title = QString::fromUtf8(preview.title.c_str());
  if (title.isEmpty())
    title = DisplayPath(preview.path);
  setWindowTitle(QStringLiteral("Apply Patch - ") + title);
  auto* layout = new QVBoxLayout(this);
  m_pSummary->setWordWrap(true);
  m_pSummary->setText(DisplayText(preview.summary));
  layout->addWidget(m_pSummary);
  layout->addWidget(m_pTable);
  m_pTable->setRootIsDecorated(false);
  m_pTable->setUniformRowHeights(true);
  m_pTable->setHeaderLabels({QStringLiteral("Place"), QStringLiteral("Offset"),
                             QStringLiteral("Now"), QStringLiteral("After"),
                             QStringLiteral("State")});
  m_pTable->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  for (const editor::PatchPreviewRow& change : preview.rows) {
    // Passing the table as parent appends the row and gives the table ownership, so rows keep the
    // preview's order.
    auto* row = new QTreeWidgetItem(m_pTable);
    row->setText(0, DisplayText(change.place));
    row->setText(1, QString::fromLatin1(change.offset.c_str()));
    row->setText(2, DisplayText(change.now));
    row->setText(3, DisplayText(change.after));
    const std::string_view state = editor::PatchRowStateText(change.state);
    // A string_view need not end in a null character, so the length goes along.
    row->setText(4, QString::fromLatin1(state.data(), static_cast<qsizetype>(state.size())));
    // Just these two states are set in bold, and in the State column alone.
    if (change.state == editor::PatchRowState::Conflict ||
        change.state == editor::PatchRowState::OutsideImage) {
      QFont font = row->font(4);
      font.setBold(true);
      row->setFont(4, font);
    }
  }
  auto* buttons = new QDialogButtonBox(this);
  m_pApply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
  // Both standard buttons carry the reject role; the word changes to Close when there is nothing
  // to cancel.
  m_pCancel =
      buttons->addButton(preview.CanApply() ? QDialogButtonBox::Cancel : QDialogButtonBox::Close);
  // The default follows the same test, so Enter goes to Close rather than to a disabled Apply.
  m_pApply->setEnabled(preview.CanApply());
  (preview.CanApply() ? m_pApply : m_pCancel)->setDefault(true);
  layout->addWidget(buttons);
  connect(m_pApply, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(640, 320);
}

}  // namespace orvane::ui
