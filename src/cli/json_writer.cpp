// The --json object builder; the escaping itself is the core's (map/json_text.h), which the
// patch files share.
#include "cli/json_writer.h"

namespace orvane::cli {

void JsonObject::Key(std::string_view key) {
  if (m_text.size() > 1)
    m_text += ", ";
  AppendJsonString(m_text, key);
  m_text += ": ";
}

JsonObject& JsonObject::String(std::string_view key, std::string_view value) {
  Key(key);
  AppendJsonString(m_text, value);
  return *this;
}

JsonObject& JsonObject::Number(std::string_view key, std::uint64_t value) {
  Key(key);
  m_text += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Null(std::string_view key) {
  Key(key);
  m_text += "null";
  return *this;
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
  Key(key);
  m_text += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
  Key(key);
  m_text += json;
  return *this;
}

JsonObject& JsonObject::StringOrNull(std::string_view key,
                                     const std::optional<std::string>& value) {
  return value ? String(key, *value) : Null(key);
}

}  // namespace orvane::cli
