// The catalogue's rules: categories, the value scan, labels, names, and where a catalogue is
// looked for (never outside the directories it belongs in).
#ifdef _WIN32
#include <windows.h>
#endif

#include "catalogue/catalogue_path.h"
#include "catalogue/entry_value.h"
#include "catalogue/labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue/profile_file.h"
#include "platform/platform.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"

namespace orvane {
namespace {

TEST(CategoryImage, FirstFourBytesInThreeCasings) {
  struct Case {
    const char* section;
    int image;
  };
  const Case cases[] = {
      {"Weapons", g_nImageWeapon},      {"Weapons2", g_nImageWeapon},
      {"WEAPONS", g_nImageWeapon},      {"weap", g_nImageWeapon},
      {"Weapon racks", g_nImageWeapon}, {"Vehicle", g_nImageVehicle},
      {"vehicles", g_nImageVehicle},    {"VEHI", g_nImageVehicle},
      {"Equipment", g_nImageEquipment}, {"equi", g_nImageEquipment},
      {"EQUIPMENT", g_nImageEquipment}, {"Projectiles", g_nImageProjectile},
      {"proj", g_nImageProjectile},     {"PROJ x", g_nImageProjectile},
      {"wEAPONS", g_nImageOther},       {"Wea", g_nImageOther},
      {"WeAp", g_nImageOther},          {"wEAP", g_nImageOther},
      {"VEhicle", g_nImageOther},       {" Weapons", g_nImageOther},
      {"Spawn Points", g_nImageOther},  {"", g_nImageOther},
      {"Arrow", g_nImageOther},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CategoryImage(c.section), c.image) << c.section;
}

TEST(ScanEntryValue, AcceptsExactlyThePattern) {
  struct Case {
    const char* value;
    int count;
    std::uint32_t offset;
    std::uint32_t identifier;
  };
  const Case cases[] = {
      {"0x0004F120, 0x00A10001", 2, 0x0004F120, 0x00A10001},
      {"0x1f,0xa", 2, 0x1F, 0xA},       // no blank after the comma needed
      {"0x1f,\t \n0xA", 2, 0x1F, 0xA},  // any white space after it
      {"0xFFFFFFFF, 0xffffffff", 2, 0xFFFFFFFF, 0xFFFFFFFF},
      {"0x00000000, 0x00000000", 2, 0, 0},
      {"0x1, 0x2 ; a remark", 2, 1, 2},  // a remark after the identifier
      {"0x1, 0x2zz", 2, 1, 2},
      {"0x1F , 0x0A", 1, 0x1F, 0},  // blank before the comma
      {"0X1F, 0x0A", 0, 0, 0},      // upper-case X at step 1
      {"0x1F, 0X0A", 1, 0x1F, 0},   // upper-case X at step 5
      {" 0x1, 0x2", 0, 0, 0},       // no blank before the first 0x
      {"0x, 0x2", 0, 0, 0},         // no digits
      {"0x1, 0x", 1, 1, 0},
      {"0x1, 2", 1, 1, 0},
      {"0x1", 1, 1, 0},
      {"0x1,", 1, 1, 0},
      {"", 0, 0, 0},
      {"0", 0, 0, 0},
      {"0x-1, 0x2", 0, 0, 0},   // no sign
      {"0x 1, 0x2", 0, 0, 0},   // no blank inside
      {"0x0x1, 0x2", 1, 0, 0},  // the offset's digits end at the x
      {"0x1, 0x0x2", 2, 1, 0},
      {"0x123456789, 0x2", 0, 0, 0},  // nine digits: not read, no wrap
      {"0x000000001, 0x2", 0, 0, 0},
      {"0x1, 0x123456789", 1, 1, 0},
      {"0x12345678, 0x9ABCDEF0", 2, 0x12345678, 0x9ABCDEF0},
  };
  for (const Case& c : cases) {
    const EntryValue scanned = ScanEntryValue(c.value);
    EXPECT_EQ(scanned.count, c.count) << '"' << c.value << '"';
    if (c.count >= 1) {
      EXPECT_EQ(scanned.offset, c.offset) << c.value;
    }
    if (c.count == 2) {
      EXPECT_EQ(scanned.identifier, c.identifier) << c.value;
    }
    EXPECT_EQ(scanned.Usable(), c.count == 2) << c.value;
  }
}

TEST(ScanEntryValueDetail, SaysWhereAndWhyItStopped) {
  struct Case {
    const char* value;
    ScanStop stop;
    std::size_t at;
    int count;
    std::size_t digits;  // TooManyDigits only
  };
  const Case cases[] = {
      {"0x0004F120, 0x00A10001", ScanStop::Complete, 22, 2, 0},
      {"0x1, 0x2 ; remark", ScanStop::Complete, 8, 2, 0},
      {"0X1F, 0x0A", ScanStop::NoPrefix, 0, 0, 0},
      {"0x1F, 0X0A", ScanStop::NoPrefix, 6, 1, 0},
      {"", ScanStop::NoPrefix, 0, 0, 0},
      {"0x, 0x2", ScanStop::NoDigits, 0, 0, 0},
      {"0x1, 0x", ScanStop::NoDigits, 5, 1, 0},
      {"0x1F , 0x0A", ScanStop::NoComma, 4, 1, 0},
      {"0x1", ScanStop::NoComma, 3, 1, 0},
      {"0x123456789, 0x2", ScanStop::TooManyDigits, 0, 0, 9},
      {"0x1, 0x0000000001", ScanStop::TooManyDigits, 5, 1, 10},
  };
  for (const Case& c : cases) {
    const EntryValueScan scan = ScanEntryValueDetail(c.value);
    EXPECT_EQ(scan.stop, c.stop) << c.value;
    EXPECT_EQ(scan.at, c.at) << c.value;
    EXPECT_EQ(scan.value.count, c.count) << c.value;
    if (c.stop == ScanStop::TooManyDigits) {
      EXPECT_EQ(scan.digits, c.digits) << c.value;
    }
    // The plain scan is this scan's value.
    EXPECT_EQ(ScanEntryValue(c.value).count, scan.value.count) << c.value;
  }
  const EntryValueScan form = ScanEntryValueDetail("0x4F120,\t 0xA1");
  EXPECT_EQ(form.offsetDigits, 5u);
  EXPECT_EQ(form.identifierDigits, 2u);
  EXPECT_EQ(form.separator, "\t ");
}

// `path` with each "|" replaced by the system's separator, which the catalogue path puts in, and
// each "/" too, which the catalogue path spells as the system does.
std::string Sep(std::string path) {
  std::replace(path.begin(), path.end(), '|', platform::kPathSeparator);
  std::replace(path.begin(), path.end(), '/', platform::kPathSeparator);
  return path;
}

TEST(CataloguePath, StartDirSeparatorNameIni) {
  struct Case {
    const char* startDir;
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"/tools", "canyon01", "/tools|canyon01.ini"},
      {"/", "canyon01", "/|canyon01.ini"},  // the separator goes in always
      {"/tools/", "canyon01", "/tools/|canyon01.ini"},
      {"/tools", "", "/tools|.ini"},                        // an empty name builds the path too
      {"/tools", " Canyon 01 ", "/tools| Canyon 01 .ini"},  // used exactly as stored
      {"/tools", "..", "/tools|...ini"},                    // one component, however it reads
      {"", "x", "|x.ini"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CataloguePath(c.startDir, c.name), std::optional<std::string>(Sep(c.path))) << c.name;
    EXPECT_TRUE(MapNameNamesCatalogue(c.name)) << c.name;
  }
}

// A directory given with "/" (a path typed so on Windows) gives a catalogue path that reads as
// one: on Windows every separator is "\\", never "Z:/maps\\canyon01.ini"; POSIX keeps the bytes.
TEST(CataloguePath, TheDirectorysSeparatorsAreTheSystems) {
  const struct {
    const char* startDir;
    const char* windows;
    const char* posix;
  } cases[] = {
      {"Z:/maps", "Z:\\maps\\canyon01.ini", "Z:/maps/canyon01.ini"},
      {"Z:/maps/", "Z:\\maps\\\\canyon01.ini", "Z:/maps//canyon01.ini"},
      {"C:\\Tools/mods\\", "C:\\Tools\\mods\\\\canyon01.ini", "C:\\Tools/mods\\/canyon01.ini"},
      {"//server/share", "\\\\server\\share\\canyon01.ini", "//server/share/canyon01.ini"},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    EXPECT_EQ(CataloguePath(c.startDir, "canyon01"), std::optional<std::string>(c.windows));
#else
    EXPECT_EQ(CataloguePath(c.startDir, "canyon01"), std::optional<std::string>(c.posix));
#endif
  }
}

TEST(CataloguePath, NamesThatWouldLeaveTheDirectoryNameNoCatalogue) {
  for (const char* name : {"../../etc/passwd", "a\\b", "C:x", "/etc/passwd", "x/", ":", "\\"}) {
    EXPECT_FALSE(MapNameNamesCatalogue(name)) << name;
    EXPECT_EQ(CataloguePath("/tools", name), std::nullopt) << name;
  }
}

class FindCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_strStart = m_oDir.File("start");
    m_strMaps = m_oDir.File("maps");
    std::filesystem::create_directories(m_strStart + "/inner");
    std::filesystem::create_directories(m_strMaps);
  }
  test::TempDir m_oDir;
  std::string m_strStart, m_strMaps;
};

