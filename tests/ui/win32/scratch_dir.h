// A fresh directory under the system's temporary one for a window test, removed with its files.
//
// The name holds the process id, which Wine hands out again from a small range. A run that was
// killed leaves its directory behind, so a later process may get the same name: the serial
// moves on until a directory is really created, never reusing what another run left.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/win32/text_win32.h"

namespace orvane::ui::win32::test_files {

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& stem = "orvane-test") {
    static int serial = 0;
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 1000; ++attempt) {
      m_strPath = temp / (stem + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                          std::to_string(++serial));
      std::error_code error;
      if (std::filesystem::create_directory(m_strPath, error))
        return;
    }
    throw std::runtime_error("no fresh scratch directory under " + temp.string());
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_strPath, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return m_strPath; }
  std::string PathText() const { return platform::win32::Utf8FromWide(m_strPath.wstring()); }
  // A path in it as Orvane holds paths: UTF-8.
  std::string File(const std::string& name) const {
    return platform::win32::Utf8FromWide((m_strPath / name).wstring());
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(m_strPath / name, std::ios::binary) << text;
  }
  // Copies the file at `source` (UTF-8) in as `name`.
  void CopyIn(const std::string& source, const std::string& name) const {
    std::filesystem::copy_file(std::filesystem::path(platform::win32::WideFromUtf8(source).value()),
                               m_strPath / name);
  }

 private:
  std::filesystem::path m_strPath;
};

}  // namespace orvane::ui::win32::test_files
