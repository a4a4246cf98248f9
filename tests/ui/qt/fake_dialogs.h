// The window's questions answered from queues, recording what was asked: the one stand-in for
// a person in the window tests.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/qt/patch_dialogs.h"
#include "ui/qt/qt_prompts.h"

namespace orvane::ui::test {

using orvane::editor::IPrompts;

// Answers the window's questions from queues and records what was asked.
class FakeDialogs final : public orvane::ui::IUserDialogs {
 public:
  std::deque<std::optional<QString>> openAnswers;
  std::deque<std::optional<QString>> saveAnswers;
  std::deque<IPrompts::UnsavedChoice> unsavedAnswers;
  std::deque<std::optional<QString>> catalogueAnswers;
  QStringList messages;      // every message, warnings and information alike
  QStringList informations;  // those shown as information
  int opensAsked = 0;
  int savesAsked = 0;
  int unsavedAsked = 0;

  std::deque<QString> saveFilters;  // the filter each save answer was chosen under
  std::vector<orvane::ui::FileRequest> requests;
  std::vector<orvane::ui::FileRequest> catalogueRequests;
  QStringList questions;

  std::optional<QString> OpenFileName(QWidget*, const orvane::ui::FileRequest& request) override {
    ++opensAsked;
    requests.push_back(request);
    return Next(openAnswers);
  }
  std::optional<orvane::ui::FileAnswer> SaveFileName(
      QWidget*, const orvane::ui::FileRequest& request) override {
    ++savesAsked;
    requests.push_back(request);
    const std::optional<QString> path = Next(saveAnswers);
    if (!path)
      return std::nullopt;
    QString filter =
        request.selectedFilter.isEmpty() ? request.filters.value(0) : request.selectedFilter;
    if (!saveFilters.empty()) {
      filter = saveFilters.front();
      saveFilters.pop_front();
    }
    return orvane::ui::FileAnswer{*path, filter};
  }
  void Message(QWidget*, const QString& text) override { messages << text; }
  void Information(QWidget*, const QString& text) override {
    messages << text;
    informations << text;
  }
  std::optional<QString> CatalogueFileName(QWidget*,
                                           const orvane::ui::FileRequest& request) override {
    catalogueRequests.push_back(request);
    return Next(catalogueAnswers);
  }
  // The real dialogs, filled in and clicked as the user would: a title and notes typed, OK
  // clicked (nullopt: Cancel); the preview read back and Apply clicked when asked and offered.
  std::deque<std::optional<std::pair<QString, QString>>> detailsAnswers;
  std::deque<orvane::editor::PreviewChoice> previewAnswers;
  struct PreviewSeen {
    QString title;
    QString summary;
    std::vector<QStringList> rows;  // Place, Offset, Now, After, State
    bool applyEnabled = false;
  };
  std::vector<PreviewSeen> previews;
  int detailsAsked = 0;

  std::optional<orvane::editor::PatchDetails> PatchDetails(
      QWidget* parent, const orvane::editor::PatchDetails& suggested) override {
    ++detailsAsked;
    orvane::ui::PatchDetailsDialog dialog(parent, suggested);
    std::optional<std::pair<QString, QString>> answer;
    if (!detailsAnswers.empty()) {
      answer = detailsAnswers.front();
      detailsAnswers.pop_front();
    }
    if (!answer)
      return std::nullopt;
    dialog.TitleEdit().setText(answer->first);
    dialog.NotesEdit().setPlainText(answer->second);
    dialog.OkButton().click();
    if (dialog.result() != QDialog::Accepted)
      return std::nullopt;
    return dialog.Details();
  }
  orvane::editor::PreviewChoice PatchPreview(QWidget* parent,
                                             const orvane::editor::PatchPreview& preview) override {
    orvane::ui::PatchPreviewDialog dialog(parent, preview);
    PreviewSeen seen;
    seen.title = dialog.windowTitle();
    seen.summary = dialog.Summary().text();
    for (int i = 0; i < dialog.Table().topLevelItemCount(); ++i) {
      QStringList row;
      for (int column = 0; column < dialog.Table().columnCount(); ++column)
        row << dialog.Table().topLevelItem(i)->text(column);
      seen.rows.push_back(row);
    }
    seen.applyEnabled = dialog.ApplyButton().isEnabled();
    previews.push_back(seen);
    orvane::editor::PreviewChoice wanted = orvane::editor::PreviewChoice::Cancel;
    if (!previewAnswers.empty()) {
      wanted = previewAnswers.front();
      previewAnswers.pop_front();
    }
    // A disabled button takes no click: the dialog stays open until it is closed.
    if (wanted == orvane::editor::PreviewChoice::Apply)
      dialog.ApplyButton().click();
    if (dialog.result() != QDialog::Accepted)
      dialog.CancelButton().click();
    return dialog.result() == QDialog::Accepted ? orvane::editor::PreviewChoice::Apply
                                                : orvane::editor::PreviewChoice::Cancel;
  }
  IPrompts::UnsavedChoice AskSaveChanges(QWidget*, const QString& question) override {
    ++unsavedAsked;
    questions << question;
    if (unsavedAnswers.empty())
      return IPrompts::UnsavedChoice::Cancel;
    const auto choice = unsavedAnswers.front();
    unsavedAnswers.pop_front();
    return choice;
  }

 private:
  static std::optional<QString> Next(std::deque<std::optional<QString>>& answers) {
    std::optional<QString> answer;
    if (!answers.empty()) {
      answer.swap(answers.front());
      answers.pop_front();
    }
    return answer;
  }
};

}  // namespace orvane::ui::test