TEST_F(FindCatalogueTest, UnsafeNamesOpenNothingEvenWhenTheTargetExists) {
  // Each name would reach a real file outside the start directory if it were used as a path.
  test::WriteFileText(m_oDir.File("secret.ini"), "[Weapons]\nKey=0x1, 0x2\n");
  test::WriteFileText(m_strStart + "/inner/b.ini", "[Weapons]\nKey=0x1, 0x2\n");
  test::ForwardingPlatform os;
  platform::ScopedPlatform use(os);
  for (const char* name : {"../secret", "../../etc/passwd", "inner/b", "inner\\b", "a\\b", "C:x"}) {
    const CatalogueSearch search = FindCatalogue(m_strStart, m_strMaps + "/m.map", name);
    EXPECT_TRUE(search.candidates.empty()) << name;
    EXPECT_EQ(search.found, "") << name;
  }
  EXPECT_EQ(os.opens, 0);
  EXPECT_EQ(os.stats, 0);
}

TEST_F(FindCatalogueTest, StartDirectoryFirstThenTheMapsDirectory) {
  test::WriteFileText(m_strMaps + Sep("|canyon01.ini"), "[Weapons]\n");
  CatalogueSearch search = FindCatalogue(m_strStart, m_strMaps + "/m.map", "canyon01");
  EXPECT_EQ(search.candidates, (std::vector<std::string>{m_strStart + Sep("|canyon01.ini"),
                                                         m_strMaps + Sep("|canyon01.ini")}));
  EXPECT_EQ(search.found, m_strMaps + Sep("|canyon01.ini"));

  test::WriteFileText(m_strStart + Sep("|canyon01.ini"), "[Weapons]\n");
  search = FindCatalogue(m_strStart, m_strMaps + "/m.map", "canyon01");
  EXPECT_EQ(search.found, m_strStart + Sep("|canyon01.ini"));
}

