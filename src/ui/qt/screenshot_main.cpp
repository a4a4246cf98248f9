// orvane-screenshot: shows the editor window on the display (at WIDTHxHEIGHT when given), opens
// MAP, selects ITEM (a key in the first category that has it) with its root expanded, and saves
// what the screen shows of the window to OUT. scripts/screenshot runs it under Xvfb.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <string>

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

  orvane::ui::PlaceTreeView* tree = window.Widgets().itemTree;
  orvane::ui::QtItemTree& items = window.Tree();
  const std::string wanted = args[2].toStdString();
  orvane::editor::TreeItem chosen = orvane::editor::kNoItem;
  for (auto root = items.GetRootItem(); root != orvane::editor::kNoItem && chosen == 0;
       root = items.GetNextSibling(root)) {
    for (auto child = items.GetChildItem(root); child != orvane::editor::kNoItem && chosen == 0;
         child = items.GetNextSibling(child)) {
      const std::string text = items.GetItemText(child).value_or(std::string());
      if (text.rfind(wanted + " ->", 0) == 0 || text == wanted)
        chosen = child;
    }
  }
  if (chosen == orvane::editor::kNoItem) {
    std::fprintf(stderr, "orvane-screenshot: no item %s\n", qPrintable(args[2]));
    return 1;
  }
  for (int r = 0; r < 2 && r < tree->model()->rowCount(); ++r)
    tree->setExpanded(tree->model()->index(r, 0), true);
  items.SetExpanded(items.GetParentItem(chosen), true);
  tree->setFocus();
  tree->setCurrentIndex(items.IndexOf(chosen));  // as a click would: the window relabels it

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
