// CProfileFile: a read-only view of one INI-syntax file, bound to one path at a time.
//
// It answers three questions: which sections the file has, which entry lines one section has,
// and what value one key of one section has. Every read sees the file as it is at that moment;
// one parsed copy is kept and checked on every read against the file's identity, size and
// modification time, and parsed again only when one of them changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane {

// Names in a profile file match ignoring ASCII letter case, as INI files on Windows behave.
struct NoCaseHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const;
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// One section of the parsed file: its name as first spelled, its listed lines in file order
// (every occurrence of the section merged), and the values its keys look up.
struct ProfileSection {
  std::string name;
  std::vector<std::string> lines;
  std::unordered_map<std::string, std::string, NoCaseHash, NoCaseEqual> values;

  // The value LookupValue gives for `key` in this section, or null when the key is missing.
  const std::string* FindValue(std::string_view key) const;
};

// The value of a listed entry line in the form LookupValue gives it (for the first line of each
// key, exactly what it gives): the text after the first "=", trimmed of white space, with one
// pair of matching double or single quotes removed. Empty when the line has no "=".
std::string_view ListedLineValue(std::string_view line);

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

  // The whole file as parsed at this moment (checked against the disk like every read); empty
  // when there is no file. The sections that ListSections lists, in that order. Valid until the
  // next read of any kind, which may parse the file again.
  const std::vector<ProfileSection>& ParsedSections();

  // Changes every time the reader parses the file anew or finds it gone; never repeats for one
  // reader. Callers that derive data from ParsedSections compare it to know when to rebuild.
  std::uint64_t ParseGeneration() const { return m_nGeneration; }

  // A cache derived from the current parse by code outside the reader. It is dropped whenever
  // the file is parsed anew or found gone, so whatever it holds always belongs to
  // ParsedSections. There is one slot and item_report's identifier index holds it; read it only
  // after a read (ParsedSections) has checked the file.
  struct Derived {
    virtual ~Derived() = default;
  };
  Derived* DerivedCache() const { return m_pDerived.get(); }
  void SetDerivedCache(std::unique_ptr<Derived> derived) { m_pDerived = std::move(derived); }

 private:
  struct Parsed;
  const Parsed* Current();
  void Drop();

  std::vector<std::string> m_pSectionLines;
  std::vector<std::string> m_pSectionNames;
  std::int32_t m_nLastCount = 0;
  std::string m_strPath;
  Parsed* m_pParsed = nullptr;  // the cached parse, owned
  std::uint64_t m_nGeneration = 0;
  std::unique_ptr<Derived> m_pDerived;
};

}  // namespace orvane
