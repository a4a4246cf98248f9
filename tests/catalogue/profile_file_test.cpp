// CProfileFile against real files in a scratch directory: the INI choices, the list contracts,
// nothing cut however long, and a cached parse that never hides a change on disk.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "catalogue/profile_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue_model.h"
#include "example_map.h"
#include "platform/platform.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using Lines = std::vector<std::string>;

// The worked example is the bundled example's catalogue.
const std::string& kWorkedExample = example::CatalogueText();

// Gives the file a modification time of its own, so that a rewrite is told apart from the
// previous version even on a file system whose clock ticks coarser than the test runs.
void SetMtime(const std::string& path, std::int64_t seconds, long nanoseconds = 0) {
#ifdef _WIN32
  // 100-nanosecond ticks since 1601.
  const auto ticks =
      static_cast<std::uint64_t>((seconds + 11644473600LL) * 10000000LL + nanoseconds / 100);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time)) << path;
  CloseHandle(file);
#else
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
#endif
}

// The finest step by which a file's modification time can differ.
#ifdef _WIN32
constexpr long kMtimeTickNs = 100;
#else
constexpr long kMtimeTickNs = 1;
#endif

class ProfileFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& text, const std::string& name = "cat.ini") {
    const std::string path = m_oDir.File(name);
    test::WriteFileText(path, text);
    return path;
  }
  CProfileFile& Open(const std::string& text) {
    m_oProfile.SetPath(Write(text));
    return m_oProfile;
  }

  test::TempDir m_oDir;
  CProfileFile m_oProfile;
};

TEST_F(ProfileFileTest, WorkedExampleInFileOrder) {
  Open(kWorkedExample);
  EXPECT_EQ(m_oProfile.ListSections(),
            (Lines{"Weapons", "Vehicles", "Projectiles", "Equipment", "Spawn Points"}));
  EXPECT_EQ(m_oProfile.ListSectionLines("Weapons"),
            (Lines{"Carbine=0x0004F120, 0x00A10001", "Sidearm=0x0004F1C0, 0x00A10002"}));
  EXPECT_EQ(m_oProfile.ListSectionLines("Vehicles"),
            (Lines{"Rover=0x00051A00, 0x00B20001", "Transport=0x00051A80, 0x00B20002"}));
  EXPECT_EQ(m_oProfile.ListSectionLines("Spawn Points"), (Lines{"North=0x00060010, 0x00000001"}));
  EXPECT_EQ(m_oProfile.LookupValue("Transport", "Vehicles"), "0x00051A80, 0x00B20002");
  EXPECT_EQ(m_oProfile.LookupValue("Medkit", "Equipment"), "0x00053300, 0x00C30001");
}

// One file exercising every INI choice; the expectations below name which line shows which.
constexpr char kChoices[] =
    "\xEF\xBB\xBF"
    "orphan=before any section\r\n"
    "[Weapons]\r\n"
    "; a comment=not an entry\r\n"
    "   # another comment\r\n"
    "\r\n"
    "   \t\r\n"
    "  Pistol  =   0x1, 0x2   \r\n"
    "Rifle=\"0x3, 0x4\"\n"
    "Knife='0x5, 0x6'\n"
    "Odd=\"0x7, 0x8'\n"
    "Lone=\"\n"
    "pistol=0xdead, 0xbeef\n"
    "  no equals sign here  \n"
    "=0x9, 0xa\n"
    "Inner=a=b\n"
    "Bytes=caf\xC3\xA9\x80\t\x01 ; r\xE9mark\n"
    "Empty=\n"
    "[]\n"
    "Hidden=1\n"
    "[   ]\n"
    "AlsoHidden=2\n"
    "[ vehicles ] trailing text\n"
    "Rover=0xb, 0xc\n"
    "[WEAPONS]\n"
    "Sword=0xd, 0xe\n"
    "[Open bracket\n"
    "Cart=0xf, 0x10\n";

// The "Bytes" value as the reader gives it: the file says it is UTF-8, so its text is in the code
// page texts are shown in (on POSIX, the bytes themselves).
std::string BytesValue() {
  return platform::TextFromUtf8("caf\xC3\xA9\x80\t\x01 ; r\xE9mark");
}

TEST_F(ProfileFileTest, SectionsAreListedOnceUnderTheFirstSpelling) {
  Open(kChoices);
  // "[Open bracket" has no "]": no header, a line of the section above.
  EXPECT_EQ(m_oProfile.ListSections(), (Lines{"Weapons", "vehicles"}));
}

