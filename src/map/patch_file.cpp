// The reader is a small recursive-descent JSON parser of its own, not a library. The core takes
// no dependency for one small format. The parser also has to say which line and which member are
// wrong, and a general library does not tell that. It reads in two passes. The first checks the
// whole document as JSON and notes where each top-level member's value starts. Only after that
// does it look at `format` and `version`. So a patch of a newer version is refused as a newer
// version, never for a field this version does not understand. The second pass reads the known
// members by type.
// Line breaks can only stand between tokens (a raw one inside a string is no JSON), so the line
// is counted while blanks are skipped.
#include "map/patch_file.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "map/json_text.h"

namespace orvane {
namespace {

// Skip recurses once for each nested object or array, so this bound also bounds the stack that a
// hostile or broken document can use. The first pass sends every top-level value through Skip at
// depth 0, so the limit holds for known members too: 64 containers inside each other pass, the
// 65th is refused.
constexpr std::size_t kMaxDepth = 64;  // nesting allowed inside members this reader skips
constexpr std::uint32_t kReadChunk = 64 * 1024;

// Failed means that the parser concerned has already recorded an error through Fail, so callers
// only hand it on.
enum class Step { Ok, Failed };

// Text for a message: control bytes as \xNN, "\" as "\\", quotes as \", all in quotes; a long
// text cut (at a character's start) and marked, so that a megabyte of bad digits makes no
// megabyte of message.
std::string Shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  constexpr std::size_t kLongest = 64;
  bool cut = false;
  if (text.size() > kLongest) {
    // Steps back while the byte at the cut is a UTF-8 continuation byte. With a two-byte character
    // at bytes 63 and 64, text[64] is a continuation byte, so the cut moves to 63 and the whole
    // character is left out.
    std::size_t end = kLongest;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
      --end;
    text = text.substr(0, end);
    cut = true;
  }
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // U+0080 to U+009F are control characters that UTF-8 writes as C2 followed by 80 to 9F. Both
    // bytes are tested together because C2 also starts printable characters such as U+00A9.
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) {
      const std::size_t n = c1 ? 2 : 1;
      for (std::size_t k = 0; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
      }
      // The loop's own ++i passes the first byte; this passes the second byte of a C1 pair, which
      // would otherwise be put out again, raw.
      i += n - 1;
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  // The dots stand after the closing quote, so they cannot be taken for part of the text.
  return out + (cut ? "\"..." : "\"");
}

// The result has ten characters whatever the value, and String relies on that: for the byte 0x1F
// this gives "0x0000001F", and substr(8) leaves "1F".
std::string Hex32(std::uint32_t value) {
  char text[16];
  static constexpr char kHex[] = "0123456789ABCDEF";
  text[0] = '0';
  text[1] = 'x';
  for (int i = 0; i < 8; ++i)
    text[2 + i] = kHex[(value >> (28 - 4 * i)) & 0xF];
  return std::string(text, 10);
}

// The digit's value, or -1 for any other character. Both cases of letter are taken, while the "0x"
// before the digits is tested by the callers and must have a small x.
int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Which control characters a text may hold: none in a name, line breaks and tabs in the notes.
enum class Controls { None, LineBreaks };

// The first control character of UTF-8 `text` (C0, DEL, C1) that `allowed` does not let through,
// or npos.
std::size_t FirstControl(std::string_view text, Controls allowed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (allowed == Controls::LineBreaks && (c == '\n' || c == '\r' || c == '\t'))
      continue;
    if (c < 0x20 || c == 0x7F)
      return i;
    // Only the upper bound is tested, since in valid UTF-8 the byte after C2 is never below 0x80.
    // The offset returned is that of the C2 byte, which PatchMapName uses to tell a two-byte
    // control from a one-byte one.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return i;
  }
  return std::string_view::npos;
}

// Where in the document a value is, as a message names it ("changes[3].before"). Made only as
// a chain of views while reading; it is spelled out only for a refusal, so that a document of a
// hundred thousand changes makes no string per member.
class Path {
 public:
  Path(const char* name) : m_strName(name) {}  // NOLINT: a root's name reads as the name
  // Keeps a pointer and a view, no copies. The parent and the characters of the name must outlive
  // this object, which holds as long as paths are made on the stack of the function that reads the
  // value.
  Path(const Path* parent, std::string_view name) : m_pParent(parent), m_strName(name) {}
  Path(const Path* parent, std::size_t index)
      : m_pParent(parent), m_nIndex(index), m_bIsIndex(true) {}

  // Spells the parents first, by recursion. An index is joined without a dot, and a name under an
  // empty base stands alone, so members of the document's root, whose path is "", read as "title"
  // and not ".title".
  std::string Text() const {
    std::string base = m_pParent != nullptr ? m_pParent->Text() : std::string();
    if (m_bIsIndex)
      return base + "[" + std::to_string(m_nIndex) + "]";
    if (base.empty())
      return std::string(m_strName);
    return m_strName.empty() ? base : base + "." + std::string(m_strName);
  }

 private:
  const Path* m_pParent = nullptr;
  std::string_view m_strName;
  std::size_t m_nIndex = 0;
  bool m_bIsIndex = false;
};

// A position in the document and the line it is on.
struct Mark {
  // Both fields must travel together, because the line is never worked out again from the
  // position. A parser started at a saved Mark therefore goes on reporting the right lines.
  std::size_t pos = 0;
  std::uint32_t line = 1;
};

// A cursor over a text it does not own, with room for one error. Its error keeps the result Read
// until Fail is called, which the steps of ReadPatchText use as their sign of success. The views
// it hands out (raw values, number tokens) point into the text and live only as long as the text
// does.
class Parser {
 public:
  explicit Parser(std::string_view text, Mark at = {}) : m_strText(text), m_oAt(at) {}

  const PatchReadError& Error() const { return m_oError; }
  Mark At() const { return m_oAt; }

  Step Fail(PatchReadResult result, const Path& key, std::string message, std::uint32_t line = 0) {
    m_oError.result = result;
    m_oError.line = line != 0 ? line : m_oAt.line;
    m_oError.key = key.Text();
    m_oError.message = std::move(message);
    return Step::Failed;
  }
  Step Syntax(const Path& key, std::string message) {
    return Fail(PatchReadResult::NotJson, key, std::move(message));
  }

