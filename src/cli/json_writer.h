// A small JSON writer for the tool's --json output.
//
// Names, keys and paths are 8-bit text from strangers' files, so every string goes through one
// escaping routine that yields valid JSON for any bytes at all: text that is valid UTF-8 passes
// through (quotes, backslashes and control characters escaped); text that is not is taken as
// Latin-1, each byte its own code point, because such text comes from an 8-bit code page, not
// from broken UTF-8. Nothing is ever dropped or replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::cli {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Appends `bytes` to `out` as one JSON string literal, quotes included, by the rule above.
void AppendJsonString(std::string& out, std::string_view bytes);

// One JSON object built member by member, in the order the members are added.
class JsonObject {
 public:
  JsonObject& String(std::string_view key, std::string_view value);
  JsonObject& Number(std::string_view key, std::uint64_t value);
  JsonObject& Null(std::string_view key);
  // String when `value` holds one, else Null: the form of every member that may be absent.
  JsonObject& StringOrNull(std::string_view key, const std::optional<std::string>& value);
  // The object's text, "{...}".
  std::string Text() const { return m_text + "}"; }

 private:
  void Key(std::string_view key);
  std::string m_text = "{";
};

}  // namespace orvane::cli
