// The controls contract run against the tests' fakes, so the logic's tests stand on controls
// that behave as the windows' do.
#include <algorithm>
#include <vector>

#include "editor/controls_contract.h"
#include "editor/fake_controls.h"

namespace orvane::editor::contract {
namespace {

class FakeControls final : public ControlsUnderTest {
 public:
  IItemTree& Tree() override { return m_tree; }
  IChoiceList& List() override { return m_list; }
  int TreeEvents() override { return m_treeEvents; }
  int ListEvents() override { return m_listEvents; }
  TreeItem LastTreeEventItem() override { return m_lastItem; }

  void UserStepsTreeDown() override {
    // The items shown, top to bottom: each root, then its children when it is open.
    std::vector<TreeItem> shown;
    for (TreeItem root : m_tree.Roots()) {
      shown.push_back(root);
      if (m_tree.opened.count(root) != 0)
        for (TreeItem child : m_tree.At(root).children)
          shown.push_back(child);
    }
    const auto it = std::find(shown.begin(), shown.end(), m_tree.GetSelectedItem());
    if (it == shown.end() || it + 1 == shown.end())
      return;
    m_tree.SelectItem(*(it + 1));
    ++m_treeEvents;
    m_lastItem = *(it + 1);
  }
  void UserStepsListDown() override {
    if (m_list.selected + 1 >= static_cast<int>(m_list.Model().Size()))
      return;
    ++m_list.selected;
    ++m_listEvents;
  }

  std::string ShownItemText(TreeItem item) override {
    return m_tree.GetItemText(item).value_or(std::string());
  }
  std::string ShownEntryText(int index) override { return m_list.GetText(index); }

 private:
  test::FakeTree m_tree;
  test::FakeList m_list;
  int m_treeEvents = 0;
  int m_listEvents = 0;
  TreeItem m_lastItem = kNoItem;
};

}  // namespace

std::unique_ptr<ControlsUnderTest> MakeControlsUnderTest() {
  return std::make_unique<FakeControls>();
}

}  // namespace orvane::editor::contract
