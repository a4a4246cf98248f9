// Making a patch from two images and applying it: the round trips, every kind of conflict (each
// leaving the image exactly as it was), patches that agree or disagree, and the catalogue's
// places as the only ones a patch may hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "map/patch_apply.h"
#include "map/patch_file.h"
#include "support/test_support.h"

namespace orvane::test {
namespace {

MapImage ImageOf(const Bytes& bytes) {
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(block, bytes.data(), bytes.size());
  MapImage image;
  image.Adopt(block, static_cast<std::uint32_t>(bytes.size()));
  return image;
}

// A plain map of 2048 + 4098 bytes: the body's length is not a multiple of 4, so the image ends
// in two bytes that make no whole place.
Bytes Original() {
  Bytes map = MakePlainMap("canyon01", Noise(4098, 7));
  PutBe32(map, 0x0900, 0x00A10002);
  return map;
}

PatchChange Change(std::uint32_t offset, Bytes before, Bytes after) {
  PatchChange change;
  change.offset = offset;
  change.before = std::move(before);
  change.after = std::move(after);
  return change;
}

Bytes Be(std::uint32_t value) {
  Bytes bytes(4);
  WriteBe32(bytes.data(), value);
  return bytes;
}

// A patch made on `map`, with `changes`.
Patch PatchFor(const Bytes& map, std::vector<PatchChange> changes) {
  const MapImage image = ImageOf(map);
  Patch patch;
  patch.map.name = "canyon01";
  patch.map.sizeClass = image.SizeClass();
  patch.map.expandedLength = image.ExpandedLength();
  patch.map.imageCrc32 = PatchImageCrc32(image);
  patch.changes = std::move(changes);
  return patch;
}

PatchApplyResult Apply(MapImage& image, const std::vector<const Patch*>& patches,
                       PatchRunReport* report = nullptr,
                       PatchDirection direction = PatchDirection::Forward,
                       PatchRun run = PatchRun::Apply) {
  PatchRunReport own;
  return ApplyPatches(image, patches, direction, run, report != nullptr ? report : &own);
}

TEST(PatchMake, EveryDifferingPlaceRoundTripsBothWaysAndTwiceIsOnce) {
  const Bytes a = Original();
  Bytes b = a;
  PutBe32(b, 0x0900, 0x00B20001);  // a place
  b[0x0A01] ^= 0x40;               // one byte inside the aligned place 0x0A00
  b[0x0A04] ^= 0x01;               // the next place: a change of its own
  b[40] ^= 0x20;                   // the header's name
  b[b.size() - 1] ^= 0xFF;         // the two bytes past the last whole place
  const MapImage original = ImageOf(a);
  const MapImage edited = ImageOf(b);
  Patch patch;
  PatchMakeReport report;
  ASSERT_EQ(MakePatch(original, edited, {}, PatchScope::AllDifferences, &patch, &report),
            PatchMakeResult::Made);
  std::vector<std::uint32_t> offsets;
  for (const PatchChange& change : patch.changes)
    offsets.push_back(change.offset);
  const auto tail = static_cast<std::uint32_t>(a.size() - 2);
  EXPECT_EQ(offsets, (std::vector<std::uint32_t>{40, 0x0900, 0x0A00, 0x0A04, tail}));
  EXPECT_EQ(patch.changes[1].before, Be(0x00A10002));
  EXPECT_EQ(patch.changes[1].after, Be(0x00B20001));
  EXPECT_EQ(patch.changes.back().before.size(), 2u);
  EXPECT_EQ(patch.map.name, "canyon01");
  EXPECT_EQ(patch.map.sizeClass, 2u);
  EXPECT_EQ(patch.map.expandedLength, a.size());
  EXPECT_EQ(patch.map.imageCrc32, PatchImageCrc32(original));

  // Through the file's text, as a player gets it.
  Patch read;
  ASSERT_EQ(ReadPatchText(PatchText(patch), &read, nullptr), PatchReadResult::Read);

  MapImage image = ImageOf(a);
  PatchRunReport run;
  ASSERT_EQ(Apply(image, {&read}, &run), PatchApplyResult::Applied);
  EXPECT_EQ(ImageBytes(image), b);
  EXPECT_EQ(run.patches[0].written, 5u);
  EXPECT_FALSE(run.patches[0].crcDiffers);

  ASSERT_EQ(Apply(image, {&read}, &run), PatchApplyResult::Applied);  // again: nothing to do
  EXPECT_EQ(ImageBytes(image), b);
  EXPECT_EQ(run.patches[0].written, 0u);
  EXPECT_EQ(run.patches[0].alreadyApplied, 5u);

  ASSERT_EQ(Apply(image, {&read}, &run, PatchDirection::Reverse), PatchApplyResult::Applied);
  EXPECT_EQ(ImageBytes(image), a);
  EXPECT_EQ(run.patches[0].written, 5u);
}

struct ConflictCase {
  const char* name;
  std::function<void(Bytes& map)> player;  // what the player's copy holds beforehand
  std::vector<Patch> patches;
  MapFit fit;
  ChangeState state;  // of the last change judged
};

TEST(PatchApply, EveryConflictIsReportedAndLeavesTheImageAsItWas) {
  const Bytes a = Original();
  // A first change that applies, so that a refusal has a write to take back.
  const Patch ours =
      PatchFor(a, {Change(0x0800, Bytes(a.begin() + 0x0800, a.begin() + 0x0804), Be(0x11111111)),
                   Change(0x0900, Be(0x00A10002), Be(0x00B20001))});
  Patch otherMod = PatchFor(a, {Change(0x0900, Be(0x00A10002), Be(0x00C30001))});
  Patch chained = PatchFor(a, {Change(0x0900, Be(0x00D40001), Be(0x00C30001))});
  Patch past = PatchFor(
      a, {Change(0x0800, Bytes(a.begin() + 0x0800, a.begin() + 0x0804), Be(0x22222222)),
          Change(static_cast<std::uint32_t>(a.size() - 2), Bytes{1, 2, 3, 4}, Bytes{4, 3, 2, 1})});
  Patch otherClass = ours;
  otherClass.map.sizeClass = 1;

  const std::vector<ConflictCase> cases = {
      {"a place changed by the player",
       [](Bytes& m) { PutBe32(m, 0x0900, 0x00D40001); },
       {ours},
       MapFit::Fits,
       ChangeState::Conflict},
      {"a place changed by another patch applied before",
       [](Bytes& m) { PutBe32(m, 0x0900, 0x00C30001); },
       {ours},
       MapFit::Fits,
       ChangeState::Conflict},
      {"two patches disagreeing", {}, {ours, otherMod}, MapFit::Fits, ChangeState::Disagrees},
      {"a patch built on the other's value still disagrees",
       {},
       {ours, chained},
       MapFit::Fits,
       ChangeState::Disagrees},
      {"disagreeing with a patch found applied",
       [](Bytes& m) { PutBe32(m, 0x0900, 0x00B20001); },
       {ours, otherMod},
       MapFit::Fits,
       ChangeState::Disagrees},
      {"a change past the image", {}, {past}, MapFit::Fits, ChangeState::OutsideImage},
      {"a map of another class", {}, {otherClass}, MapFit::OtherClass, ChangeState::Write},
  };
  for (const ConflictCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes map = a;
    if (c.player)
      c.player(map);
    MapImage image = ImageOf(map);
    std::vector<const Patch*> run;
    for (const Patch& patch : c.patches)
      run.push_back(&patch);
    PatchRunReport report;
    EXPECT_EQ(Apply(image, run, &report), PatchApplyResult::Refused);
    EXPECT_EQ(ImageBytes(image), map);  // the first change's write was taken back too
    EXPECT_EQ(report.patches.front().fit, c.fit);
    if (c.fit != MapFit::Fits) {
      EXPECT_TRUE(report.outcomes.empty());
      continue;
    }
    ASSERT_FALSE(report.outcomes.empty());
    const ChangeOutcome& last = report.outcomes.back();
    EXPECT_EQ(last.state, c.state);
    EXPECT_EQ(report.outcomes.front().state, ChangeState::Write);
    if (c.state == ChangeState::Conflict) {
      EXPECT_EQ(last.held, Bytes(map.begin() + 0x0900, map.begin() + 0x0904));
      EXPECT_EQ(report.patches[0].conflicts, 1u);
    }
    if (c.state == ChangeState::Disagrees) {
      EXPECT_EQ(last.patch, 1u);
      EXPECT_EQ(last.otherPatch, 0u);
      EXPECT_EQ(last.held, Be(0x00B20001));  // what the first patch makes of the place
    }
  }
}

TEST(PatchApply, AgreeingPatchesAndADryRun) {
  const Bytes a = Original();
  const Patch first = PatchFor(a, {Change(0x0900, Be(0x00A10002), Be(0x00B20001))});
  const Patch same = first;
  MapImage image = ImageOf(a);
  PatchRunReport report;
  ASSERT_EQ(Apply(image, {&first, &same}, &report, PatchDirection::Forward, PatchRun::DryRun),
            PatchApplyResult::Applied);
  EXPECT_EQ(ImageBytes(image), a);  // a dry run writes nothing
  EXPECT_EQ(report.patches[0].written, 1u);
  EXPECT_EQ(report.patches[1].alreadyApplied, 1u);

  ASSERT_EQ(Apply(image, {&first, &same}, &report), PatchApplyResult::Applied);
  EXPECT_EQ(GetBe32(ImageBytes(image), 0x0900), 0x00B20001u);
}

TEST(PatchApply, AMapThatDiffersElsewhereTakesThePatchWithANote) {
  const Bytes a = Original();
  const Patch patch = PatchFor(a, {Change(0x0900, Be(0x00A10002), Be(0x00B20001))});
  Bytes other = a;
  other[0x0C00] ^= 1;  // another edit, at no place of the patch
  other[40] = 'X';     // and another name
  MapImage image = ImageOf(other);
  PatchRunReport report;
  ASSERT_EQ(Apply(image, {&patch}, &report), PatchApplyResult::Applied);
  EXPECT_TRUE(report.patches[0].crcDiffers);
  EXPECT_TRUE(report.patches[0].nameDiffers);
  EXPECT_EQ(report.imageCrc32, PatchImageCrc32(ImageOf(other)));
  EXPECT_EQ(GetBe32(ImageBytes(image), 0x0900), 0x00B20001u);
}

// A stored name no patch reader takes as it is (a control byte, a byte that reads as a C1 control)
// still gives a patch that reads back and applies to its own map without a note.
TEST(PatchMake, AMapNameNoReaderTakesAsItIsStillGivesAReadablePatch) {
  struct Case {
    const char* what;
    std::string name;
    std::string held;  // empty: the code page decides (Windows reads 0x92 as a quote)
  };
  const Case cases[] = {
      {"a control byte", std::string("can\x01yon", 7), "can\xEF\xBF\xBDyon"},
      {"a code-page quote", "Dawn\x92s", ""},
      {"DEL",
       "a\x7F"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"printable code-page text", "Caf\xE9", "Caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    Bytes a = Original();
    std::fill(a.begin() + 32, a.begin() + 96, 0);
    std::copy(c.name.begin(), c.name.end(), a.begin() + 32);
    Bytes b = a;
    PutBe32(b, 0x0900, 0x00B20001);
    Patch made;
    PatchMakeReport report;
    ASSERT_EQ(MakePatch(ImageOf(a), ImageOf(b), {}, PatchScope::AllDifferences, &made, &report),
              PatchMakeResult::Made)
        << c.what;
    if (!c.held.empty()) {
      EXPECT_EQ(made.map.name, c.held) << c.what;
    }
    Patch read;
    PatchReadError error;
    ASSERT_EQ(ReadPatchText(PatchText(made), &read, &error), PatchReadResult::Read)
        << c.what << ": " << error.message;
    MapImage image = ImageOf(a);
    PatchRunReport run;
    ASSERT_EQ(Apply(image, {&read}, &run), PatchApplyResult::Applied) << c.what;
    EXPECT_FALSE(run.patches[0].nameDiffers) << c.what;
    EXPECT_EQ(ImageBytes(image), b) << c.what;
  }
}

TEST(PatchMake, ACatalogueLimitsThePatchToItsPlacesAndMergesOverlappingOnes) {
  const Bytes a = Original();
  Bytes b = a;
  PutBe32(b, 0x0900, 0x00B20001);
  b[0x0A05] ^= 1;  // inside both of two overlapping places
  const std::vector<PatchPlace> places = {
      {0x0900, 4, "[Weapons] Carbine"},
      {0x0A02, 4, "[Spawn Points] North"},
      {0x0A04, 4, "[Spawn Points] South"},
      {0x0B00, 4, "[Vehicles] Rover"},         // unchanged: no change
      {0xFFFFFF00, 4, "[Vehicles] Far away"},  // outside the image: never compared
  };
  const MapImage original = ImageOf(a);
  Patch patch;
  ASSERT_EQ(MakePatch(original, ImageOf(b), places, PatchScope::PlacesOnly, &patch, nullptr),
            PatchMakeResult::Made);
  ASSERT_EQ(patch.changes.size(), 2u);
  EXPECT_EQ(patch.changes[0].place, "[Weapons] Carbine");
  const PatchChange& merged = patch.changes[1];
  EXPECT_EQ(merged.offset, 0x0A02u);
  EXPECT_EQ(merged.before, Bytes(a.begin() + 0x0A02, a.begin() + 0x0A08));
  EXPECT_EQ(merged.after, Bytes(b.begin() + 0x0A02, b.begin() + 0x0A08));
  EXPECT_EQ(merged.place, "[Spawn Points] North, [Spawn Points] South");

  // A difference outside every place refuses the patch, naming it; PlacesAndOthers takes it.
  b[0x0C01] ^= 1;
  b[0x0C03] ^= 1;
  Patch untouched;
  untouched.title = "untouched";
  PatchMakeReport report;
  EXPECT_EQ(MakePatch(original, ImageOf(b), places, PatchScope::PlacesOnly, &untouched, &report),
            PatchMakeResult::OutsidePlaces);
  EXPECT_EQ(report.strayBytes, 2u);
  EXPECT_EQ(report.strayOffsets, (std::vector<std::uint32_t>{0x0C01, 0x0C03}));
  EXPECT_TRUE(untouched.changes.empty());
  ASSERT_EQ(MakePatch(original, ImageOf(b), places, PatchScope::PlacesAndOthers, &patch, &report),
            PatchMakeResult::Made);
  ASSERT_EQ(patch.changes.size(), 3u);
  EXPECT_EQ(patch.changes[2].offset, 0x0C00u);
  EXPECT_FALSE(patch.changes[2].place);
}

TEST(PatchMake, MapsOfAnotherClassOrLengthAreRefused) {
  const Bytes a = Original();
  Bytes otherClass = a;
  otherClass[kSizeClassOffset] = 1;
  Bytes longer = a;
  longer.push_back(0);
  Patch patch;
  EXPECT_EQ(
      MakePatch(ImageOf(a), ImageOf(otherClass), {}, PatchScope::AllDifferences, &patch, nullptr),
      PatchMakeResult::OtherClass);
  EXPECT_EQ(MakePatch(ImageOf(a), ImageOf(longer), {}, PatchScope::AllDifferences, &patch, nullptr),
            PatchMakeResult::OtherLength);
}

}  // namespace
}  // namespace orvane::test
