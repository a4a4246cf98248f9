// JSON string text for every file and report Orvane writes: the command-line tool's --json output
// and the patch files.
//
// Names, keys and paths are 8-bit text from strangers' files, so every string goes through one
// escaping routine that yields valid JSON for any bytes at all: text that is valid UTF-8 passes
// through (quotes, backslashes and control characters escaped); text that is not is taken as
// Latin-1, each byte its own code point, because such text comes from an 8-bit code page, not
// from broken UTF-8. Nothing is ever dropped or replaced.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Appends `bytes` to `out` as one JSON string literal, quotes included, by the rule above.
void AppendJsonString(std::string& out, std::string_view bytes);

}  // namespace orvane
