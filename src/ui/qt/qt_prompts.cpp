// The prompts over Qt (see qt_prompts.h). Long work runs as the editor's long task says; this
// window only waits in its event loop and shows the progress dialog.
#include "ui/qt/qt_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "ui/qt/patch_dialogs.h"
#include "ui/qt/qt_controls.h"

namespace orvane::ui {

namespace {

// Captions the message boxes only; file dialogs take their title from the request they are shown
// with.
QString Caption() {
  // The executable's name without extension, as Qt derives it.
  return QCoreApplication::applicationName();
}

}  // namespace

// Each call makes a fresh object that the caller owns. QSettings objects of one process that name
// the same organisation and application see each other's values at once, so a directory stored
// through one is read back through the next.
std::unique_ptr<QSettings> Settings() {
  return std::make_unique<QSettings>(QStringLiteral("Orvane"), QStringLiteral("Orvane"));
}

// Encodes as QFile does for file names, so the bytes can go to the platform's file functions.
// Separators stay as they come: DisplayPath is not undone in that respect.
std::string LocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// The size is passed along because a view need not end in a null. On Windows "C:/maps/a.map" comes
// out as "C:\maps\a.map"; elsewhere the separators stay as they are.
QString DisplayPath(std::string_view path) {
  return QDir::toNativeSeparators(
      QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
}

// ---- Real dialogs ---------------------------------------------------------------------------

FileRequest QtFileRequest(const editor::FileRequest& request) {
  // Titles, filter labels and the suffix are read as UTF-8, while the directory and the suggested
  // name go through the file name encoding. The filters keep the order of the editor's request,
  // which AskSavePath relies on to turn a chosen label back into an index.
  FileRequest shown;
  shown.title = QString::fromUtf8(request.title.c_str());
  shown.directory = DisplayPath(request.directory);
  shown.suggestedName = DisplayPath(request.suggestedName);
  for (const editor::FileFilter& filter : request.filters)
    shown.filters << QString::fromUtf8(filter.Label().c_str());
  // value() gives an empty string for an index outside the list, and Prepare then leaves the
  // dialog's own first choice of filter alone.
  shown.selectedFilter = shown.filters.value(static_cast<qsizetype>(request.selectedFilter));
  shown.defaultSuffix = QString::fromUtf8(request.defaultExtension.c_str());
  return shown;
}

namespace {

// The order matters: a filter can be selected only once the list holds it, and the directory is
// set before the name so that a bare file name is taken relative to it. Empty fields are skipped,
// which keeps the dialog's defaults.
void Prepare(QFileDialog& dialog, const FileRequest& request) {
  dialog.setWindowTitle(request.title);
  dialog.setNameFilters(request.filters);
  if (!request.selectedFilter.isEmpty())
    dialog.selectNameFilter(request.selectedFilter);
  if (!request.directory.isEmpty())
    dialog.setDirectory(request.directory);
  if (!request.suggestedName.isEmpty())
    dialog.selectFile(request.suggestedName);
  dialog.setDefaultSuffix(request.defaultSuffix);
}

// Where the next dialog starts when no map is open, kept between runs.
QString LastDirectory() {
  // A key that was never stored gives an empty string, so callers must accept an empty directory
  // on the first run.
  return Settings()->value(QStringLiteral("files/lastDirectory")).toString();
}

void RememberDirectory(const QString& chosen) {
  // The chosen path goes to the editor in its 8-bit form and the result comes back as display
  // text, the form in which LastDirectory reads it and its callers encode it again.
  Settings()->setValue(QStringLiteral("files/lastDirectory"),
                       DisplayPath(editor::RememberedDirectory(LocalPath(chosen))));
}

}  // namespace

std::optional<QString> QtUserDialogs::OpenFileName(QWidget* parent, const FileRequest& request) {
  QFileDialog dialog(parent);
  Prepare(dialog, request);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name of a missing file is passed on, so the open reports it as it reports any other.
  dialog.setFileMode(QFileDialog::AnyFile);
  // The list is checked as well as the result because constFirst() must not be called on an empty
  // list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtUserDialogs::CatalogueFileName(QWidget* parent,
                                                        const FileRequest& request) {
  QFileDialog dialog(parent);
  Prepare(dialog, request);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Unlike in OpenFileName, the dialog itself refuses a name that does not exist and stays open.
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<FileAnswer> QtUserDialogs::SaveFileName(QWidget* parent, const FileRequest& request) {
  QFileDialog dialog(parent);
  Prepare(dialog, request);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The overwrite confirmation is on unless DontConfirmOverwrite is set; say so, not assume.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  // The filter goes back as its label text; AskSavePath looks that text up in the list it showed.
  return FileAnswer{dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

void QtUserDialogs::Message(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, Caption(), text, QMessageBox::Ok, parent);
  // Texts name files and entries, which may hold what reads as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtUserDialogs::Information(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, Caption(), text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

editor::IPrompts::UnsavedChoice QtUserDialogs::AskSaveChanges(QWidget* parent,
                                                              const QString& question) {
  QMessageBox box(QMessageBox::Warning, Caption(), question,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Save);
  // Escape and the close box count as Cancel, and so does any other result through the default
  // case below, so edits are discarded only when Discard itself is pressed.
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Save:
      return editor::IPrompts::UnsavedChoice::Save;
    case QMessageBox::Discard:
      return editor::IPrompts::UnsavedChoice::Discard;
    default:
      return editor::IPrompts::UnsavedChoice::Cancel;
  }
}

std::optional<editor::PatchDetails> QtUserDialogs::PatchDetails(
    QWidget* parent, const editor::PatchDetails& suggested) {
  PatchDetailsDialog dialog(parent, suggested);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.Details();
}

editor::PreviewChoice QtUserDialogs::PatchPreview(QWidget* parent,
                                                  const editor::PatchPreview& preview) {
  PatchPreviewDialog dialog(parent, preview);
  // Apply comes only from accepting the dialog; Escape or closing it rejects it and so gives
  // Cancel.
  return dialog.exec() == QDialog::Accepted ? editor::PreviewChoice::Apply
                                            : editor::PreviewChoice::Cancel;
}

// ---- Progress dialog ------------------------------------------------------------------------

LongTaskDialog::LongTaskDialog(QWidget* parent, const QString& title)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_pBar(new QProgressBar(this)) {
  setObjectName(QStringLiteral("longTaskDialog"));
  setWindowTitle(title);
  // Modality has to be set before the dialog is shown to take effect. It blocks input to the
  // application's other windows even though the dialog is opened with show(), which returns at
  // once.
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(title + QStringLiteral("..."), this);
  layout->addWidget(label);
  // QProgressBar ignores a value outside its range, so SetPercent(120) would leave the bar, and
  // Percent(), at the previous value.
  m_pBar->setRange(0, 100);
  m_pBar->setValue(0);
  m_pBar->setMinimumWidth(300);
  layout->addWidget(m_pBar);
  // Taken last, when the layout holds both the label and the bar with its minimum width; an
  // earlier size hint would be too small.
  setFixedSize(sizeHint());
}

void LongTaskDialog::SetPercent(int percent) {
  m_pBar->setValue(percent);
}

int LongTaskDialog::Percent() const {
  return m_pBar->value();
}

// ---- Prompts --------------------------------------------------------------------------------

QtPrompts::QtPrompts(QWidget& window, IUserDialogs& dialogs)
    : m_rWindow(window), m_rDialogs(dialogs), m_oRunner(m_oClock) {}

FileRequest QtPrompts::OpenRequest(std::string_view current) {
  return QtFileRequest(editor::OpenMapRequest(current, LocalPath(LastDirectory())));
}

// Builds the same request as AskSavePath, which repeats the call because it also needs the
// editor's form of it for ChosenForm. Change both together.
FileRequest QtPrompts::SaveRequest(SaveDialog dialog, std::string_view current, MapForm form) {
  return QtFileRequest(editor::SaveMapRequest(dialog, current, form, LocalPath(LastDirectory()),
                                              editor::DialogStyle::Working));
}

// The whole sentence goes through DisplayPath because it is built from the document's path, which
// is held in the file name encoding.
QString QtPrompts::UnsavedQuestion(UnsavedContext context) const {
  return DisplayPath(editor::UnsavedChangesQuestion(context, m_strDocument));
}

std::optional<std::string> QtPrompts::AskOpenPath(std::string_view current) {
  const std::optional<QString> path = m_rDialogs.OpenFileName(&m_rWindow, OpenRequest(current));
  // An empty path counts as cancelled. The directory is remembered only after this check, so a
  // cancelled dialog leaves the stored one unchanged.
  if (!path || path->isEmpty())
    return std::nullopt;
  RememberDirectory(*path);
  return LocalPath(*path);
}

std::optional<editor::IPrompts::SavePath> QtPrompts::AskSavePath(SaveDialog dialog,
                                                                 std::string_view current,
                                                                 MapForm form) {
  const editor::FileRequest request = editor::SaveMapRequest(
      dialog, current, form, LocalPath(LastDirectory()), editor::DialogStyle::Working);
  const FileRequest shown = QtFileRequest(request);
  const std::optional<FileAnswer> answer = m_rDialogs.SaveFileName(&m_rWindow, shown);
  if (!answer || answer->path.isEmpty())
    return std::nullopt;
  RememberDirectory(answer->path);
  // Finds which filter was in force by its label; of two equal labels the first wins. With three
  // filters, the second one's label gives 1, while a label not in the list gives -1, which is
  // passed on as 3, one past the last filter, and so names none of them.
  const qsizetype chosen = shown.filters.indexOf(answer->filter);
  return SavePath{
      LocalPath(answer->path),
      editor::ChosenForm(
          request, chosen < 0 ? request.filters.size() : static_cast<std::size_t>(chosen), form)};
}

void QtPrompts::ShowMessage(std::string_view text) {
  m_rDialogs.Message(&m_rWindow,
                     QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

void QtPrompts::ShowInformation(std::string_view text) {
  m_rDialogs.Information(&m_rWindow,
                         QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

void QtPrompts::ClearFilter() {
  // The handlers are optional, and calling an empty std::function throws, so each one is tested
  // before use.
  if (m_fnOnClearFilter)
    m_fnOnClearFilter();
}

editor::IPrompts::UnsavedChoice QtPrompts::AskSaveChanges(UnsavedContext context) {
  return m_rDialogs.AskSaveChanges(&m_rWindow, UnsavedQuestion(context));
}

namespace {

// The window's side of a long task: its event loop, the user's input held back until the
// progress dialog shows, and that dialog, modal, after.
class QtLongTaskWindow final : public editor::ILongTaskWindow {
 public:
  explicit QtLongTaskWindow(QWidget& window) : m_rWindow(window) {}

  void Wait(std::chrono::milliseconds most) override {
    // Before the dialog shows, clicks and keys are held back; Qt keeps them queued rather than
    // dropping them. Once it shows, all events are let through, and its modality keeps them from
    // the window behind.
    const QEventLoop::ProcessEventsFlags flags =
        m_pDialog != nullptr ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    // A zero wait handles what is already pending and returns without blocking.
    if (most.count() == 0) {
      QCoreApplication::processEvents(flags);
      return;
    }
    QEventLoop loop;
    // The loop is the timer's receiver, so a timer that outlives the loop calls nothing.
    QTimer::singleShot(static_cast<int>(most.count()), &loop, &QEventLoop::quit);
    loop.exec(flags);
  }
  bool ShowProgress(std::string_view title) override {
    m_pDialog = std::make_unique<LongTaskDialog>(&m_rWindow, DisplayText(title));
    // show() rather than exec(), so control returns to the runner, whose further calls to Wait
    // keep the dialog painted.
    m_pDialog->show();
    return true;
  }
  // Valid only between ShowProgress and HideProgress, since the dialog exists only then.
  void SetProgress(int percent) override { m_pDialog->SetPercent(percent); }
  void HideProgress() override {
    m_pDialog->hide();
    // Dropping the dialog also puts Wait back to holding the user's input.
    m_pDialog.reset();
  }

 private:
  QWidget& m_rWindow;
  std::unique_ptr<LongTaskDialog> m_pDialog;
};

}  // namespace

void QtPrompts::RunLongTask(std::string_view title,
                            const std::function<void(const ProgressFn&)>& work) {
  // Made anew for each run, so every task starts without a dialog, and one still up is destroyed
  // if the work throws. The runner is a member instead, because Busy() asks it while the work
  // runs.
  QtLongTaskWindow window(m_rWindow);
  m_oRunner.Run(window, title, work);
}

void QtPrompts::SetDocument(std::string_view path, bool modified) {
  // Copied, since the view may not outlive the call and UnsavedQuestion reads the path later.
  m_strDocument = std::string(path);
  // Qt draws the mark itself where the title holds "[*]", as the window's modified state says.
  m_rWindow.setWindowTitle(DisplayPath(editor::DocumentTitle(path, !path.empty(), "[*]")));
  // Follows the title because Qt warns when a window is marked modified while its title has no
  // "[*]".
  m_rWindow.setWindowModified(modified);
  // Called for every change with a path, also when only `modified` differs, so the handler must
  // cope with the same path again. An empty path is not passed on.
  if (m_fnOnDocument && !path.empty())
    m_fnOnDocument(DisplayPath(path));
}

void QtPrompts::Repaint() {
  // Only schedules a paint: it happens when the event loop next runs, and several calls before
  // that are merged into one.
  m_rWindow.update();
}

std::optional<std::string> QtPrompts::AskCataloguePath() {
  const std::optional<QString> path = m_rDialogs.CatalogueFileName(
      &m_rWindow, QtFileRequest(editor::OpenCatalogueRequest(LocalPath(LastDirectory()))));
  if (!path || path->isEmpty())
    return std::nullopt;
  RememberDirectory(*path);
  return LocalPath(*path);
}

std::optional<editor::PatchDetails> QtPrompts::AskPatchDetails(
    const editor::PatchDetails& suggested) {
  return m_rDialogs.PatchDetails(&m_rWindow, suggested);
}

std::optional<std::string> QtPrompts::AskPatchSavePath(std::string_view current) {
  // The answer's filter is not used here: a patch save returns the path alone, with no form to
  // choose.
  const std::optional<FileAnswer> answer = m_rDialogs.SaveFileName(
      &m_rWindow, QtFileRequest(editor::SavePatchRequest(current, LocalPath(LastDirectory()),
                                                         editor::DialogStyle::Working)));
  if (!answer || answer->path.isEmpty())
    return std::nullopt;
  RememberDirectory(answer->path);
  return LocalPath(answer->path);
}

std::optional<std::string> QtPrompts::AskPatchOpenPath(std::string_view current) {
  // Shares OpenFileName with the map prompt, so a typed name of a missing patch file is returned
  // too and the caller has to handle it.
  const std::optional<QString> path = m_rDialogs.OpenFileName(
      &m_rWindow, QtFileRequest(editor::OpenPatchRequest(current, LocalPath(LastDirectory()))));
  if (!path || path->isEmpty())
    return std::nullopt;
  RememberDirectory(*path);
  return LocalPath(*path);
}

editor::PreviewChoice QtPrompts::ShowPatchPreview(const editor::PatchPreview& preview) {
  const editor::PreviewChoice choice = m_rDialogs.PatchPreview(&m_rWindow, preview);
  // Only a preview that offers Apply can be answered with it.
  return preview.CanApply() ? choice : editor::PreviewChoice::Cancel;
}

void QtPrompts::ShowStatus(const editor::StatusTexts& texts) {
  if (m_fnOnStatus)
    m_fnOnStatus(texts);
}

void QtPrompts::ShowStatusMessage(std::string_view text) {
  if (m_fnOnStatusMessage)
    m_fnOnStatusMessage(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace orvane::ui
