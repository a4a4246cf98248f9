// Our profile reader against Windows' own profile functions (run under Wine here), on a corpus of
// catalogues: the sections listed, the lines of each section and the value of each key must be
// what GetPrivateProfileSectionNamesA, GetPrivateProfileSectionA and GetPrivateProfileStringA
// give, read with buffers large enough that nothing is cut.
//
// Three differences are ours on purpose, and checked as ours:
//   - nothing is cut: Windows' reads stop at the caller's buffer without a word, and the
//     editor's buffers (2000 characters for a list, 254 for a value) would drop entries and cut
//     values;
//   - a section that occurs twice is one section with the lines of both occurrences: Windows
//     lists it twice and reads only its first occurrence, so the entries under the second header
//     would be listed in the tree and never found, and places would go unlabelled silently;
//   - a file that begins with the byte-order mark of an encoding neither reads (UTF-32, UTF-7)
//     is a failure to read for us, where Windows reads it as an empty file without a word.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/profile_file.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using Strings = std::vector<std::string>;

// Large enough for every read of the corpus: no case depends on Windows' cut.
constexpr DWORD kBig = 1 << 20;

Strings Packed(const std::vector<char>& buffer, DWORD count) {
  Strings out;
  std::string pending;
  for (DWORD i = 0; i < count; ++i) {
    if (buffer[i] == '\0') {
      if (!pending.empty())
        out.push_back(pending);
      pending.clear();
    } else {
      pending += buffer[i];
    }
  }
  return out;
}

Strings WindowsSections(const std::string& path) {
  std::vector<char> buffer(kBig);
  const DWORD count = GetPrivateProfileSectionNamesA(buffer.data(), kBig, path.c_str());
  EXPECT_LT(count, kBig - 2) << "the buffer cut the list";
  return Packed(buffer, count);
}

Strings WindowsLines(const std::string& path, const std::string& section) {
  std::vector<char> buffer(kBig);
  const DWORD count = GetPrivateProfileSectionA(section.c_str(), buffer.data(), kBig, path.c_str());
  EXPECT_LT(count, kBig - 2) << "the buffer cut the lines of " << section;
  return Packed(buffer, count);
}

std::string WindowsValue(const std::string& path, const std::string& section,
                         const std::string& key) {
  std::vector<char> buffer(kBig);
  const DWORD count =
      GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(), kBig, path.c_str());
  return std::string(buffer.data(), count);
}

// The key of a listed line as a lookup would name it: the text before its first "=".
std::string KeyOf(const std::string& line) {
  return line.substr(0, line.find('='));
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += piece;
  return out;
}

std::string ManyLines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += "Item" + std::to_string(i) + "=0x" + std::to_string(1000 + i) + ", 0x00A1" +
           std::to_string(1000 + i) + "\n";
  return out;
}

struct Case {
  const char* what;
  std::string text;
  // Lookups beyond the keys of the listed lines: {section, key}.
  std::vector<std::pair<std::string, std::string>> probes;
  // A section occurs twice: we list it once with the lines of both occurrences, where Windows
  // lists it twice and reads only the first (see the top of this file).
  bool merged = false;
};

bool SameNoCase(const std::string& a, const std::string& b) {
  return Upper(a) == Upper(b);
}

// A list of names with each later repetition (letter case ignored) left out.
// ASCII text as UTF-16 with its byte-order mark; `wide` characters (UTF-16 units) may follow.
std::string Utf16(std::string_view ascii, bool littleEndian, std::u16string_view wide = {}) {
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  const auto put = [&](char16_t unit) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += littleEndian ? low : high;
    bytes += littleEndian ? high : low;
  };
  for (const char c : ascii)
    put(static_cast<unsigned char>(c));
  for (const char16_t unit : wide)
    put(unit);
  return bytes;
}

Strings FirstOccurrences(const Strings& names) {
  Strings out;
  for (const std::string& name : names) {
    if (std::none_of(out.begin(), out.end(),
                     [&](const auto& seen) { return SameNoCase(seen, name); }))
      out.push_back(name);
  }
  return out;
}

