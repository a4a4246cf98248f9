// The prompts of the controls vocabulary over Qt: file dialogs, message boxes, the unsaved-edits
// question, long work behind a progress dialog, and the window's title.
//
// The four questions that need a person go through IUserDialogs, so tests replace exactly those
// and keep the rest real: the progress dialog, the title and the repaint are the window's own
// behaviour and are tested as such.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "editor/controls.h"
#include "editor/file_requests.h"
#include "editor/long_task.h"

class QProgressBar;
class QSettings;
class QWidget;

namespace orvane::ui {

// What a file dialog is shown with (an editor::FileRequest in Qt's terms): its title, where it
// starts, the name it suggests, its filters with the one chosen at first, and the extension a
// name typed without one gets (empty: none).
struct FileRequest {
  QString title;
  QString directory;
  QString suggestedName;
  QStringList filters;
  QString selectedFilter;
  QString defaultSuffix;
};
FileRequest QtFileRequest(const editor::FileRequest& request);

// A file chosen in a dialog and the filter it was chosen under.
struct FileAnswer {
  QString path;
  QString filter;
};

// The modal questions put to the user. `parent` is the window they belong to.
class IUserDialogs {
 public:
  virtual ~IUserDialogs() = default;
  // The file chosen to open; nullopt when cancelled.
  virtual std::optional<QString> OpenFileName(QWidget* parent, const FileRequest& request) = 0;
  // The file chosen to save to, after the platform's overwrite confirmation; nullopt when
  // cancelled.
  virtual std::optional<FileAnswer> SaveFileName(QWidget* parent, const FileRequest& request) = 0;
  // A message with one OK button and the warning icon.
  virtual void Message(QWidget* parent, const QString& text) = 0;
  // The same with the information icon, for a note that tells of no fault.
  virtual void Information(QWidget* parent, const QString& text) = 0;
  // Save / Discard / Cancel, asked with `question`.
  virtual editor::IPrompts::UnsavedChoice AskSaveChanges(QWidget* parent,
                                                         const QString& question) = 0;
  // A catalogue file to use for the open map; nullopt when cancelled.
  virtual std::optional<QString> CatalogueFileName(QWidget* parent, const FileRequest& request) = 0;
  // The title and notes of a patch to export (a PatchDetailsDialog); nullopt when cancelled.
  // The preview of a patch (a PatchPreviewDialog), modal: Apply or Cancel. Dialogs that put no
  // question (a benchmark's) answer as cancelled.
  virtual std::optional<editor::PatchDetails> PatchDetails(
      QWidget* /*parent*/, const editor::PatchDetails& /*suggested*/) {
    return std::nullopt;
  }
  virtual editor::PreviewChoice PatchPreview(QWidget* /*parent*/,
                                             const editor::PatchPreview& /*preview*/) {
    return editor::PreviewChoice::Cancel;
  }
};

// The real dialogs.
class QtUserDialogs final : public IUserDialogs {
 public:
  std::optional<QString> OpenFileName(QWidget* parent, const FileRequest& request) override;
  std::optional<FileAnswer> SaveFileName(QWidget* parent, const FileRequest& request) override;
  void Message(QWidget* parent, const QString& text) override;
  void Information(QWidget* parent, const QString& text) override;
  editor::IPrompts::UnsavedChoice AskSaveChanges(QWidget* parent, const QString& question) override;
  std::optional<QString> CatalogueFileName(QWidget* parent, const FileRequest& request) override;
  std::optional<editor::PatchDetails> PatchDetails(QWidget* parent,
                                                   const editor::PatchDetails& suggested) override;
  editor::PreviewChoice PatchPreview(QWidget* parent, const editor::PatchPreview& preview) override;
};

// The modal progress dialog of long work: a caption, a percentage, no way to end it early.
class LongTaskDialog final : public QDialog {
  Q_OBJECT
 public:
  LongTaskDialog(QWidget* parent, const QString& title);
  void SetPercent(int percent);
  int Percent() const;
  // Escape and the close box do nothing: the work cannot be stopped halfway.
  void reject() override {}

 private:
  QProgressBar* m_pBar;
};

class QtPrompts final : public editor::IPrompts {
 public:
  // `window` is the dialog the prompts belong to; both it and `dialogs` outlive this object.
  QtPrompts(QWidget& window, IUserDialogs& dialogs);

  std::optional<std::string> AskOpenPath(std::string_view current) override;
  std::optional<SavePath> AskSavePath(SaveDialog dialog, std::string_view current,
                                      MapForm form) override;
  void ShowMessage(std::string_view text) override;
  void ShowInformation(std::string_view text) override;
  UnsavedChoice AskSaveChanges(UnsavedContext context) override;

  // The requests of the editor's file dialogs as this window asks them (editor/file_requests.h):
  // a dialog starts beside `current`, else in the last directory a dialog was accepted in (kept
  // between runs); a save suggests `current`'s name and adds ".map" to a name without extension.
  static FileRequest OpenRequest(std::string_view current);
  static FileRequest SaveRequest(SaveDialog dialog, std::string_view current, MapForm form);
  // The question's words for `context`, about the open document.
  QString UnsavedQuestion(UnsavedContext context) const;
  // Runs `work` as editor::LongTaskRunner does: for its first half second the window takes no
  // input; after that a modal LongTaskDialog shows the progress until the work ends.
  void RunLongTask(std::string_view title,
                   const std::function<void(const ProgressFn&)>& work) override;
  void SetDocument(std::string_view path, bool modified) override;
  void Repaint() override;
  std::optional<std::string> AskCataloguePath() override;
  void ShowStatus(const editor::StatusTexts& texts) override;
  void ShowStatusMessage(std::string_view text) override;
  void ClearFilter() override;
  std::optional<editor::PatchDetails> AskPatchDetails(
      const editor::PatchDetails& suggested) override;
  std::optional<std::string> AskPatchSavePath(std::string_view current) override;
  std::optional<std::string> AskPatchOpenPath(std::string_view current) override;
  editor::PreviewChoice ShowPatchPreview(const editor::PatchPreview& preview) override;

  // Where the window shows the status bar's texts and the open document (for its recent list).
  std::function<void(const editor::StatusTexts&)> m_fnOnStatus;
  std::function<void(const QString&)> m_fnOnStatusMessage;
  std::function<void(const QString&)> m_fnOnDocument;
  std::function<void()> m_fnOnClearFilter;

  // True while RunLongTask runs: the window starts no command then.
  bool Busy() const { return m_oRunner.Busy(); }
  // The clock long work is timed by from the next work on; for tests.
  void SetClock(editor::IClock& clock) { m_oRunner.SetClock(clock); }

 private:
  QWidget& m_rWindow;
  IUserDialogs& m_rDialogs;
  editor::SteadyClock m_oClock;
  editor::LongTaskRunner m_oRunner;
  std::string m_strDocument;  // the open map's file, as SetDocument last gave it
};

// Where the window keeps what it remembers between runs (the prompts keep the last directory).
std::unique_ptr<QSettings> Settings();

// A path as the platform's file functions take it, and back.
std::string LocalPath(const QString& path);
QString DisplayPath(std::string_view path);

}  // namespace orvane::ui
