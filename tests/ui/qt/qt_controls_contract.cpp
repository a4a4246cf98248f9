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
      : m_tree(m_treeWidget, m_images),
        m_list(m_combo),
        m_treeSpy(&m_treeWidget, &QTreeWidget::currentItemChanged),
        m_listSpy(&m_combo, &QComboBox::activated) {}

  IItemTree& Tree() override { return m_tree; }
  IChoiceList& List() override { return m_list; }
  int TreeEvents() override { return static_cast<int>(m_treeSpy.count()); }
  int ListEvents() override { return static_cast<int>(m_listSpy.count()); }
  TreeItem LastTreeEventItem() override {
    if (m_treeSpy.isEmpty())
      return kNoItem;
    return ui::QtItemTree::Handle(m_treeSpy.last().at(0).value<QTreeWidgetItem*>());
  }

  void UserStepsTreeDown() override { QTest::keyClick(&m_treeWidget, Qt::Key_Down); }
  void UserStepsListDown() override { QTest::keyClick(&m_combo, Qt::Key_Down); }

  std::string ShownItemText(TreeItem item) override {
    const QTreeWidgetItem* widgetItem = m_tree.Item(item);
    return widgetItem == nullptr ? std::string() : widgetItem->text(0).toLocal8Bit().toStdString();
  }
  std::string ShownEntryText(int index) override {
    return m_combo.itemText(index).toLocal8Bit().toStdString();
  }

 private:
  QTreeWidget m_treeWidget;
  QComboBox m_combo;
  ui::TreeImages m_images;
  ui::QtItemTree m_tree;
  ui::QtChoiceList m_list;
  QSignalSpy m_treeSpy;
  QSignalSpy m_listSpy;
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
