// Applying patches to a map image, and making a patch from two images.
//
// Applying is all or nothing: every change of every patch is judged first against the image as
// the earlier changes of the run leave it, and the image is written only when none of them is a
// conflict. The `before` bytes are the check; the map's CRC-32 and name are only hints, and a
// difference there is told, never refused. Judging runs on the image itself with a log of what it
// wrote, taken back on a refusal or a dry run, so that no copy of a map of hundreds of MiB is
// made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/map_image.h"
#include "map/patch_file.h"

namespace orvane {

// What a change meets at its place.
enum class ChangeState {
  Write,           // the place holds `before`: the change writes `after`
  AlreadyApplied,  // the place holds `after`: counted, nothing written
  Conflict,        // the place holds something else (the player's edit, another mod)
  Disagrees,       // an earlier patch of the run changes the place to other bytes
  OutsideImage,    // the change does not lie wholly inside the image
};

struct ChangeOutcome {
  std::size_t patch = 0;   // index into the patches given
  std::size_t change = 0;  // index into that patch's changes
  ChangeState state = ChangeState::Write;
  std::vector<std::uint8_t> held;  // what the place held when its turn came (empty outside)
  std::size_t otherPatch = 0;      // Disagrees: the earlier patch
};

// Why a patch does not fit the map as a whole, before any change is looked at.
enum class MapFit {
  Fits,
  OtherClass,  // the map's size class is not the patch's: refused
};

// What the map tells of each patch, beside its changes.
struct PatchNotes {
  MapFit fit = MapFit::Fits;
  bool crcDiffers = false;     // the image is not the one the patch was made on (forward only)
  bool nameDiffers = false;    // the map's stored name is not the patch's
  bool lengthDiffers = false;  // the header's expanded length is not the patch's
  std::size_t written = 0;
  std::size_t alreadyApplied = 0;
  std::size_t conflicts = 0;  // Conflict, Disagrees and OutsideImage
};

struct PatchRunReport {
  std::vector<ChangeOutcome> outcomes;  // every change of every patch, in run order
  std::vector<PatchNotes> patches;      // one per patch given
  std::uint32_t imageCrc32 = 0;         // of the image as it was before the run
};

enum class PatchDirection { Forward, Reverse };  // Reverse swaps `before` and `after`
enum class PatchRun { Apply, DryRun };

enum class PatchApplyResult {
  Applied,  // no conflict; with Apply the image holds every change (DryRun: it would)
  Refused,  // a conflict, a disagreement, a change outside the image or a map of another class;
            // the image is as it was
};

// ApplyPatches: judges the patches in order against `image` and, with PatchRun::Apply and no
// conflict, writes them. With DryRun, or on Refused, the image is exactly as it was. `report`
// gets every change's state and each patch's counts and notes.
PatchApplyResult ApplyPatches(MapImage& image, const std::vector<const Patch*>& patches,
                              PatchDirection direction, PatchRun run, PatchRunReport* report);

// A place to compare when making a patch from a catalogue: `length` bytes from `offset`.
struct PatchPlace {
  std::uint32_t offset = 0;
  std::uint32_t length = 4;
  std::string label;  // "[S] K"
};

enum class PatchScope {
  AllDifferences,   // every 4-byte-aligned place where the images differ (as diff finds them)
  PlacesOnly,       // the places given; any other differing byte refuses the patch
  PlacesAndOthers,  // the places given, and the aligned places of any other differing bytes
};

enum class PatchMakeResult {
  Made,
  OtherClass,     // the images' size classes differ
  OtherLength,    // the images' lengths differ
  OutsidePlaces,  // PlacesOnly: bytes differ outside every place
};

struct PatchMakeReport {
  std::uint64_t strayBytes = 0;             // OutsidePlaces: how many bytes
  std::vector<std::uint32_t> strayOffsets;  // OutsidePlaces: the first of them (up to 20)
};

// MakePatch: the changes that take `original` to `edited`, into `patch->changes` (sorted, never
// overlapping: places that overlap become one change over the bytes they cover), and the map
// block from `original` (its name, class, expanded length, CRC-32). Place labels come from the
// places given, joined by ", " where several places make one change. Bytes past the last whole
// 4-byte place of the image are one change of their own when they differ. Title and notes are
// left as they are. On anything but Made `*patch` is unchanged.
PatchMakeResult MakePatch(const MapImage& original, const MapImage& edited,
                          const std::vector<PatchPlace>& places, PatchScope scope, Patch* patch,
                          PatchMakeReport* report);

}  // namespace orvane
