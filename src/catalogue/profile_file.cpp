// The INI reader behind CProfileFile.
//
// Every operation that reads the catalogue reads the file. So it sees the file's content at that
// moment, never a guess from its size or time: a file corrected within one clock tick, or copied
// with its time kept, has the old file's stamp. Parsing is what costs, and the editor makes
// thousands of reads while it labels a map. So one parse is kept with the bytes it was made from.
// A read of the same bytes uses it; any other read parses anew. A
// Hold makes one operation's many reads one read of the file. Nothing is cut: every name, line
// and value is whole.
//
// The INI rules are those of Windows' own profile functions, which the catalogues were written
// for (a test compares the two on Windows):
//   - section names and keys match ignoring ASCII letter case and come back as first written;
//   - white space (blank, tab, CR, VT, FF, and Ctrl-Z, an old end-of-file mark) around names,
//     around "=" and around a line is trimmed, and so is a name given to a value lookup (not a
//     section name given to a list read);
//   - a line whose first non-blank character is ";" is a comment ("#" is not: Windows lists such
//     a line, and one holding "=" is an entry); blank lines are skipped;
//   - "[name]" opens a section, the name ending at the line's last "]" (text after it is
//     ignored); a line that begins with "[" but holds no "]" is an ordinary line; a section with
//     an empty name is never listed and nothing in it is found;
//   - lines before the first section form the section with the empty name, which the list of
//     sections never shows; only a read that names it ("") sees them;
//   - an entry line is listed as key=value, key and value trimmed and quotes kept, so the listed
//     key is exactly what LookupValue finds; a line without "=" is listed as it stands, trimmed;
//     a line that begins with "=" is found under the empty key;
//   - a looked-up value wrapped in one pair of matching double or single quotes loses them;
//   - of two equal keys in a section the first is found;
//   - LF, CR LF and a lone CR each end a line;
//   - a file that begins with the byte-order mark of UTF-16 (either byte order) or UTF-8 is
//     Unicode text, converted to the code page texts are shown in (TextFromUtf16/TextFromUtf8);
//     a file without one is 8-bit text whose bytes pass through unchanged.
// Three choices differ from Windows on purpose:
//   - nothing is cut: Windows fills the caller's buffer and drops the rest without a word (the
//     editor's buffers would hold 2000 characters of a list and 254 of a value);
//   - a section that occurs twice is listed once, under its first spelling, with the lines of
//     both occurrences in file order: Windows lists it twice but reads only the first, so the
//     lines under the second header would be listed and never found;
//   - a file that begins with the byte-order mark of another encoding (UTF-32, UTF-7, ...) is a
//     failure to read, where Windows reads it as an empty file without a word.
#include "catalogue/profile_file.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <new>
#include <unordered_map>
#include <utility>

#include "catalogue/catalogue_model.h"
#include "platform/platform.h"

