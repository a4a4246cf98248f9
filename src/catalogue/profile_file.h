// CProfileFile: a read-only view of one INI-syntax file, bound to one path at a time.
//
// It answers three questions: which sections the file has, which entry lines one section has,
// and what value one key of one section has. Every read sees the file as it is at that moment;
// one parsed copy is kept and checked on every read against the file's identity, size and
// modification time, and parsed again only when one of them changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class CProfileFile {
 public:
  CProfileFile();
  ~CProfileFile();
  CProfileFile(const CProfileFile&) = delete;
  CProfileFile& operator=(const CProfileFile&) = delete;

  // Binds the reader to `path`; opens nothing. An empty path names no file: every read then
  // delivers nothing.
  void SetPath(std::string path);
  const std::string& Path() const { return m_strPath; }

  // The file's section names in file order, none empty. The list is the reader's own; the next
  // ListSections call replaces its content.
  const std::vector<std::string>& ListSections();

  // The entry lines of `section` in file order, none empty. The list is the reader's own and
  // separate from the names list; the next ListSectionLines call replaces its content.
  const std::vector<std::string>& ListSectionLines(std::string_view section);

  // The value of `key` in `section`, or "" when the file, the section or the key is missing.
  std::string LookupValue(std::string_view key, std::string_view section);

 private:
  struct Parsed;
  const Parsed* Current();

  std::vector<std::string> m_pSectionLines;
  std::vector<std::string> m_pSectionNames;
  std::int32_t m_nLastCount = 0;
  std::string m_strPath;
  Parsed* m_pParsed = nullptr;  // the cached parse, owned
};

}  // namespace orvane
