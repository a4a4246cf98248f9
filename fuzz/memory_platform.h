// A Platform whose files live in memory, for the fuzz targets: a disk round trip per input would
// make the file system, not Orvane, the thing being measured. It holds only what one input needs
// and is reset between inputs; paths are plain keys, with "/" as the only directory separator.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvane::fuzz {

class MemoryPlatform final : public platform::Platform {
 public:
  std::map<std::string, std::vector<std::uint8_t>> m_mapFiles;

  void Reset() {
    m_mapFiles.clear();
    m_mapOpen.clear();
  }

  platform::FileHandle OpenForRead(const std::string& path, platform::FileError*) override {
    const auto file = m_mapFiles.find(path);
    if (file == m_mapFiles.end())
      return platform::kNoFile;
    return NewHandle(Open{path, 0, false, {}});
  }

  // Every call of SetFile stamps the file anew, so a cached parse of it is never reused.
  platform::FileResult StatFile(const std::string& path, platform::FileStamp* stamp) override {
    const auto file = m_mapFiles.find(path);
    if (file == m_mapFiles.end())
      return platform::FileResult::Failed;
    stamp->size = file->second.size();
    stamp->inode = m_nStamp;
    stamp->mtimeNs = static_cast<std::int64_t>(m_nStamp);
    return platform::FileResult::Ok;
  }

  void SetFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    m_mapFiles[path].assign(data, data + size);
    ++m_nStamp;
  }

  platform::FileResult FileLength(platform::FileHandle handle, std::uint64_t* length,
                                  platform::FileError*) override {
    const auto open = m_mapOpen.find(handle);
    if (open == m_mapOpen.end())
      return platform::FileResult::Failed;
    *length = m_mapFiles[open->second.path].size();
    return platform::FileResult::Ok;
  }

  platform::FileResult Read(platform::FileHandle handle, void* buffer, std::uint32_t count,
                            std::uint32_t* delivered, platform::FileError*) override {
    const auto open = m_mapOpen.find(handle);
    if (open == m_mapOpen.end() || open->second.writing)
      return platform::FileResult::Failed;
    const std::vector<std::uint8_t>& bytes = m_mapFiles[open->second.path];
    const std::size_t left =
        bytes.size() > open->second.position ? bytes.size() - open->second.position : 0;
    const std::size_t n = left < count ? left : count;
    if (n != 0)
      std::memcpy(buffer, bytes.data() + open->second.position, n);
    open->second.position += n;
    *delivered = static_cast<std::uint32_t>(n);
    return platform::FileResult::Ok;
  }

  platform::FileResult SeekTo(platform::FileHandle handle, std::uint64_t offset,
                              platform::FileError*) override {
    const auto open = m_mapOpen.find(handle);
    if (open == m_mapOpen.end() || open->second.writing)
      return platform::FileResult::Failed;
    open->second.position = static_cast<std::size_t>(offset);
    return platform::FileResult::Ok;
  }

  platform::Replacement CreateReplacement(const std::string& target) override {
    platform::Replacement replacement;
    const auto slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
    replacement.tempPath = dir + "/.orvane-" + std::to_string(++m_nNextTemp) + ".tmp";
    replacement.targetPath = target;
    replacement.handle = NewHandle(Open{replacement.tempPath, 0, true, {}});
    return replacement;
  }

  platform::FileResult Write(platform::FileHandle handle, const void* data, std::uint32_t count,
                             std::uint32_t* written, platform::FileError*) override {
    const auto open = m_mapOpen.find(handle);
    if (open == m_mapOpen.end() || !open->second.writing)
      return platform::FileResult::Failed;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    open->second.pending.insert(open->second.pending.end(), bytes, bytes + count);
    *written = count;
    return platform::FileResult::Ok;
  }

  platform::FileResult Flush(platform::FileHandle handle, platform::FileError*) override {
    return m_mapOpen.count(handle) != 0 ? platform::FileResult::Ok : platform::FileResult::Failed;
  }

  platform::FileResult Close(platform::FileHandle handle, platform::FileError*) override {
    const auto open = m_mapOpen.find(handle);
    if (open == m_mapOpen.end())
      return platform::FileResult::Failed;
    if (open->second.writing) {
      m_mapFiles[open->second.path] = std::move(open->second.pending);
      ++m_nStamp;
    }
    m_mapOpen.erase(open);
    return platform::FileResult::Ok;
  }

  platform::FileResult CommitReplacement(const platform::Replacement& replacement,
                                         platform::FileError*) override {
    const auto temp = m_mapFiles.find(replacement.tempPath);
    if (temp == m_mapFiles.end())
      return platform::FileResult::Failed;
    m_mapFiles[replacement.targetPath] = std::move(temp->second);
    m_mapFiles.erase(replacement.tempPath);
    return platform::FileResult::Ok;
  }

  platform::FileResult Delete(const std::string& path) override {
    return m_mapFiles.erase(path) != 0 ? platform::FileResult::Ok : platform::FileResult::Failed;
  }

  std::string ErrorText(platform::ErrorCode code) override {
    return "error " + std::to_string(code);
  }
  void YieldProcessor() override {}
  std::string CurrentDirectory() override { return "/fuzz"; }
  void DebugTrace(std::string_view) override {}
  platform::StreamKind StandardStreamKind(platform::StandardStream) override {
    return platform::StreamKind::Other;
  }
  platform::FileResult WriteStandard(platform::StandardStream, std::string_view,
                                     platform::FileError*) override {
    return platform::FileResult::Ok;  // a target's output goes nowhere
  }

  // Files still open; a target checks this is zero after each call, so a leaked handle is found.
  std::size_t OpenCount() const { return m_mapOpen.size(); }

 private:
  struct Open {
    std::string path;
    std::size_t position;
    bool writing;
    std::vector<std::uint8_t> pending;
  };
  platform::FileHandle NewHandle(Open open) {
    const platform::FileHandle handle = ++m_hNextHandle;
    m_mapOpen.emplace(handle, std::move(open));
    return handle;
  }

  std::map<platform::FileHandle, Open> m_mapOpen;
  platform::FileHandle m_hNextHandle = 100;
  unsigned m_nNextTemp = 0;
  std::uint64_t m_nStamp = 0;
};

}  // namespace orvane::fuzz
