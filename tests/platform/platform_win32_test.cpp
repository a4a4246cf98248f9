// The Win32 platform layer against the real file API (run under Wine here): sharing, paths that
// are not ASCII or longer than MAX_PATH, and the replacement's refusals and its kept attributes.
// Files are made and checked through the wide-character API directly, never through the layer
// under test.
#include <windows.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/text_win32.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::wstring Wide(const std::string& utf8) {
  return win32::WideFromUtf8(utf8).value();
}

std::wstring LongForm(const std::wstring& path) {
  return L"\\\\?\\" + path;
}

void MakeFile(const std::wstring& path, const std::string& content) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
  CloseHandle(h);
}

std::string FileContent(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return "<missing>";
  std::string content(1 << 16, '\0');
  DWORD got = 0;
  ReadFile(h, content.data(), static_cast<DWORD>(content.size()), &got, nullptr);
  CloseHandle(h);
  content.resize(got);
  return content;
}

// Writes `content` to `target` through the layer's whole replacement, as a save does.
FileResult Replace(const std::string& target, const std::string& content) {
  Platform& os = Os();
  const Replacement r = os.CreateReplacement(target);
  if (r.handle == kNoFile)
    return FileResult::Failed;
  std::uint32_t written = 0;
  FileResult result = os.Write(r.handle, content.data(), static_cast<std::uint32_t>(content.size()),
                               &written, nullptr);
  if (result == FileResult::Ok && written != content.size())
    result = FileResult::Failed;
  if (result == FileResult::Ok)
    result = os.Flush(r.handle, nullptr);
  if (os.Close(r.handle, nullptr) != FileResult::Ok)
    result = FileResult::Failed;
  if (result == FileResult::Ok)
    result = os.CommitReplacement(r, nullptr);
  if (result != FileResult::Ok)
    os.Delete(r.tempPath);
  return result;
}

std::string ReadThroughLayer(const std::string& path) {
  const FileHandle file = Os().OpenForRead(path, nullptr);
  if (file == kNoFile)
    return "<not opened>";
  std::string content(1 << 16, '\0');
  std::uint32_t got = 0;
  const FileResult read =
      Os().Read(file, content.data(), static_cast<std::uint32_t>(content.size()), &got, nullptr);
  Os().Close(file, nullptr);
  if (read != FileResult::Ok)
    return "<read failed>";
  content.resize(got);
  return content;
}

class Win32Platform : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return Utf8(m_oDir.Path() / name); }
  test::TempDir m_oDir;
};

TEST_F(Win32Platform, OpenForReadTakesOnlyFilesOnADisk) {
  MakeFile(Wide(File("f")), "abc");
  struct Case {
    std::string path;
    bool opens;
  };
  const Case cases[] = {
      {File("f"), true},        {Utf8(m_oDir.Path()), false},  // a directory
      {File("missing"), false}, {"NUL", false},                // devices would never end or block
      {"CON", false},           {"", false},
      {"bad\xFF utf-8", false},  // names no file rather than another one
  };
  for (const Case& c : cases) {
    const FileHandle file = Os().OpenForRead(c.path, nullptr);
    EXPECT_EQ(file != kNoFile, c.opens) << c.path;
    if (file != kNoFile) {
      std::uint64_t length = 0;
      EXPECT_EQ(Os().FileLength(file, &length, nullptr), FileResult::Ok);
      EXPECT_EQ(length, 3u);
      EXPECT_EQ(Os().Close(file, nullptr), FileResult::Ok);
    }
  }
}