  void SkipSpace() {
    while (m_oAt.pos < m_strText.size()) {
      const char c = m_strText[m_oAt.pos];
      // A carriage return is passed as a plain blank, so a CR LF pair counts as one line. Nothing
      // else moves the line number, so every reader of tokens has to pass blanks through here.
      if (c == '\n') {
        ++m_oAt.line;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++m_oAt.pos;
    }
  }

  bool AtEnd() const { return m_oAt.pos >= m_strText.size(); }
  // The end of the text and a real NUL byte both give '\0'. No token starts with it, so both end
  // in a refusal, and Found tells them apart by asking AtEnd.
  char Peek() const { return AtEnd() ? '\0' : m_strText[m_oAt.pos]; }

  // What the next token is, for a message.
  std::string Found() const {
    if (AtEnd())
      return "the end of the document";
    const std::size_t n = std::min<std::size_t>(12, m_strText.size() - m_oAt.pos);
    std::string_view piece = m_strText.substr(m_oAt.pos, n);
    // When there is no line break, find gives npos and the smaller of the two is the piece's own
    // size, so the piece stays whole.
    piece = piece.substr(0, std::min(piece.find('\n'), piece.size()));
    return Shown(piece);
  }

  // A JSON string, its escapes decoded, into `*out`; the raw bytes must be UTF-8.
  Step String(const Path& key, std::string* out) {
    // Expects the opening quote at the position and leaves the position after the closing one.
    // `*out` is emptied first, so a buffer can be used again, but after a failure it may hold part
    // of the string.
    if (Peek() != '"')
      return Syntax(key, "expected a string, found " + Found());
    ++m_oAt.pos;
    out->clear();
    for (;;) {
      // Each round copies a whole run of plain ASCII at once, then deals with the one byte that
      // ended it: the closing quote, a raw control byte, the lead byte of a UTF-8 sequence or a
      // backslash.
      const std::size_t start = m_oAt.pos;
      while (m_oAt.pos < m_strText.size()) {
        const auto c = static_cast<unsigned char>(m_strText[m_oAt.pos]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
          break;
        ++m_oAt.pos;
      }
      out->append(m_strText.substr(start, m_oAt.pos - start));
      if (AtEnd())
        return Syntax(key, "a string is not closed before the end of the document");
      const auto c = static_cast<unsigned char>(m_strText[m_oAt.pos]);
      if (c == '"') {
        ++m_oAt.pos;
        return Step::Ok;
      }
      // This refuses a raw line feed as well, which is what lets SkipSpace be the only place that
      // counts lines.
      if (c < 0x20)
        return Syntax(key, "a string holds a raw control character (0x" + Hex32(c).substr(8) +
                               "); it must be written escaped");
      if (c >= 0x80) {
        // The length is only guessed from the lead byte; a stray continuation byte such as 0x80
        // gets 2 here, and the test of the whole sequence decides. A sequence cut off by the end
        // of the text is shorter than the length and is refused too.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        const std::string_view sequence = m_strText.substr(m_oAt.pos, length);
        if (sequence.size() < length || !IsValidUtf8(sequence))
          return Syntax(key, "the document is not UTF-8 (byte 0x" + Hex32(c).substr(8) +
                                 " at byte " + std::to_string(m_oAt.pos) + ")");
        out->append(sequence);
        m_oAt.pos += length;
        continue;
      }
      if (Escape(key, out) == Step::Failed)
        return Step::Failed;
    }
  }

  // A number token, checked against JSON's grammar, into `*token`.
  Step Number(const Path& key, std::string_view* token) {
    const std::size_t start = m_oAt.pos;
    auto digits = [&] {
      const std::size_t from = m_oAt.pos;
      while (!AtEnd() && Peek() >= '0' && Peek() <= '9')
        ++m_oAt.pos;
      return m_oAt.pos - from;
    };
    if (Peek() == '-')
      ++m_oAt.pos;
    // A leading zero stands alone, as JSON demands. Of "012" only "0" is taken, and the caller
    // then finds "1" where it expects a comma or a closing bracket.
    if (Peek() == '0') {
      ++m_oAt.pos;
    } else if (digits() == 0) {
      // Goes back over a minus sign already passed, so that the message shows the text from the
      // sign on.
      m_oAt.pos = start;
      return Syntax(key, "expected a value, found " + Found());
    }
    if (Peek() == '.') {
      ++m_oAt.pos;
      if (digits() == 0)
        return Syntax(key, "a number has no digit after its decimal point");
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++m_oAt.pos;
      if (Peek() == '+' || Peek() == '-')
        ++m_oAt.pos;
      if (digits() == 0)
        return Syntax(key, "a number has no digit in its exponent");
    }
    *token = m_strText.substr(start, m_oAt.pos - start);
    return Step::Ok;
  }

  // Any one value, checked and passed over; `*raw` gets its text.
  Step Skip(const Path& key, std::string_view* raw, std::size_t depth = 0) {
    SkipSpace();
    const std::size_t start = m_oAt.pos;
    const char c = Peek();
    Step step = Step::Ok;
    if (c == '"') {
      // Decoding is what checks the escapes and the UTF-8; the decoded text itself is not used, so
      // all strings passed over may share one buffer.
      step = String(key, &m_strScratch);
    } else if (c == '{' || c == '[') {
      if (depth >= kMaxDepth)
        return Syntax(key, "values are nested more than " + std::to_string(kMaxDepth) + " deep");
      if (c == '{') {
        // Paths name the members a person looks for; deeper down they would only grow long.
        step = Object(key, [&](const std::string& member, std::uint32_t) {
          std::string_view ignored;
          // From this depth on the path stays that of the ancestor. For a top-level member x the
          // child paths go down to x.a.b.c, and values below that are reported under x.a.b.c.
          if (depth >= 3)
            return Skip(key, &ignored, depth + 1);
          const Path child(&key, member);
          return Skip(child, &ignored, depth + 1);
        });
      } else {
        step = Array(key, [&](std::size_t index) {
          std::string_view ignored;
          if (depth >= 3)
            return Skip(key, &ignored, depth + 1);
          const Path child(&key, index);
          return Skip(child, &ignored, depth + 1);
        });
      }
    } else if (c == 't' || c == 'f' || c == 'n') {
      // Only the start of the text is compared, so of "trueish" the word "true" is taken here and
      // the caller refuses the rest for want of a comma or a closing bracket.
      for (const std::string_view word : {"true", "false", "null"}) {
        if (m_strText.substr(m_oAt.pos, word.size()) == word) {
          m_oAt.pos += word.size();
          *raw = m_strText.substr(start, m_oAt.pos - start);
          return Step::Ok;
        }
      }
      return Syntax(key, "expected a value, found " + Found());
    } else {
      std::string_view token;
      step = Number(key, &token);
    }
    if (step == Step::Ok)
      *raw = m_strText.substr(start, m_oAt.pos - start);
    return step;
  }

  // An object: `member(key, line)` is called for each member with the position at its value and
  // must read that value. Two members of one name are refused.
  template <typename MemberFn>
  Step Object(const Path& key, MemberFn&& member) {
    // Reads a whole object and leaves the position after its "}". A value that is no object is a
    // BadField and not a syntax error, because the typed readers call this on documents already
    // known to be JSON.
    SkipSpace();
    if (Peek() != '{')
      return Fail(PatchReadResult::BadField, key,
                  "must be an object (\"{...}\"), found " + Found());
    ++m_oAt.pos;
    std::vector<std::string> seen;
    seen.reserve(8);
    SkipSpace();
    if (Peek() == '}') {
      ++m_oAt.pos;
      return Step::Ok;
    }
    for (;;) {
      SkipSpace();
      const std::uint32_t line = m_oAt.line;
      std::string name;
      if (Peek() != '"')
        return Syntax(key, "expected a member's name in quotes, found " + Found());
      if (String(key, &name) == Step::Failed)
        return Step::Failed;
      const Path path(&key, name);
      if (std::find(seen.begin(), seen.end(), name) != seen.end())
        return Fail(PatchReadResult::NotJson, path, "the member is given twice", line);
      seen.push_back(name);
      SkipSpace();
      if (Peek() != ':')
        return Syntax(path, "expected \":\" after the member's name, found " + Found());
      ++m_oAt.pos;
      SkipSpace();
      // The callback must leave the position right after the value, since the next thing looked
      // for is a comma or a brace. `line` is that of the member's name, which may be above the
      // line of its value.
      if (member(name, line) == Step::Failed)
        return Step::Failed;
      SkipSpace();
      if (Peek() == ',') {
        // After a comma the loop demands another quoted name, so a trailing comma as in {"a": 1,}
        // is refused.
        ++m_oAt.pos;
        continue;
      }
      if (Peek() == '}') {
        ++m_oAt.pos;
        return Step::Ok;
      }
      return Syntax(path, "expected \",\" or \"}\" after the member, found " + Found());
    }
  }

  // An array: `item(index)` is called for each element with the position at it.
  template <typename ItemFn>
  Step Array(const Path& key, ItemFn&& item) {
    SkipSpace();
    if (Peek() != '[')
      return Fail(PatchReadResult::BadField, key, "must be an array (\"[...]\"), found " + Found());
    ++m_oAt.pos;
    SkipSpace();
    if (Peek() == ']') {
      ++m_oAt.pos;
      return Step::Ok;
    }
    // After a comma the callback is called without a look at what follows, so in "[1,]" it meets
    // the "]" and has to refuse it as no value. Skip does so through Number.
    for (std::size_t index = 0;; ++index) {
      SkipSpace();
      if (item(index) == Step::Failed)
        return Step::Failed;
      SkipSpace();
      if (Peek() == ',') {
        ++m_oAt.pos;
        continue;
      }
      if (Peek() == ']') {
        ++m_oAt.pos;
        return Step::Ok;
      }
      return Syntax(key, "expected \",\" or \"]\" after an element, found " + Found());
    }
  }

  // Typed members. Each refuses a value of another type as BadField, naming the member.
  Step TextMember(const Path& key, Controls allowed, std::string* out) {
    if (Peek() != '"')
      return Fail(PatchReadResult::BadField, key, "must be a string, found " + Found());
    const std::uint32_t line = m_oAt.line;
    if (String(key, out) == Step::Failed)
      return Step::Failed;
    // The decoded text is tested, so a control character written as an escape, which is sound
    // JSON, is refused here all the same. With Controls::LineBreaks, line breaks and tabs pass.
    if (FirstControl(*out, allowed) != std::string_view::npos)
      return Fail(PatchReadResult::BadField, key,
                  Shown(*out) + " holds a control character, which a name may not hold", line);
    return Step::Ok;
  }

  Step LabelMember(const Path& key, std::optional<std::string>* out) {
    // JSON's null means the same as a member left out: no label. Looking at four characters is
    // enough, because the first pass has already shown that a whole value stands here.
    if (m_strText.substr(m_oAt.pos, 4) == "null") {
      m_oAt.pos += 4;
      out->reset();
      return Step::Ok;
    }
    std::string text;
    if (TextMember(key, Controls::None, &text) == Step::Failed)
      return Step::Failed;
    *out = std::move(text);
    return Step::Ok;
  }

  Step WholeMember(const Path& key, std::uint32_t highest, std::uint32_t* out) {
    const char c = Peek();
    if (!(c >= '0' && c <= '9') && c != '-')
      return Fail(PatchReadResult::BadField, key, "must be a number, found " + Found());
    std::string_view token;
    if (Number(key, &token) == Step::Failed)
      return Step::Failed;
    const std::string range = "a whole number from 0 to " + std::to_string(highest);
    // Number accepts everything JSON does, so a sign, a fraction or an exponent is turned away
    // here: "-1", "1.0" and "1e3" are all refused, even where the value would be whole.
    if (token.find_first_not_of("0123456789") != std::string_view::npos)
      return Fail(PatchReadResult::BadField, key, std::string(token) + " is not " + range);
    std::uint64_t value = 0;
    for (const char d : token) {
      value = value * 10 + static_cast<unsigned>(d - '0');
      // Tested after every digit, so the value before the next step is at most `highest` and a
      // token of any length cannot overflow 64 bits. For 4294967296 with the full 32-bit range,
      // 429496729 is still fine and the last 6 takes it over.
      if (value > highest)
        return Fail(PatchReadResult::BadField, key, std::string(token) + " is not " + range);
    }
    *out = static_cast<std::uint32_t>(value);
    return Step::Ok;
  }

  // "0x" and hexadecimal digits that fit in 32 bits.
  Step Hex32Member(const Path& key, std::uint32_t* out) {
    const std::uint32_t line = m_oAt.line;
    std::string text;
    if (TextMember(key, Controls::None, &text) == Step::Failed)
      return Step::Failed;
    // The shortest text taken is "0x" with one digit. There is no upper limit on the digits:
    // leading zeros are harmless, and the range is tested on the value.
    if (text.size() < 3 || text[0] != '0' || text[1] != 'x' ||
        !std::all_of(text.begin() + 2, text.end(), [](char c) { return HexDigit(c) >= 0; }))
      return Fail(PatchReadResult::BadField, key,
                  Shown(text) + " is not hexadecimal: \"0x\" and hexadecimal digits", line);
    std::uint64_t value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      value = value << 4 | static_cast<unsigned>(HexDigit(text[i]));
      // Before each shift the value fits in 32 bits, so after it the value fits in 36, and the
      // 64-bit variable cannot lose a digit before this test.
      if (value > 0xFFFFFFFFu)
        return Fail(PatchReadResult::BadField, key, Shown(text) + " is out of 32 bits", line);
    }
    *out = static_cast<std::uint32_t>(value);
    return Step::Ok;
  }

  // "0x" and an even number of hexadecimal digits: the bytes in file order.
  Step BytesMember(const Path& key, std::vector<std::uint8_t>* out) {
    const std::uint32_t line = m_oAt.line;
    std::string text;
    if (TextMember(key, Controls::None, &text) == Step::Failed)
      return Step::Failed;
    const bool hex =
        text.size() >= 4 && text[0] == '0' && text[1] == 'x' &&
        std::all_of(text.begin() + 2, text.end(), [](char c) { return HexDigit(c) >= 0; });
    // "0x" is itself two characters, so an odd length overall means an odd number of digits. The
    // least length of 4 means that a change read from a file never has empty bytes.
    if (!hex || text.size() % 2 != 0)
      return Fail(PatchReadResult::BadField, key,
                  Shown(text) +
                      " is not bytes in hexadecimal: \"0x\" and an even number of hexadecimal "
                      "digits",
                  line);
    // "0xDEADBEEF" has 10 characters and gives 4 bytes; byte 1 is made of text[4] and text[5], "A"
    // and "D", so 0xAD.
    out->resize((text.size() - 2) / 2);
    for (std::size_t i = 0; i < out->size(); ++i) {
      (*out)[i] =
          static_cast<std::uint8_t>(HexDigit(text[2 + 2 * i]) << 4 | HexDigit(text[3 + 2 * i]));
    }
    return Step::Ok;
  }

  // Keeps a member this reader does not know as its exact JSON text, copied out of the document.
  // PatchText writes that text back, so reading and writing a patch does not lose it.
  Step Unknown(const Path& key, const std::string& name, std::vector<UnknownMember>* unknown) {
    std::string_view raw;
    if (Skip(key, &raw) == Step::Failed)
      return Step::Failed;
    unknown->emplace_back(name, std::string(raw));
    return Step::Ok;
  }

 private:
  Step Escape(const Path& key, std::string* out) {
    // The caller leaves the position on the backslash; on success it ends after the whole escape,
    // both halves of a surrogate pair included.
    ++m_oAt.pos;  // the backslash
    if (AtEnd())
      return Syntax(key, "a string is not closed before the end of the document");
    const char c = m_strText[m_oAt.pos++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        *out += c;
        return Step::Ok;
      case 'b':
        *out += '\b';
        return Step::Ok;
      case 'f':
        *out += '\f';
        return Step::Ok;
      case 'n':
        *out += '\n';
        return Step::Ok;
      case 'r':
        *out += '\r';
        return Step::Ok;
      case 't':
        *out += '\t';
        return Step::Ok;
      case 'u':
        break;
      default:
        return Syntax(key, std::string("a string holds the unknown escape \"\\") +
                               (static_cast<unsigned char>(c) < 0x20 ? '?' : c) + "\"");
    }
    std::uint32_t unit = 0;
    if (HexUnit(key, &unit) == Step::Failed)
      return Step::Failed;
    std::uint32_t code = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      std::uint32_t low = 0;
      if (m_strText.substr(m_oAt.pos, 2) != "\\u")
        return Syntax(key, "a string holds half of a UTF-16 surrogate pair");
      m_oAt.pos += 2;
      if (HexUnit(key, &low) == Step::Failed)
        return Step::Failed;
      if (low < 0xDC00 || low > 0xDFFF)
        return Syntax(key, "a string holds half of a UTF-16 surrogate pair");
      code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return Syntax(key, "a string holds half of a UTF-16 surrogate pair");
    }
    // Encodes the code point as UTF-8 in one to four bytes. Halves of surrogate pairs were refused
    // above, so the three-byte case cannot produce one. U+1F600 becomes F0 9F 98 80.
    if (code < 0x80) {
      *out += static_cast<char>(code);
    } else if (code < 0x800) {
      *out += static_cast<char>(0xC0 | (code >> 6));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out += static_cast<char>(0xE0 | (code >> 12));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (code >> 18));
      *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return Step::Ok;
  }

