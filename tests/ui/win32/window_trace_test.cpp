// The window's trace as a debugger sees it: this test program starts a copy of itself that runs
// the whole edit, attached through the debugging API, and collects what the copy writes with
// OutputDebugStringA.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/fake_controls.h"
#include "ui/win32/win32_controls.h"

namespace orvane::ui::win32 {
namespace {

struct Debugged {
  DWORD exitCode = 0xFFFFFFFFu;
  std::string output;  // every debug string, in order
};

Debugged RunUnderDebugger(const std::wstring& arguments) {
  Debugged result;
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                      nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    return result;
  }
  bool firstBreak = true;
  for (;;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, 120000)) {
      ADD_FAILURE() << "no debug event for two minutes";
      TerminateProcess(process.hProcess, 1);
      break;
    }
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case OUTPUT_DEBUG_STRING_EVENT: {
        const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
        if (!info.fUnicode) {
          std::string text(info.nDebugStringLength, '\0');
          SIZE_T read = 0;
          ReadProcessMemory(process.hProcess, info.lpDebugStringData, text.data(), text.size(),
                            &read);
          text.resize(read);
          // The length counts the terminating NUL.
          while (!text.empty() && text.back() == '\0')
            text.pop_back();
          result.output += text;
        }
        break;
      }
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile != nullptr)
          CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile != nullptr)
          CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT:
        // The loader's first breakpoint is the debugger's to pass; everything else is the
        // program's own to handle.
        if (firstBreak && event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT)
          firstBreak = false;
        else
          status = DBG_EXCEPTION_NOT_HANDLED;
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        result.exitCode = event.u.ExitProcess.dwExitCode;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
      break;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

// Our trace lines: each ends in a line feed and names an operation with "()".
std::vector<std::string> TraceLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    if (end == std::string::npos)
      break;
    std::string line = output.substr(start, end + 1 - start);
    if (line.find("()") != std::string::npos)
      lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

TEST(WindowTrace, WholeEditWritesTheRefreshLinesToTheDebugger) {
  const Debugged run = RunUnderDebugger(L"--gtest_filter=WindowTest.WholeEdit");
  EXPECT_EQ(run.exitCode, 0u) << "the whole edit failed in the debugged copy";
  const std::vector<std::string> lines = TraceLines(run.output);

  // Opening labels the seven items, each with the full refresh, in tree order.
  const std::vector<std::string>& refresh = editor::test::kRefreshLines;
  ASSERT_GE(lines.size(), 7 * refresh.size());
  for (std::size_t item = 0; item < 7; ++item)
    for (std::size_t i = 0; i < refresh.size(); ++i)
      EXPECT_EQ(lines[item * refresh.size() + i], refresh[i]) << "item " << item << " line " << i;

  // Open 7, select 1, pick 1, undo 1, redo 1, reopen 7: every refresh succeeds.
  const auto count = [&lines](const char* text) {
    return std::count(lines.begin(), lines.end(), std::string(text));
  };
  EXPECT_EQ(count("->FixEntry()\n"), 18);
  EXPECT_EQ(count("FixEntry()->\n"), 18);
  EXPECT_EQ(count("SetComboSelection()->\n"), 18);
  for (const std::string& line : lines)
    EXPECT_EQ(line.find("XX"), std::string::npos) << line;
}

// A tool that watches the debugger output without debugging the program: the shared buffer and
// the two events it makes, read on a thread of its own.
class OutputWatcher {
 public:
  OutputWatcher() {
    m_hBufferReady = CreateEventW(nullptr, FALSE, TRUE, L"DBWIN_BUFFER_READY");
    m_hDataReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
    m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSize,
                                    L"DBWIN_BUFFER");
    m_pView =
        m_hMapping != nullptr ? MapViewOfFile(m_hMapping, FILE_MAP_READ, 0, 0, kSize) : nullptr;
    m_oReader = std::thread([this] {
      while (!m_bStop.load()) {
        if (WaitForSingleObject(m_hDataReady, 20) != WAIT_OBJECT_0)
          continue;
        // The writer's process id, then its text.
        const char* text = static_cast<const char*>(m_pView) + sizeof(DWORD);
        {
          const std::lock_guard<std::mutex> lock(m_oMutex);
          m_strText.append(text, strnlen(text, kSize - sizeof(DWORD)));
        }
        SetEvent(m_hBufferReady);
      }
    });
  }
  ~OutputWatcher() {
    m_bStop.store(true);
    m_oReader.join();
    if (m_pView != nullptr)
      UnmapViewOfFile(m_pView);
    for (const HANDLE handle : {m_hMapping, m_hDataReady, m_hBufferReady})
      if (handle != nullptr)
        CloseHandle(handle);
  }
  OutputWatcher(const OutputWatcher&) = delete;
  OutputWatcher& operator=(const OutputWatcher&) = delete;

  bool Ready() const { return m_pView != nullptr && m_hDataReady != nullptr; }
  // What arrived, once it holds `expected` or two seconds have passed.
  std::string WaitFor(const std::string& expected) {
    for (int i = 0; i < 100; ++i) {
      {
        const std::lock_guard<std::mutex> lock(m_oMutex);
        if (m_strText.find(expected) != std::string::npos)
          return m_strText;
      }
      Sleep(20);
    }
    const std::lock_guard<std::mutex> lock(m_oMutex);
    return m_strText;
  }

 private:
  static constexpr DWORD kSize = 4096;
  HANDLE m_hBufferReady = nullptr;
  HANDLE m_hDataReady = nullptr;
  HANDLE m_hMapping = nullptr;
  void* m_pView = nullptr;
  std::atomic<bool> m_bStop{false};
  std::mutex m_oMutex;
  std::string m_strText;
  std::thread m_oReader;
};

TEST(WindowTrace, AToolWatchingTheOutputGetsTheLinesWithoutADebugger) {
  ASSERT_FALSE(IsDebuggerPresent());
  OutputWatcher watcher;
  ASSERT_TRUE(watcher.Ready());
  Win32TraceSink sink;
  sink.Trace("->FixEntry()\n");
  sink.Trace("FixEntry()->\n");
  EXPECT_EQ(watcher.WaitFor("->FixEntry()\nFixEntry()->\n"), "->FixEntry()\nFixEntry()->\n");
}

}  // namespace
}  // namespace orvane::ui::win32
