// COrvaneApp (see orvane_app.h).
#include "ui/qt/orvane_app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "ui/qt/editor_window.h"

namespace orvane::ui {

int COrvaneApp::Run(int argc, char** argv) {
  // Before anything can change it.
  const std::string startDir = platform::Os().CurrentDirectory();

  QApplication app(argc, argv);
  QApplication::setWindowIcon(AppIcon());

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Orvane: change which item a map places where."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("map"),
                               QStringLiteral("A map file to open at start, as Open Map would."),
                               QStringLiteral("[MAP]"));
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
  if (!positional.isEmpty())
    window.OpenMapPath(QDir::current().absoluteFilePath(positional.constFirst()));
  window.exec();
  return 0;
}

}  // namespace orvane::ui