TEST_F(ProfileFileTest, LinesAreTrimmedKeepQuotesAndMergeRepeatedSections) {
  Open(kChoices);
  EXPECT_EQ(m_oProfile.ListSectionLines("weapons"),
            (Lines{"# another comment", "Pistol=0x1, 0x2", "Rifle=\"0x3, 0x4\"", "Knife='0x5, 0x6'",
                   "Odd=\"0x7, 0x8'", "Lone=\"", "pistol=0xdead, 0xbeef", "no equals sign here",
                   "=0x9, 0xa", "Inner=a=b", "Bytes=" + BytesValue(), "Empty=", "Sword=0xd, 0xe",
                   "[Open bracket", "Cart=0xf, 0x10"}));
  EXPECT_EQ(m_oProfile.ListSectionLines("VEHICLES"), (Lines{"Rover=0xb, 0xc"}));
  EXPECT_EQ(m_oProfile.ListSectionLines("  vehicles\t"),
            Lines{});  // list reads take names as given
  EXPECT_EQ(m_oProfile.ListSectionLines(""), (Lines{"orphan=before any section"}));
  EXPECT_EQ(m_oProfile.ListSectionLines("Open bracket"), Lines{});
}

TEST(ParseProfile, RecordsWhatItDidWithEachLine) {
  std::vector<ProfileLineRecord> records;
  const ParsedProfile parsed = ParseProfile(kChoices, &records);
  using Use = ProfileLineUse;
  struct Expected {
    std::uint32_t line;
    Use use;
    const char* name;
    std::uint32_t earlier;
  };
  const Expected expected[] = {
      {1, Use::Unlisted, "", 0},    {2, Use::OpensSection, "Weapons", 0},
      {3, Use::Comment, "", 0},     {4, Use::NoEquals, "", 0},
      {5, Use::Blank, "", 0},       {6, Use::Blank, "", 0},
      {7, Use::Entry, "Pistol", 0}, {8, Use::Entry, "Rifle", 0},
      {9, Use::Entry, "Knife", 0},  {10, Use::Entry, "Odd", 0},
      {11, Use::Entry, "Lone", 0},  {12, Use::ShadowedEntry, "pistol", 7},
      {13, Use::NoEquals, "", 0},   {14, Use::EmptyKey, "", 0},
      {15, Use::Entry, "Inner", 0}, {16, Use::Entry, "Bytes", 0},
      {17, Use::Entry, "Empty", 0}, {18, Use::EmptyName, "", 0},
      {19, Use::Unlisted, "", 0},   {20, Use::EmptyName, "", 0},
      {21, Use::Unlisted, "", 0},   {22, Use::OpensSection, "vehicles", 0},
      {23, Use::Entry, "Rover", 0}, {24, Use::ReopensSection, "WEAPONS", 2},
      {25, Use::Entry, "Sword", 0}, {26, Use::NoEquals, "", 0},
      {27, Use::Entry, "Cart", 0},
  };
  ASSERT_EQ(records.size(), std::size(expected));
  for (const Expected& e : expected) {
    const ProfileLineRecord& r = records[e.line - 1];
    EXPECT_EQ(r.number, e.line);
    EXPECT_EQ(r.use, e.use) << "line " << e.line;
    EXPECT_EQ(r.name, e.name) << "line " << e.line;
    EXPECT_EQ(r.earlier, e.earlier) << "line " << e.line;
    // Every listed line's record points at the very line the reader lists.
    if (r.listed != ProfileLineRecord::kNone) {
      ASSERT_LT(r.section, parsed.sections.size());
      EXPECT_EQ(parsed.sections[r.section].lines[r.listed].substr(0, r.name.size()), r.name)
          << "line " << e.line;
    }
  }
  EXPECT_EQ(records[21].rest, " trailing text");  // line 22: ignored after the "]"
  EXPECT_EQ(records[24].listed, 12u);  // Sword follows the first occurrence's twelve lines
  EXPECT_EQ(records[26].section, records[1].section);  // Cart is an entry of Weapons
}

// Names as a lookup matches them, for the definitions below.
bool SameName(std::string_view a, std::string_view b) {
  const auto fold = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return fold(x) == fold(y); });
}

