// A small JSON writer for the tool's --json output. Every string goes through the core's one
// escaping routine (map/json_text.h), which yields valid JSON for any bytes at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "map/json_text.h"

namespace orvane::cli {

// The escaping lives in the core, which the patch files share.
using orvane::AppendJsonString;
using orvane::IsValidUtf8;

// One JSON object built member by member, in the order the members are added.
class JsonObject {
 public:
  JsonObject& String(std::string_view key, std::string_view value);
  JsonObject& Number(std::string_view key, std::uint64_t value);
  JsonObject& Null(std::string_view key);
  JsonObject& Bool(std::string_view key, bool value);
  // `json`, text that is JSON already (an array built elsewhere), as the member's value.
  JsonObject& Raw(std::string_view key, std::string_view json);
  // String when `value` holds one, else Null: the form of every member that may be absent.
  JsonObject& StringOrNull(std::string_view key, const std::optional<std::string>& value);
  // The object's text, "{...}".
  std::string Text() const { return m_strText + "}"; }

 private:
  void Key(std::string_view key);
  std::string m_strText = "{";
};

}  // namespace orvane::cli