TEST_F(FindCatalogueTest, SameDirectoryIsLookedAtOnce) {
  for (const std::string& mapPath : {m_strStart + "/m.map", m_strStart + "//m.map"}) {
    const CatalogueSearch search = FindCatalogue(m_strStart, mapPath, "canyon01");
    EXPECT_EQ(search.candidates, (std::vector<std::string>{m_strStart + Sep("|canyon01.ini")}))
        << mapPath;
  }
  EXPECT_EQ(FindCatalogue(m_strStart + "/", m_strStart + "/m.map", "c").candidates.size(), 1u);
  EXPECT_EQ(FindCatalogue(m_strStart, "", "c").candidates.size(), 1u);  // no map file, no second
#ifdef _WIN32
  // The same directory spelled with "/" is the same directory on Windows.
  std::string slashed = m_strStart;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  EXPECT_EQ(FindCatalogue(m_strStart, slashed + "/m.map", "c").candidates,
            (std::vector<std::string>{m_strStart + "\\c.ini"}));
#endif
}

TEST_F(FindCatalogueTest, MapPathWithoutADirectoryLiesInTheWorkingDirectory) {
  const std::string cwd = platform::Os().CurrentDirectory();
  ASSERT_NE(cwd, m_strStart);
  EXPECT_EQ(FindCatalogue(m_strStart, "m.map", "c").candidates,
            (std::vector<std::string>{m_strStart + Sep("|c.ini"), cwd + Sep("|c.ini")}));
  EXPECT_EQ(FindCatalogue("/", "/m.map", "c").candidates,
            (std::vector<std::string>{Sep("/|c.ini")}));
}

