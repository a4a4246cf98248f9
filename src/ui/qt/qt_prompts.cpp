// The prompts over Qt (see qt_prompts.h). Long work runs on a std::thread; the user-interface
// thread only polls shared atomics, so the work's progress calls never touch a widget.
#include "ui/qt/qt_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "ui/qt/editor_window.h"
#include "ui/qt/qt_controls.h"

namespace orvane::ui {

namespace {

QString Caption() {
  // The executable's name without extension, as Qt derives it.
  return QCoreApplication::applicationName();
}

// What the worker shares with the user-interface thread.
struct TaskState {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> finished{false};
  std::exception_ptr error;  // written by the worker before `finished`, read after it

  int Percent() const {
    const std::uint64_t t = total.load(std::memory_order_relaxed);
    const std::uint64_t d = done.load(std::memory_order_relaxed);
    if (t == 0)
      return 0;
    const double percent = 100.0 * static_cast<double>(d) / static_cast<double>(t);
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
  }
};

constexpr int kPollMs = 20;

}  // namespace

std::string LocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString DisplayPath(std::string_view path) {
  return QDir::toNativeSeparators(
      QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
}

// ---- Real dialogs ---------------------------------------------------------------------------

QString QtUserDialogs::MapFileFilter() {
  return QStringLiteral("Zephron Map File (*.map)");
}

QString QtUserDialogs::AllFilesFilter() {
  return QStringLiteral("All files (*)");
}

namespace {

void Prepare(QFileDialog& dialog, const FileRequest& request) {
  dialog.setWindowTitle(request.title);
  dialog.setNameFilters(request.filters);
  if (!request.selectedFilter.isEmpty())
    dialog.selectNameFilter(request.selectedFilter);
  if (!request.directory.isEmpty())
    dialog.setDirectory(request.directory);
  if (!request.suggestedName.isEmpty())
    dialog.selectFile(request.suggestedName);
}

// Where the next dialog starts when no map is open.
void RememberDirectory(const QString& chosen) {
  Settings()->setValue(QStringLiteral("files/lastDirectory"), QFileInfo(chosen).absolutePath());
}

}  // namespace

std::optional<QString> QtUserDialogs::OpenFileName(QWidget* parent, const FileRequest& request) {
  QFileDialog dialog(parent);
  Prepare(dialog, request);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name of a missing file is passed on, so the open reports it as it reports any other.
  dialog.setFileMode(QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtUserDialogs::CatalogueFileName(QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("Open Catalogue"), QString(),
                     QStringLiteral("Catalogue (*.ini);;All files (*)"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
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
  return FileAnswer{dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

void QtUserDialogs::Message(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, Caption(), text, QMessageBox::Ok, parent);
  box.exec();
}

void QtUserDialogs::Information(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, Caption(), text, QMessageBox::Ok, parent);
  box.exec();
}

editor::IPrompts::UnsavedChoice QtUserDialogs::AskSaveChanges(QWidget* parent,
                                                              const QString& question) {
  QMessageBox box(QMessageBox::Warning, Caption(), question,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setDefaultButton(QMessageBox::Save);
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

// ---- Progress dialog ------------------------------------------------------------------------

LongTaskDialog::LongTaskDialog(QWidget* parent, const QString& title)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_bar(new QProgressBar(this)) {
  setObjectName(QStringLiteral("longTaskDialog"));
  setWindowTitle(title);
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(title + QStringLiteral("..."), this);
  layout->addWidget(label);
  m_bar->setRange(0, 100);
  m_bar->setValue(0);
  m_bar->setMinimumWidth(300);
  layout->addWidget(m_bar);
  setFixedSize(sizeHint());
}

void LongTaskDialog::SetPercent(int percent) {
  m_bar->setValue(percent);
}

int LongTaskDialog::Percent() const {
  return m_bar->value();
}

// ---- Prompts --------------------------------------------------------------------------------

QtPrompts::QtPrompts(QWidget& window, IUserDialogs& dialogs)
    : m_window(window), m_dialogs(dialogs) {}

namespace {

// The directory a dialog starts in: the open map's, else the last one a dialog was accepted in.
QString StartDirectory(std::string_view current) {
  if (!current.empty())
    return QFileInfo(DisplayPath(current)).absolutePath();
  return Settings()->value(QStringLiteral("files/lastDirectory")).toString();
}

}  // namespace

QString QtPrompts::FormFilter(MapForm form) {
  return form == MapForm::Compressed ? QStringLiteral("Zephron Map File, compressed (*.map)")
                                     : QStringLiteral("Zephron Map File, plain (*.map)");
}

FileRequest QtPrompts::OpenRequest(std::string_view current) {
  return FileRequest{QStringLiteral("Open Map"),
                     StartDirectory(current),
                     QString(),
                     {QtUserDialogs::MapFileFilter(), QtUserDialogs::AllFilesFilter()},
                     QString()};
}

FileRequest QtPrompts::SaveRequest(SaveDialog dialog, std::string_view current, MapForm form) {
  FileRequest request;
  request.directory = StartDirectory(current);
  if (!current.empty())
    request.suggestedName = QFileInfo(DisplayPath(current)).fileName();
  request.filters = {QtUserDialogs::MapFileFilter(), QtUserDialogs::AllFilesFilter()};
  switch (dialog) {
    case SaveDialog::Plain:
      request.title = QStringLiteral("Save Map (plain)");
      break;
    case SaveDialog::Compressed:
      request.title = QStringLiteral("Save Map (compressed)");
      break;
    case SaveDialog::SaveAs:
      // The form is chosen with the filter; "All files" keeps the one offered.
      request.title = QStringLiteral("Save Map As");
      request.filters = {FormFilter(MapForm::Plain), FormFilter(MapForm::Compressed),
                         QtUserDialogs::AllFilesFilter()};
      request.selectedFilter = FormFilter(form);
      break;
  }
  return request;
}

QString QtPrompts::UnsavedQuestion(UnsavedContext context) const {
  return DisplayPath(editor::UnsavedChangesQuestion(context, m_document));
}

std::optional<std::string> QtPrompts::AskOpenPath(std::string_view current) {
  const std::optional<QString> path = m_dialogs.OpenFileName(&m_window, OpenRequest(current));
  if (!path || path->isEmpty())
    return std::nullopt;
  RememberDirectory(*path);
  return LocalPath(*path);
}

std::optional<editor::IPrompts::SavePath> QtPrompts::AskSavePath(SaveDialog dialog,
                                                                 std::string_view current,
                                                                 MapForm form) {
  const std::optional<FileAnswer> answer =
      m_dialogs.SaveFileName(&m_window, SaveRequest(dialog, current, form));
  if (!answer || answer->path.isEmpty())
    return std::nullopt;
  RememberDirectory(answer->path);
  MapForm chosen = form;
  if (dialog == SaveDialog::SaveAs && answer->filter == FormFilter(MapForm::Plain))
    chosen = MapForm::Plain;
  else if (dialog == SaveDialog::SaveAs && answer->filter == FormFilter(MapForm::Compressed))
    chosen = MapForm::Compressed;
  return SavePath{LocalPath(answer->path), chosen};
}

void QtPrompts::ShowMessage(std::string_view text) {
  m_dialogs.Message(&m_window,
                    QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

void QtPrompts::ShowInformation(std::string_view text) {
  m_dialogs.Information(&m_window,
                        QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

void QtPrompts::ClearFilter() {
  if (onClearFilter)
    onClearFilter();
}

editor::IPrompts::UnsavedChoice QtPrompts::AskSaveChanges(UnsavedContext context) {
  return m_dialogs.AskSaveChanges(&m_window, UnsavedQuestion(context));
}

void QtPrompts::RunLongTask(std::string_view title,
                            const std::function<void(const ProgressFn&)>& work) {
  if (m_busy) {
    // Work started from inside other work already sits behind the first one's dialog.
    work(ProgressFn{});
    return;
  }
  auto state = std::make_shared<TaskState>();
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(kPollMs);

  std::thread worker;
  try {
    worker = std::thread([&work, state] {
      const ProgressFn progress = [state](std::uint64_t done, std::uint64_t total) {
        state->total.store(total, std::memory_order_relaxed);
        state->done.store(done, std::memory_order_relaxed);
      };
      try {
        work(progress);
      } catch (...) {
        state->error = std::current_exception();
      }
      state->finished.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the work runs here, the window waiting for it, rather than not
    // at all or leaving the window busy for good.
    work(ProgressFn{});
    return;
  }
  m_busy = true;

  // Phase one: up to the delay, events run but user input waits, so no command can start.
  QElapsedTimer clock;
  clock.start();
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (state->finished.load(std::memory_order_acquire) || clock.elapsed() >= kProgressDelayMs)
      loop.quit();
  });
  poll.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  poll.disconnect();

  // Phase two: the work is still running; a modal dialog keeps every other command out.
  if (!state->finished.load(std::memory_order_acquire)) {
    LongTaskDialog dialog(&m_window, DisplayText(title));
    dialog.SetPercent(state->Percent());
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      dialog.SetPercent(state->Percent());
      if (state->finished.load(std::memory_order_acquire))
        loop.quit();
    });
    dialog.show();
    loop.exec();
    poll.disconnect();
    dialog.hide();
  }
  poll.stop();
  worker.join();
  m_busy = false;
  if (state->error)
    std::rethrow_exception(state->error);
}

void QtPrompts::SetDocument(std::string_view path, bool modified) {
  m_document = std::string(path);
  if (path.empty()) {
    m_window.setWindowTitle(QStringLiteral("Orvane"));
  } else {
    const QString name = QFileInfo(DisplayPath(path)).fileName();
    m_window.setWindowTitle(name + QStringLiteral("[*] - Orvane"));
  }
  m_window.setWindowModified(modified);
  if (onDocument && !path.empty())
    onDocument(DisplayPath(path));
}

void QtPrompts::Repaint() {
  m_window.update();
}

std::optional<std::string> QtPrompts::AskCataloguePath() {
  const std::optional<QString> path = m_dialogs.CatalogueFileName(&m_window);
  if (!path || path->isEmpty())
    return std::nullopt;
  return LocalPath(*path);
}

void QtPrompts::ShowStatus(const editor::StatusTexts& texts) {
  if (onStatus)
    onStatus(texts);
}

void QtPrompts::ShowStatusMessage(std::string_view text) {
  if (onStatusMessage)
    onStatusMessage(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace orvane::ui
