// The controls contract run against the Qt controls on bare widgets, offscreen. The events
// counted are the signals the window wires to the logic: the tree's currentRowChanged and the
// list's activated.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include "editor/controls_contract.h"
#include "ui/qt/qt_controls.h"

namespace orvane::editor::contract {
namespace {

// Puts the Qt tree and list adapters over real widgets so that a shared set of contract tests can
// drive them through an abstract interface. Calls go in through the adapters, key presses go to
// the widgets themselves, and signal spies on those widgets count what comes out.
class QtControls final : public ControlsUnderTest {
 public:
  QtControls()
      : m_oTree(m_oTreeView, m_oImages),
        m_oList(m_oCombo),
        m_oTreeSpy(&m_oTreeView, &ui::PlaceTreeView::currentRowChanged),
        m_oListSpy(&m_oCombo, &QComboBox::activated) {}

  IItemTree& Tree() override { return m_oTree; }
  IChoiceList& List() override { return m_oList; }
  int TreeEvents() override { return static_cast<int>(m_oTreeSpy.count()); }
  int ListEvents() override { return static_cast<int>(m_oListSpy.count()); }
  TreeItem LastTreeEventItem() override {
    // With no signal yet there is no last entry to read, so the answer is kNoItem.
    if (m_oTreeSpy.isEmpty())
      return kNoItem;
    return m_oTree.ItemAt(m_oTreeSpy.last().at(0).value<QModelIndex>());
  }

  void UserStepsTreeDown() override { QTest::keyClick(&m_oTreeView, Qt::Key_Down); }
  // QComboBox emits activated for a user's choice, not for an index set by code, so a real key
  // press is needed.
  void UserStepsListDown() override { QTest::keyClick(&m_oCombo, Qt::Key_Down); }

  std::string ShownItemText(TreeItem item) override {
    const QModelIndex index = m_oTree.IndexOf(item);
    return index.isValid() ? index.data().toString().toLocal8Bit().toStdString() : std::string();
  }
  std::string ShownEntryText(int index) override {
    return m_oCombo.itemText(index).toLocal8Bit().toStdString();
  }

 private:
  // Order matters: the adapters and spies below are built from these widgets and are destroyed
  // before them.
  ui::PlaceTreeView m_oTreeView;
  QComboBox m_oCombo;
  ui::TreeImages m_oImages;
  ui::QtItemTree m_oTree;
  ui::QtChoiceList m_oList;
  QSignalSpy m_oTreeSpy;
  QSignalSpy m_oListSpy;
};

}  // namespace

std::unique_ptr<ControlsUnderTest> MakeControlsUnderTest() {
  return std::make_unique<QtControls>();
}

}  // namespace orvane::editor::contract

int main(int argc, char** argv) {
  // Widgets need a live QApplication, so it is made before the tests run and outlasts them.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