namespace orvane {
namespace {

constexpr std::uint32_t kReadChunk = 64 * 1024;

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Reads the whole file into `*text`, to its end however long it has grown since it was opened.
// Missing only when the file cannot be examined at all; once it is there, every failure to
// read it is Failed.
ProfileRead ReadWholeFile(const std::string& path, std::string* text, platform::FileError* error) {
  platform::Platform& os = platform::Os();
  platform::FileError why;
  const platform::FileHandle file = os.OpenForRead(path, &why);
  if (file == platform::kNoFile) {
    if (error != nullptr)
      *error = why;
    platform::FileStamp stamp;
    const bool present = os.StatFile(path, &stamp) == platform::FileResult::Ok;
    return present ? ProfileRead::Failed : ProfileRead::Missing;
  }
  ProfileRead outcome = ProfileRead::Read;
  std::uint64_t length = 0;
  if (os.FileLength(file, &length, &why) != platform::FileResult::Ok) {
    outcome = ProfileRead::Failed;
  } else {
    try {
      if (length < text->max_size())
        text->reserve(static_cast<std::size_t>(length));
      std::string chunk(kReadChunk, '\0');
      for (;;) {
        std::uint32_t delivered = 0;
        if (os.Read(file, chunk.data(), kReadChunk, &delivered, &why) != platform::FileResult::Ok) {
          outcome = ProfileRead::Failed;
          break;
        }
        if (delivered == 0)
          break;
        text->append(chunk.data(), delivered);
      }
    } catch (const std::bad_alloc&) {
      outcome = ProfileRead::OutOfMemory;
    }
  }
  os.Close(file, nullptr);
  if (outcome == ProfileRead::Failed && error != nullptr)
    *error = why;
  return outcome;
}

std::int32_t PackedLength(const std::vector<std::string>& list) {
  std::uint64_t total = 0;
  for (const std::string& item : list)
    total += item.size() + 1;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(total, INT32_MAX));
}

struct ByteOrderMark {
  std::string_view bytes;
  TextEncoding encoding;
};

// Longest first: the UTF-32 little-endian mark begins with the UTF-16 one.
constexpr ByteOrderMark kMarks[] = {
    {std::string_view("\xFF\xFE\x00\x00", 4), TextEncoding::Unsupported},  // UTF-32LE
    {std::string_view("\x00\x00\xFE\xFF", 4), TextEncoding::Unsupported},  // UTF-32BE
    {std::string_view("\xDD\x73\x66\x73", 4), TextEncoding::Unsupported},  // UTF-EBCDIC
    {std::string_view("\x84\x31\x95\x33", 4), TextEncoding::Unsupported},  // GB 18030
    {std::string_view("\x2B\x2F\x76", 3), TextEncoding::Unsupported},      // UTF-7
    {std::string_view("\xF7\x64\x4C", 3), TextEncoding::Unsupported},      // UTF-1
    {std::string_view("\x0E\xFE\xFF", 3), TextEncoding::Unsupported},      // SCSU
    {std::string_view("\xFB\xEE\x28", 3), TextEncoding::Unsupported},      // BOCU-1
    {std::string_view("\xEF\xBB\xBF", 3), TextEncoding::Utf8},
    {std::string_view("\xFF\xFE", 2), TextEncoding::Utf16Le},
    {std::string_view("\xFE\xFF", 2), TextEncoding::Utf16Be},
};

}  // namespace

std::string_view TrimProfileBlanks(std::string_view text) {
  return Trim(text);
}

std::string_view ListedLineValue(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos)
    return {};
  return Unquote(Trim(line.substr(eq + 1)));
}

TextEncoding DetectEncoding(std::string_view bytes) {
  for (const ByteOrderMark& mark : kMarks) {
    if (bytes.starts_with(mark.bytes))
      return mark.encoding;
  }
  return TextEncoding::Ansi;
}

std::optional<std::string> DecodeProfileText(std::string_view bytes) {
  const TextEncoding encoding = DetectEncoding(bytes);
  switch (encoding) {
    case TextEncoding::Ansi:
      return std::string(bytes);
    case TextEncoding::Unsupported:
      return std::nullopt;
    case TextEncoding::Utf8:
      return platform::TextFromUtf8(bytes.substr(3));
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
      break;
  }
  bytes.remove_prefix(2);
  const bool littleEndian = encoding == TextEncoding::Utf16Le;
  std::u16string units((bytes.size() + 1) / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    // A last odd byte is read with a zero byte after it, as Windows reads it.
    const std::uint32_t first = static_cast<unsigned char>(bytes[2 * i]);
    const std::uint32_t second =
        2 * i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[2 * i + 1]) : 0u;
    units[i] = static_cast<char16_t>(littleEndian ? first | second << 8 : first << 8 | second);
  }
  return platform::TextFromUtf16(units);
}

ProfileRead ReadProfileText(const std::string& path, std::string* text,
                            platform::FileError* error) {
  if (path.empty())
    return ProfileRead::Missing;
  std::string bytes;
  ProfileRead read = ProfileRead::Read;
  try {
    read = ReadWholeFile(path, &bytes, error);
    if (read != ProfileRead::Read)
      return read;
    std::optional<std::string> decoded = DecodeProfileText(bytes);
    if (!decoded)
      return ProfileRead::UnknownEncoding;
    text->append(*decoded);
  } catch (const std::bad_alloc&) {
    return ProfileRead::OutOfMemory;
  }
  return read;
}

std::string ProfileReadReason(ProfileRead read, const platform::FileError& error) {
  switch (read) {
    case ProfileRead::Read:
      return {};
    case ProfileRead::OutOfMemory:
      return "memory ran out while reading it";
    case ProfileRead::UnknownEncoding:
      return "it begins with the byte-order mark of a text encoding catalogues cannot be in "
             "(UTF-32, UTF-7 or another): save it as ANSI, UTF-8 or UTF-16";
    case ProfileRead::Missing:
    case ProfileRead::Failed:
      break;
  }
  if (error.refusal == platform::Refusal::NotRegularFile)
    return "it is not a regular file";
  if (error.code != platform::kNoErrorCode)
    return platform::Os().ErrorText(error.code);
  return read == ProfileRead::Missing ? "there is no such file" : "it cannot be read";
}

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    c = FoldAscii(c);
  return folded;
}

