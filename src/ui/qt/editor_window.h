// The editor's window: the layout of editor_window.ui, the controls over its widgets, and the
// wiring of the widgets' user events to COrvaneDlg's handlers. It decides nothing itself.
//
// A QDialog, because its keys are the ones the window needs: Escape asks to reject and a focused
// push button takes Enter. Ending goes only through reject(), which asks the logic first.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "editor/orvane_dlg.h"
#include "ui/qt/qt_controls.h"
#include "ui/qt/qt_prompts.h"

namespace Ui {
class EditorWindow;
}

namespace orvane::ui {

class EditorWindow final : public QDialog {
  Q_OBJECT
 public:
  // `startDir`: the working directory captured at program start. `dialogs` outlives the window.
  EditorWindow(std::string startDir, IUserDialogs& dialogs);
  ~EditorWindow() override;

  // Opens `path` as "Open Map" does after its file dialog (the command line, a dropped file).
  void OpenMapPath(const QString& path);

  editor::COrvaneDlg& Dialog() { return *m_dlg; }
  QtPrompts& Prompts() { return m_prompts; }
  const TreeImages& Images() const { return m_images; }
  Ui::EditorWindow& Widgets() { return *m_ui; }

  // Nothing in the window accepts: Enter never ends it.
  void accept() override {}
  // Escape and the close box: ends the window only when the logic agrees (unsaved edits).
  void reject() override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Runs a handler unless long work is under way.
  template <typename Handler>
  void Command(Handler handler);

  std::unique_ptr<Ui::EditorWindow> m_ui;
  TreeImages m_images;
  std::unique_ptr<QtItemTree> m_tree;
  std::unique_ptr<QtChoiceList> m_list;
  std::unique_ptr<QtTextField> m_mapName;
  QtPrompts m_prompts;
  QtTraceSink m_trace;
  std::unique_ptr<editor::COrvaneDlg> m_dlg;
};

// The application icon in its six sizes (16 to 256 pixels).
QIcon AppIcon();

// The banner for a screen of `devicePixelRatio`: the twice-as-large drawing above 100 %.
QPixmap BannerPicture(qreal devicePixelRatio);

// The map file named by a drop, or empty when the drop is not exactly one local .map file.
QString DroppedMapFile(const QMimeData* mime);

}  // namespace orvane::ui