const std::vector<Case>& Corpus() {
  static const std::vector<Case> corpus = {
      {"plain", "[Weapons]\nCarbine=0x0004F120, 0x00A10001\nRifle=0x0004F124, 0x00A10002\n", {}},
      {"comments",
       "; top\n[A]\n; semicolon\n# hash\n  ; indented\nk=v\n\t# indented hash\n",
       {{"A", ";"}}},
      {"comment marks inside a line", "[A]\nk=v ; not a comment\nh=#v\n", {}},
      {"blank lines", "\n\n[A]\n\n   \nk=v\n\n\t\n[B]\n\nj=w\n\n", {}},
      {"spaces around the equals sign",
       "[A]\n k  =  v \n\tx\t=\ty\t\nz= \nw =a = b\n",
       {{"A", "k"}, {"A", " k "}}},
      {"quotes",
       "[A]\nd=\"double\"\ns='single'\nm=\"mixed'\nh=\"\ni=a\"b\"c\nsp= \" x \" \ne=\"\"\n"
       "o='\nq=\"a\" b\"\n",
       {}},
      {"duplicate keys", "[A]\nk=1\nK=2\nk=3\nother=4\n", {}},
      {"duplicate sections",
       "[A]\na=1\nshared=first\n[B]\nb=1\n[a]\nc=2\nshared=second\n",
       {{"a", "shared"}, {"B", "b"}},
       true},
      {"utf-8 byte-order mark", "\xEF\xBB\xBF[A]\nk=v\n", {}},
      {"key and section with inner blanks", "[Two Words]\nthree word key = a value\n", {}},
      {"letter case",
       "[MixedCase]\nKeY=v\nlower=w\n",
       {{"mixedcase", "key"}, {"MIXEDCASE", "LOWER"}, {"mixedCase", "Lower"}}},
      {"lines without a key or an equals sign",
       "[A]\nloose line\n=value\n  spaced  \nk=v\n",
       {{"A", "loose line"}, {"A", ""}}},
      {"lines before the first section", "k=v\nloose\n[A]\nx=1\n", {{"", "k"}}},
      {"header forms",
       "[A] trailing\na=1\n  [B]  \nb=1\n[ C ]\nc=1\n[D\nd=1\n[E]]\ne=1\n",
       {{"C", "c"}, {" C ", "c"}, {"D", "d"}, {"E", "e"}}},
      {"empty section names", "[]\nk=v\n[ ]\nz=1\n[A]\na=1\n", {{"", "k"}}},
      {"sections without entries", "[Empty]\n[A]\nk=v\n[AlsoEmpty]\n; only a comment\n", {}},
      {"line ends", "[A]\r\nk=v\r\nj=w\r\n[B]\r\nb=1", {}},
      {"only CR", "[A]\rk=0x1, 0x2\rj=0x3, 0x4\r[B]\rb=1\r", {}},
      {"a stray CR in an LF file", "[A]\nk=0x1, 0x2\rj=0x3, 0x4\nl=5\n[B]\rb=1", {}},
      {"CR CR LF and LF CR", "[A]\r\r\nk=1\r\r\n\n\rj=2\n\r[B]\n\rb=3\r\n", {}},
      {"Ctrl-Z",
       "[A]\nk=1\n\x1A[B]\nb=2\nc=\x1A"
       "3\x1A\n\x1A\n\x1A\x1A[C]\x1A\n\x1A"
       "d\x1A=4\n",
       {{"B",
         "\x1A"
         "c"},
        {"C", "d\x1A"}}},
      {"Ctrl-Z inside names",
       "[A\x1A"
       "B]\nk\x1Az=1\n",
       {}},
      {"UTF-16LE",
       Utf16("[Weapons]\r\nCarbine=0x0004F120, 0x00A10001\r\nk=v\n[B]\rb=1\r", true),
       {{"Weapons", "Carbine"}}},
      {"UTF-16BE",
       Utf16("[Weapons]\r\nCarbine=0x0004F120, 0x00A10001\r\nk=v\n[B]\rb=1\r", false),
       {{"Weapons", "Carbine"}}},
      {"UTF-16 beyond ASCII", Utf16("[A]\nk=", true, u"\u00E9\u00FC \u4E2D\U0001F600\n"), {}},
      {"UTF-16 with an odd last byte", Utf16("[A]\nk=1\n", true) + "j", {}},
      {"UTF-16 with an unpaired surrogate", Utf16("[A]\nk=x", true, u"\xD800y\n"), {}},
      {"UTF-8 beyond ASCII", "\xEF\xBB\xBF[A]\nk=\xC3\xA9\xC3\xBC\n", {}},
      {"white space other than blanks", "[A]\n\vk\v=\vv\v\n\fx=y\f\n", {}},
      {"eight-bit bytes", "[Caf\xE9]\nk\xE9y=v\xE9\n\xC4rger=\xFC\n", {}},
      {"long section", "[Big]\n" + ManyLines(400), {}},
      {"long names and values",
       "[" + Repeat("S", 300) + "]\n" + Repeat("K", 300) + "=" + Repeat("v", 3000) + "\n",
       {}},
      {"many sections",
       Repeat("[Section]\nk=v\n", 1) +
           [] {
             std::string out;
             for (int i = 0; i < 300; ++i)
               out += "[Category" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
             return out;
           }(),
       {}},
  };
  return corpus;
}