std::size_t NoCaseHash::operator()(std::string_view text) const {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(FoldAscii(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

namespace {

// A listed line's key: its text before the first "=".
std::string_view KeyOf(std::string_view line) {
  return line.substr(0, line.find('='));
}

}  // namespace

namespace {

std::uint32_t KeyHash(std::string_view key) {
  const std::uint64_t hash = NoCaseHash{}(key);
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

std::uint32_t KeyIndex::Find(const std::vector<std::string_view>& lines,
                             std::string_view key) const {
  if (m_vSlots.empty())
    return kNone;
  const std::uint32_t hash = KeyHash(key);
  const std::size_t mask = m_vSlots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = m_vSlots[at];
    if (slot == 0)
      return kNone;
    const auto line = static_cast<std::uint32_t>(slot) - 1;
    if (slot >> 32 == hash && NoCaseEqual{}(KeyOf(lines[line]), key))
      return line;
  }
}

std::uint32_t KeyIndex::Insert(const std::vector<std::string_view>& lines, std::uint32_t line) {
  // At most half the slots are used, so a probe ends soon.
  if ((std::size_t{m_nUsed} + 1) * 2 > m_vSlots.size())
    Grow();
  const std::string_view key = KeyOf(lines[line]);
  const std::uint32_t hash = KeyHash(key);
  const std::size_t mask = m_vSlots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = m_vSlots[at];
    if (slot == 0) {
      m_vSlots[at] = std::uint64_t{hash} << 32 | (std::uint64_t{line} + 1);
      ++m_nUsed;
      return line;
    }
    const auto first = static_cast<std::uint32_t>(slot) - 1;
    if (slot >> 32 == hash && NoCaseEqual{}(KeyOf(lines[first]), key))
      return first;
  }
}

void KeyIndex::Grow() {
  std::vector<std::uint64_t> old(std::max<std::size_t>(16, m_vSlots.size() * 2), 0);
  old.swap(m_vSlots);
  const std::size_t mask = m_vSlots.size() - 1;
  for (const std::uint64_t slot : old) {
    if (slot == 0)
      continue;
    std::size_t at = (slot >> 32) & mask;
    while (m_vSlots[at] != 0)
      at = (at + 1) & mask;
    m_vSlots[at] = slot;
  }
}

std::optional<std::string_view> ProfileSection::FindValue(std::string_view key) const {
  const std::uint32_t line = keys.Find(lines, key);
  if (line == KeyIndex::kNone)
    return std::nullopt;
  return ListedLineValue(lines[line]);
}

const ProfileSection* ParsedProfile::Find(std::string_view name) const {
  if (name.empty())
    return &unnamed;
  const auto found = byName.find(name);
  return found == byName.end() ? nullptr : &sections[found->second];
}

namespace {

// The first line of `*text`, which loses it and its end (LF, CR LF or a lone CR).
std::string_view TakeLine(std::string_view* text) {
  // A plain scan: find_first_of looks each byte up in the set of two, a call per byte.
  std::size_t end = 0;
  while (end < text->size() && (*text)[end] != '\r' && (*text)[end] != '\n')
    ++end;
  if (end == text->size())
    end = std::string_view::npos;
  const std::string_view line = text->substr(0, end);
  std::size_t next = end == std::string_view::npos ? text->size() : end + 1;
  if (end != std::string_view::npos && (*text)[end] == '\r' && next < text->size() &&
      (*text)[next] == '\n')
    ++next;  // CR LF is one line end
  text->remove_prefix(next);
  return line;
}

// The lines TakeLine takes from `text`: the records are reserved at once rather than grown, which
// would hold two copies of them at the peak.
std::size_t CountLines(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++lines;
  }
  return lines + (!text.empty() && text.back() != '\n' && text.back() != '\r' ? 1 : 0);
}

// One pass over the text, a line at a time: each line is a header, a line before the first
// header, or a listed line of the current section, and each kind has its own step.
class ProfileParser {
 public:
  explicit ProfileParser(std::vector<ProfileLineRecord>* lines)
      : m_pRecords(lines), m_bRecording(lines != nullptr) {}
  // With `known`, the parse of the same text made before: its sections and keys are looked up
  // instead of being built again.
  ProfileParser(const std::function<void(const ProfileLineRecord&)>& visit,
                const ParsedProfile* known)
      : m_pRecords(nullptr), m_pVisit(&visit), m_pKnown(known), m_bRecording(true) {
    if (m_pKnown != nullptr) {
      m_vSeen.assign(m_pKnown->sections.size(), false);
      m_vListed.assign(m_pKnown->sections.size(), 0);
    }
  }

  ParsedProfile Run(std::string_view text) {
    if (m_pRecords != nullptr)
      m_pRecords->reserve(m_pRecords->size() + CountLines(text));
    while (!text.empty()) {
      ProfileLineRecord record;
      record.number = ++m_nNumber;
      record.text = Trim(TakeLine(&text));
      Classify(record);
      if (m_pRecords != nullptr)
        m_pRecords->push_back(record);
      else if (m_pVisit != nullptr)
        (*m_pVisit)(record);
    }
    return std::move(m_oParsed);
  }

 private:
  void Classify(ProfileLineRecord& record) {
    const std::string_view line = record.text;
    const std::size_t close = line.starts_with('[') ? line.rfind(']') : std::string_view::npos;
    if (line.empty() || line.front() == ';')
      record.use = line.empty() ? ProfileLineUse::Blank : ProfileLineUse::Comment;
    else if (close != std::string_view::npos)
      Header(record, close);
    else if (m_nCurrent == ProfileLineRecord::kNone)
      BeforeHeader(record);
    else
      Listed(record);
  }

  void Header(ProfileLineRecord& record, std::size_t close) {
    const std::string_view line = record.text;
    const std::string_view name = Trim(line.substr(1, close - 1));
    record.name = name;
    record.rest = line.substr(close + 1);
    m_bBeforeFirstHeader = false;
    m_pCurrent = nullptr;
    m_nCurrent = ProfileLineRecord::kNone;
    if (name.empty()) {
      record.use = ProfileLineUse::EmptyName;
      return;
    }
    bool added = false;
    if (m_pKnown != nullptr) {
      // The known parse is of this very text, so it holds every section a header here names,
      // and they are first opened in the order of their indexes.
      const auto found = m_pKnown->byName.find(name);
      if (found == m_pKnown->byName.end())
        return;
      m_nCurrent = found->second;
      added = !m_vSeen[m_nCurrent];
      m_vSeen[m_nCurrent] = true;
    } else {
      const auto [slot, isNew] =
          m_oParsed.byName.try_emplace(std::string(name), m_oParsed.sections.size());
      added = isNew;
      if (added)
        m_oParsed.sections.emplace_back().name = std::string(name);
      m_nCurrent = slot->second;
      m_pCurrent = &m_oParsed.sections[m_nCurrent];
    }
    if (added && m_bRecording) {
      m_vOpenedAt.push_back(m_nNumber);
      m_vNumberOf.emplace_back();
    }
    record.use = added ? ProfileLineUse::OpensSection : ProfileLineUse::ReopensSection;
    record.section = m_nCurrent;
    if (!added && m_bRecording)
      record.earlier = m_vOpenedAt[m_nCurrent];
  }

  // Lines before the first header are the section with the empty name, which no list of
  // sections shows; lines under an empty name are read by nothing.
  void BeforeHeader(ProfileLineRecord& record) {
    record.use = ProfileLineUse::Unlisted;
    if (!m_bBeforeFirstHeader || m_pKnown != nullptr)
      return;
    ProfileSection& unnamed = m_oParsed.unnamed;
    const std::string_view line = record.text;
    const std::size_t eq = line.find('=');
    unnamed.lines.push_back(eq == std::string_view::npos ? line : ListedForm(line, eq));
    if (eq != std::string_view::npos)
      unnamed.keys.Insert(unnamed.lines, static_cast<std::uint32_t>(unnamed.lines.size() - 1));
  }

  void Listed(ProfileLineRecord& record) {
    if (m_pKnown != nullptr) {
      ListedKnown(record);
      return;
    }
    ProfileSection& current = *m_pCurrent;
    const std::string_view line = record.text;
    const auto index = static_cast<std::uint32_t>(current.lines.size());
    record.section = m_nCurrent;
    record.listed = index;
    if (m_bRecording)
      m_vNumberOf[m_nCurrent].push_back(m_nNumber);
    const std::size_t eq = line.find('=');
    current.answeredBy.push_back(index);
    if (eq == std::string_view::npos) {
      record.use = ProfileLineUse::NoEquals;
      current.lines.push_back(line);
      return;
    }
    record.name = Trim(line.substr(0, eq));
    record.value = Trim(line.substr(eq + 1));  // quotes kept in the list
    current.lines.push_back(ListedForm(line, eq));
    const std::uint32_t first = current.keys.Insert(current.lines, index);
    if (record.name.empty()) {
      // An empty key answers its own line, though a lookup of "" finds the first of them.
      record.use = ProfileLineUse::EmptyKey;
      return;
    }
    current.answeredBy.back() = first;
    Keyed(record, index, first);
  }

  // Listed, with the line's place and the first line of its key taken from the known parse.
  void ListedKnown(ProfileLineRecord& record) {
    const std::string_view line = record.text;
    const std::uint32_t index = m_vListed[m_nCurrent]++;
    record.section = m_nCurrent;
    record.listed = index;
    m_vNumberOf[m_nCurrent].push_back(m_nNumber);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      record.use = ProfileLineUse::NoEquals;
      return;
    }
    record.name = Trim(line.substr(0, eq));
    record.value = Trim(line.substr(eq + 1));
    if (record.name.empty()) {
      record.use = ProfileLineUse::EmptyKey;
      return;
    }
    Keyed(record, index,
          static_cast<std::uint32_t>(m_pKnown->sections[m_nCurrent].AnsweredBy(index)));
  }

  // A listed line with a key, `first` the first line of that key.
  void Keyed(ProfileLineRecord& record, std::uint32_t index, std::uint32_t first) {
    record.use = first == index ? ProfileLineUse::Entry : ProfileLineUse::ShadowedEntry;
    if (m_bRecording && first != index)
      record.earlier = m_vNumberOf[m_nCurrent][first];
  }

  // A trimmed line with "=" at `eq` as it is listed, key=value, both trimmed: the line itself
  // unless blanks stand around its "=", which only then is copied.
  std::string_view ListedForm(std::string_view line, std::size_t eq) {
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (key.size() == eq && value.size() == line.size() - eq - 1)
      return line;
    std::string& listed = m_oParsed.rewritten.emplace_back();
    listed.reserve(key.size() + 1 + value.size());
    listed.append(key).append("=").append(value);
    return listed;
  }

  std::vector<ProfileLineRecord>* m_pRecords;
  const std::function<void(const ProfileLineRecord&)>* m_pVisit = nullptr;
  const ParsedProfile* m_pKnown = nullptr;
  bool m_bRecording;
  // With a known parse: which sections this pass has opened, and how many lines each has
  // listed so far.
  std::vector<bool> m_vSeen;
  std::vector<std::uint32_t> m_vListed;
  ParsedProfile m_oParsed;
  // Only a record asks where a section was opened and on which line a key was first given: the
  // line number of each listed line, by section.
  std::vector<std::uint32_t> m_vOpenedAt;
  std::vector<std::vector<std::uint32_t>> m_vNumberOf;
  ProfileSection* m_pCurrent = nullptr;
  std::size_t m_nCurrent = ProfileLineRecord::kNone;
  bool m_bBeforeFirstHeader = true;
  std::uint32_t m_nNumber = 0;
};

}  // namespace

ParsedProfile ParseProfile(std::string_view text, std::vector<ProfileLineRecord>* lines) {
  return ProfileParser(lines).Run(text);
}

void VisitProfileLines(std::string_view text,
                       const std::function<void(const ProfileLineRecord&)>& visit,
                       const ParsedProfile* parsed) {
  ProfileParser(visit, parsed).Run(text);
}

struct CProfileFile::Parsed {
  // The file as read, before decoding; empty when the bytes are the text (8-bit text without a
  // byte-order mark), which the model keeps already.
  std::string bytes;
  bool bytesAreText = false;
  std::shared_ptr<const CatalogueModel> model;

  std::string_view Bytes() const { return bytesAreText ? model->Text() : bytes; }
};

CProfileFile::CProfileFile() = default;

CProfileFile::~CProfileFile() {
  delete m_pParsed;
}

// The cached parse may stay: it is used again only for a file of the very same bytes, which
// parses to the very same catalogue whatever its path.
void CProfileFile::SetPath(std::string path) {
  m_strPath = std::move(path);
  m_bHeldChecked = false;
}

CProfileFile::Hold::Hold(CProfileFile& profile) : m_rProfile(profile) {
  ++m_rProfile.m_nHolds;
}

CProfileFile::Hold::~Hold() {
  if (--m_rProfile.m_nHolds == 0)
    m_rProfile.m_bHeldChecked = false;
}

void CProfileFile::Drop() {
  if (m_pParsed == nullptr)
    return;
  delete m_pParsed;
  m_pParsed = nullptr;
  ++m_nGeneration;
}

const CProfileFile::Parsed* CProfileFile::Current() {
  if (m_nHolds > 0 && m_bHeldChecked)
    return m_pParsed;  // null when the check found no readable file
  const Parsed* parsed = CheckFile();
  m_bHeldChecked = m_nHolds > 0;
  return parsed;
}

const CProfileFile::Parsed* CProfileFile::CheckFile() {
  m_oLastReadError = {};
  if (m_strPath.empty()) {
    Drop();
    m_eLastRead = ProfileRead::Missing;
    return nullptr;
  }
  try {
    std::string bytes;
    m_eLastRead = ReadWholeFile(m_strPath, &bytes, &m_oLastReadError);
    if (m_eLastRead != ProfileRead::Read) {
      Drop();
      return nullptr;
    }
    // The same bytes parse to the same catalogue: the model stays.
    if (m_pParsed != nullptr && m_pParsed->Bytes() == bytes)
      return m_pParsed;
    Drop();
    auto parsed = std::make_unique<Parsed>();
    if (DetectEncoding(bytes) == TextEncoding::Ansi) {
      // 8-bit text is its bytes: they become the model's text, not a copy of it.
      parsed->bytesAreText = true;
      parsed->model = CatalogueModel::Build(std::move(bytes));
    } else {
      std::optional<std::string> text = DecodeProfileText(bytes);
      if (!text) {
        m_eLastRead = ProfileRead::UnknownEncoding;
        return nullptr;
      }
      parsed->bytesAreText = *text == bytes;
      parsed->model = CatalogueModel::Build(std::move(*text));
      if (!parsed->bytesAreText)
        parsed->bytes = std::move(bytes);
    }
    m_pParsed = parsed.release();
  } catch (const std::bad_alloc&) {
    Drop();
    m_eLastRead = ProfileRead::OutOfMemory;
    return nullptr;
  }
  ++m_nGeneration;
  return m_pParsed;
}

ProfileRead CProfileFile::Refresh() {
  Current();
  return m_eLastRead;
}

const std::vector<std::string>& CProfileFile::ListSections() {
  m_pSectionNames.clear();
  if (const Parsed* parsed = Current()) {
    m_pSectionNames.reserve(parsed->model->Sections().size());
    for (const ProfileSection& section : parsed->model->Sections())
      m_pSectionNames.push_back(section.name);
  }
  m_nLastCount = PackedLength(m_pSectionNames);
  return m_pSectionNames;
}

const std::vector<std::string>& CProfileFile::ListSectionLines(std::string_view section) {
  m_pSectionLines.clear();
  if (const Parsed* parsed = Current()) {
    if (const ProfileSection* found = parsed->model->Profile().Find(section))
      m_pSectionLines.assign(found->lines.begin(), found->lines.end());
  }
  m_nLastCount = PackedLength(m_pSectionLines);
  return m_pSectionLines;
}

std::string CProfileFile::LookupValue(std::string_view key, std::string_view section) {
  std::string value;
  if (const Parsed* parsed = Current()) {
    // A lookup ignores white space around the names it is given; a list read does not.
    if (const ProfileSection* found = parsed->model->Profile().Find(Trim(section))) {
      if (const std::optional<std::string_view> text = found->FindValue(Trim(key)))
        value = *text;
    }
  }
  m_nLastCount = static_cast<std::int32_t>(std::min<std::size_t>(value.size(), INT32_MAX));
  return value;
}

const std::vector<ProfileSection>& CProfileFile::ParsedSections() {
  return Model()->Sections();
}

std::shared_ptr<const CatalogueModel> CProfileFile::Model() {
  const Parsed* parsed = Current();
  return parsed != nullptr ? parsed->model : CatalogueModel::Empty();
}

}  // namespace orvane