  Step HexUnit(const Path& key, std::uint32_t* unit) {
    // The position is never past the end here, so the subtraction cannot wrap. The position moves
    // only once all four digits have proved good.
    if (m_strText.size() - m_oAt.pos < 4)
      return Syntax(key, "a \"\\u\" escape needs four hexadecimal digits");
    *unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = HexDigit(m_strText[m_oAt.pos + static_cast<std::size_t>(i)]);
      if (d < 0)
        return Syntax(key, "a \"\\u\" escape needs four hexadecimal digits");
      *unit = *unit << 4 | static_cast<std::uint32_t>(d);
    }
    m_oAt.pos += 4;
    return Step::Ok;
  }

  std::string_view m_strText;
  Mark m_oAt;
  PatchReadError m_oError;
  std::string m_strScratch;  // the strings Skip passes over, decoded into one buffer
};

// Where a top-level member's value starts.
struct TopMember {
  std::string name;
  // Taken before the value is passed over, so a new Parser can be started right at it in the
  // second pass. `raw` is a view into the document, and what must outlive the reading is copied
  // from it.
  Mark value;
  std::uint32_t line = 0;
  std::string_view raw;
};

const TopMember* FindTop(const std::vector<TopMember>& members, std::string_view name) {
  // Object refuses a name given twice, so the first match is the only one.
  for (const TopMember& member : members) {
    if (member.name == name)
      return &member;
  }
  return nullptr;
}

