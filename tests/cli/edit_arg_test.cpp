// The EDIT form, in tables: what splits where, and what is refused.
#include "cli/edit_arg.h"

#include <gtest/gtest.h>

namespace orvane::cli {
namespace {

TEST(ParseEdit, SplitsItemAndTarget) {
  const struct {
    std::string text, section, key, targetSection, targetKey;
  } cases[] = {
      {"[Weapons] Carbine=[Vehicles] Rover", "Weapons", "Carbine", "Vehicles", "Rover"},
      {"[Spawn Points] North=[Spawn Points] North", "Spawn Points", "North", "Spawn Points",
       "North"},
      // the section ends at its first "]", so it may hold "="; the target is all after the "="
      {"[a=b] k=[c] d=e", "a=b", "k", "c", "d=e"},
      {"[S] key with blanks=[T] other key", "S", "key with blanks", "T", "other key"},
      {"[S] k]x=[T] ]y", "S", "k]x", "T", "]y"},
      {"[] =[] ", "", "", "", ""},  // empty names parse; the catalogue then knows none of them
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<EditArg> edit = ParseEdit(c.text);
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(edit->text, c.text);
    EXPECT_EQ(edit->item.section, c.section);
    EXPECT_EQ(edit->item.key, c.key);
    EXPECT_EQ(edit->target.section, c.targetSection);
    EXPECT_EQ(edit->target.key, c.targetKey);
  }
}

TEST(ParseEdit, RefusesWhatIsNotTheForm) {
  for (const char* text : {
           "",
           "Weapons Carbine=[Vehicles] Rover",  // no "["
           " [Weapons] Carbine=[Vehicles] Rover",
           "[Weapons Carbine=[Vehicles] Rover",  // "]" only inside the target
           "[Weapons]Carbine=[Vehicles] Rover",  // no blank after "]"
           "[Weapons] Carbine",                  // no "="
           "[Weapons] Carbine=",                 // no target
           "[Weapons] Carbine=Rover",            // target is no label
           "[Weapons] Carbine=[Vehicles]Rover",  // no blank in the target
           "[Weapons] Carbine=[Vehicles]",
           "[Weapons] Carbine=[Vehicles Rover",
       }) {
    EXPECT_FALSE(ParseEdit(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace orvane::cli
