// An edit in the catalogue's words: each side the first entry carrying the identifier, else its
// value text.
#include "catalogue/edit_text.h"

#include <gtest/gtest.h>

#include "catalogue/profile_file.h"
#include "support/test_support.h"

namespace orvane {
namespace {

TEST(EditTextTest, SaysWhatThePlaceHeldAndWhatItGets) {
  EXPECT_EQ(EditText("Carbine", "[Weapons] Sidearm", "[Vehicles] Rover"),
            "Carbine: [Weapons] Sidearm -> [Vehicles] Rover");
}

TEST(EditTextTest, AnIdentifierIsNamedByItsFirstCarrierElseItsValueText) {
  test::TempDir dir;
  const std::string path = dir.File("c.ini");
  test::WriteFileText(path,
                      "[Weapons]\n"
                      "Carbine=0x0004F120, 0x00A10001\n"
                      "[Vehicles]\n"
                      "Rover=0x00051A00, 0x00a10001\n"
                      "Tank=0x00051A10, 0x00B20002\n");
  CProfileFile profile;
  profile.SetPath(path);
  EXPECT_EQ(IdentifierLabel(profile, 0x00A10001), "[Weapons] Carbine");
  EXPECT_EQ(IdentifierLabel(profile, 0x00B20002), "[Vehicles] Tank");
  EXPECT_EQ(IdentifierLabel(profile, 0x0000ABCD), "0X0000ABCD");
}

}  // namespace
}  // namespace orvane
