// The editor's window: the layout of editor_window.ui, the controls over its widgets, and the
// wiring of the widgets' user events to COrvaneDlg's handlers. It decides nothing itself.
//
// A QDialog, because its keys are the ones the window needs: Escape asks to reject and a focused
// push button takes Enter. Ending goes only through reject(), which asks the logic first. Around
// the nine original controls it adds a menu bar, a filter field, a search over the "Change To:"
// list and a status bar; size, position, columns and the recent maps are remembered in the
// settings (Settings()).
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/commands.h"
#include "editor/orvane_dlg.h"
#include "ui/qt/pending_changes_dialog.h"
#include "ui/qt/qt_controls.h"
#include "ui/qt/qt_prompts.h"

class QAction;
class QCompleter;
class QLabel;
class QMenu;
class QMenuBar;
class QSettings;
class QStatusBar;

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

  editor::COrvaneDlg& Dialog() { return *m_pDlg; }
  QtPrompts& Prompts() { return m_oPrompts; }
  QtItemTree& Tree() { return *m_pTree; }
  const TreeImages& Images() const { return m_oImages; }
  Ui::EditorWindow& Widgets() { return *m_pUi; }

  // Nothing in the window accepts: Enter never ends it.
  void accept() override {}
  // Escape and the close box: ends the window only when the logic agrees (unsaved edits).
  void reject() override;
  // Every ending: what the window remembers is saved first.
  void done(int result) override;

  // The window's additions, for tests and for commands added later.
  QMenuBar& MenuBar() { return *m_pMenuBar; }
  QStatusBar& StatusBar() { return *m_pStatusBar; }
  QMenu& FileMenu() { return *m_pFileMenu; }
  QMenu& EditMenu() { return *m_pEditMenu; }
  QMenu& ViewMenu() { return *m_pViewMenu; }
  QMenu& RecentMenu() { return *m_pRecentMenu; }
  QAction& ExpandAllAction() { return *m_pExpandAllAction; }      // View: every category open
  QAction& CollapseAllAction() { return *m_pCollapseAllAction; }  // View: every category closed
  QCompleter& EntryCompleter() { return *m_pEntryCompleter; }
  // The commands of saving and of the edit history. Each is added to the window itself, so its
  // shortcut works wherever the focus is in it, menu or not; a menu shows these very actions.
  QAction& SaveAction() { return *m_pSaveAction; }                      // Ctrl+S
  QAction& SaveAsAction() { return *m_pSaveAsAction; }                  // Ctrl+Shift+S
  QAction& UndoAction() { return *m_pUndoAction; }                      // Ctrl+Z
  QAction& RedoAction() { return *m_pRedoAction; }                      // Ctrl+Shift+Z, Ctrl+Y
  QAction& RevertPlaceAction() { return *m_pRevertPlaceAction; }        // the selected place
  QAction& PendingChangesAction() { return *m_pPendingChangesAction; }  // shows the window
  PendingChangesDialog& PendingChanges() { return *m_pPendingChanges; }
  // The status bar's three lasting texts: catalogue, counts, form.
  QLabel& CatalogueStatus() { return *m_pCatalogueLabel; }
  QLabel& CountStatus() { return *m_pCountLabel; }
  QLabel& FormStatus() { return *m_pFormLabel; }
  // The recent maps, most recent first.
  QStringList RecentMaps() const { return m_vRecent; }
  // Opens recent map `path` (a missing one is removed from the list, with a message).
  void OpenRecent(const QString& path);
  // Shows only the places whose texts contain `text` (see editor::PlaceMatchesFilter).
  void ApplyFilter(const QString& text);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Runs a handler unless long work is under way.
  template <typename Handler>
  void Command(Handler handler);
  void BuildMenus();
  void BuildHistoryActions();
  // An action of the window for `command` (editor/commands.h), running `handler`.
  QAction* CommandAction(editor::CommandId command, std::function<void()> handler);
  // `action`'s text, enabling and keys as the editor says they are for `command` now.
  void ShowCommand(QAction& action, editor::CommandId command);
  // Every command's action shown as the logic now stands; the pending changes shown afresh.
  void UpdateHistoryActions();
  void BuildStatusBar();
  void BuildSearch();
  // True when a size the user chose was restored.
  bool RestoreSettings();
  // Until the user sizes the window itself: as wide as every column and the status bar need.
  void FitFirstSize();
  // The tree's shown selection handed to the logic, once per change.
  void SelectionChanged();
  void SaveSettings();
  void AddRecent(const QString& path);
  // The recent maps as the editor's list rules take them, and the list they give back stored
  // and shown (nothing when it is the same).
  std::vector<std::string> RecentPaths() const;
  void SetRecent(const std::vector<std::string>& recent);
  void FillRecentMenu();
  void ShowAbout();
  // Each shown column widened to its shown texts, never narrowed.
  void FitColumns();
  // Picks list entry `index` as the user would, through the list.
  void PickEntry(int index);

  std::unique_ptr<Ui::EditorWindow> m_pUi;
  TreeImages m_oImages;
  std::unique_ptr<QtItemTree> m_pTree;
  std::unique_ptr<QtChoiceList> m_pList;
  std::unique_ptr<QtTextField> m_pMapName;
  QtPrompts m_oPrompts;
  IUserDialogs& m_rDialogs;
  QtTraceSink m_oTrace;
  std::unique_ptr<editor::COrvaneDlg> m_pDlg;

  QMenuBar* m_pMenuBar = nullptr;
  QMenu* m_pFileMenu = nullptr;
  QMenu* m_pEditMenu = nullptr;
  QMenu* m_pViewMenu = nullptr;
  QMenu* m_pRecentMenu = nullptr;
  QStatusBar* m_pStatusBar = nullptr;
  QLabel* m_pCatalogueLabel = nullptr;
  QLabel* m_pCountLabel = nullptr;
  QLabel* m_pFormLabel = nullptr;
  QCompleter* m_pEntryCompleter = nullptr;
  QAction* m_pSaveAction = nullptr;
  QAction* m_pSaveAsAction = nullptr;
  QAction* m_pUndoAction = nullptr;
  QAction* m_pRedoAction = nullptr;
  QAction* m_pRevertPlaceAction = nullptr;
  QAction* m_pPendingChangesAction = nullptr;
  QAction* m_pExpandAllAction = nullptr;
  QAction* m_pCollapseAllAction = nullptr;
  PendingChangesDialog* m_pPendingChanges = nullptr;
  std::vector<std::pair<QAction*, editor::CommandId>> m_vCommandActions;
  QStringList m_vRecent;
  // The window opens or closes many categories at once (the filter, Expand All): the columns
  // are fitted once after, not at each.
  bool m_bOpeningMany = false;
  bool m_bFilterActive = false;
  // The categories open when filtering began, by their texts.
  std::set<QByteArray> m_mapExpandedBeforeFilter;
  bool m_bUserSized = false;
  bool m_bResizingItself = false;
};

// The version shown by Help > About.
QString VersionText();

// The application icon in its six sizes (16 to 256 pixels).
QIcon AppIcon();

// The banner for a screen of `devicePixelRatio`: the twice-as-large drawing above 100 %.
QPixmap BannerPicture(qreal devicePixelRatio);

// The map file named by a drop, or empty when the drop is not exactly one local .map file.
QString DroppedMapFile(const QMimeData* mime);

}  // namespace orvane::ui
