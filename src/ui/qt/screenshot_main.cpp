// orvane-screenshot: shows the editor window on the display (at WIDTHxHEIGHT when given), opens
// MAP, selects ITEM (a key in the first category that has it) with its root expanded, and saves
// what the screen shows of the window to OUT. scripts/screenshot runs it under Xvfb.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

#include "platform/platform.h"
#include "ui/qt/editor_window.h"
#include "ui_editor_window.h"

int main(int argc, char** argv) {
  const std::string startDir = orvane::platform::Os().CurrentDirectory();
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  QSize size;
  if (args.size() == 5) {
    const QStringList parts = args[4].split(QLatin1Char('x'));
    if (parts.size() == 2)
      size = QSize(parts[0].toInt(), parts[1].toInt());
  }
  if ((args.size() != 4 && args.size() != 5) || (args.size() == 5 && size.isEmpty())) {
    std::fprintf(stderr, "usage: orvane-screenshot MAP ITEM OUT.png [WIDTHxHEIGHT]\n");
    return 2;
  }
  QApplication::setWindowIcon(orvane::ui::AppIcon());
  orvane::ui::QtUserDialogs dialogs;
  orvane::ui::EditorWindow window(startDir, dialogs);
  if (!size.isEmpty())
    window.resize(size);
  window.show();
  window.OpenMapPath(QDir::current().absoluteFilePath(args[1]));

  QTreeWidget* tree = window.Widgets().itemTree;
  QTreeWidgetItem* chosen = nullptr;
  for (int r = 0; r < tree->topLevelItemCount() && chosen == nullptr; ++r) {
    QTreeWidgetItem* root = tree->topLevelItem(r);
    for (int c = 0; c < root->childCount() && chosen == nullptr; ++c)
      if (root->child(c)->text(0).startsWith(args[2] + QStringLiteral(" ->")) ||
          root->child(c)->text(0) == args[2])
        chosen = root->child(c);
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, "orvane-screenshot: no item %s\n", qPrintable(args[2]));
    return 1;
  }
  for (int r = 0; r < 2 && r < tree->topLevelItemCount(); ++r)
    tree->topLevelItem(r)->setExpanded(true);
  chosen->parent()->setExpanded(true);
  tree->setFocus();
  tree->setCurrentItem(chosen);  // as a click would: the window relabels it

  int status = 1;
  QTimer::singleShot(1500, &window, [&] {
    const QRect frame = window.frameGeometry();
    const QPixmap shot =
        window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    status = shot.save(args[3]) ? 0 : 1;
    if (status != 0)
      std::fprintf(stderr, "orvane-screenshot: cannot write %s\n", qPrintable(args[3]));
    window.done(0);
  });
  window.exec();
  return status;
}