// A load that must read a body again goes back to its start: every read after a seek starts at
// the offset given, wherever the one before ended, and a handle that cannot seek says why.
TEST_F(Win32Platform, SeekToMovesTheNextReadAndReportsWhatCannotSeek) {
  MakeFile(Wide(File("f")), "0123456789");
  const FileHandle file = Os().OpenForRead(File("f"), nullptr);
  ASSERT_NE(file, kNoFile);
  struct Case {
    std::uint64_t offset;
    std::string expected;  // what a read of up to 4 bytes then gives
  };
  const Case cases[] = {{6, "6789"}, {0, "0123"}, {9, "9"}, {10, ""}, {1000, ""}, {2, "2345"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Os().SeekTo(file, c.offset, nullptr), FileResult::Ok) << c.offset;
    char got[4] = {};
    std::uint32_t delivered = 99;
    ASSERT_EQ(Os().Read(file, got, 4, &delivered, nullptr), FileResult::Ok) << c.offset;
    EXPECT_EQ(std::string(got, delivered), c.expected) << c.offset;
  }
  FileError error;
  EXPECT_EQ(Os().SeekTo(file, std::uint64_t{1} << 63, &error), FileResult::Failed);
  EXPECT_NE(error.code, kNoErrorCode);
  EXPECT_EQ(Os().Close(file, nullptr), FileResult::Ok);

  error = {};
  EXPECT_EQ(Os().SeekTo(reinterpret_cast<FileHandle>(INVALID_HANDLE_VALUE), 0, &error),
            FileResult::Failed);
  EXPECT_NE(error.code, kNoErrorCode);
}

// A read touches every page it may fill before the system fills it (platform_win32.cpp): the
// bytes past what it delivered stay as they were, on pages already used and on fresh ones, from
// any place in a page.
TEST_F(Win32Platform, ReadLeavesTheBufferPastWhatItDeliveredAsItWas) {
  std::string content(5000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>('a' + i % 23);
  MakeFile(Wide(File("f")), content);
  constexpr std::uint32_t kAsked = 3 * 4096 + 100;
  struct Case {
    std::size_t offset;  // where in its page the buffer starts
    bool fresh;          // pages never used before, else filled with 0xAB
  };
  const Case cases[] = {{0, true}, {1, true}, {4095, true}, {0, false}, {7, false}, {4000, false}};
  for (const Case& c : cases) {
    const std::size_t length = c.offset + kAsked;
    auto* const block = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    std::uint8_t* const buffer = block + c.offset;
    const std::uint8_t before = c.fresh ? 0x00 : 0xAB;
    if (!c.fresh)
      std::memset(buffer, before, kAsked);
    const FileHandle file = Os().OpenForRead(File("f"), nullptr);
    ASSERT_NE(file, kNoFile);
    std::uint32_t delivered = 0;
    EXPECT_EQ(Os().Read(file, buffer, kAsked, &delivered, nullptr), FileResult::Ok);
    EXPECT_EQ(Os().Close(file, nullptr), FileResult::Ok);
    EXPECT_EQ(delivered, content.size()) << c.offset;
    EXPECT_EQ(std::memcmp(buffer, content.data(), content.size()), 0) << c.offset;
    std::size_t changed = 0;
    for (std::size_t i = content.size(); i < kAsked; ++i)
      changed += buffer[i] != before ? 1 : 0;
    EXPECT_EQ(changed, 0u) << "offset " << c.offset << (c.fresh ? ", fresh pages" : "");
    VirtualFree(block, 0, MEM_RELEASE);
  }
}

// Parallel work sizes itself by the processors the process may run on, not the machine's.
TEST_F(Win32Platform, UsableProcessorsFollowTheAffinityMask) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  const auto all = static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  EXPECT_EQ(Os().UsableProcessors(), all);
  DWORD_PTR lowest = process & (~process + 1);
  if (all > 1) {
    lowest |= (process & ~lowest) & (~(process & ~lowest) + 1);  // the two lowest
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
    EXPECT_EQ(Os().UsableProcessors(), 2u);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
  }
}

// A map being read may be read by others but not written: a writer could change it under the
// load. Once the load is over, anyone may write it at once.
TEST_F(Win32Platform, ReadingSharesWithReadersOnly) {
  const std::wstring path = Wide(File("m.map"));
  MakeFile(path, "content");
  const FileHandle file = Os().OpenForRead(File("m.map"), nullptr);
  ASSERT_NE(file, kNoFile);
  const HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  Os().Close(file, nullptr);
  const HANDLE after =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(after, INVALID_HANDLE_VALUE);
  CloseHandle(after);
}

