// The controls contract run against the Qt controls on bare widgets, offscreen. The events
// counted are the signals the window wires to the logic: the tree's currentItemChanged and the
// list's activated.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "editor/controls_contract.h"
#include "ui/qt/qt_controls.h"

namespace orvane::editor::contract {
namespace {

class QtControls final : public ControlsUnderTest {
 public:
  QtControls()
      : m_oTree(m_oTreeWidget, m_oImages),
        m_oList(m_oCombo),
        m_oTreeSpy(&m_oTreeWidget, &QTreeWidget::currentItemChanged),
        m_oListSpy(&m_oCombo, &QComboBox::activated) {}

  IItemTree& Tree() override { return m_oTree; }
  IChoiceList& List() override { return m_oList; }
  int TreeEvents() override { return static_cast<int>(m_oTreeSpy.count()); }
  int ListEvents() override { return static_cast<int>(m_oListSpy.count()); }
  TreeItem LastTreeEventItem() override {
    if (m_oTreeSpy.isEmpty())
      return kNoItem;
    return ui::QtItemTree::Handle(m_oTreeSpy.last().at(0).value<QTreeWidgetItem*>());
  }

  void UserStepsTreeDown() override { QTest::keyClick(&m_oTreeWidget, Qt::Key_Down); }
  void UserStepsListDown() override { QTest::keyClick(&m_oCombo, Qt::Key_Down); }

  std::string ShownItemText(TreeItem item) override {
    const QTreeWidgetItem* widgetItem = m_oTree.Item(item);
    return widgetItem == nullptr ? std::string() : widgetItem->text(0).toLocal8Bit().toStdString();
  }
  std::string ShownEntryText(int index) override {
    return m_oCombo.itemText(index).toLocal8Bit().toStdString();
  }

 private:
  QTreeWidget m_oTreeWidget;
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
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
