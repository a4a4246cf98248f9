// CProfileFile: a read-only view of one INI-syntax file, bound to one path at a time.
//
// It answers three questions: which sections the file has, which entry lines one section has,
// and what value one key of one section has. Every read reads the file, so it sees the file as
// it is at that moment; one parsed copy is kept with the bytes it came from and used again only
// when the file's bytes are those bytes. A Hold makes one operation's reads one read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace orvane {

class CatalogueModel;

// Names in a profile file match ignoring ASCII letter case, as INI files on Windows behave; this
// is the one folding every comparison of names uses. Bytes other than A to Z pass unchanged.
std::string FoldCase(std::string_view text);

struct NoCaseHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const;
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// The lines of one section that share a key (ASCII letter case ignored), found through the first
// of them: open addressing over line indexes, each slot the index plus one (0: empty) beside 32
// bits of its key's hash, so a probe touches a line only when the hashes agree and growing
// hashes nothing again. A line's key is its text before the first "=", so the index holds no
// text of its own: eight bytes a slot, where a node-based map of strings costs a hundred bytes a
// key.
class KeyIndex {
 public:
  // The first line of `lines` keyed `key`, or kNone.
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t Find(const std::vector<std::string_view>& lines, std::string_view key) const;
  // Line `line` of `lines` (which has a "="), whose key may have come before: the first line of
  // its key, which is `line` itself when it is new.
  std::uint32_t Insert(const std::vector<std::string_view>& lines, std::uint32_t line);

 private:
  void Grow();
  // (hash << 32) | (line + 1); 0: empty.
  std::vector<std::uint64_t> m_vSlots;
  std::uint32_t m_nUsed = 0;
};

// One section of the parsed file: its name as first spelled, its listed lines in file order
// (every occurrence of the section merged), and the first line of each key. A listed line is a
// view into the parsed text, or into the parse's own store for a line listed otherwise than it
// stands (blanks around its "=").
struct ProfileSection {
  std::string name;
  std::vector<std::string_view> lines;
  // Beside `lines`, index for index: the line whose value a lookup of the line's key gives. A
  // line's own index, but for a key given before in the section (letter case ignored): then the
  // line that gave it first.
  std::vector<std::uint32_t> answeredBy;
  KeyIndex keys;

  // The value LookupValue gives for `key` in this section, or nullopt when the key is missing.
  std::optional<std::string_view> FindValue(std::string_view key) const;
  // The line a lookup of line `line`'s key answers from: `line` itself unless its key repeats.
  std::size_t AnsweredBy(std::size_t line) const {
    return line < answeredBy.size() ? answeredBy[line] : line;
  }
  // Line `line`'s key was given before in the section, so a lookup never gives this line's value.
  bool KeyRepeats(std::size_t line) const { return AnsweredBy(line) != line; }
};

// The whole of a profile file as the reader sees it: its sections in file order (ListSections'
// order) and an index of them by name (matched ignoring ASCII letter case). Its lines are views
// into the text it was parsed from, which must outlive it, and into its own store, so it moves
// but is never copied.
struct ParsedProfile {
  ParsedProfile() = default;
  ParsedProfile(ParsedProfile&&) = default;
  ParsedProfile& operator=(ParsedProfile&&) = default;
  ParsedProfile(const ParsedProfile&) = delete;
  ParsedProfile& operator=(const ParsedProfile&) = delete;

  std::vector<ProfileSection> sections;
  std::unordered_map<std::string, std::size_t, NoCaseHash, NoCaseEqual> byName;
  // The lines before the first header: the section with the empty name, which ListSections
  // never shows; only a read that names "" sees it.
  ProfileSection unnamed;
  // The listed lines that are not views into the text. A deque never moves what it holds, so
  // the views into these stay valid while the parse lives.
  std::deque<std::string> rewritten;

  // The section named `name`, or null; the empty name gives `unnamed`.
  const ProfileSection* Find(std::string_view name) const;
};