TEST_F(Win32Platform, NamesBeyondTheCodePageOpenSaveAndStat) {
  for (const std::string name :
       {"Zo\xC3\xAB", "\xE5\x9C\xB0\xE5\x9B\xBE", "smile \xF0\x9F\x99\x82"}) {
    const std::filesystem::path sub = m_oDir.Path() / std::u8string(name.begin(), name.end());
    ASSERT_TRUE(CreateDirectoryW(sub.wstring().c_str(), nullptr)) << name;
    const std::string target = Utf8(sub / (std::u8string(name.begin(), name.end()) + u8".map"));
    EXPECT_EQ(Replace(target, "first"), FileResult::Ok) << name;
    EXPECT_EQ(FileContent(Wide(target)), "first") << name;
    EXPECT_EQ(Replace(target, "second"), FileResult::Ok) << name;
    EXPECT_EQ(ReadThroughLayer(target), "second") << name;
    FileStamp stamp;
    EXPECT_EQ(Os().StatFile(target, &stamp), FileResult::Ok) << name;
    EXPECT_EQ(stamp.size, 6u) << name;
    EXPECT_EQ(Os().Delete(target), FileResult::Ok) << name;
    EXPECT_EQ(GetFileAttributesW(Wide(target).c_str()), INVALID_FILE_ATTRIBUTES) << name;
  }
}

TEST_F(Win32Platform, PathsLongerThanMaxPathWork) {
  std::wstring deep = m_oDir.Path().wstring();
  std::vector<std::wstring> made;
  while (deep.size() < 2 * MAX_PATH) {
    deep += L"\\" + std::wstring(60, L'd') + std::to_wstring(made.size());
    ASSERT_TRUE(CreateDirectoryW(LongForm(deep).c_str(), nullptr));
    made.push_back(deep);
  }
  const std::string target = win32::Utf8FromWide(deep + L"\\deep.map");
  ASSERT_GT(target.size(), static_cast<std::size_t>(MAX_PATH));
  EXPECT_EQ(Replace(target, "new"), FileResult::Ok);
  EXPECT_EQ(Replace(target, "newer"), FileResult::Ok);
  EXPECT_EQ(FileContent(LongForm(deep + L"\\deep.map")), "newer");
  EXPECT_EQ(ReadThroughLayer(target), "newer");
  FileStamp stamp;
  EXPECT_EQ(Os().StatFile(target, &stamp), FileResult::Ok);
  EXPECT_EQ(stamp.size, 5u);
  EXPECT_EQ(Os().Delete(target), FileResult::Ok);
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    EXPECT_TRUE(RemoveDirectoryW(LongForm(*it).c_str()));
}

TEST_F(Win32Platform, NewFileAppearsUnderItsNameOnly) {
  const Replacement r = Os().CreateReplacement(File("new.map"));
  ASSERT_NE(r.handle, kNoFile);
  EXPECT_EQ(std::filesystem::path(Wide(r.tempPath)).parent_path(), m_oDir.Path());
  EXPECT_NE(std::filesystem::path(Wide(r.tempPath)).extension(), ".map");
  EXPECT_EQ(Os().Close(r.handle, nullptr), FileResult::Ok);
  EXPECT_EQ(Os().CommitReplacement(r, nullptr), FileResult::Ok);
  EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"new.map"});
}

