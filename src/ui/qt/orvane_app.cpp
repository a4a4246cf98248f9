// COrvaneApp (see orvane_app.h).
#include "ui/qt/orvane_app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "ui/qt/editor_window.h"

namespace orvane::ui {

// Brings the program up in a fixed order: working directory, version check, toolkit, command line,
// window. The words are parsed twice, first by a small parser that knows just the version option,
// then in full once the toolkit exists. Whatever ends the run early returns its status before the
// window is built; an unreadable working directory just prints a warning.
int COrvaneApp::Run(int argc, char** argv) {
  // Before anything can change it.
  const std::string startDir = platform::Os().CurrentDirectory();

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Orvane: change which item a map places where."));
  parser.addHelpOption();
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Print the version and exit."));
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("map"),
                               QStringLiteral("A map file to open at start, as Open Map would."),
                               QStringLiteral("[MAP]"));
  // The version needs no window, so it is looked for before the window system is reached (the
  // toolkit's own options are only known after that, so other words do not count yet).
  {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
      arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser early;
    early.addOption(version);
    // The result is ignored because a word unknown here, such as a toolkit option, makes parse
    // fail yet leaves the version option detectable.
    early.parse(arguments);
    if (early.isSet(version)) {
      std::printf("orvane %s\n", qPrintable(VersionText()));
      return 0;
    }
  }

  QApplication app(argc, argv);
  QApplication::setWindowIcon(AppIcon());
  // The toolkit has taken its own options out of this list by now. Unlike process(), parse()
  // leaves the exit status to this code.
  if (!parser.parse(QApplication::arguments())) {
    std::fprintf(stderr, "orvane: %s\n", qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(QStringLiteral("help")))
    parser.showHelp(0);
  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) {
    std::fprintf(stderr, "orvane: at most one map file, not %lld\n",
                 static_cast<long long>(positional.size()));
    return 2;
  }
  if (startDir.empty())
    std::fprintf(stderr,
                 "orvane: the working directory cannot be read; catalogues are looked for "
                 "beside the maps only\n");

  QtUserDialogs dialogs;
  EditorWindow window(startDir, dialogs);
  window.show();
  // Started in /maps, "a.map" becomes "/maps/a.map"; an absolute path keeps its place.
  if (!positional.isEmpty())
    window.OpenMapPath(QDir::current().absoluteFilePath(positional.constFirst()));
  window.exec();
  return 0;
}

}  // namespace orvane::ui