Step ReadMap(Parser& parser, PatchMap* map) {
  const std::uint32_t start = parser.At().line;
  // Presence is kept apart from the values, since 0 and an empty name are values a patch may hold
  // and would not show that a member is missing.
  bool name = false, sizeClass = false, length = false, crc = false;
  const Path root("map");
  const Step step = parser.Object(root, [&](const std::string& key, std::uint32_t) {
    const Path path(&root, key);
    if (key == "name") {
      name = true;
      return parser.TextMember(path, Controls::None, &map->name);
    }
    if (key == "size_class") {
      sizeClass = true;
      // As the header stores it: a plain map's may be any number.
      return parser.WholeMember(path, 0xFFFFFFFFu, &map->sizeClass);
    }
    if (key == "expanded_length") {
      length = true;
      return parser.WholeMember(path, 0xFFFFFFFFu, &map->expandedLength);
    }
    if (key == "image_crc32") {
      crc = true;
      return parser.Hex32Member(path, &map->imageCrc32);
    }
    return parser.Unknown(path, key, &map->unknown);
  });
  if (step == Step::Failed)
    return step;
  // Reported at the line where the map object starts, as a missing member has no line of its own.
  // When several are missing, the first in this list is named, whatever the order in the document.
  for (const auto& [present, key] :
       {std::pair{name, "name"}, std::pair{sizeClass, "size_class"},
        std::pair{length, "expanded_length"}, std::pair{crc, "image_crc32"}}) {
    if (!present)
      return parser.Fail(PatchReadResult::BadField, Path(&root, key), "the member is missing",
                         start);
  }
  return Step::Ok;
}