// The target is refused before anything is written whenever the final step could not replace
// it, and it is left exactly as it was, with no temporary file beside it.
TEST_F(Win32Platform, TargetThatMayNotBeReplacedIsRefusedAndKept) {
  const std::wstring target = Wide(File("t.map"));
  struct Case {
    const char* what;
    DWORD attributes;
    DWORD holderShare;  // how another program holds it open; ~0u: it does not
    Refusal refusal;    // the kind, so that the message can say what to do
  };
  const Case cases[] = {
      {"read-only", FILE_ATTRIBUTE_READONLY, ~0u, Refusal::WriteProtected},
      {"held without sharing", FILE_ATTRIBUTE_NORMAL, 0, Refusal::InUse},
      {"held, readers allowed (the game)", FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, Refusal::InUse},
      {"held, no renaming allowed", FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE,
       Refusal::InUse},
  };
  for (const Case& c : cases) {
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    MakeFile(target, "precious");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), c.attributes));
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (c.holderShare != ~0u) {
      holder = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, c.holderShare, nullptr,
                           OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE) << c.what;
    }
    const Replacement r = Os().CreateReplacement(File("t.map"));
    EXPECT_EQ(r.handle, kNoFile) << c.what;
    EXPECT_EQ(r.error.refusal, c.refusal) << c.what;
    EXPECT_NE(r.error.code, kNoErrorCode) << c.what;
    if (r.handle != kNoFile) {
      Os().Close(r.handle, nullptr);
      Os().Delete(r.tempPath);
    }
    if (holder != INVALID_HANDLE_VALUE)
      CloseHandle(holder);
    EXPECT_EQ(FileContent(target), "precious") << c.what;
    EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"t.map"}) << c.what;
  }
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A holder that shares everything (a viewer that reopens as needed) does not stop a save.
TEST_F(Win32Platform, TargetHeldWithFullSharingIsReplaced) {
  const std::wstring target = Wide(File("t.map"));
  MakeFile(target, "old");
  const HANDLE holder = CreateFileW(target.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Replace(File("t.map"), "new"), FileResult::Ok);
  CloseHandle(holder);
  EXPECT_EQ(FileContent(target), "new");
}

// Taken between the start of a save and its end: the commit fails, the old file is whole and
// the temporary file can still be removed.
TEST_F(Win32Platform, TargetTakenDuringTheSaveFailsTheCommitAndIsKept) {
  const std::wstring target = Wide(File("t.map"));
  MakeFile(target, "precious");
  const Replacement r = Os().CreateReplacement(File("t.map"));
  ASSERT_NE(r.handle, kNoFile);
  std::uint32_t written = 0;
  ASSERT_EQ(Os().Write(r.handle, "new", 3, &written, nullptr), FileResult::Ok);
  ASSERT_EQ(Os().Close(r.handle, nullptr), FileResult::Ok);
  const HANDLE holder =
      CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Os().CommitReplacement(r, nullptr), FileResult::Failed);
  CloseHandle(holder);
  EXPECT_EQ(FileContent(target), "precious");
  EXPECT_EQ(Os().Delete(r.tempPath), FileResult::Ok);
  EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"t.map"});
}

TEST_F(Win32Platform, ReplacementKeepsTheTargetsAttributes) {
  const std::wstring target = Wide(File("t.map"));
  MakeFile(target, "old");
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(Replace(File("t.map"), "new"), FileResult::Ok);
  EXPECT_EQ(FileContent(target), "new");
  const DWORD attributes = GetFileAttributesW(target.c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"t.map"});
}

TEST_F(Win32Platform, StampChangesWithEveryNewVersion) {
  const std::string path = File("c.ini");
  MakeFile(Wide(path), "[A]\nk=1\n");
  FileStamp first;
  ASSERT_EQ(Os().StatFile(path, &first), FileResult::Ok);
  EXPECT_EQ(first.size, 8u);
  ASSERT_EQ(Replace(path, "[A]\nk=2\n"), FileResult::Ok);  // same size, another file
  FileStamp second;
  ASSERT_EQ(Os().StatFile(path, &second), FileResult::Ok);
  EXPECT_NE(second, first);
  FileStamp missing;
  EXPECT_EQ(Os().StatFile(File("missing.ini"), &missing), FileResult::Failed);
}

// An interrupted save's temporary file goes even while the save still holds it open.
TEST_F(Win32Platform, PendingTemporaryIsRemovedOnInterrupt) {
  const Replacement r = Os().CreateReplacement(File("i.map"));
  ASSERT_NE(r.handle, kNoFile);
  RemovePendingReplacements();
  Os().Close(r.handle, nullptr);
  EXPECT_TRUE(m_oDir.Entries().empty());
}

