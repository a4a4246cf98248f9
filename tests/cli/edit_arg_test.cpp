// The EDIT form, in tables: what splits where, and what is refused.
#include "cli/edit_arg.h"
#include "catalogue/labels.h"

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
      // blanks where the catalogue reader drops them, or none after a "]"
      {"[Weapons]Carbine=[Vehicles]Rover", "Weapons", "Carbine", "Vehicles", "Rover"},
      {"  [Weapons] Carbine = [Vehicles] Rover\t", "Weapons", "Carbine", "Vehicles", "Rover"},
      {"[ Spawn Points ]  North=[\tVehicles ]   Rover", "Spawn Points", "North", "Vehicles",
       "Rover"},
      // "0x..." only as a whole target is an identifier; as a key it is a name
      {"[S] k=[T] 0x1", "S", "k", "T", "0x1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<EditArg> edit = ParseEdit(c.text);
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(edit->text, c.text);
    EXPECT_EQ(edit->item.section, c.section);
    EXPECT_EQ(edit->item.key, c.key);
    ASSERT_TRUE(edit->target.has_value());
    EXPECT_FALSE(edit->identifier.has_value());
    EXPECT_EQ(edit->target->section, c.targetSection);
    EXPECT_EQ(edit->target->key, c.targetKey);
    EXPECT_EQ(edit->targetLabel, "[" + c.targetSection + "] " + c.targetKey);
  }
}

TEST(ParseEdit, TakesARawIdentifierAsTheTarget) {
  const struct {
    std::string text;
    std::uint32_t identifier;
  } cases[] = {
      {"[Weapons] Carbine=0x00B20001", 0x00B20001u},
      {"[Weapons]Carbine = 0XB20001 ", 0x00B20001u},
      {"[W] k=0x0", 0u},
      {"[W] k=0xffffffff", 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<EditArg> edit = ParseEdit(c.text);
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(edit->item.key, c.text.starts_with("[Weapons]") ? "Carbine" : "k");
    EXPECT_FALSE(edit->target.has_value());
    ASSERT_TRUE(edit->identifier.has_value());
    EXPECT_EQ(*edit->identifier, c.identifier);
    EXPECT_EQ(edit->targetLabel, FormatValueText(c.identifier));
  }
}

TEST(ParseEdit, RefusesWhatIsNotTheForm) {
  for (const char* text : {
           "",
           "Weapons Carbine=[Vehicles] Rover",   // no "["
           "[Weapons Carbine=[Vehicles] Rover",  // "]" only inside the target
           "[Weapons] Carbine",                  // no "="
           "[Weapons] Carbine=",                 // no target
           "[Weapons] Carbine=Rover",            // target is no label
           "[Weapons] Carbine=[Vehicles]",       // the target has no key
           "[Weapons] Carbine=[Vehicles Rover",
           "[] =[] ",  // empty names: a catalogue has none
           "[Weapons] =[Vehicles] Rover",
           "[ ] Carbine=[Vehicles] Rover",
           "[Weapons] Carbine=0x",           // an identifier needs a digit
           "[Weapons] Carbine=0x123456789",  // and at most eight
           "[Weapons] Carbine=0x00B2000G",
           "[Weapons] Carbine=0x00B20001 x",
           "[Weapons] Carbine=B20001",
       }) {
    EXPECT_FALSE(ParseEdit(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace orvane::cli
