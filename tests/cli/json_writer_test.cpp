// JSON escaping checked by a real parser, so that valid-looking but broken output cannot pass.
#include "cli/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane::cli {
namespace {

TEST(JsonString, AnyBytesGiveValidJsonThatDecodesAsDocumented) {
  const struct {
    std::string bytes;
    std::string decoded;  // the UTF-8 a JSON reader must get back
  } cases[] = {
      {"canyon01", "canyon01"},
      {"", ""},
      {"say \"hi\" \\ there", "say \"hi\" \\ there"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\x01\x1f\x7f\n\r\t\b\f", "\x01\x1f\x7f\n\r\t\b\f"},
      {"caf\xC3\xA9 \xF0\x9F\x97\xBA", "caf\xC3\xA9 \xF0\x9F\x97\xBA"},  // valid UTF-8 passes
      {"caf\xE9", "caf\xC3\xA9"},                                        // Latin-1 byte
      {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},  // not UTF-8 as a whole: every byte Latin-1
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},              // overlong "/"
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // surrogate
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // past U+10FFFF
      {"\xE2\x82", "\xC3\xA2\xC2\x82"},                          // cut short
      {"\xFF\xFE", "\xC3\xBF\xC3\xBE"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJsonString(out, c.bytes);
    SCOPED_TRACE(out);
    const nlohmann::json parsed = nlohmann::json::parse(out);  // throws on invalid JSON
    ASSERT_TRUE(parsed.is_string());
    EXPECT_EQ(parsed.get<std::string>(), c.decoded);
  }
}

TEST(JsonString, ControlBytesNeverAppearRaw) {
  std::string bytes;
  for (int c = 0; c < 0x20; ++c)
    bytes += static_cast<char>(c);
  std::string out;
  AppendJsonString(out, bytes);
  for (const char c : out)
    EXPECT_GE(static_cast<unsigned char>(c), 0x20);
}

TEST(JsonObject, MembersInOrderWithTypes) {
  JsonObject object;
  object.String("name", "x\"y").Number("big", 0xFFFFFFFFull).Null("none").Number("zero", 0);
  const std::string text = object.Text();
  EXPECT_EQ(text, R"({"name": "x\"y", "big": 4294967295, "none": null, "zero": 0})");
  EXPECT_TRUE(nlohmann::json::accept(text));
  EXPECT_EQ(JsonObject().Text(), "{}");
}

}  // namespace
}  // namespace orvane::cli
