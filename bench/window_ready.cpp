// The Qt window started as `orvane MAP` starts it, timed from outside: bench/window-ready runs
// this program and reads its one line, written once the window is shown, the map opened and the
// event loop has nothing left to do (about to wait for input). The line gives the peak resident
// memory so far. `window_ready make DIR N S MIB` writes a catalogue fixture to time it on.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "catalogue_fixture.h"
#include "ui/qt/editor_window.h"
#include "ui/qt/qt_prompts.h"

namespace {

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

int Make(char** argv) {
  const int entries = std::atoi(argv[3]);
  const int sections = std::atoi(argv[4]);
  const auto mib = static_cast<std::uint32_t>(std::atoi(argv[5]));
  if (entries <= 0 || sections <= 0) {
    std::fprintf(stderr, "window_ready: make DIR ENTRIES SECTIONS MAP_MIB\n");
    return 2;
  }
  orvane::bench::WriteCatalogueFixture(argv[2], entries, (entries + sections - 1) / sections,
                                       "Long descriptive item name ", mib * 1024u * 1024u);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "make")
    return Make(argv);
  if (argc > 2) {
    std::fprintf(stderr, "window_ready: [MAP] | make DIR ENTRIES SECTIONS MAP_MIB\n");
    return 2;
  }
  QApplication app(argc, argv);
  orvane::ui::QtUserDialogs dialogs;
  orvane::ui::EditorWindow window(QDir::currentPath().toStdString(), dialogs);
  window.show();
  if (argc == 2)
    window.OpenMapPath(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1])));
  // Connected only now: an open may wait in an event loop of its own for its work.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   &window, [&window] {
                     if (!window.isVisible())
                       return;
                     std::printf("ready peak_kib=%ld\n", PeakResidentKiB());
                     std::fflush(stdout);
                     std::_Exit(0);
                   });
  window.exec();
  return 1;
}
