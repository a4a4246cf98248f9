// The trailing-bytes notes both faces show: each style's exact text, the singular, and that only
// the names go through the face's way of showing a path.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "map/map_io.h"

namespace orvane {
namespace {

// Shows a path the way a terminal might, so a test sees where the name went through it.
std::string Bracketed(std::string_view path) {
  return "<" + std::string(path) + ">";
}

struct NoteCase {
  const char* name;
  bool keptNote;  // else the left-out note
  std::uint32_t count;
  NoteStyle style;
  ShowPathFn showPath;
  std::string expected;
};

TEST(TrailingBytesNotes, EachStyleWordsItsNote) {
  const NoteCase cases[] = {
      {"kept, message", true, 7, NoteStyle::Message, nullptr,
       "This map file holds 7 bytes after its compressed body. They are kept: a compressed save "
       "writes them back after the new body; a plain save leaves them out."},
      {"kept, message, one byte, names no file", true, 1, NoteStyle::Message, Bracketed,
       "This map file holds 1 byte after its compressed body. They are kept: a compressed save "
       "writes them back after the new body; a plain save leaves them out."},
      {"kept, warning line", true, 9, NoteStyle::WarningLine, Bracketed,
       "<maps/in.map> holds 9 bytes after its compressed body; they are kept: a compressed save "
       "writes them back after the new body, a plain save leaves them out"},
      {"kept, warning line, path as it is", true, 1, NoteStyle::WarningLine, nullptr,
       "maps/in.map holds 1 byte after its compressed body; they are kept: a compressed save "
       "writes them back after the new body, a plain save leaves them out"},
      {"left out, message", false, 7, NoteStyle::Message, nullptr,
       "The 7 bytes that followed the compressed body were left out of maps/in.map: a plain map "
       "has no room for them."},
      {"left out, warning line, one byte", false, 1, NoteStyle::WarningLine, Bracketed,
       "the 1 byte that followed the compressed body were left out of <maps/in.map>: a plain map "
       "has no room for them"},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string note =
        c.keptNote ? TrailingBytesKeptNote(c.count, "maps/in.map", c.style, c.showPath)
                   : TrailingBytesLeftOutNote(c.count, "maps/in.map", c.style, c.showPath);
    EXPECT_EQ(note, c.expected);
  }
}

}  // namespace
}  // namespace orvane
