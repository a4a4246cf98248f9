// The window's questions answered from queues, recording what was asked: the one stand-in for
// a person in the window tests.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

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
