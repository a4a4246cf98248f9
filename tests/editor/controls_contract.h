// What every implementation of the controls vocabulary must do, written once and run against
// each of them: the tests' fakes, the Qt controls and the Win32 controls. Each test program
// links controls_contract_test.cpp and defines MakeControlsUnderTest() for its controls.
//
// The logic leans on these rules without checking them (the list's order and exact search, no
// events from code, texts and entries coming back unchanged), so a front end that broke one
// would mislabel items or write at the wrong place with no test of the logic noticing.
#pragma once

#include <memory>
#include <string>

#include "editor/controls.h"

namespace orvane::editor::contract {

// One set of controls as its window would hold them, with the user's acts that the contract
// needs and a count of the selection-changed events the window would pass on to the logic.
class ControlsUnderTest {
 public:
  virtual ~ControlsUnderTest() = default;
  virtual IItemTree& Tree() = 0;
  virtual IChoiceList& List() = 0;

  // Selection-changed events passed on to the logic so far, and the item the last tree event
  // carried.
  virtual int TreeEvents() = 0;
  virtual int ListEvents() = 0;
  virtual TreeItem LastTreeEventItem() = 0;

  // The user moves the selection one step down by keyboard: in the tree to the next item shown,
  // in the closed list to the next entry.
  virtual void UserStepsTreeDown() = 0;
  virtual void UserStepsListDown() = 0;

  // What the control shows, turned back into bytes through the system's 8-bit code page.
  virtual std::string ShownItemText(TreeItem item) = 0;
  virtual std::string ShownEntryText(int index) = 0;
};

// Fresh, empty controls; defined by each test program.
std::unique_ptr<ControlsUnderTest> MakeControlsUnderTest();

}  // namespace orvane::editor::contract