// A section big enough that its key index grows many times and its probes collide: every
// listed line's answering line, every lookup and every record against the rules' own
// definitions (the first earlier line of the same key, letter case ignored), after the parse
// was moved, with repeated keys, lines listed otherwise than they stand, empty keys and lines
// without "=".
TEST(ParseProfile, TheKeysOfABigSectionAnswerAsALinearSearchWould) {
  std::string text = "Lead = 0x1, 0x2\n[Big]\n";
  for (int i = 0; i < 3000; ++i) {
    text += "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    if (i % 7 == 0)
      text += "KEY" + std::to_string(i / 2) + " =  again" + std::to_string(i) + "\n";
    if (i % 500 == 0)
      text += "=empty" + std::to_string(i) + "\n";
    if (i % 900 == 0)
      text += "no equals " + std::to_string(i) + "\n";
  }
  // Another section, then Big again: its lines join the first ones.
  text += "[Other]\nKey1=other\n[BIG]\nkey3 = late\nLate=x\n[Other]\nkey1=again\n";
  std::vector<ProfileLineRecord> records;
  ParsedProfile first = ParseProfile(text, &records);
  const ParsedProfile parsed = std::move(first);

  const ProfileSection* unnamed = parsed.Find("");
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->lines, (std::vector<std::string_view>{"Lead=0x1, 0x2"}));
  EXPECT_EQ(unnamed->FindValue("LEAD"), std::optional<std::string_view>("0x1, 0x2"));

  const ProfileSection* big = parsed.Find("bIG");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->lines[1], "KEY0=again0");  // listed as key=value, both trimmed
  for (std::size_t l = 0; l < big->lines.size(); ++l) {
    const std::string_view line = big->lines[l];
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      EXPECT_EQ(big->AnsweredBy(l), l) << line;
      continue;
    }
    const std::string_view key = line.substr(0, eq);
    std::size_t answer = l;
    for (std::size_t k = 0; k < l; ++k) {
      const std::string_view earlier = big->lines[k];
      if (earlier.find('=') != std::string_view::npos &&
          SameName(earlier.substr(0, earlier.find('=')), key)) {
        answer = k;
        break;
      }
    }
    // An empty key answers its own line, though a lookup of "" gives the first one's value.
    EXPECT_EQ(big->AnsweredBy(l), key.empty() ? l : answer) << line;
    EXPECT_EQ(big->FindValue(key),
              std::optional<std::string_view>(ListedLineValue(big->lines[answer])))
        << line;
  }
  EXPECT_EQ(big->FindValue("kEy2999"), std::optional<std::string_view>("v2999"));
  EXPECT_EQ(big->FindValue("Key3000"), std::nullopt);
  EXPECT_EQ(big->FindValue("late"), std::optional<std::string_view>("x"));
  EXPECT_EQ(parsed.Find("other")->FindValue("KEY1"), std::optional<std::string_view>("other"));
  EXPECT_EQ(records[records.size() - 3].use, ProfileLineUse::Entry);  // Late
  EXPECT_EQ(records.back().use, ProfileLineUse::ShadowedEntry);       // key1 of Other again

  // The records, kept or visited one at a time, are the same; a shadowed line names the line of
  // its key's first entry.
  // The visit that looks the sections and keys up in the parse made before gives them too.
  for (const ParsedProfile* known : {static_cast<const ParsedProfile*>(nullptr), &parsed}) {
    std::vector<ProfileLineRecord> visited;
    VisitProfileLines(
        text, [&](const ProfileLineRecord& record) { visited.push_back(record); }, known);
    ASSERT_EQ(visited.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(visited[i].use, records[i].use) << records[i].text;
      EXPECT_EQ(visited[i].name, records[i].name) << records[i].text;
      EXPECT_EQ(visited[i].value, records[i].value) << records[i].text;
      EXPECT_EQ(visited[i].earlier, records[i].earlier) << records[i].text;
      EXPECT_EQ(visited[i].section, records[i].section) << records[i].text;
      EXPECT_EQ(visited[i].listed, records[i].listed) << records[i].text;
    }
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ProfileLineRecord& r = records[i];
    if (r.use == ProfileLineUse::ShadowedEntry) {
      ASSERT_GE(r.earlier, 1u);
      const ProfileLineRecord& named = records[r.earlier - 1];
      EXPECT_EQ(named.use, ProfileLineUse::Entry) << r.text;
      EXPECT_TRUE(SameName(named.name, r.name)) << r.text;
    }
  }
}

TEST_F(ProfileFileTest, LookupFollowsTheIniChoices) {
  Open(kChoices);
  struct Case {
    const char* key;
    const char* section;
    std::string value;
  };
  const Case cases[] = {
      {"Pistol", "Weapons", "0x1, 0x2"},   // blanks around key, "=" and value trimmed
      {"PISTOL", "wEAPONS", "0x1, 0x2"},   // letter case ignored; the first key wins
      {"Rifle", "Weapons", "0x3, 0x4"},    // double quotes removed
      {"Knife", "Weapons", "0x5, 0x6"},    // single quotes removed
      {"Odd", "Weapons", "\"0x7, 0x8'"},   // quotes that do not match stay
      {"Lone", "Weapons", "\""},           // a lone quote stays
      {"Inner", "Weapons", "a=b"},         // the key ends at the first "="
      {"Bytes", "Weapons", BytesValue()},  // on POSIX the bytes pass unchanged
      {"Empty", "Weapons", ""},
      {"Sword", "weapons", "0xd, 0xe"},  // the second occurrence of the section
      {"Rover", "vehicles", "0xb, 0xc"},
      {"Cart", "Weapons", "0xf, 0x10"},  // "[Open bracket" opened no section
      {"Cart", "open BRACKET", ""},
      {"orphan", "", "before any section"},  // lines before any section: the empty name
      {"orphan", "  ", "before any section"},
      {"Hidden", "", ""},  // an empty section name is never found
      {"AlsoHidden", "", ""},
      {"", "Weapons", "0x9, 0xa"},   // "=0x9, 0xa": the empty key, though no entry
      {"a comment", "Weapons", ""},  // comments are no entries
      {"; a comment", "Weapons", ""},
      {"no equals sign here", "Weapons", ""},
      {" Pistol\t", "Weapons", "0x1, 0x2"},  // the caller's names are trimmed too
      {"Pistol", " Weapons ", "0x1, 0x2"},
      {"Rover", "Weapons", ""},  // a key of another section
      {"Pistol", "Armour", ""},  // a section the file lacks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m_oProfile.LookupValue(c.key, c.section), c.value)
        << "key \"" << c.key << "\" in section \"" << c.section << "\"";
  }
}

