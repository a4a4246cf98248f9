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
  IItemTree& Tree() override { return m_oTree; }
  IChoiceList& List() override { return m_oList; }
  int TreeEvents() override { return m_nTreeEvents; }
  int ListEvents() override { return m_nListEvents; }
  TreeItem LastTreeEventItem() override { return m_hLastItem; }

  void UserStepsTreeDown() override {
    // The items shown, top to bottom: each root, then its children when it is open.
    std::vector<TreeItem> shown;
    for (TreeItem root : m_oTree.Roots()) {
      shown.push_back(root);
      if (m_oTree.m_mapOpened.count(root) != 0)
        for (TreeItem child : m_oTree.At(root).children)
          shown.push_back(child);
    }
    const auto it = std::find(shown.begin(), shown.end(), m_oTree.GetSelectedItem());
    if (it == shown.end() || it + 1 == shown.end())
      return;
    m_oTree.SelectItem(*(it + 1));
    ++m_nTreeEvents;
    m_hLastItem = *(it + 1);
  }
  void UserStepsListDown() override {
    if (m_oList.selected + 1 >= static_cast<int>(m_oList.Model().Size()))
      return;
    ++m_oList.selected;
    ++m_nListEvents;
  }

  std::string ShownItemText(TreeItem item) override {
    return m_oTree.GetItemText(item).value_or(std::string());
  }
  std::string ShownEntryText(int index) override { return m_oList.GetText(index); }

 private:
  test::FakeTree m_oTree;
  test::FakeList m_oList;
  int m_nTreeEvents = 0;
  int m_nListEvents = 0;
  TreeItem m_hLastItem = kNoItem;
};

}  // namespace

std::unique_ptr<ControlsUnderTest> MakeControlsUnderTest() {
  return std::make_unique<FakeControls>();
}

}  // namespace orvane::editor::contract