Step ReadChange(Parser& parser, const Path& key, PatchChange* change) {
  // The line stays with the change after reading: the messages for a missing member and for two
  // overlapping changes both use it.
  change->line = parser.At().line;
  bool offset = false, before = false, after = false;
  std::uint32_t afterLine = 0;
  const Step step = parser.Object(key, [&](const std::string& name, std::uint32_t line) {
    const Path path(&key, name);
    if (name == "offset") {
      offset = true;
      return parser.Hex32Member(path, &change->offset);
    }
    if (name == "before") {
      before = true;
      return parser.BytesMember(path, &change->before);
    }
    if (name == "after") {
      after = true;
      // The checks on "after" run only when the whole object has been read and the parser stands
      // past its closing brace, so the line has to be noted here.
      afterLine = line;
      return parser.BytesMember(path, &change->after);
    }
    if (name == "place")
      return parser.LabelMember(path, &change->place);
    if (name == "from")
      return parser.LabelMember(path, &change->from);
    if (name == "to")
      return parser.LabelMember(path, &change->to);
    return parser.Unknown(path, name, &change->unknown);
  });
  if (step == Step::Failed)
    return step;
  for (const auto& [present, name] :
       {std::pair{offset, "offset"}, std::pair{before, "before"}, std::pair{after, "after"}}) {
    if (!present)
      return parser.Fail(PatchReadResult::BadField, Path(&key, name), "the member is missing",
                         change->line);
  }
  // TryChange in map/patch_apply.cpp tests one end against the image and then compares or writes
  // either list, in both directions. That holds only while the two are of one length.
  if (change->before.size() != change->after.size())
    return parser.Fail(PatchReadResult::BadField, Path(&key, "after"),
                       "holds " + std::to_string(change->after.size()) + " bytes, \"before\" " +
                           std::to_string(change->before.size()) + "; both must be as long",
                       afterLine);
  if (change->before == change->after)
    return parser.Fail(PatchReadResult::BadChanges, Path(&key, "after"),
                       "is the same as \"before\": the change changes nothing", afterLine);
  // The end is the first byte past the change, held in 64 bits. Four bytes at 0xFFFFFFFC end
  // exactly at 4 GiB and pass; at 0xFFFFFFFD they are refused.
  if (change->End() > std::uint64_t{0xFFFFFFFFu} + 1)
    return parser.Fail(PatchReadResult::BadField, Path(&key, "before"),
                       "the change runs past the 4 GiB a map can hold", change->line);
  return Step::Ok;
}

Step ReadChanges(Parser& parser, std::vector<PatchChange>* changes) {
  const Path root("changes");
  const Step step = parser.Array(root, [&](std::size_t index) {
    // The element is added first and filled in place. The reference stays good because nothing is
    // added to the list until ReadChange returns.
    changes->emplace_back();
    const Path path(&root, index);
    return ReadChange(parser, path, &changes->back());
  });
  if (step == Step::Failed)
    return step;
  // Order is what the writer gives, but a list another tool wrote in another order means the
  // same; what it may never do is change one byte twice.
  std::vector<std::size_t> order(changes->size());
  // Indices are sorted, not the changes, so that a refusal can still name a change by its place in
  // the document. The sort is stable, so of two changes at one offset the later one in the
  // document is the one named.
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return (*changes)[a].offset < (*changes)[b].offset;
  });
  // Comparing neighbours is enough: once every pair before has passed, no earlier change ends
  // after the previous one. Changes that only touch are fine: one over 0x10 to 0x13 ends at 0x14,
  // where the next may start.
  for (std::size_t k = 1; k < order.size(); ++k) {
    const PatchChange& earlier = (*changes)[order[k - 1]];
    const PatchChange& later = (*changes)[order[k]];
    if (earlier.End() <= later.offset)
      continue;
    const std::string what = earlier.offset == later.offset
                                 ? "is a second change at the offset " + Hex32(later.offset)
                                 : "overlaps the change at " + Hex32(earlier.offset);
    return parser.Fail(PatchReadResult::BadChanges, Path(&root, order[k]),
                       what + " (line " + std::to_string(earlier.line) +
                           "); edits of overlapping places must be one change",
                       later.line);
  }
  std::vector<PatchChange> sorted;
  sorted.reserve(changes->size());
  for (const std::size_t i : order)
    sorted.push_back(std::move((*changes)[i]));
  *changes = std::move(sorted);
  return Step::Ok;
}

