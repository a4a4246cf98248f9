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
#include <optional>

#include "editor/controls.h"

class QProgressBar;
class QWidget;

namespace orvane::ui {

// What a file dialog is shown with: its title, where it starts, the name it suggests and its
// filters, the first of them chosen unless `selectedFilter` names another.
struct FileRequest {
  QString title;
  QString directory;
  QString suggestedName;
  QStringList filters;
  QString selectedFilter;
};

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
  virtual std::optional<QString> CatalogueFileName(QWidget* parent) = 0;
};

// The real dialogs.
class QtUserDialogs final : public IUserDialogs {
 public:
  // The map filter of the file dialogs, and the one for any file.
  static QString MapFileFilter();
  static QString AllFilesFilter();

  std::optional<QString> OpenFileName(QWidget* parent, const FileRequest& request) override;
  std::optional<FileAnswer> SaveFileName(QWidget* parent, const FileRequest& request) override;
  void Message(QWidget* parent, const QString& text) override;
  void Information(QWidget* parent, const QString& text) override;
  editor::IPrompts::UnsavedChoice AskSaveChanges(QWidget* parent, const QString& question) override;
  std::optional<QString> CatalogueFileName(QWidget* parent) override;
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
  QProgressBar* m_bar;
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

  // The request a file dialog is shown with: it starts in `current`'s directory, else in the
  // last directory a dialog was accepted in (kept between runs), and a save suggests `current`'s
  // name. Save As offers a filter per form, the one of `form` chosen.
  static FileRequest OpenRequest(std::string_view current);
  static FileRequest SaveRequest(SaveDialog dialog, std::string_view current, MapForm form);
  // The question's words for `context`, about the open document.
  QString UnsavedQuestion(UnsavedContext context) const;
  // The Save As filters of the two forms.
  static QString FormFilter(MapForm form);
  // Runs `work` on a worker thread. For its first half second the window takes no input; after
  // that a modal LongTaskDialog shows the progress until the work ends. Returns after it ended;
  // an exception of `work` is raised again here.
  void RunLongTask(std::string_view title,
                   const std::function<void(const ProgressFn&)>& work) override;
  void SetDocument(std::string_view path, bool modified) override;
  void Repaint() override;
  std::optional<std::string> AskCataloguePath() override;
  void ShowStatus(const editor::StatusTexts& texts) override;
  void ShowStatusMessage(std::string_view text) override;
  void ClearFilter() override;

  // Where the window shows the status bar's texts and the open document (for its recent list).
  std::function<void(const editor::StatusTexts&)> onStatus;
  std::function<void(const QString&)> onStatusMessage;
  std::function<void(const QString&)> onDocument;
  std::function<void()> onClearFilter;

  // True while RunLongTask runs: the window starts no command then.
  bool Busy() const { return m_busy; }

  // How long work runs before its progress dialog shows, in milliseconds.
  static constexpr int kProgressDelayMs = 500;

 private:
  QWidget& m_window;
  IUserDialogs& m_dialogs;
  std::string m_document;  // the open map's file, as SetDocument last gave it
  bool m_busy = false;
};

// A path as the platform's file functions take it, and back.
std::string LocalPath(const QString& path);
QString DisplayPath(std::string_view path);

}  // namespace orvane::ui
