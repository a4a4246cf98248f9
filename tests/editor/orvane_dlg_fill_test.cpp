// What filling the tree costs in reads: each place of the map read once, the catalogue file read
// once per open or reload, however many entries and however many steps look at them.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor_fixture.h"
#include "fake_controls.h"
#include "platform/platform.h"
#include "support/forwarding_platform.h"

namespace orvane::editor::test {
namespace {

using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;

// Counts the reads of one file's content: the opens of it that go on to read from it (the
// catalogue search opens a file only to see that it can).
class ContentReads : public orvane::test::ForwardingPlatform {
 public:
  explicit ContentReads(std::string path) : m_strPath(std::move(path)) {}
  platform::FileHandle OpenForRead(const std::string& path, platform::FileError* error) override {
    const platform::FileHandle file = ForwardingPlatform::OpenForRead(path, error);
    if (path == m_strPath && file != platform::kNoFile)
      m_mapSetOpen.insert(file);
    return file;
  }
  platform::FileResult Read(platform::FileHandle file, void* buffer, std::uint32_t size,
                            std::uint32_t* delivered, platform::FileError* error) override {
    if (m_mapSetOpen.erase(file) != 0)
      ++m_nReads;
    return ForwardingPlatform::Read(file, buffer, size, delivered, error);
  }
  platform::FileResult Close(platform::FileHandle file, platform::FileError* error) override {
    m_mapSetOpen.erase(file);
    return ForwardingPlatform::Close(file, error);
  }
  int m_nReads = 0;

 private:
  std::string m_strPath;
  std::set<platform::FileHandle> m_mapSetOpen;
};

// Places of every kind: labelled, holding what no entry carries, outside the image, without a
// usable value, a repeated key (which reads its first line's place), and sections merged.
constexpr char kCatalogue[] =
    "[Weapons]\n"
    "Carbine=0x00000100, 0x00A10001\n"  // read, labelled
    "Stray=0x00000104, 0x00A10002\n"    // read, holds 0xDEAD0000: no entry carries it
    "Far=0x00100000, 0x00A10003\n"      // outside the map: not read
    "Broken=0x0108 0x00A10004\n"        // no usable value: not read
    "carbine=0x00000110, 0x00A10005\n"  // repeated key: reads Carbine's place
    "[Vehicles]\n"
    "Rover=0x00000114, 0x00A10001\n"  // read, holds 0: no entry carries it
    "[weapons]\n"
    "Late=0x00000118, 0x00A10002\n";  // read, merged into Weapons
constexpr std::uint64_t kPlacesInside = 5;

class FillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(m_oDir.File("c.ini"), kCatalogue);
    WriteFileBytes(m_oDir.File("c.map"),
                   PlainMap("c", 0x1000, {{0x100, 0x00A10001}, {0x104, 0xDEAD0000}}));
  }
  TempDir m_oDir;
  Harness m_oHarness{m_oDir.Path().string()};
};

TEST_F(FillTest, EachPlaceInsideTheMapIsReadOnce) {
  m_oHarness.Open(m_oDir.File("c.map"));
  ASSERT_EQ(m_oHarness.dlg.Status().places, 7u);
  for (int fill = 0; fill < 2; ++fill) {
    SCOPED_TRACE(fill == 0 ? "a fill" : "a reload");
    const std::uint64_t before = m_oHarness.dlg.Image().DwordReads();
    if (fill == 0)
      m_oHarness.dlg.PopulateTree("c");
    else
      m_oHarness.dlg.OnReloadCatalogue();
    EXPECT_EQ(m_oHarness.dlg.Image().DwordReads() - before, kPlacesInside);
  }
  // What the single read found is what the tree shows.
  std::vector<std::string> shown;
  for (const TreeItem root : m_oHarness.tree.Roots()) {
    shown.push_back(m_oHarness.tree.Text(root));
    for (const TreeItem child : m_oHarness.tree.At(root).children)
      shown.push_back("  " + m_oHarness.tree.Text(child));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Weapons", "  Carbine -> [Weapons] Carbine", "  Stray",
                                             "  Far", "  Broken", "  carbine -> [Weapons] Carbine",
                                             "  Late", "Vehicles", "  Rover"}));
}

TEST_F(FillTest, AnOpenAndAReloadReadTheCatalogueOnceEach) {
  ContentReads counter(m_oDir.File("c.ini"));
  platform::ScopedPlatform scoped(counter);
  m_oHarness.Open(m_oDir.File("c.map"));
  EXPECT_EQ(counter.m_nReads, 1);
  // The check's counts come from that same read.
  EXPECT_GT(m_oHarness.dlg.Status().checkErrors, 0u);

  counter.m_nReads = 0;
  m_oHarness.dlg.OnReloadCatalogue();
  EXPECT_EQ(counter.m_nReads, 1);
}

}  // namespace
}  // namespace orvane::editor::test