void AppendUnknown(std::string& out, const std::vector<UnknownMember>& unknown) {
  // Each member starts with its own comma, so the caller must already have written at least one
  // member of the object. The raw text goes out unchanged and must be a whole JSON value.
  for (const auto& [key, raw] : unknown) {
    out += ", ";
    AppendJsonString(out, key);
    out += ": ";
    out += raw;
  }
}

void AppendLabel(std::string& out, std::string_view key, const std::optional<std::string>& label) {
  if (!label)
    return;
  out += ", \"";
  out += key;
  out += "\": ";
  AppendJsonString(out, *label);
}

// The steps of ReadPatchText, in order: the document's top-level members, its format, its
// version, then every member read. Each gives the error it met (result Read when none).

// A top-level member that is not there, which no position in the document can show.
PatchReadError Missing(std::string_view text, PatchReadResult result, const char* key,
                       std::string message) {
  Parser at(text);
  at.Fail(result, key, std::move(message), 1);
  return at.Error();
}

// The document as one JSON object, its members' values kept unread for the steps after.
PatchReadError ReadTopMembers(std::string_view text, std::vector<TopMember>* members) {
  // A byte-order mark is no part of JSON, but editors on Windows put one before UTF-8.
  std::size_t start = 0;
  // Reading starts after the mark instead of cutting it off, so byte positions in messages still
  // count from the start of the file.
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    start = 3;
  Parser top(text, Mark{start, 1});
  top.SkipSpace();
  if (top.AtEnd()) {
    top.Fail(PatchReadResult::NotJson, "", "the file is empty; a patch is a JSON object");
    return top.Error();
  }
  // Text that is not JSON is told apart from sound JSON that is no object: Skip finds the first
  // and reports it as NotJson, and what passes it, such as a list, is NotAPatch.
  if (top.Peek() != '{') {
    std::string_view raw;
    if (top.Skip("", &raw) == Step::Failed)
      return top.Error();
    top.Fail(PatchReadResult::NotAPatch, "", "the document is not a JSON object, so no patch");
    return top.Error();
  }
  if (top.Object("", [&](const std::string& name, std::uint32_t line) {
        // Object has passed the blanks after the colon, so At() is the value's own first
        // character.
        TopMember member{name, top.At(), line, {}};
        if (top.Skip(Path(nullptr, name), &member.raw) == Step::Failed)
          return Step::Failed;
        members->push_back(std::move(member));
        return Step::Ok;
      }) == Step::Failed) {
    return top.Error();
  }
  top.SkipSpace();
  if (!top.AtEnd())
    top.Syntax("", "something follows the document's closing \"}\": " + top.Found());
  return top.Error();
}

// A document without the patch format is no patch, however its "format" member fails.
PatchReadError CheckFormat(std::string_view text, const std::vector<TopMember>& members) {
  const TopMember* format = FindTop(members, "format");
  if (format == nullptr) {
    return Missing(text, PatchReadResult::NotAPatch, "format",
                   "the member is missing; a patch has \"format\": \"orvane-patch\"");
  }
  Parser field(text, format->value);
  std::string value;
  // There are two ways to fail here. A value that is no string leaves its error in the parser; a
  // string with the wrong text leaves none, so the test below adds one.
  if (field.TextMember("format", Controls::None, &value) == Step::Ok && value == kPatchFormat)
    return {};
  if (field.Error().result == PatchReadResult::Read)
    field.Fail(PatchReadResult::NotAPatch, "format", Shown(value) + " is not \"orvane-patch\"",
               format->line);
  PatchReadError wrong = field.Error();
  // Only the kind of failure is changed; the line, the key and the message of the first error
  // stay.
  wrong.result = PatchReadResult::NotAPatch;
  return wrong;
}

// The version, which must be one this Orvane reads.
PatchReadError ReadVersion(std::string_view text, const std::vector<TopMember>& members,
                           std::uint32_t* version) {
  const TopMember* member = FindTop(members, "version");
  if (member == nullptr)
    return Missing(text, PatchReadResult::BadField, "version", "the member is missing");
  Parser field(text, member->value);
  if (field.WholeMember("version", 0xFFFFFFFFu, version) == Step::Failed)
    return field.Error();
  // Both this and version 0 are settled before ReadMembers runs, so a document of a version not
  // read here gets no complaint about its other members.
  if (*version > kPatchVersion) {
    field.Fail(PatchReadResult::NewerVersion, "version",
               "the patch is of version " + std::to_string(*version) +
                   ", newer than this Orvane reads (" + std::to_string(kPatchVersion) +
                   "); a newer Orvane applies it",
               member->line);
  } else if (*version == 0) {
    field.Fail(PatchReadResult::BadField, "version",
               "0 is no version; this Orvane reads version " + std::to_string(kPatchVersion),
               member->line);
  }
  return field.Error();
}