TEST_F(FindCatalogueTest, WhatCannotBeOpenedIsNotFoundAndNothingStaysOpen) {
  std::filesystem::create_directory(m_strStart + Sep("|canyon01.ini"));  // a directory of that name
  const CatalogueSearch missing = FindCatalogue(m_strStart, m_strMaps + "/m.map", "canyon01");
  EXPECT_EQ(missing.candidates.size(), 2u);
  EXPECT_EQ(missing.found, "");

  test::WriteFileText(m_strMaps + Sep("|canyon01.ini"), "");
  int opened = 0, closed = 0;
  struct Counting : test::ForwardingPlatform {
    int* opened;
    int* closed;
    platform::FileHandle OpenForRead(const std::string& path, platform::FileError* error) override {
      const platform::FileHandle file = ForwardingPlatform::OpenForRead(path, error);
      if (file != platform::kNoFile)
        ++*opened;
      return file;
    }
    platform::FileResult Close(platform::FileHandle file, platform::FileError* error) override {
      ++*closed;
      return ForwardingPlatform::Close(file, error);
    }
  } os;
  os.opened = &opened;
  os.closed = &closed;
  platform::ScopedPlatform use(os);
  EXPECT_EQ(FindCatalogue(m_strStart, m_strMaps + "/m.map", "canyon01").found,
            m_strMaps + Sep("|canyon01.ini"));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
}

#ifdef _WIN32
// A stored name is text in the ANSI code page; its catalogue is the file named by those
// characters, whatever bytes the same name has in the UTF-8 of paths.
TEST_F(FindCatalogueTest, StoredNameInTheCodePageFindsItsCatalogue) {
  if (GetACP() != 1252)
    GTEST_SKIP() << "the name is written for code page 1252, this is " << GetACP();
  std::ofstream(std::filesystem::path(m_strStart) / L"Zo\u00EB.ini") << "[Weapons]\n";
  const CatalogueSearch search = FindCatalogue(m_strStart, "", "Zo\xEB");
  EXPECT_EQ(search.found, m_strStart + "\\Zo\xC3\xAB.ini");
  CProfileFile reader;
  reader.SetPath(search.found);
  EXPECT_EQ(reader.ListSections(), std::vector<std::string>{"Weapons"});
}
#endif

// A regular file at a candidate that cannot be opened ends the search: the one beside the map is
// never used in its place, and the outcome says why.
TEST_F(FindCatalogueTest, AFoundCatalogueThatCannotBeOpenedStopsTheSearch) {
  test::WriteFileText(m_strStart + Sep("|canyon01.ini"), "[Weapons]\n");
  test::WriteFileText(m_strMaps + Sep("|canyon01.ini"), "[Vehicles]\n");
  test::ForwardingPlatform os;
  os.injectedError = EACCES;
  os.failWhen = [](test::Op op) { return op == test::Op::Open; };
  platform::ScopedPlatform use(os);
  const CatalogueSearch search = FindCatalogue(m_strStart, m_strMaps + "/m.map", "canyon01");
  EXPECT_EQ(search.outcome, CatalogueFind::Unreadable);
  EXPECT_EQ(search.found, m_strStart + Sep("|canyon01.ini"));
  EXPECT_EQ(ProfileReadReason(search.failure, search.error), platform::Os().ErrorText(EACCES));
}

TEST_F(FindCatalogueTest, OutcomesSayWhatTheSearchCameTo) {
  test::WriteFileText(m_strMaps + Sep("|canyon01.ini"), "[Weapons]\n");
  EXPECT_EQ(FindCatalogue(m_strStart, m_strMaps + "/m.map", "canyon01").outcome,
            CatalogueFind::Found);
  EXPECT_EQ(FindCatalogue(m_strStart, m_strMaps + "/m.map", "other").outcome,
            CatalogueFind::NotFound);
  EXPECT_EQ(FindCatalogue(m_strStart, m_strMaps + "/m.map", "../x").outcome,
            CatalogueFind::UnsafeName);
}

