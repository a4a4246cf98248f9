// The Qt window killed (SIGTERM, SIGINT, SIGHUP) while it saves: the temporary file beside the
// target goes with it, and the target is as it was. Each window runs in a child process forked
// before this process has made any Qt object, so the signal ends that window alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "map/map_image.h"
#include "support/test_support.h"
#include "ui/qt/editor_window.h"
#include "ui/qt/fake_dialogs.h"
#include "ui_editor_window.h"

namespace {

using orvane::test::Bytes;

// The shape of a save's temporary file: ".orvane-", ten of [a-z0-9], ".tmp".
bool IsTemporaryName(const std::string& name) {
  return name.size() == 22 && name.starts_with(".orvane-") && name.ends_with(".tmp");
}

bool HasTemporary(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (IsTemporaryName(entry.path().filename().string()))
      return true;
  }
  return false;
}

// The child: a window as a user starts it, which opens `map` and saves it compressed as `out`
// through Save As. The signals start at their defaults, as in a program started from a desktop.
[[noreturn]] void SaveInAWindow(const std::string& dir, const std::string& map,
                                const std::string& out) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    std::signal(signal, SIG_DFL);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  int argc = 1;
  char name[] = "orvane";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  orvane::ui::test::FakeDialogs dialogs;
  dialogs.saveAnswers.push_back(QString::fromStdString(out));
  dialogs.saveFilters.push_back(QStringLiteral("Zephron Map File, compressed (*.map)"));
  orvane::ui::EditorWindow window(dir, dialogs);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::fprintf(stderr, "not exposed\n");
    std::_Exit(3);
  }
  window.OpenMapPath(QString::fromStdString(map));
  // A load this long runs beside the window; the save is asked for once it is open.
  for (int waited = 0; window.Dialog().Image().Size() == 0 && waited < 60000; waited += 10)
    QTest::qWait(10);
  QTest::qWait(100);  // the load's end reaches the window as an event
  for (QAction* action : window.FileMenu().actions()) {
    if (action->text().remove('&') == QStringLiteral("Save As..."))
      action->trigger();
  }
  for (const QString& message : dialogs.messages)
    std::fprintf(stderr, "window: %s\n", qPrintable(message));
  std::_Exit(dialogs.savesAsked == 1 && dialogs.messages.isEmpty() ? 0 : 3);
}

TEST(WindowInterrupt, KilledDuringASaveLeavesNoTemporaryAndTheTargetAsItWas) {
  orvane::test::TempDir dir;
  // The largest size class, so that a save lasts long enough to be caught under way.
  const std::string map = dir.File("big.map");
  orvane::test::WriteFileBytes(
      map, orvane::test::MakePlainMap(
               "big",
               orvane::test::LevelLikeBody(orvane::kExpandedSizes[0] - orvane::kMapHeaderSize), 0));
  const std::string out = dir.File("out.map");
  const Bytes old = {'o', 'l', 'd'};
  int interrupted = 0;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    orvane::test::WriteFileBytes(out, old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
      SaveInAWindow(dir.Path().string(), map, out);
    // Signalled as soon as the save has its temporary file.
    int status = 0;
    bool signalled = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (!signalled && HasTemporary(dir.Path())) {
        kill(child, signal);
        signalled = true;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the window neither saved nor ended";
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_FALSE(HasTemporary(dir.Path())) << "a temporary file was left behind";
    if (WIFEXITED(status)) {
      // It finished before the signal came: then the target is the new map.
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_NE(orvane::test::ReadFileBytes(out), old);
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal) << "it must end as the signal ends it";
    EXPECT_EQ(orvane::test::ReadFileBytes(out), old) << "interrupted before the rename";
    ++interrupted;
  }
  EXPECT_GT(interrupted, 0) << "no signal landed during a save";
}

}  // namespace