TEST_F(Win32Platform, CurrentDirectoryIsTheWorkingDirectoryInUtf8) {
  const std::string name = "Zo\xC3\xAB \xE5\x9C\xB0\xE5\x9B\xBE";
  const std::filesystem::path sub = m_oDir.Path() / std::u8string(name.begin(), name.end());
  ASSERT_TRUE(CreateDirectoryW(sub.wstring().c_str(), nullptr));
  std::vector<wchar_t> before(32768);
  GetCurrentDirectoryW(static_cast<DWORD>(before.size()), before.data());
  ASSERT_TRUE(SetCurrentDirectoryW(sub.wstring().c_str()));
  const std::string current = Os().CurrentDirectory();
  SetCurrentDirectoryW(before.data());
  EXPECT_EQ(current, Utf8(sub));
}

// A stored name is bytes in the ANSI code page; its file name is those characters.
TEST_F(Win32Platform, StoredNameBecomesAFileNameThroughTheCodePage) {
  EXPECT_EQ(FileNameFromText("canyon01"), std::optional<std::string>("canyon01"));
  EXPECT_EQ(FileNameFromText(""), std::optional<std::string>(""));
  if (GetACP() != 1252)
    GTEST_SKIP() << "the accented cases are written for code page 1252, this is " << GetACP();
  EXPECT_EQ(FileNameFromText("Zo\xEB"), std::optional<std::string>("Zo\xC3\xAB"));
  EXPECT_EQ(FileNameFromText("\x80uro"), std::optional<std::string>("\xE2\x82\xAC"
                                                                    "uro"));
}

// Text from files as a console shows it: each character of the code page as itself, in single-
// and double-byte code pages and UTF-8 alike; a byte that is no character there, or is a C1
// control, as \xNN; nothing dropped.
TEST_F(Win32Platform, CodePageTextIsShownCharacterByCharacter) {
  const struct {
    unsigned codePage;
    std::string bytes;
    std::wstring shown;
  } cases[] = {
      {1252, "Zo\xEB", L"Zo\x00EB"},
      {1252, "\x80uro \xFF", L"\x20ACuro \x00FF"},
      {1252, "a\x81z\x9D", L"a\\x81z\\x9D"},  // unassigned in 1252; a C1 control
      {1252, "", L""},
      {1252, "tab\\x09", L"tab\\x09"},             // what an escaped control byte already reads as
      {932, "\x92\x6E\x90\x7D", L"\x5730\x56F3"},  // two double-byte characters
      {932, "\x92\x6E\x92", L"\x5730\\x92"},       // a lead byte at the end
      {932, "\x92 x", L"\\x92 x"},                 // a lead byte without its second
      {932, "\xB1\x41", L"\xFF71\x41"},            // a half-width katakana
      {936, "\xB5\xD8\xCD\xBC", L"\x5730\x56FE"},  // the same in GBK
      {65001, "Zo\xC3\xAB \xE5\x9C\xB0", L"Zo\x00EB \x5730"},  // UTF-8 as the code page
      {65001, "a\xC3", L"a\\xC3"},                             // a sequence cut short
      {65001, "\xC2\x85", L"\\xC2\\x85"},                      // a C1 control
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::ShownFromCodePage(c.codePage, c.bytes), c.shown)
        << c.codePage << ": " << c.bytes;
  }
}

// The text layer's answer for the ANSI code page, which the tool's console output uses.
TEST_F(Win32Platform, TextFromFilesIsShownAsUtf8) {
  EXPECT_EQ(ShownFromText("canyon01"), "canyon01");
  if (GetACP() != 1252)
    GTEST_SKIP() << "the accented cases are written for code page 1252, this is " << GetACP();
  EXPECT_EQ(ShownFromText("Zo\xEB"), "Zo\xC3\xAB");
  EXPECT_EQ(ShownFromText("\x81"), "\\x81");
}

}  // namespace
}  // namespace orvane::platform