// An unreadable start directory reaches the search as an empty one: it is left out, never taken
// for the root ("" + "/" + name) or for whatever the current directory is later, and the search
// says so; the map's own directory is still looked in.
TEST_F(FindCatalogueTest, AnUnknownStartDirectoryIsLeftOut) {
  test::WriteFileText(m_strMaps + Sep("|canyon01.ini"), "[Weapons]\n");
  const CatalogueSearch search = FindCatalogue("", m_strMaps + "/m.map", "canyon01");
  EXPECT_EQ(search.candidates, (std::vector<std::string>{m_strMaps + Sep("|canyon01.ini")}));
  EXPECT_EQ(search.startDirectory, StartDirectory::Unknown);
  EXPECT_EQ(search.outcome, CatalogueFind::Found);
  EXPECT_EQ(FindCatalogue(m_strStart, m_strMaps + "/m.map", "canyon01").startDirectory,
            StartDirectory::Searched);

  // A map named without a directory lies in the working directory, whose name cannot be read
  // either: "." names it.
  struct NoWorkingDirectory : test::ForwardingPlatform {
    std::string CurrentDirectory() override { return {}; }
  } os;
  platform::ScopedPlatform use(os);
  EXPECT_EQ(FindCatalogue("", "m.map", "canyon01").candidates,
            (std::vector<std::string>{Sep(".|canyon01.ini")}));
  EXPECT_TRUE(FindCatalogue("", "", "canyon01").candidates.empty());
}

TEST(ChoiceLabel, MadeAndSplitBack) {
  EXPECT_EQ(ChoiceLabel("Weapons", "Carbine"), "[Weapons] Carbine");
  EXPECT_EQ(ChoiceLabel("Spawn Points", "North gate"), "[Spawn Points] North gate");
  EXPECT_EQ(ChoiceLabel("", ""), "[] ");
  struct Case {
    const char* label;
    bool splits;
    const char* section;
    const char* key;
  };
  const Case cases[] = {
      {"[Weapons] Carbine", true, "Weapons", "Carbine"},
      {"[Spawn Points] North gate", true, "Spawn Points", "North gate"},
      {"[A]B] Key", true, "A", "] Key"},  // split at the first "]"
      {"[A] ] Key", true, "A", "] Key"},
      {"[S] ", true, "S", ""},
      {"[S]", true, "S", ""},  // nothing after the "]": no key, nothing read beyond
      {"[S]x", true, "S", ""},
      {"xS] K", true, "S", "K"},  // the first character is skipped whatever it is
      {"[] K", true, "", "K"},
      {"] K", false, "", ""},  // "]" first: no section
      {"[Weapons Carbine", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<ChoiceParts> parts = SplitChoiceLabel(c.label);
    ASSERT_EQ(parts.has_value(), c.splits) << c.label;
    if (!parts)
      continue;
    EXPECT_EQ(parts->section, c.section) << c.label;
    EXPECT_EQ(parts->key, c.key) << c.label;
  }
  for (const auto& [section, key] : {std::pair{"Weapons", "Carbine"}, std::pair{"S", ""},
                                     std::pair{"Spawn Points", "a ] b -> c"}}) {
    const std::optional<ChoiceParts> back = SplitChoiceLabel(ChoiceLabel(section, key));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->section, section);
    EXPECT_EQ(back->key, key);
  }
}

