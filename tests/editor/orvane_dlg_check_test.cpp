// The catalogue check in the window: its remarks on the places they concern (columns, tooltip,
// problem mark), its count in the status bar, and both following a reload of the catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_fixture.h"
#include "fake_controls.h"

namespace orvane::editor::test {
namespace {

using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;

// Items in order: Carbine (clean), Short (value-form), Upper (value-scan, and no usable value),
// Half (its place shares two bytes with Carbine's), carbine (a repeated key: its verdict, not a
// remark), Rover (shares Carbine's identifier).
constexpr char kCatalogue[] =
    "[Weapons]\n"
    "Carbine=0x00000100, 0x00A10001\n"  // 2
    "Short=0x108, 0xA10002\n"           // 3 value-form
    "Upper=0X0000010C, 0x00A10003\n"    // 4 value-scan
    "Half=0x00000102, 0x00A10004\n"     // 5 overlap with Carbine, unaligned
    "carbine=0x00000110, 0x00A10005\n"  // 6 duplicate-key: the place's own verdict
    "no entry\n"                        // 7 not-entry: counted, on no item
    "[Vehicles]\n"
    "Rover=0x00000114, 0x00A10001\n";  // 9 shared-identifier

class CheckTest : public ::testing::Test {
 protected:
  void Open(const std::string& catalogue) {
    WriteFileText(m_oDir.File("c.ini"), catalogue);
    WriteFileBytes(m_oDir.File("c.map"), PlainMap("c", 0x1000, {{0x100, 0x00A10001}}));
    m_oHarness.Open(m_oDir.File("c.map"));
  }
  std::vector<TreeItem> Items() const {
    std::vector<TreeItem> items;
    for (const TreeItem root : m_oHarness.tree.Roots()) {
      for (const TreeItem child : m_oHarness.tree.At(root).children)
        items.push_back(child);
    }
    return items;
  }
  std::vector<std::string> Remarks(TreeItem item) {
    const std::optional<PlaceDetails> details = m_oHarness.dlg.DescribeItem(item);
    return details ? details->findings : std::vector<std::string>{"(no details)"};
  }
  static bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
  }

  TempDir m_oDir;
  Harness m_oHarness{m_oDir.Path().string()};
};

TEST_F(CheckTest, RemarksGoOnThePlacesTheyConcern) {
  Open(kCatalogue);
  const std::vector<TreeItem> items = Items();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(Remarks(items[0]), std::vector<std::string>{});
  const struct {
    std::size_t item;
    std::vector<std::string> starts;
  } expected[] = {
      {1, {"Line 3, warning: the value \"0x108, 0xA10002\" scans to"}},
      {2, {"Line 4, error: the value \"0X0000010C, 0x00A10003\" does not scan"}},
      {3,
       {"Line 5, error: the place 0x00000102 shares 2 of its four bytes with the place "
        "0x00000100 of [Weapons] Carbine (line 2)",
        "Line 5, warning: the place 0x00000102 is not aligned to 4 bytes"}},
      {4, {}},  // the repeated key is the place's verdict
      {5, {"Line 9, warning: the identifier 0x00A10001 is carried also by [Weapons] Carbine"}},
  };
  for (const auto& e : expected) {
    const std::vector<std::string> remarks = Remarks(items[e.item]);
    ASSERT_EQ(remarks.size(), e.starts.size()) << "item " << e.item;
    for (std::size_t i = 0; i < remarks.size(); ++i)
      EXPECT_TRUE(StartsWith(remarks[i], e.starts[i])) << remarks[i];
  }
  // A remark makes the place a problem and shows in its status column and tooltip.
  const std::optional<PlaceDetails> half = m_oHarness.dlg.DescribeItem(items[3]);
  ASSERT_TRUE(half);
  EXPECT_TRUE(half->HasProblem());
  EXPECT_EQ(half->StatusColumnText().find("2 remarks") != std::string::npos, true)
      << half->StatusColumnText();
  EXPECT_NE(
      m_oHarness.tree.m_mapTooltips.at(items[3]).find("\nLine 5, error: the place 0x00000102"),
      std::string::npos)
      << m_oHarness.tree.m_mapTooltips.at(items[3]);
}

TEST_F(CheckTest, StatusBarCountsTheFindings) {
  Open(kCatalogue);
  // Every finding counts, as the command-line check counts them. Errors: Upper's value, Half's
  // overlap, the line without "=", the repeated key. Warnings: Short's form, Half's alignment,
  // Rover's identifier, and what Short's, Half's and Rover's places hold (no entry carries it).
  EXPECT_EQ(m_oHarness.dlg.Status().checkErrors, 4u);
  EXPECT_EQ(m_oHarness.dlg.Status().checkWarnings, 6u);
  EXPECT_NE(
      DescribeStatus(m_oHarness.dlg.Status()).counts.find("catalogue check: 4 errors, 6 warnings"),
      std::string::npos)
      << DescribeStatus(m_oHarness.dlg.Status()).counts;
}

TEST_F(CheckTest, ACleanCatalogueHasNoRemarksAndNoCount) {
  Open("[Weapons]\nCarbine=0x00000100, 0x00A10001\nSidearm=0x00000104, 0x00A10002\n");
  for (const TreeItem item : Items())
    EXPECT_EQ(Remarks(item), std::vector<std::string>{});
  // Sidearm's place holds what no entry carries: the check counts that, and the place says it
  // as its verdict, not as a remark.
  EXPECT_EQ(m_oHarness.dlg.Status().checkErrors, 0u);
  EXPECT_EQ(m_oHarness.dlg.Status().checkWarnings, 1u);
  EXPECT_NE(
      DescribeStatus(m_oHarness.dlg.Status()).counts.find("catalogue check: 0 errors, 1 warning"),
      std::string::npos);
}

TEST_F(CheckTest, ReloadChecksTheCatalogueAgain) {
  Open(kCatalogue);
  WriteFileText(m_oDir.File("c.ini"), "[Weapons]\nCarbine=0x00000100, 0x00A10001\n");
  m_oHarness.dlg.OnReloadCatalogue();
  ASSERT_EQ(Items().size(), 1u);
  EXPECT_EQ(Remarks(Items()[0]), std::vector<std::string>{});
  EXPECT_EQ(m_oHarness.dlg.Status().checkErrors + m_oHarness.dlg.Status().checkWarnings, 0u);
}

}  // namespace
}  // namespace orvane::editor::test
