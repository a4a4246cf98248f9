// patch make|apply|show|check on the fixture map, end to end: the round trips (the file in the
// edited map's form, byte for byte), the conflict table and the bad patch files, each reported
// with nothing written, and what show, check and --dry-run say.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cli_fixture.h"
#include "map/map_io.h"

namespace orvane::test {
namespace {

// Gives each test a pair of compressed maps, a.map and edited.map, that differ in exactly two
// catalogue places, plus fixed paths for the patch and the output. The helpers return paths or
// results, so that a test can pass them straight on to the next command.
class CliPatch : public CliTest {
 protected:
  // The constructor runs before each test body. It uses EXPECT because the ASSERT macros return
  // from the function, which a constructor does not allow; a failed setup is therefore recorded
  // but the test still goes on.
  CliPatch() {
    // A: the fixture map compressed, as maps come; B: A with two items changed, compressed too.
    const CliResult compressed = Run({"compress", MapPath(), Original()});
    EXPECT_EQ(compressed.status, 0) << compressed.err;
    // Carbine's place goes from 0x00A10002 to Rover's 0x00B20001, and North's from 0x00000001 to
    // Medkit's 0x00C30001. Those are the two changes which the tests count and list.
    const CliResult set =
        Run({"set", Original(), "-o", Edited(), "--compress", "[Weapons] Carbine=[Vehicles] Rover",
             "[Spawn Points] North=[Equipment] Medkit"});
    EXPECT_EQ(set.status, 0) << set.err;
  }
  std::string Original() const { return m_oDir.File("a.map"); }
  std::string Edited() const { return m_oDir.File("edited.map"); }
  std::string PatchPath() const { return m_oDir.File("mod.orvpatch"); }
  std::string Out() const { return m_oDir.File("out.map"); }

