// The scene both window test suites start from: a fresh directory holding a copy of the example
// map and its catalogue, FakeDialogs, and the window shown on it.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QString>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "support/test_support.h"
#include "ui/qt/editor_window.h"
#include "ui/qt/fake_dialogs.h"
#include "ui/qt/tree_row.h"
#include "ui_editor_window.h"

namespace orvane::ui::test {

inline QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

class WindowFixture {
 protected:
  std::unique_ptr<orvane::test::TempDir> m_pDir;
  std::unique_ptr<FakeDialogs> m_pDialogs;
  std::unique_ptr<EditorWindow> m_pWindow;

  Ui::EditorWindow& W() { return m_pWindow->Widgets(); }
  QString MapCopy() const { return Q(m_pDir->File("canyon01.map")); }

  void MakeWindow() {
    m_pWindow = std::make_unique<EditorWindow>(m_pDir->Path().string(), *m_pDialogs);
    m_pWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
  }
  // For each test's init(): the scene set up anew, nothing remembered from an earlier test or run.
  void MakeScene() {
    orvane::ui::Settings()->clear();
    m_pDir = std::make_unique<orvane::test::TempDir>();
    for (const char* name : {"canyon01.map", "canyon01.ini"})
      std::filesystem::copy_file(std::filesystem::path(ORVANE_EXAMPLES_DIR) / name,
                                 m_pDir->Path() / name);
    m_pDialogs = std::make_unique<FakeDialogs>();
    MakeWindow();
  }
  // For each test's cleanup(): the window first, since it holds the dialogs.
  void EndScene() {
    m_pWindow.reset();
    m_pDialogs.reset();
    m_pDir.reset();
  }

  // The `root`-th category in the view's order and its `child`-th place (those the filter
  // hides counted), and the view's current row.
  TreeRow Root(int root) { return RootRow(m_pWindow->Tree(), *W().itemTree, root); }
  TreeRow Child(int root, int child) { return Root(root)->child(child); }
  TreeRow Current() { return CurrentRow(m_pWindow->Tree(), *W().itemTree); }
  void ClickItem(const TreeRow& item) {
    PlaceTreeView* tree = W().itemTree;
    tree->scrollTo(item.Index());
    // Near the label's start: a long label runs past the viewport.
    const QRect rect = tree->visualRect(item.Index());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(std::max(rect.left(), 0) + 40, rect.center().y()));
    QVERIFY(Current() == item);
  }
  // Picks list entry `index` as the user does: the list dropped, the entry clicked.
  void PickByMouse(int index) {
    QComboBox* combo = W().changeToCombo;
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTRY_VERIFY(!view->isVisible());
  }
};

}  // namespace orvane::ui::test