// Every other member into `read`: the known ones read, the unknown ones kept as they are.
PatchReadError ReadMembers(std::string_view text, const std::vector<TopMember>& members,
                           Patch* read) {
  bool map = false, changes = false;
  for (const TopMember& member : members) {
    // Each member gets a parser of its own, started at the place noted in the first pass, so the
    // order of members in the document does not matter.
    Parser field(text, member.value);
    Step step = Step::Ok;
    // Both were read by the steps before, and they must not land among the unknown members, or
    // PatchText would write them twice.
    if (member.name == "format" || member.name == "version") {
      continue;
    } else if (member.name == "title") {
      step = field.TextMember("title", Controls::None, &read->title);
    } else if (member.name == "author") {
      step = field.TextMember("author", Controls::None, &read->author);
    } else if (member.name == "notes") {
      step = field.TextMember("notes", Controls::LineBreaks, &read->notes);
    } else if (member.name == "map") {
      map = true;
      step = ReadMap(field, &read->map);
    } else if (member.name == "changes") {
      changes = true;
      step = ReadChanges(field, &read->changes);
    } else {
      read->unknown.emplace_back(member.name, std::string(member.raw));
    }
    if (step == Step::Failed)
      return field.Error();
  }
  for (const auto& [present, key] : {std::pair{map, "map"}, std::pair{changes, "changes"}}) {
    if (!present)
      return Missing(text, PatchReadResult::BadField, key, "the member is missing");
  }
  return {};
}

}  // namespace

PatchReadResult ReadPatchText(std::string_view text, Patch* patch, PatchReadError* error) {
  std::vector<TopMember> members;
  // Everything is read into this local patch and moved out only when no step failed, so on a
  // failure the caller's patch is unchanged. Each later step runs only when the one before left
  // the result at Read. `error`, when given, is set on success too.
  Patch read;
  PatchReadError problem = ReadTopMembers(text, &members);
  if (problem.result == PatchReadResult::Read)
    problem = CheckFormat(text, members);
  if (problem.result == PatchReadResult::Read)
    problem = ReadVersion(text, members, &read.version);
  if (problem.result == PatchReadResult::Read)
    problem = ReadMembers(text, members, &read);
  if (problem.result == PatchReadResult::Read)
    *patch = std::move(read);
  if (error != nullptr)
    *error = problem;
  return problem.result;
}

PatchReadResult ReadPatchFile(const std::string& path, Patch* patch, PatchReadError* error) {
  platform::Platform& os = platform::Os();
  PatchReadError failure;
  // Set beforehand, so every way out except the hand-over to ReadPatchText reports the file as
  // unreadable.
  failure.result = PatchReadResult::FileUnreadable;
  const platform::FileHandle file = os.OpenForRead(path, &failure.systemError);
  std::string text;
  if (file != platform::kNoFile) {
    bool ok = true;
    try {
      std::string chunk(kReadChunk, '\0');
      for (;;) {
        std::uint32_t delivered = 0;
        if (os.Read(file, chunk.data(), kReadChunk, &delivered, &failure.systemError) !=
            platform::FileResult::Ok) {
          ok = false;
          break;
        }
        // A read that succeeds and delivers nothing marks the end of the file; a short read only
        // means another round.
        if (delivered == 0)
          break;
        text.append(chunk.data(), delivered);
      }
    } catch (const std::bad_alloc&) {
      ok = false;
      failure.message = "there is not enough memory to read it";
    }
    os.Close(file, nullptr);
    // From here on the outcome is the text's own, and ReadPatchText fills `error` itself.
    if (ok)
      return ReadPatchText(text, patch, error);
  }
  // A message set above, for lack of memory, is kept. Otherwise the reason is, in this order, a
  // path that is no regular file, the system's text for its code, or the remark that it gave none.
  if (failure.message.empty()) {
    failure.message =
        failure.systemError.refusal == platform::Refusal::NotRegularFile
            ? std::string("it is not a regular file")
            : "it cannot be read: " + (failure.systemError.code != platform::kNoErrorCode
                                           ? os.ErrorText(failure.systemError.code)
                                           : std::string("the system gave no reason"));
  }
  if (error != nullptr)
    *error = failure;
  return failure.result;
}

// Builds "path:line: key: message", leaving out a line of 0 and an empty key, as for a file that
// could not be read. With no `showPath` the path goes in as it is.
std::string PatchReadErrorLine(const std::string& path, const PatchReadError& error,
                               std::string (*showPath)(std::string_view)) {
  std::string line = showPath != nullptr ? showPath(path) : path;
  if (error.line != 0)
    line += ":" + std::to_string(error.line);
  line += ": ";
  if (!error.key.empty())
    line += error.key + ": ";
  return line + error.message;
}

