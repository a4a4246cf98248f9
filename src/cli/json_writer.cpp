// The --json object builder; the escaping itself is the core's (map/json_text.h), which the
// patch files share.
#include "cli/json_writer.h"

namespace orvane::cli {

// Leaves the text ending in ": ", so each caller must append exactly one value next; repeated keys
// are not detected.
void JsonObject::Key(std::string_view key) {
  // The text starts as "{", so a length of 1 means no member yet and no comma is due.
  if (m_strText.size() > 1)
    m_strText += ", ";
  AppendJsonString(m_strText, key);
  m_strText += ": ";
}

JsonObject& JsonObject::String(std::string_view key, std::string_view value) {
  Key(key);
  AppendJsonString(m_strText, value);
  return *this;
}

JsonObject& JsonObject::Number(std::string_view key, std::uint64_t value) {
  Key(key);
  m_strText += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Null(std::string_view key) {
  Key(key);
  m_strText += "null";
  return *this;
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
  Key(key);
  m_strText += value ? "true" : "false";
  return *this;
}

// Appended unescaped and unchecked: malformed or empty `json` makes the whole object invalid.
JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
  Key(key);
  m_strText += json;
  return *this;
}

// An empty string that is present gives "", not null.
JsonObject& JsonObject::StringOrNull(std::string_view key,
                                     const std::optional<std::string>& value) {
  return value ? String(key, *value) : Null(key);
}

}  // namespace orvane::cli