// What the parse did with one line of the file. Tools that explain a catalogue to its author
// take this record instead of reading the file by rules of their own, so what they say is what
// every read sees.
enum class ProfileLineUse {
  Blank,           // nothing but white space: skipped
  Comment,         // first non-blank character ";": skipped
  OpensSection,    // a header opening a section not seen before
  ReopensSection,  // a header of a section opened before: its lines join the earlier ones
  EmptyName,       // a header whose name is empty: that section is never listed
  Entry,           // key=value: listed, and the value LookupValue gives for its key
  ShadowedEntry,   // key=value whose key (letter case ignored) came before in its section:
                   // listed, but LookupValue gives the earlier line's value
  EmptyKey,        // "=value": listed as it stands; found only under the empty key
  NoEquals,        // no "=": listed as it stands
  Unlisted,        // before the first header (read only under the section name ""), or
                   // under an empty name (never read)
};

struct ProfileLineRecord {
  std::uint32_t number = 0;  // from 1; a line ends at LF, CR LF or a lone CR
  ProfileLineUse use = ProfileLineUse::Blank;
  std::string_view text;  // the line, trimmed
  // Headers: the name as read (up to the line's last "]", trimmed) and in `rest` what follows
  // that "]", which the reader ignores.
  // Entries: `name` is the key and `value` the value, both trimmed, quotes kept.
  std::string_view name;
  std::string_view value;
  std::string_view rest;
  // The section (index into ParsedProfile::sections) a header names or a listed line belongs
  // to, and the line's index among that section's lines; kNone where there is none.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t section = kNone;
  std::size_t listed = kNone;
  // ReopensSection: the line that first opened the section. ShadowedEntry: the line whose value
  // LookupValue gives. 0 otherwise.
  std::uint32_t earlier = 0;
};

// Parses profile text by the reader's rules (the comment at the top of profile_file.cpp): the
// text as DecodeProfileText gives it. When `lines` is given it receives one record per line of
// the text, in order. The views in the parse and in the records point into `text`, which must
// outlive them.
ParsedProfile ParseProfile(std::string_view text, std::vector<ProfileLineRecord>* lines = nullptr);
// The records alone: `visit` is given each line's record in order, as ParseProfile would list
// them, and none is kept, so a reader of a big file holds one record at a time. `parsed`, when
// given, must be ParseProfile's parse of this very `text`: its sections and keys then serve
// instead of being built again.
void VisitProfileLines(std::string_view text,
                       const std::function<void(const ProfileLineRecord&)>& visit,
                       const ParsedProfile* parsed = nullptr);

// What a read found of the file itself.
enum class ProfileRead {
  Read,             // the file was read whole
  Missing,          // there is no file at the path (or the path is empty): it reads as empty, which
                    // is no failure, as for a map without a catalogue
  Failed,           // the file is there but could not be opened or read (not a regular file, no
                    // access, a read error): a failure, never an empty catalogue
  OutOfMemory,      // the file is there but memory ran out while it was read or parsed
  UnknownEncoding,  // the file begins with the byte-order mark of an encoding the reader does
                    // not read (UTF-32, UTF-7, ...): a failure, never an empty catalogue
};

// How a file's bytes are text, told by its first bytes.
enum class TextEncoding {
  Ansi,         // no byte-order mark: 8-bit text, read as it is
  Utf8,         // EF BB BF
  Utf16Le,      // FF FE (but not FF FE 00 00, UTF-32)
  Utf16Be,      // FE FF
  Unsupported,  // the mark of UTF-32, UTF-7, UTF-1, UTF-EBCDIC, SCSU, BOCU-1 or GB 18030
};
TextEncoding DetectEncoding(std::string_view bytes);

// A file's bytes as the text the reader parses: 8-bit text unchanged; Unicode text without its
// byte-order mark, converted to the code page texts are shown in (a last odd byte of UTF-16 is
// read with a zero byte after it, as Windows reads it). nullopt for an Unsupported encoding.
std::optional<std::string> DecodeProfileText(std::string_view bytes);