// The reverse of BytesMember, always in capitals. An empty list gives "0x", which BytesMember
// refuses, so a change must hold at least one byte for its patch to be readable again.
std::string PatchBytesText(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "0x";
  text.reserve(2 + 2 * bytes.size());
  for (const std::uint8_t b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  return text;
}

std::string PatchText(const Patch& patch) {
  std::string out = "{\n  \"format\": \"orvane-patch\",\n  \"version\": ";
  out += std::to_string(patch.version);
  // These three are written even when empty. The reader does not need them, but this way a person
  // editing the file finds them in place.
  for (const auto& [key, value] :
       {std::pair{"title", &patch.title}, std::pair{"author", &patch.author},
        std::pair{"notes", &patch.notes}}) {
    out += ",\n  \"";
    out += key;
    out += "\": ";
    AppendJsonString(out, *value);
  }
  out += ",\n  \"map\": {\"name\": ";
  AppendJsonString(out, patch.map.name);
  out += ", \"size_class\": " + std::to_string(patch.map.sizeClass);
  out += ", \"expanded_length\": " + std::to_string(patch.map.expandedLength);
  out += ", \"image_crc32\": \"" + Hex32(patch.map.imageCrc32) + "\"";
  AppendUnknown(out, patch.map.unknown);
  out += "},\n  \"changes\": [";
  // The first change gets only a line break, each later one a comma before it, so no comma is left
  // after the last. With no changes the list closes at once as "[]".
  const char* separator = "\n    ";
  for (const PatchChange& change : patch.changes) {
    out += separator;
    separator = ",\n    ";
    out += "{\"offset\": \"" + Hex32(change.offset) + "\", \"before\": \"" +
           PatchBytesText(change.before) + "\", \"after\": \"" + PatchBytesText(change.after) +
           "\"";
    AppendLabel(out, "place", change.place);
    AppendLabel(out, "from", change.from);
    AppendLabel(out, "to", change.to);
    AppendUnknown(out, change.unknown);
    out += "}";
  }
  out += patch.changes.empty() ? "]" : "\n  ]";
  for (const auto& [key, raw] : patch.unknown) {
    out += ",\n  ";
    AppendJsonString(out, key);
    out += ": ";
    out += raw;
  }
  out += "\n}\n";
  return out;
}

PatchWriteResult WritePatchFile(const std::string& path, const Patch& patch,
                                platform::FileError* error) {
  platform::Platform& os = platform::Os();
  // The whole text is made before the replacement file is created, so running out of memory here
  // leaves no file behind.
  const std::string text = PatchText(patch);
  platform::Replacement replacement = os.CreateReplacement(path);
  if (replacement.handle == platform::kNoFile) {
    if (error != nullptr)
      *error = replacement.error;
    return PatchWriteResult::OpenFailed;
  }
  platform::FileError why;
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const auto count =
        static_cast<std::uint32_t>(std::min<std::size_t>(text.size() - done, 1 << 20));
    std::uint32_t written = 0;
    // A write may take only part of the piece, and the loop goes on from there. One that reports
    // success but takes nothing counts as a failure, or the loop would never end.
    ok = os.Write(replacement.handle, text.data() + done, count, &written, &why) ==
             platform::FileResult::Ok &&
         written > 0;
    done += written;
  }
  ok = ok && os.Flush(replacement.handle, &why) == platform::FileResult::Ok;
  // The handle is closed on every path. After an earlier failure no error is asked for, so `why`
  // keeps the first reason and not that of the close.
  const bool closed = os.Close(replacement.handle, ok ? &why : nullptr) == platform::FileResult::Ok;
  // The target is replaced only after every write, the flush and the close went well. On any
  // failure the temporary file is deleted and no replacement is reported.
  ok = ok && closed && os.CommitReplacement(replacement, &why) == platform::FileResult::Ok;
  if (!ok) {
    os.Delete(replacement.tempPath);
    if (error != nullptr)
      *error = why;
    return PatchWriteResult::WriteFailed;
  }
  return PatchWriteResult::Written;
}

std::uint32_t PatchImageCrc32(const MapImage& image) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const std::uint8_t* data = image.Data();
  std::uint32_t left = image.Size();
  while (left > 0) {
    // zlib takes the length as an unsigned int, and passing the running value on gives the same
    // CRC as one call over all the bytes. An image of 3 GiB takes three rounds; an empty one gives
    // 0.
    const std::uint32_t piece = std::min<std::uint32_t>(left, 1u << 30);
    crc = crc32(crc, data, piece);
    data += piece;
    left -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string PatchTextFromCodePage(std::string_view text) {
  // Text that is UTF-8 already stays as it is, as the command-line tool's JSON keeps it: 8-bit
  // code-page text with bytes from 0x80 up almost never happens to be well-formed UTF-8.
  if (IsValidUtf8(text))
    return std::string(text);
#ifdef _WIN32
  if (std::optional<std::string> utf8 = platform::FileNameFromText(text)) {
    // A conversion that fails or gives something other than UTF-8 falls through to the Latin-1
    // reading below, which works for any bytes.
    if (IsValidUtf8(*utf8))
      return std::move(*utf8);
  }
#endif
  std::string latin1;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      latin1 += ch;
    } else {
      // Each byte from 0x80 up is taken as the code point of the same number, which needs two
      // bytes in UTF-8: 0xE9 becomes C3 A9.
      latin1 += static_cast<char>(0xC0 | (c >> 6));
      latin1 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return latin1;
}

std::string PatchMapName(std::string_view mapName) {
  // The reader's own test of a name, so that what is written is what it takes.
  std::string name = PatchTextFromCodePage(mapName);
  // Every control character becomes U+FFFD, three bytes long, and the search goes on behind it. In
  // "a", 0x07, "b" the control is at 1, the name becomes "a", EF BF BD, "b", and `from` moves to
  // 4, at the "b".
  for (std::size_t from = 0;;) {
    const std::size_t at = FirstControl(std::string_view(name).substr(from), Controls::None);
    if (at == std::string_view::npos)
      return name;
    const std::size_t width = name[from + at] == '\xC2' ? 2 : 1;  // a C1 control is two bytes
    name.replace(from + at, width, "\xEF\xBF\xBD");
    from += at + 3;
  }
}

// Unlike a map's name, a label with a control character is left out whole, and `*dropped` is
// raised by one so that the caller can tell how many were. The counter is never reset here.
std::optional<std::string> PatchLabelText(std::string_view label, std::size_t* dropped) {
  std::string text = PatchTextFromCodePage(label);
  if (FirstControl(text, Controls::None) != std::string_view::npos) {
    if (dropped != nullptr)
      ++*dropped;
    return std::nullopt;
  }
  return text;
}

MapFailureDetail PatchWriteFailure(PatchWriteResult result, const platform::FileError& error,
                                   const std::string& path) {
  MapFailureDetail detail;
  detail.path = path;
  detail.systemError = error.code;
  detail.reason = MapFailure::WriteFailed;
  // The refusal is looked at only when the replacement could not be created. A failure after that
  // stays WriteFailed, with the system's code beside it.
  if (result == PatchWriteResult::OpenFailed) {
    switch (error.refusal) {
      case platform::Refusal::NotRegularFile:
        detail.reason = MapFailure::TargetNotRegularFile;
        break;
      case platform::Refusal::WriteProtected:
        detail.reason = MapFailure::TargetWriteProtected;
        break;
      case platform::Refusal::LinkLoop:
        detail.reason = MapFailure::TargetLinkLoop;
        break;
      case platform::Refusal::UnsafeLink:
        detail.reason = MapFailure::TargetUnsafeLink;
        break;
      case platform::Refusal::InUse:
        detail.reason = MapFailure::TargetInUse;
        break;
      case platform::Refusal::None:
        detail.reason = MapFailure::CreateFailed;
        break;
    }
  }
  return detail;
}

}  // namespace orvane