class ProfileAgainstWindows : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    // A new name for every file: Windows keeps what it read of a profile file.
    const std::string path = m_oDir.File("c" + std::to_string(++m_nFiles) + ".ini");
    test::WriteFileText(path, text);
    return path;
  }
  test::TempDir m_oDir;
  int m_nFiles = 0;
};

TEST_F(ProfileAgainstWindows, SameSectionsLinesAndValues) {
  for (const Case& c : Corpus()) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(c.text);
    CProfileFile ours;
    ours.SetPath(path);
    const Strings windowsSections = WindowsSections(path);
    const Strings sections = c.merged ? FirstOccurrences(windowsSections) : windowsSections;
    if (c.merged) {
      EXPECT_NE(sections, windowsSections) << "the case lost its repeated section";
    }
    // Our lines of a section, as far as Windows reads them: a merged section's second
    // occurrence, which Windows never reads, follows the first.
    const auto oursAsFar = [&](const std::string& section, std::size_t windowsCount) {
      Strings listed = ours.ListSectionLines(section);
      if (c.merged && listed.size() > windowsCount)
        listed.resize(windowsCount);
      return listed;
    };
    EXPECT_EQ(ours.ListSections(), sections);
    for (const std::string& section : sections) {
      const Strings lines = WindowsLines(path, section);
      EXPECT_EQ(oursAsFar(section, lines.size()), lines) << "[" << section << "]";
      const Strings upper = WindowsLines(path, Upper(section));
      EXPECT_EQ(oursAsFar(Upper(section), upper.size()), upper) << "[" << section << "]";
      for (const std::string& line : lines) {
        const std::string key = KeyOf(line);
        EXPECT_EQ(ours.LookupValue(key, section), WindowsValue(path, section, key))
            << "[" << section << "] " << key;
        EXPECT_EQ(ours.LookupValue(Upper(key), section), WindowsValue(path, section, Upper(key)))
            << "[" << section << "] " << Upper(key);
      }
      EXPECT_EQ(ours.LookupValue("no such key", section),
                WindowsValue(path, section, "no such key"));
    }
    for (const auto& [section, key] : c.probes) {
      EXPECT_EQ(ours.LookupValue(key, section), WindowsValue(path, section, key))
          << "[" << section << "] " << key;
      const Strings lines = WindowsLines(path, section);
      EXPECT_EQ(oursAsFar(section, lines.size()), lines) << "[" << section << "]";
    }
    EXPECT_EQ(ours.ListSectionLines("no such section"), WindowsLines(path, "no such section"));
  }
}

// What the merge of a repeated section gives beyond Windows: the second occurrence's lines,
// listed and found, and the first occurrence's value for a key both give.
TEST_F(ProfileAgainstWindows, ARepeatedSectionIsReadWhole) {
  const std::string path = Write("[A]\na=1\nshared=first\n[B]\nb=1\n[a]\nc=2\nshared=second\n");
  CProfileFile ours;
  ours.SetPath(path);
  EXPECT_EQ(WindowsValue(path, "A", "c"), "") << "Windows reads the first occurrence only";
  EXPECT_EQ(ours.ListSectionLines("A"), (Strings{"a=1", "shared=first", "c=2", "shared=second"}));
  EXPECT_EQ(ours.LookupValue("c", "A"), "2");
  EXPECT_EQ(ours.LookupValue("shared", "A"), WindowsValue(path, "A", "shared"));
}

// What Windows does not read at all it reads as nothing; for us a byte-order mark we do not take
// is a failure to read, so a catalogue saved as UTF-32 is never shown as an empty one.
TEST_F(ProfileAgainstWindows, AByteOrderMarkNeitherReadsIsAFailureForUs) {
  for (const std::string& mark : {std::string("\xFF\xFE\0\0", 4), std::string("\0\0\xFE\xFF", 4)}) {
    const std::string path = Write(mark + std::string("[\0\0\0A\0\0\0]\0\0\0", 12));
    CProfileFile ours;
    ours.SetPath(path);
    EXPECT_EQ(WindowsSections(path), Strings{});
    EXPECT_EQ(ours.Refresh(), ProfileRead::UnknownEncoding);
    EXPECT_EQ(ours.ListSections(), Strings{});
  }
}

TEST_F(ProfileAgainstWindows, AMissingFileGivesNothingEither) {
  const std::string path = m_oDir.File("missing.ini");
  CProfileFile ours;
  ours.SetPath(path);
  EXPECT_EQ(ours.ListSections(), WindowsSections(path));
  EXPECT_EQ(ours.ListSectionLines("A"), WindowsLines(path, "A"));
  EXPECT_EQ(ours.LookupValue("k", "A"), WindowsValue(path, "A", "k"));
}

}  // namespace
}  // namespace orvane
