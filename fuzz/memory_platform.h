// A Platform whose files live in memory, for the fuzz targets: a disk round trip per input would
// make the file system, not Orvane, the thing being measured. It holds only what one input needs
// and is reset between inputs; paths are plain keys, with "/" as the only directory separator.
// One file may be planned to change while it is read, as another program saving over it would:
// every length asked of it and every read and seek of it is logged with the version it saw.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvane::fuzz {

class MemoryPlatform final : public platform::Platform {
 public:
  std::map<std::string, std::vector<std::uint8_t>> m_mapFiles;

  // A rewrite of `path` to `bytes` in place: when the first seek on it begins (`atSeek`), else
  // when the read after `afterReads` reads of it begins.
  struct Rewrite {
    std::string path;
    std::vector<std::uint8_t> bytes;
    bool atSeek = false;
    unsigned afterReads = 0;
  };
  enum class Access { Length, Read, Seek };
  // One call on the planned file and the version it met: 0 before the rewrite, 1 after.
  struct Seen {
    Access access;
    int version;
  };
  std::vector<Seen> m_vSeen;

  void Reset() {
    m_mapFiles.clear();
    m_mapOpen.clear();
    m_oRewrite.reset();
    m_vSeen.clear();
    m_nVersion = 0;
    m_nPlannedReads = 0;
  }

  void PlanRewrite(Rewrite rewrite) { m_oRewrite = std::move(rewrite); }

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
    Log(open->second.path, Access::Length);
    *length = m_mapFiles[open->second.path].size();
    return platform::FileResult::Ok;
  }

  platform::FileResult Read(platform::FileHandle handle, void* buffer, std::uint32_t count,
                            std::uint32_t* delivered, platform::FileError*) override {
    const auto open = m_mapOpen.find(handle);
    if (open == m_mapOpen.end() || open->second.writing)
      return platform::FileResult::Failed;
    if (Planned(open->second.path)) {
      if (!m_oRewrite->atSeek && m_nPlannedReads == m_oRewrite->afterReads)
        ApplyRewrite();
      ++m_nPlannedReads;
    }
    Log(open->second.path, Access::Read);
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
    if (Planned(open->second.path) && m_oRewrite->atSeek)
      ApplyRewrite();
    Log(open->second.path, Access::Seek);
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
  bool Planned(const std::string& path) const { return m_oRewrite && m_oRewrite->path == path; }
  void ApplyRewrite() {
    if (m_nVersion != 0)
      return;
    m_mapFiles[m_oRewrite->path] = m_oRewrite->bytes;
    m_nVersion = 1;
    ++m_nStamp;
  }
  void Log(const std::string& path, Access access) {
    if (Planned(path))
      m_vSeen.push_back(Seen{access, m_nVersion});
  }
  platform::FileHandle NewHandle(Open open) {
    const platform::FileHandle handle = ++m_hNextHandle;
    m_mapOpen.emplace(handle, std::move(open));
    return handle;
  }

  std::map<platform::FileHandle, Open> m_mapOpen;
  std::optional<Rewrite> m_oRewrite;
  int m_nVersion = 0;
  unsigned m_nPlannedReads = 0;
  platform::FileHandle m_hNextHandle = 100;
  unsigned m_nNextTemp = 0;
  std::uint64_t m_nStamp = 0;
};

}  // namespace orvane::fuzz