TEST_F(ProfileFileTest, EveryListedKeyFindsTheValueOfItsFirstLine) {
  Open(kChoices);
  for (const std::string& section : m_oProfile.ListSections()) {
    std::set<std::string> seen;  // keys folded to lower case
    for (const std::string& line : m_oProfile.ListSectionLines(section)) {
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos || eq == 0)
        continue;
      const std::string key = line.substr(0, eq);
      if (!seen.insert(FoldCase(key)).second) {
        EXPECT_NE(m_oProfile.LookupValue(key, section), ListedLineValue(line)) << key;
        continue;
      }
      EXPECT_EQ(m_oProfile.LookupValue(key, section), ListedLineValue(line))
          << key << " in " << section;
    }
  }
}

TEST_F(ProfileFileTest, ListedLineValueIsWhatLookupGives) {
  struct Case {
    const char* line;
    const char* value;
  };
  const Case cases[] = {
      {"K=0x1, 0x2", "0x1, 0x2"},
      {"K=\"0x1, 0x2\"", "0x1, 0x2"},
      {"K='x'", "x"},
      {"K=\"x'", "\"x'"},
      {"K=  \" x \"  ", " x "},
      {"K=a=b", "a=b"},
      {"K=", ""},
      {"no equals", ""},
      {"K=\"\"", ""},
      {"K=\"", "\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ListedLineValue(c.line), c.value) << c.line;
}

TEST_F(ProfileFileTest, ListsAreTheReadersOwnAndReplacedOnlyByTheSameRead) {
  Open(kWorkedExample);
  const std::vector<std::string>& names = m_oProfile.ListSections();
  const std::vector<std::string>& first = m_oProfile.ListSectionLines("Weapons");
  const std::vector<std::string>& second = m_oProfile.ListSectionLines("Equipment");
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second, (Lines{"Medkit=0x00053300, 0x00C30001"}));
  EXPECT_TRUE(m_oProfile.ListSectionLines("Armour").empty());
  for (int i = 0; i < 3; ++i)
    m_oProfile.LookupValue("Rover", "Vehicles");
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(names.front(), "Weapons");
}

TEST_F(ProfileFileTest, NoFileGivesNothing) {
  struct Case {
    const char* what;
    std::string path;
  };
  std::filesystem::create_directory(m_oDir.File("a directory.ini"));
  const Case cases[] = {
      {"missing file", m_oDir.File("missing.ini")},
      {"directory", m_oDir.File("a directory.ini")},
      {"empty path", ""},
  };
  for (const Case& c : cases) {
    CProfileFile reader;
    reader.SetPath(c.path);
    EXPECT_TRUE(reader.ListSections().empty()) << c.what;
    EXPECT_TRUE(reader.ListSectionLines("Weapons").empty()) << c.what;
    EXPECT_EQ(reader.LookupValue("Carbine", "Weapons"), "") << c.what;
    EXPECT_TRUE(reader.ParsedSections().empty()) << c.what;
  }
}

TEST_F(ProfileFileTest, EmptyPathOpensNothing) {
  Write(kWorkedExample, ".ini");  // what "" might be taken to mean relative to somewhere
  test::ForwardingPlatform os;
  platform::ScopedPlatform use(os);
  CProfileFile reader;
  reader.SetPath("");
  reader.ListSections();
  reader.ListSectionLines("Weapons");
  reader.LookupValue("Carbine", "Weapons");
  EXPECT_EQ(os.opens, 0);
  EXPECT_EQ(os.stats, 0);
}

TEST_F(ProfileFileTest, UnreadableFileGivesNothingAndIsReadAgainLater) {
  const std::string path = Write(kWorkedExample);
  test::ForwardingPlatform os;
  platform::ScopedPlatform use(os);
  for (const test::Op failing : {test::Op::Open, test::Op::Read}) {
    CProfileFile reader;
    reader.SetPath(path);
    os.failWhen = [failing](test::Op op) { return op == failing; };
    EXPECT_TRUE(reader.ListSections().empty()) << static_cast<int>(failing);
    EXPECT_EQ(reader.LookupValue("Carbine", "Weapons"), "") << static_cast<int>(failing);
    os.failWhen = nullptr;
    EXPECT_EQ(reader.LookupValue("Carbine", "Weapons"), "0x0004F120, 0x00A10001");
  }
}

// What the file system says of a file (its stamp) plays no part: a file is read for its bytes.
TEST_F(ProfileFileTest, AFileIsReadWhatItsStampSays) {
  Open(kWorkedExample);
  ASSERT_EQ(m_oProfile.ListSections().size(), 5u);
  test::ForwardingPlatform os;
  platform::ScopedPlatform use(os);
  os.failWhen = [](test::Op op) { return op == test::Op::Stat; };
  EXPECT_EQ(m_oProfile.ListSections().size(), 5u);
  EXPECT_EQ(m_oProfile.LookupValue("Rover", "Vehicles"), "0x00051A00, 0x00B20001");
}

TEST_F(ProfileFileTest, UnchangedFileIsReadEveryTimeAndParsedOnce) {
  Open(kWorkedExample);
  m_oProfile.ListSections();
  const std::uint64_t generation = m_oProfile.ParseGeneration();
  test::ForwardingPlatform os;
  platform::ScopedPlatform use(os);
  for (int i = 0; i < 50; ++i) {
    m_oProfile.ListSections();
    m_oProfile.ListSectionLines("Vehicles");
    EXPECT_EQ(m_oProfile.LookupValue("Rover", "Vehicles"), "0x00051A00, 0x00B20001");
  }
  EXPECT_EQ(os.opens, 150);                             // every read read the file
  EXPECT_EQ(m_oProfile.ParseGeneration(), generation);  // and found the bytes it had parsed
}

// Each way a file can change on disk, the size kept the same; the last keeps its whole stamp
// (the same size and time, in place: a FAT clock tick, cp -p), so only its bytes tell.
TEST_F(ProfileFileTest, ChangeOnDiskIsSeenByTheNextRead) {
  const std::string before = "[Weapons]\nCarbine=0x0004F120, 0x00A10001\n";
  const std::string after = "[Weapons]\nCarbine=0x0004F120, 0x00A10009\n";
  ASSERT_EQ(before.size(), after.size());
  enum class How {
    InPlaceNewMtime,
    InPlaceOneNanosecondLater,
    RenamedOverSameMtime,
    InPlaceGrown,
    DeletedThenBack,
    InPlaceSameStamp
  };
  for (const How how :
       {How::InPlaceNewMtime, How::InPlaceOneNanosecondLater, How::RenamedOverSameMtime,
        How::InPlaceGrown, How::DeletedThenBack, How::InPlaceSameStamp}) {
    const std::string path = Write(before);
    SetMtime(path, 1'000'000'000);
    CProfileFile reader;
    reader.SetPath(path);
    ASSERT_EQ(reader.LookupValue("Carbine", "Weapons"), "0x0004F120, 0x00A10001");
    const std::uint64_t generation = reader.ParseGeneration();
    std::string expected = "0x0004F120, 0x00A10009";
    switch (how) {
      case How::InPlaceNewMtime:
        test::WriteFileText(path, after);
        SetMtime(path, 1'000'000'001);
        break;
      case How::InPlaceOneNanosecondLater:
        test::WriteFileText(path, after);
        SetMtime(path, 1'000'000'000, kMtimeTickNs);
        break;
      case How::RenamedOverSameMtime: {
        const std::string temp = Write(after, "cat.tmp");
        SetMtime(temp, 1'000'000'000);
        std::filesystem::rename(temp, path);
        break;
      }
      case How::InPlaceGrown:
        test::WriteFileText(path, after + "Sidearm=0x1, 0x2\n");
        SetMtime(path, 1'000'000'000);
        break;
      case How::DeletedThenBack:
        std::filesystem::remove(path);
        EXPECT_TRUE(reader.ListSections().empty());
        EXPECT_EQ(reader.LookupValue("Carbine", "Weapons"), "");
        test::WriteFileText(path, after);
        break;
      case How::InPlaceSameStamp:
        test::WriteFileText(path, after);
        SetMtime(path, 1'000'000'000);
        break;
    }
    EXPECT_EQ(reader.LookupValue("Carbine", "Weapons"), expected) << static_cast<int>(how);
    EXPECT_NE(reader.ParseGeneration(), generation);
  }
}

// Under a hold the file is read once; a change made meanwhile is seen after the last hold
// ends, a new path at once, and a file missing at the read stays missing for the hold.
TEST_F(ProfileFileTest, HoldReadsTheFileOnce) {
  const std::string path = Write("[Weapons]\nCarbine=0x1, 0x2\n");
  m_oProfile.SetPath(path);
  test::ForwardingPlatform os;
  platform::ScopedPlatform use(os);
  {
    const CProfileFile::Hold outer(m_oProfile);
    EXPECT_EQ(m_oProfile.LookupValue("Carbine", "Weapons"), "0x1, 0x2");
    test::WriteFileText(path, "[Weapons]\nCarbine=0x1, 0x3\nSidearm=0x4, 0x5\n");
    {
      const CProfileFile::Hold inner(m_oProfile);
      EXPECT_EQ(m_oProfile.ListSectionLines("Weapons"), (Lines{"Carbine=0x1, 0x2"}));
    }
    EXPECT_EQ(m_oProfile.LookupValue("Carbine", "Weapons"), "0x1, 0x2");  // the outer one holds
    EXPECT_EQ(os.opens, 1);
  }
  EXPECT_EQ(m_oProfile.LookupValue("Carbine", "Weapons"), "0x1, 0x3");
  EXPECT_EQ(os.opens, 2);

  const std::string other = Write("[B]\nk=2\n", "b.ini");
  {
    const CProfileFile::Hold hold(m_oProfile);
    EXPECT_EQ(m_oProfile.ListSections(), (Lines{"Weapons"}));
    m_oProfile.SetPath(other);
    EXPECT_EQ(m_oProfile.ListSections(), (Lines{"B"}));
    m_oProfile.SetPath(m_oDir.File("missing.ini"));
    EXPECT_TRUE(m_oProfile.ListSections().empty());
    Write("[C]\nk=3\n", "missing.ini");
    EXPECT_TRUE(m_oProfile.ListSections().empty());
    EXPECT_EQ(m_oProfile.LookupValue("k", "C"), "");
  }
  EXPECT_EQ(m_oProfile.LookupValue("k", "C"), "3");
}

TEST_F(ProfileFileTest, NewPathIsReadAfreshEvenWhenUnchangedOtherwise) {
  const std::string a = Write("[A]\nk=1\n", "a.ini");
  const std::string b = Write("[B]\nk=2\n", "b.ini");
  m_oProfile.SetPath(a);
  EXPECT_EQ(m_oProfile.ListSections(), (Lines{"A"}));
  m_oProfile.SetPath(b);
  EXPECT_EQ(m_oProfile.ListSections(), (Lines{"B"}));
  EXPECT_EQ(m_oProfile.LookupValue("k", "A"), "");
}

// A model is the parse's: a change of the bytes makes a new one, the same bytes keep it, a file
// gone gives the empty one. A model handed out before keeps describing the bytes it was read from.
TEST_F(ProfileFileTest, ModelLivesExactlyAsLongAsTheParse) {
  const std::string path = Write("[A]\nk=0x10, 0x1\n");
  SetMtime(path, 1'000'000'000);
  m_oProfile.SetPath(path);
  const std::shared_ptr<const CatalogueModel> first = m_oProfile.Model();
  m_oProfile.LookupValue("k", "A");
  EXPECT_EQ(m_oProfile.Model(), first);
  test::WriteFileText(path, "[A]\nk=0x10, 0x2\n");
  SetMtime(path, 1'000'000'005);
  EXPECT_EQ(m_oProfile.LookupValue("k", "A"), "0x10, 0x2");
  const std::shared_ptr<const CatalogueModel> second = m_oProfile.Model();
  EXPECT_NE(second, first);
  ASSERT_EQ(first->Entries().size(), 1u);
  EXPECT_EQ(first->Entries()[0].value.identifier, 1u);  // the old read, still whole
  EXPECT_EQ(second->Entries()[0].value.identifier, 2u);

  // The same bytes written again, with a new time: the parse, and its model, stay.
  const std::uint64_t generation = m_oProfile.ParseGeneration();
  test::WriteFileText(path, "[A]\nk=0x10, 0x2\n");
  SetMtime(path, 1'000'000'009);
  EXPECT_EQ(m_oProfile.LookupValue("k", "A"), "0x10, 0x2");
  EXPECT_EQ(m_oProfile.Model(), second);
  EXPECT_EQ(m_oProfile.ParseGeneration(), generation);

  std::filesystem::remove(path);
  m_oProfile.ListSections();
  EXPECT_TRUE(m_oProfile.Model()->Entries().empty());
  EXPECT_TRUE(m_oProfile.Model()->Text().empty());
}

// Far beyond 2000 characters per list and 254 per value: nothing is dropped or cut.
TEST_F(ProfileFileTest, LongCatalogueIsDeliveredWhole) {
  std::string text;
  Lines names;
  for (int s = 0; s < 300; ++s) {
    names.push_back("Section number " + std::to_string(s) + std::string(20, 'x'));
    text += "[" + names.back() + "]\nk=0x1, 0x2\n";
  }
  Lines lines;
  text += "[Big]\n";
  for (int i = 0; i < 1000; ++i) {
    lines.push_back("Item" + std::to_string(i) + "=0x000" + std::to_string(i) + ", 0x00A10001");
    text += lines.back() + "\n";
  }
  names.push_back("Big");
  const std::string longValue = "0x1, 0x2 " + std::string(5000, 'r');
  text += "Long=" + longValue + "\n";
  lines.push_back("Long=" + longValue);
  const std::string longName(3000, 'N');
  text += "[" + longName + "]\n" + longName + "=v\n";
  names.push_back(longName);

  Open(text);
  EXPECT_EQ(m_oProfile.ListSections(), names);
  EXPECT_EQ(m_oProfile.ListSectionLines("Big"), lines);
  EXPECT_EQ(m_oProfile.LookupValue("Long", "Big"), longValue);
  EXPECT_EQ(m_oProfile.LookupValue("Item999", "Big"), "0x000999, 0x00A10001");
  EXPECT_EQ(m_oProfile.LookupValue(longName, longName), "v");
}

TEST_F(ProfileFileTest, FileWithoutFinalLineEndOrWithOnlyCr) {
  Open("[A]\rk=1\r\n[B]\nlast=2");
  // A lone CR ends a line, as on Windows: "[A]" and "k=1" are two.
  EXPECT_EQ(m_oProfile.ListSections(), (Lines{"A", "B"}));
  EXPECT_EQ(m_oProfile.ListSectionLines("A"), (Lines{"k=1"}));
  EXPECT_EQ(m_oProfile.LookupValue("last", "B"), "2");
}

// Line ends and Ctrl-Z as Windows reads them: LF, CR LF and a lone CR each end one line (a CR
// inside an LF file no longer merges the next entry into a value), and Ctrl-Z is white space
// (a header after one is still a header).
TEST_F(ProfileFileTest, LineEndsAndCtrlZ) {
  const struct {
    const char* what;
    std::string text;
    Lines sections;
    Lines linesOfA;
  } cases[] = {
      {"only CR",
       "[A]\rk=0x1, 0x2\rj=0x3, 0x4\r[B]\rb=1\r",
       {"A", "B"},
       {"k=0x1, 0x2", "j=0x3, 0x4"}},
      {"a stray CR in an LF file",
       "[A]\nk=0x1, 0x2\rj=0x3, 0x4\nl=5\n",
       {"A"},
       {"k=0x1, 0x2", "j=0x3, 0x4", "l=5"}},
      {"CR CR LF", "[A]\r\r\nk=1\r\r\n", {"A"}, {"k=1"}},
      {"Ctrl-Z before a header", "[A]\nk=1\n\x1A[B]\nb=2\n", {"A", "B"}, {"k=1"}},
      {"Ctrl-Z around names and values",
       "[A]\n\x1Ak\x1A=\x1A"
       "1\x1A\n\x1A\n",
       {"A"},
       {"k=1"}},
      {"Ctrl-Z inside a name stays", "[A]\nk\x1Az=1\n", {"A"}, {"k\x1Az=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.text);
    EXPECT_EQ(m_oProfile.ListSections(), c.sections);
    EXPECT_EQ(m_oProfile.ListSectionLines("A"), c.linesOfA);
  }
  Open("[A]\nk=0x1, 0x2\rj=0x3, 0x4\n");
  EXPECT_EQ(m_oProfile.LookupValue("k", "A"), "0x1, 0x2");
  EXPECT_EQ(m_oProfile.LookupValue("\x1Aj ", "A"), "0x3, 0x4");
}

// A catalogue saved as UTF-16 (with its byte-order mark, either byte order) or UTF-8 with its
// mark reads as its text; the mark of an encoding the reader does not take is a failure to
// read, never an empty catalogue.
TEST_F(ProfileFileTest, UnicodeFilesAndByteOrderMarks) {
  const auto utf16 = [](std::string_view ascii, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : ascii) {
      bytes += little ? c : '\0';
      bytes += little ? '\0' : c;
    }
    return bytes;
  };
  const std::string text = "[Weapons]\r\nCarbine=0x0004F120, 0x00A10001\r\n";
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "UTF-16LE" : "UTF-16BE");
    Open(utf16(text, little));
    EXPECT_EQ(m_oProfile.Refresh(), ProfileRead::Read);
    EXPECT_EQ(m_oProfile.ListSections(), (Lines{"Weapons"}));
    EXPECT_EQ(m_oProfile.LookupValue("Carbine", "Weapons"), "0x0004F120, 0x00A10001");
    std::string read;
    EXPECT_EQ(ReadProfileText(m_oProfile.Path(), &read), ProfileRead::Read);
    EXPECT_EQ(read, text);
  }
  // Beyond ASCII: converted to the code page texts are shown in, UTF-8 on POSIX.
  Open(std::string("\xFF\xFE[\0A\0]\0\n\0k\0=\0\xE9\0\x2D\x4E\n\0x\0=\0\x00\xD8", 26));
  EXPECT_EQ(m_oProfile.LookupValue("k", "A"), platform::TextFromUtf16(u"\u00E9\u4E2D"));
  EXPECT_EQ(m_oProfile.LookupValue("x", "A"),
            platform::TextFromUtf16(std::u16string(1, u'\xD800')));
  Open("\xEF\xBB\xBF[A]\nk=\xC3\xA9\n");
  EXPECT_EQ(m_oProfile.LookupValue("k", "A"), platform::TextFromUtf8("\xC3\xA9"));
#ifndef _WIN32
  EXPECT_EQ(platform::TextFromUtf16(u"\u00E9\u4E2D"), "\xC3\xA9\xE4\xB8\xAD");
  EXPECT_EQ(platform::TextFromUtf16(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(platform::TextFromUtf16(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
  EXPECT_EQ(platform::TextFromUtf8("\xC3\xA9\xFF"), "\xC3\xA9\xFF");
#endif
  // A last odd byte of UTF-16 is read with a zero byte after it.
  Open(utf16("[A]\nk=1\n", true) + "j");
  EXPECT_EQ(m_oProfile.ListSectionLines("A"), (Lines{"k=1", "j"}));

  for (const std::string& mark : {std::string("\xFF\xFE\0\0", 4), std::string("\0\0\xFE\xFF", 4),
                                  std::string("+/v8"), std::string("\x84\x31\x95\x33")}) {
    SCOPED_TRACE(mark);
    Open(mark + "[A]\nk=1\n");
    EXPECT_EQ(m_oProfile.Refresh(), ProfileRead::UnknownEncoding);
    EXPECT_TRUE(m_oProfile.ListSections().empty());
    EXPECT_EQ(m_oProfile.LastRead(), ProfileRead::UnknownEncoding);
    EXPECT_NE(ProfileReadReason(m_oProfile.LastRead(), m_oProfile.LastReadError())
                  .find("byte-order mark"),
              std::string::npos);
    std::string read;
    EXPECT_EQ(ReadProfileText(m_oProfile.Path(), &read), ProfileRead::UnknownEncoding);
  }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Every way a read can end, as Refresh, LastRead and ReadProfileText report it. A file that is
// there but cannot be read is a failure with its reason, never an empty catalogue; the three
// reads still give nothing then, as for a missing file.
TEST(ProfileFileRead, WhatEachReadFoundIsReported) {
  test::TempDir dir;
  const std::string file = dir.File("c.ini");
  test::WriteFileText(file, kWorkedExample);
  struct ThrowingRead : test::ForwardingPlatform {
    platform::FileResult Read(platform::FileHandle, void*, std::uint32_t, std::uint32_t*,
                              platform::FileError*) override {
      throw std::bad_alloc();
    }
  };
  const auto failing = [](test::Op which, platform::ErrorCode code) {
    auto os = std::make_unique<test::ForwardingPlatform>();
    os->injectedError = code;
    os->failWhen = [which](test::Op op) { return op == which; };
    return os;
  };
  const struct {
    const char* what;
    std::string path;
    std::unique_ptr<test::ForwardingPlatform> os;
    ProfileRead read;
    std::string reason;
  } cases[] = {
      {"read whole", file, nullptr, ProfileRead::Read, ""},
      {"no file", dir.File("none.ini"), nullptr, ProfileRead::Missing,
       test::SystemText(test::kFileNotFoundCode)},
      {"no path", "", nullptr, ProfileRead::Missing, "there is no such file"},
      {"read error", file, failing(test::Op::Read, EIO), ProfileRead::Failed,
       test::SystemText(EIO)},
      {"no access", file, failing(test::Op::Open, EACCES), ProfileRead::Failed,
       test::SystemText(EACCES)},
      {"a directory", dir.Path().string(), nullptr, ProfileRead::Failed,
       "it is not a regular file"},
      {"out of memory", file, std::make_unique<ThrowingRead>(), ProfileRead::OutOfMemory,
       "memory ran out while reading it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<platform::ScopedPlatform> use;
    if (c.os)
      use.emplace(*c.os);
    CProfileFile profile;
    profile.SetPath(c.path);
    EXPECT_EQ(profile.Refresh(), c.read);
    EXPECT_EQ(ProfileReadReason(profile.LastRead(), profile.LastReadError()), c.reason);
    EXPECT_EQ(profile.ListSections().empty(), c.read != ProfileRead::Read);
    EXPECT_EQ(profile.LastRead(), c.read);
    std::string text;
    platform::FileError error;
    EXPECT_EQ(ReadProfileText(c.path, &text, &error), c.read);
    EXPECT_EQ(ProfileReadReason(c.read, error), c.reason);
  }
}

// A catalogue that was read and then fails is reported as failing, and nothing of the earlier
// parse is delivered as if it were the file; once it reads again, so does the reader.
TEST(ProfileFileRead, AFailureAfterAGoodReadIsNoStaleCatalogue) {
  test::TempDir dir;
  const std::string file = dir.File("c.ini");
  test::WriteFileText(file, kWorkedExample);
  CProfileFile profile;
  profile.SetPath(file);
  ASSERT_EQ(profile.ListSections().size(), 5u);
  test::WriteFileText(file, kWorkedExample + "[More]\n");
  {
    test::ForwardingPlatform os;
    os.failWhen = [](test::Op op) { return op == test::Op::Read; };
    platform::ScopedPlatform use(os);
    EXPECT_TRUE(profile.ListSections().empty());
    EXPECT_EQ(profile.LastRead(), ProfileRead::Failed);
  }
  EXPECT_EQ(profile.Refresh(), ProfileRead::Read);
  EXPECT_EQ(profile.ListSections().size(), 6u);
}

}  // namespace
}  // namespace orvane