// ReadProfileText: reads the whole file at `path` and appends it to `*text` as DecodeProfileText
// gives it, through the platform layer. For Missing and Failed, `*error` (when given) says why:
// the system's code or a refusal of the platform layer; for Missing it may be empty.
ProfileRead ReadProfileText(const std::string& path, std::string* text,
                            platform::FileError* error = nullptr);

// The reason of a read that did not give the file, as a face shows it after the file's name:
// the system's text ("Input/output error"), "it is not a regular file", "memory ran out while
// reading it"; empty for Read.
std::string ProfileReadReason(ProfileRead read, const platform::FileError& error);

// `text` without the white space the reader trims around names, lines and values (blank, tab,
// CR, VT, FF and Ctrl-Z): what a lookup matches of a name it is given.
std::string_view TrimProfileBlanks(std::string_view text);

// The value of a listed entry line in the form LookupValue gives it (for the first line of each
// key, exactly what it gives): the text after the first "=", trimmed of white space, with one
// pair of matching double or single quotes removed. Empty when the line has no "=".
std::string_view ListedLineValue(std::string_view line);

// CProfileFile and its SetPath, ListSections, ListSectionLines and LookupValue keep their form on
// purpose, prefix included: every description of the catalogue reader uses these names.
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

  // Refresh: reads the file now, as every read does (parsing it again when its bytes changed),
  // and says what that found. Faces call it once after SetPath, so that a catalogue that is there
  // but cannot be read is reported instead of showing as an empty one.
  ProfileRead Refresh();

  // What the most recent read of any kind (or Refresh) found, and for Missing and Failed why.
  // Before the first read: Missing.
  ProfileRead LastRead() const { return m_eLastRead; }
  const platform::FileError& LastReadError() const { return m_oLastReadError; }

  // The whole file as parsed at this moment (read from the disk like every read); empty
  // when there is no file. The sections that ListSections lists, in that order. Valid until the
  // next read of any kind, which may parse the file again (Model keeps them longer).
  const std::vector<ProfileSection>& ParsedSections();

  // Changes every time the reader parses the file anew or finds it gone or unreadable; a read
  // of the same bytes keeps it. Never repeats for one reader.
  std::uint64_t ParseGeneration() const { return m_nGeneration; }

  // The catalogue as read at this moment (read from the disk like every read): its entries and
  // their indexes, made once per parse. The model of no catalogue when there is no readable
  // file. A read of the same bytes hands out the same model; the holder keeps it as long as it
  // likes, but it describes the file as it was at this read, so an operation takes one and lets
  // it go when it ends.
  std::shared_ptr<const CatalogueModel> Model();

  // While a Hold lives, every read after the first uses what the first one read, without
  // reading the file again: one operation (filling a tree with a catalogue of many entries,
  // several reads per entry; a pick and its relabelling) sees one state of the file and costs
  // one read. Once the last Hold ends, every read reads the file again. Holds nest; SetPath
  // inside one makes the next read read the new path.
  class Hold {
   public:
    explicit Hold(CProfileFile& profile);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    CProfileFile& m_rProfile;
  };

 private:
  struct Parsed;
  const Parsed* Current();
  const Parsed* CheckFile();
  void Drop();

  // These four names and their order are the reader's fixed data model; keep their form.
  std::vector<std::string> m_pSectionLines;  // lines of the last ListSectionLines section
  std::vector<std::string> m_pSectionNames;  // names found by the last ListSections
  // Characters the most recent read delivered: for a list read the packed list's length (each
  // string and its terminator), for LookupValue the value's length. Only the reader sets it and
  // nothing reads it; it is kept because the data model names it.
  std::int32_t m_nLastCount = 0;
  std::string m_strPath;  // the profile file; empty until SetPath

  Parsed* m_pParsed = nullptr;  // the cached parse, owned
  std::uint64_t m_nGeneration = 0;
  ProfileRead m_eLastRead = ProfileRead::Missing;
  platform::FileError m_oLastReadError;
  int m_nHolds = 0;
  bool m_bHeldChecked = false;  // a read under the current holds has read the file
};

}  // namespace orvane