  // Writes the patch from a.map to edited.map into mod.orvpatch, with the extra options last. It
  // checks nothing itself, so callers must assert the status before they use the file.
  CliResult Make(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"patch", "make", Original(), Edited(), "-o", PatchPath()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  // The image as loaded, whichever form the file has, so that a compressed map can be compared
  // with a plain one. A failed load is recorded as a failure of the test, but does not stop it.
  static Bytes Image(const std::string& path) {
    MapImage image;
    EXPECT_EQ(LoadMapFile(image, path), MapLoadResult::Loaded) << path;
    return ImageBytes(image);
  }
  std::string WritePatch(const std::string& name, const std::string& text) const {
    WriteFileText(m_oDir.File(name), text);
    return m_oDir.File(name);
  }
  // A patch of one change at `offset` from `before` to `after`, made on `sizeClass`.
  std::string OneChange(const std::string& name, const std::string& offset,
                        const std::string& before, const std::string& after,
                        int sizeClass = 2) const {
    // The number of hex digits sets the width of the change: "0x00" is one byte and "0x00000000"
    // four. The length and the default size class are those of the fixture map. The checksum is
    // left at 0x0, and the grenade patch made this way is still expected to apply.
    return WritePatch(name, R"({"format": "orvane-patch", "version": 1,
  "map": {"name": "canyon01", "size_class": )" +
                                std::to_string(sizeClass) +
                                R"(, "expanded_length": 397312, "image_crc32": "0x0"},
  "changes": [{"offset": ")" + offset +
                                R"(", "before": ")" + before + R"(", "after": ")" + after +
                                R"(", "place": "[Weapons] Carbine"}]})");
  }
};

TEST_F(CliPatch, MakeThenApplyGivesTheEditedMapAndReverseGivesTheOriginal) {
  const CliResult made = Make({"--title", "Rovers instead of carbines"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "");
  EXPECT_NE(made.err.find("2 changes"), std::string::npos) << made.err;

  // Applied in the edited map's form: the same file, byte for byte.
  const CliResult applied =
      Run({"patch", "apply", Original(), PatchPath(), "-o", Out(), "--compress"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(applied.out, "");
  EXPECT_NE(applied.err.find("mod.orvpatch: 2 changes written, 0 already applied"),
            std::string::npos)
      << applied.err;
  // Equal bytes are possible only because both files were written compressed by the same tool;
  // without --compress the output would be plain, as back.map is below.
  EXPECT_EQ(ReadFileBytes(Out()), ReadFileBytes(Edited()));

  // Twice is once: the second run writes nothing new and says so.
  const CliResult again = Run({"patch", "apply", Out(), PatchPath(), "-o", Out(), "--compress"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("0 changes written, 2 already applied"), std::string::npos) << again.err;
  // Input and output were the same file here, so this also shows that applying in place leaves the
  // map intact. Both places already held their "after" values, which counts as applied and not as
  // a conflict.
  EXPECT_EQ(ReadFileBytes(Out()), ReadFileBytes(Edited()));

  // Reversing swaps the roles of before and after: Carbine's place must hold 0x00B20001 and gets
  // 0x00A10002 back.
  const CliResult reverse =
      Run({"patch", "apply", Edited(), PatchPath(), "-o", m_oDir.File("back.map"), "--reverse"});
  ASSERT_EQ(reverse.status, 0) << reverse.err;
  EXPECT_EQ(reverse.err.find("note:"), std::string::npos) << reverse.err;
  // Saved plain: the original's image in the other form.
  EXPECT_EQ(ReadFileBytes(m_oDir.File("back.map")), Image(Original()));
}

TEST_F(CliPatch, TheFileHoldsTheLabelsAndShowPrintsThem) {
  ASSERT_EQ(Make({"--title", "Rovers"}).status, 0);
  const CliResult shown = Run({"patch", "show", PatchPath()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // The checksum is taken from the output itself instead of being written down here: 13 is the
  // length of "image_crc32: " and 10 that of "0x" with eight digits. Its value is cross-checked
  // against the JSON below.
  const std::string crc = shown.out.substr(shown.out.find("image_crc32: ") + 13, 10);
  // The last three columns are the place and the names of the old and new values. Carbine's place
  // held Sidearm's identifier, so the old name is Sidearm, while North's place held its own, so
  // North appears twice. A header without a value keeps its line, as author and notes do.
  EXPECT_EQ(shown.out,
            "title: Rovers\nauthor: \nnotes: \nmap: canyon01\nsize_class: 2\n"
            "expanded_length: 397312\nimage_crc32: " +
                crc +
                "\nchanges: 2\n"
                "0x0004F120\t0x00A10002\t0x00B20001\t[Weapons] Carbine\t[Weapons] Sidearm\t"
                "[Vehicles] Rover\n"
                "0x00060010\t0x00000001\t0x00C30001\t[Spawn Points] North\t[Spawn Points] "
                "North\t[Equipment] Medkit\n");

  const CliResult json = Run({"patch", "show", PatchPath(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json patch = Json(json);
  EXPECT_EQ(patch.at("format"), "orvane-patch");
  EXPECT_EQ(patch.at("map").at("image_crc32"), crc);
  ASSERT_EQ(patch.at("changes").size(), 2u);
  // Here the offset is a number, whereas the patch file stores it as a hex string. The before and
  // after values are strings, which keeps their width visible.
  EXPECT_EQ(patch.at("changes")[0].at("offset"), 0x0004F120);
  EXPECT_EQ(patch.at("changes")[0].at("before"), "0x00A10002");
  EXPECT_EQ(patch.at("changes")[1].at("to"), "[Equipment] Medkit");

  // The file itself is the documented JSON, readable by any JSON reader.
  const nlohmann::json file = nlohmann::json::parse(ReadFileBytes(PatchPath()));
  EXPECT_EQ(file.at("version"), 1);
  EXPECT_EQ(file.at("changes")[0].at("place"), "[Weapons] Carbine");
  EXPECT_EQ(file.at("map").at("expanded_length"), 397312);
}

TEST_F(CliPatch, CheckAndDryRunSayWhatWouldBeDoneAndWriteNothing) {
  ASSERT_EQ(Make().status, 0);
  const CliResult check = Run({"patch", "check", Original(), PatchPath()});
  ASSERT_EQ(check.status, 0) << check.err;
  // Each line starts with the path of the patch, so that a check of several patches can be told
  // apart. The state "write" means that the place still holds the value from before the change.
  EXPECT_EQ(check.out, PatchPath() +
                           "\t0x0004F120\twrite\t0x00A10002\t0x00B20001\t[Weapons] "
                           "Carbine\n" +
                           PatchPath() +
                           "\t0x00060010\twrite\t0x00000001\t0x00C30001\t[Spawn Points] North\n");
  const CliResult dry = Run({"patch", "apply", Original(), PatchPath(), "--dry-run", "--json"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  const nlohmann::json report = Json(dry);
  EXPECT_EQ(report.at("applied"), false);
  EXPECT_EQ(report.at("dry_run"), true);
  // The plan and the work are counted apart: two changes would be written, none was.
  EXPECT_EQ(report.at("patches")[0].at("to_write"), 2);
  EXPECT_EQ(report.at("patches")[0].at("written"), 0);
  EXPECT_EQ(report.at("patches")[0].at("changes")[1].at("state"), "write");
  // Listing the whole directory catches more than a missing out.map would: a temporary file left
  // behind fails here too.
  EXPECT_EQ(m_oDir.Entries(), (std::vector<std::string>{"a.map", "canyon01.ini", "canyon01.map",
                                                        "edited.map", "mod.orvpatch"}));

  // Places that already hold the new values are reported as applied, and the check still succeeds.
  const CliResult applied = Run({"patch", "check", Edited(), PatchPath()});
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_NE(applied.out.find("\tapplied\t"), std::string::npos) << applied.out;
  const CliResult twice = Run({"patch", "check", Original(), PatchPath(), PatchPath()});
  EXPECT_EQ(twice.status, 0) << twice.err;  // a patch twice agrees with itself
}

TEST_F(CliPatch, EveryConflictIsReportedAndNothingIsWritten) {
  ASSERT_EQ(Make().status, 0);
  // The player changed Carbine's place to a Transport on their own.
  ASSERT_EQ(Run({"set", Original(), "-o", m_oDir.File("player.map"), "--compress",
                 "[Weapons] Carbine=[Vehicles] Transport"})
                .status,
            0);
  // Another mod, already applied to the player's map, made Carbine a Grenade.
  const std::string grenade =
      OneChange("grenade.orvpatch", "0x0004F120", "0x00A10002", "0x00D40001");
  // The grenade patch fits a.map, so this run succeeds and leaves 0x00D40001 in Carbine's place.
  // That value is neither the before nor the after of mod.orvpatch, which is what makes the second
  // row below a conflict.
  ASSERT_EQ(Run({"patch", "apply", Original(), grenade, "-o", m_oDir.File("modded.map")}).status,
            0);

  // One refused run: the map, the patches in the order given, and the texts that must each appear
  // on stderr.
  struct Row {
    const char* name;
    std::string map;
    std::vector<std::string> patches;
    std::vector<std::string> said;
  };
  // A place may hold the patch's before or its after; anything else is a conflict. In the third
  // row each patch fits a.map alone, and only together do they disagree. Four bytes at 0x00060FFE
  // would end at 0x00061002, past the image's 0x00061000, and 0x00061000 itself is the first
  // offset outside, so even one byte there is refused. The last patch has a fitting change and
  // fails on its size class alone.
  const std::vector<Row> rows = {
      {"a place changed by the player",
       m_oDir.File("player.map"),
       {PatchPath()},
       {"mod.orvpatch: 0x0004F120 [Weapons] Carbine: the place holds 0x00B20002, the patch "
        "expects 0x00A10002 (or 0x00B20001 when it is applied already)"}},
      {"a place changed by another patch",
       m_oDir.File("modded.map"),
       {PatchPath()},
       {"mod.orvpatch: 0x0004F120 [Weapons] Carbine: the place holds 0x00D40001"}},
      {"two patches disagreeing",
       Original(),
       {PatchPath(), grenade},
       {"grenade.orvpatch: 0x0004F120 [Weapons] Carbine: the patch changes the place to "
        "0x00D40001, but " +
        PatchPath() + " changes it to 0x00B20001"}},
      {"a change past the image",
       MapPath(),
       {OneChange("past.orvpatch", "0x00060FFE", "0x00000000", "0x00000001")},
       {"past.orvpatch: 0x00060FFE [Weapons] Carbine: the change's 4 bytes do not lie inside "
        "the image of 397312 bytes"}},
      {"a one-byte change past the image",
       MapPath(),
       {OneChange("byte.orvpatch", "0x00061000", "0x00", "0x01")},
       {"byte.orvpatch: 0x00061000 [Weapons] Carbine: the change's 1 byte does not lie inside "
        "the image of 397312 bytes"}},
      {"a map of another class",
       Original(),
       {OneChange("class.orvpatch", "0x0004F120", "0x00A10002", "0x00B20001", 1)},
       {"class.orvpatch: the patch is for a map of size class 1; " + Original() +
        " is of size class 2"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"patch", "apply", row.map};
    args.insert(args.end(), row.patches.begin(), row.patches.end());
    // The output goes last, so that the two arguments can be cut off again for the check run
    // below.
    args.insert(args.end(), {"-o", Out()});
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 1);
    for (const std::string& said : row.said)
      EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("orvane-cli: nothing was written\n"), std::string::npos)
        << result.err;
    // The rows share one output path, so a file left by one row would make the following rows fail
    // as well.
    EXPECT_FALSE(FileExists(Out()));
    EXPECT_EQ(result.out, "");

    // The same command line becomes a check: the verb is swapped and "-o" with its path dropped. A
    // check must refuse whatever an apply refuses.
    args[1] = "check";
    args.resize(args.size() - 2);
    EXPECT_EQ(Run(args).status, 1);
  }
}

TEST_F(CliPatch, EveryBadPatchFileIsNamedWithItsLineAndMemberAndNothingIsWritten) {
  const std::string good = R"({"format": "orvane-patch", "version": 1,
  "map": {"name": "canyon01", "size_class": 2, "expanded_length": 397312, "image_crc32": "0x0"},
  "changes": [
    {"offset": "0x0004F120", "before": "0x00A10002", "after": "0x00B20001", "place": "P"}]}
)";
  // Returns the good patch with the first occurrence of `from` replaced, so that each row is wrong
  // in one way only. `from` must occur in the text: otherwise find gives npos and replace throws.
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Row {
    const char* name;
    std::string text;
    std::string said;
  };
  // Offsets are compared as numbers, so "0x4F120" repeats "0x0004F120". The first change covers
  // 0x0004F120 to 0x0004F123, so one byte at 0x4F122 overlaps it. 0x1FFFFFFFF needs 33 bits. The
  // control character has to come out as the text \x1B, so that the message cannot send an escape
  // sequence to the terminal.
  const std::vector<Row> rows = {
      {"not JSON", "not json", "bad.orvpatch:1: expected a value"},
      {"wrong format", with("orvane-patch", "x"),
       "bad.orvpatch:1: format: \"x\" is not \"orvane-patch\""},
      {"newer version", with("\"version\": 1", "\"version\": 3"),
       "bad.orvpatch:1: version: the patch is of version 3, newer than this Orvane reads (1)"},
      {"offset not hexadecimal", with("0x0004F120", "4F120"),
       "bad.orvpatch:4: changes[0].offset: \"4F120\" is not hexadecimal"},
      {"identifier out of 32 bits", with("0x0004F120", "0x1FFFFFFFF"),
       "bad.orvpatch:4: changes[0].offset: \"0x1FFFFFFFF\" is out of 32 bits"},
      {"two changes at one offset",
       with("\"place\": \"P\"}",
            "\"place\": \"P\"},\n{\"offset\": \"0x4F120\", \"before\": "
            "\"0x00\", \"after\": \"0x01\"}"),
       "bad.orvpatch:5: changes[1]: is a second change at the offset 0x0004F120 (line 4)"},
      {"overlapping changes",
       with("\"place\": \"P\"}",
            "\"place\": \"P\"},\n{\"offset\": \"0x4F122\", \"before\": "
            "\"0x00\", \"after\": \"0x01\"}"),
       "bad.orvpatch:5: changes[1]: overlaps the change at 0x0004F120 (line 4)"},
      {"before equal to after", with("0x00B20001", "0x00A10002"),
       "bad.orvpatch:4: changes[0].after: is the same as \"before\""},
      {"a name with a control character", with("\"P\"", "\"P\\u001b[2J\""),
       "bad.orvpatch:4: changes[0].place: \"P\\x1B[2J\" holds a control character"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string patch = WritePatch("bad.orvpatch", row.text);
    const CliResult result = Run({"patch", "apply", MapPath(), patch, "-o", Out()});
    EXPECT_EQ(result.status, 1);
    // 12 is the length of "bad.orvpatch". Cutting it off leaves the directory, and each expected
    // text begins with the file name again, so the full path and the line number are checked as
    // one piece.
    EXPECT_NE(result.err.find("orvane-cli: " + patch.substr(0, patch.size() - 12) + row.said),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    EXPECT_FALSE(FileExists(Out()));
    // Reading the file fails before any map matters, so show must refuse it as well.
    EXPECT_EQ(Run({"patch", "show", patch}).status, 1);
  }
}

TEST_F(CliPatch, WithACatalogueOnlyItsPlacesAndADifferenceElsewhereIsRefused) {
  // The fixture map is plain, so an offset in the file is the same as one in the image and the
  // bytes can be changed directly.
  Bytes stray = ReadFileBytes(MapPath());
  PutBe32(stray, 0x0004F120, 0x00B20001);  // Carbine's place: in the catalogue
  stray[0x1001] = 0x55;                    // at no place
  WriteFileBytes(m_oDir.File("stray.map"), stray);
  const std::string ini = m_oDir.File("canyon01.ini");
  const CliResult refused = Run({"patch", "make", MapPath(), m_oDir.File("stray.map"), "-o",
                                 PatchPath(), "--catalogue", ini});
  EXPECT_EQ(refused.status, 1);
  // Only the stray byte is named: Carbine's change lies at a catalogue place and would have been
  // accepted on its own.
  EXPECT_NE(refused.err.find("the maps differ outside the catalogue's places, in 1 byte: "
                             "0x00001001; --all takes those places into the patch too"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(FileExists(PatchPath()));

  const CliResult all = Run({"patch", "make", MapPath(), m_oDir.File("stray.map"), "-o",
                             PatchPath(), "--catalogue", ini, "--all"});
  ASSERT_EQ(all.status, 0) << all.err;
  const nlohmann::json file = nlohmann::json::parse(ReadFileBytes(PatchPath()));
  ASSERT_EQ(file.at("changes").size(), 2u);
  // The change starts at 0x00001000 although the differing byte is at 0x00001001. It comes first
  // because changes are listed by offset, and has no "place" because no catalogue entry lies
  // there.
  EXPECT_EQ(file.at("changes")[0].at("offset"), "0x00001000");
  EXPECT_FALSE(file.at("changes")[0].contains("place"));
  EXPECT_EQ(file.at("changes")[1].at("to"), "[Vehicles] Rover");

  // Maps that are not one map are refused.
  WriteFileBytes(m_oDir.File("other.map"), MakePlainMap("canyon01", Bytes(5000, 0)));
  const CliResult other =
      Run({"patch", "make", MapPath(), m_oDir.File("other.map"), "-o", PatchPath()});
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("the images differ in length"), std::string::npos) << other.err;
}

TEST_F(CliPatch, APatchThatCannotBeWrittenSaysWhyAsASaveWould) {
  // The directory is never created, so the maps are read and compared without trouble and only the
  // writing fails.
  const std::string nowhere = m_oDir.File("no-such-dir") + "/mod.orvpatch";
  const CliResult result = Run({"patch", "make", Original(), Edited(), "-o", nowhere});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("orvane-cli: cannot write the patch\n"), std::string::npos)
      << result.err;
  // The first message says what failed and this one why; both are needed to act on it.
  EXPECT_NE(result.err.find("no new file can be created in its directory"), std::string::npos)
      << result.err;
}

// A mistyped -o that names an input, under its own name or another (a hard link), would replace
// the map a patch is made from or the patch being applied; applying in place stays allowed.
TEST_F(CliPatch, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
  ASSERT_EQ(Make().status, 0);
  const std::string link = m_oDir.File("same-as-a.map");
  // A hard link is the same file under a second name, so comparing the paths as text would not
  // notice that the output is an input.
  std::filesystem::create_hard_link(Original(), link);
  // The bytes are taken before any case runs and compared after each one, so damage done by one
  // case is caught at that case.
  const Bytes original = ReadFileBytes(Original());
  const Bytes edited = ReadFileBytes(Edited());
  const Bytes patch = ReadFileBytes(PatchPath());
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  // The third case reads the map through the link and writes to its other name. In the last, a.map
  // is given both as the map and as a patch: writing over the map alone would be allowed, so it is
  // its role as a patch that refuses the output.
  const Case cases[] = {
      {{"patch", "make", Original(), Edited(), "-o", Original()}, "is the map"},
      {{"patch", "make", Original(), Edited(), "-o", Edited()}, "is the map"},
      {{"patch", "make", link, Edited(), "-o", Original()}, "is the map"},
      {{"patch", "apply", Original(), PatchPath(), "-o", PatchPath()}, "is the patch"},
      {{"patch", "apply", Original(), Original(), PatchPath(), "-o", link}, "is the patch"},
  };
  for (const Case& c : cases) {
    const CliResult result = Run(c.args);
    // Status 2 marks a wrong command line, as opposed to 1 for a run that failed on its files.
    EXPECT_EQ(result.status, 2) << c.args.back() << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(Original()), original);
    EXPECT_EQ(ReadFileBytes(Edited()), edited);
    EXPECT_EQ(ReadFileBytes(PatchPath()), patch);
  }
  // The map's own path as output is accepted, here under the linked name.
  const CliResult inPlace = Run({"patch", "apply", link, PatchPath(), "-o", link});
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
}

TEST_F(CliPatch, ACommandLineThatNamesNoOutputIsAUsageError) {
  ASSERT_EQ(Make().status, 0);
  // An apply needs exactly one of -o and --dry-run: this line gives neither, the next gives both.
  EXPECT_EQ(Run({"patch", "apply", MapPath(), PatchPath()}).status, 2);
  EXPECT_EQ(Run({"patch", "apply", MapPath(), PatchPath(), "--dry-run", "-o", Out()}).status, 2);
  EXPECT_EQ(Run({"patch"}).status, 2);
  // A tab in the title is refused on the command line, before a patch is made with it.
  EXPECT_EQ(
      Run({"patch", "make", Original(), Edited(), "-o", PatchPath(), "--title", "a\tb"}).status, 2);
  EXPECT_FALSE(FileExists(Out()));
}

}  // namespace
}  // namespace orvane::test