TEST(RecoverItemName, TextBeforeTheFirstArrow) {
  struct Case {
    const char* label;
    const char* name;
  };
  const Case cases[] = {
      {"Pistol", "Pistol"},
      {"Pistol -> [Weapons] Rifle", "Pistol"},
      {"Pistol -> [Weapons] Rifle -> [X] Y", "Pistol"},
      {" -> [Weapons] Rifle", " -> [Weapons] Rifle"},  // an arrow at the very start is no cut
      {"A ->B", "A"},
      {"A->B", "A->B"},  // the blank belongs to the arrow
      {"A -", "A -"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecoverItemName(c.label), c.name) << c.label;
  // Labelling again never adds a second arrow.
  const std::string once = std::string(RecoverItemName("Pistol")) + " -> " + ChoiceLabel("W", "R");
  const std::string twice = std::string(RecoverItemName(once)) + " -> " + ChoiceLabel("W", "P");
  EXPECT_EQ(twice, "Pistol -> [W] P");
}

TEST(FormatValueText, ZeroXAndEightUpperCaseDigits) {
  EXPECT_EQ(FormatValueText(0xE3A80002u), "0XE3A80002");
  EXPECT_EQ(FormatValueText(0xabcu), "0X00000ABC");
  EXPECT_EQ(FormatValueText(0u), "0X00000000");
  EXPECT_EQ(FormatValueText(0xFFFFFFFFu), "0XFFFFFFFF");
}

TEST(FormatOffsetText, LowerCaseZeroXAndEightUpperCaseDigits) {
  EXPECT_EQ(FormatOffsetText(0x0004F120u), "0x0004F120");
  EXPECT_EQ(FormatOffsetText(0xabcdefu), "0x00ABCDEF");
  EXPECT_EQ(FormatOffsetText(0u), "0x00000000");
  EXPECT_EQ(FormatOffsetText(0xFFFFFFFFu), "0xFFFFFFFF");
}

TEST(EntryLineKey, TextBeforeTheFirstEquals) {
  EXPECT_EQ(EntryLineKey("Carbine=0x1, 0x2"), std::optional<std::string_view>("Carbine"));
  EXPECT_EQ(EntryLineKey("a=b=c"), std::optional<std::string_view>("a"));
  EXPECT_EQ(EntryLineKey("Spawn Point 1="), std::optional<std::string_view>("Spawn Point 1"));
  EXPECT_EQ(EntryLineKey("=0x0004F120, 0x00A10001"), std::nullopt);
  EXPECT_EQ(EntryLineKey("no equals"), std::nullopt);
  EXPECT_EQ(EntryLineKey(""), std::nullopt);
}

TEST(EntryLineCarries, TheIdentifierMustEqualTheValue) {
  struct Case {
    const char* line;
    std::uint32_t value;
    bool carries;
  };
  const Case cases[] = {
      {"Rifle=0x0001a2d0, 0xe3a80002", 0xE3A80002, true},
      {"Rifle=0x0001A2D0, 0XE3A80002", 0xE3A80002, false},  // upper-case X: no usable value
      {"Pistol=0x0001a2c4, 0xe3a80001", 0xE3A80002, false},
      {"Spot=0xe3a80002, 0x00000001", 0xE3A80002, false},  // the offset field does not count
      {"Long=0x1, 0xe3a800021", 0xE3A80002, false},        // a longer number is not it
      {"Long=0x1, 0xe3a80002 ; 0x00000005", 5, false},     // nor is a remark
      {"Short=0x1f,0xa", 0xA, true},                       // fewer digits are still it
      {"Short=0x1f,0xa", 0x0000000A, true},
      {"Quoted=\"0x1, 0x00A10002\"", 0x00A10002, true},  // the value LookupValue gives
      {"Quoted=' 0x1, 0x00A10002'", 0x00A10002, false},  // a blank inside the quotes
      {"=0x0004F120, 0x00A10001", 0x00A10001, false},    // no key, no entry
      {"0x0004F120, 0x00A10001", 0x00A10001, false},     // no "=", no entry
      {"Key=0x1", 0x1, false},                           // one number only
  };
  for (const Case& c : cases)
    EXPECT_EQ(EntryLineCarries(c.line, c.value), c.carries) << c.line;
}

// The label shown for a place and the identifier written when it is picked come from the same
// value text, for every spelling a catalogue may use.
TEST(EntryLineCarries, AgreesWithLookupValueOnListedLines) {
  test::TempDir dir;
  const std::string path = dir.File("c.ini");
  test::WriteFileText(path,
                      "[W]\n"
                      "A = \"0x10, 0x00000002\"  \n"
                      "B='0x14,0x3'\n"
                      "C=  0x18, 0x4  ; spare\n"
                      "D=\"0x1c, 0x5'\n"
                      "E =0X20, 0x6\n");
  CProfileFile profile;
  profile.SetPath(path);
  const std::vector<std::string> lines = profile.ListSectionLines("W");
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string& line : lines) {
    const std::string key(*EntryLineKey(line));
    const EntryValue looked = ScanEntryValue(profile.LookupValue(key, "W"));
    for (const std::uint32_t value : {2u, 3u, 4u, 5u, 6u}) {
      EXPECT_EQ(EntryLineCarries(line, value), looked.Usable() && looked.identifier == value)
          << line << " / " << value;
    }
  }
  EXPECT_TRUE(EntryLineCarries(lines[0], 2));
  EXPECT_TRUE(EntryLineCarries(lines[1], 3));
  EXPECT_TRUE(EntryLineCarries(lines[2], 4));
  EXPECT_FALSE(EntryLineCarries(lines[3], 5));
  EXPECT_FALSE(EntryLineCarries(lines[4], 6));
}

}  // namespace
}  // namespace orvane
