// patch make ORIGINAL EDITED -o PATCH [--catalogue INI] [--title T] [--all]
//
// Without --catalogue the patch holds every 4-byte-aligned place where the two images differ,
// as `diff` finds them, labelled from ORIGINAL's catalogue when one is found. With --catalogue it
// holds only the catalogue's places, and a differing byte outside them refuses the patch; --all
// takes such bytes in too. A catalogue author who names the catalogue means to share only its
// edits, and a stray difference is most often a second, unmeant edit. Maps of different classes or
// lengths are refused: their offsets do not mean the same places.
#include <memory>
#include <optional>
#include <string>

#include "catalogue/labels.h"
#include "cli/commands.h"
#include "cli/map_access.h"
#include "cli/output.h"
#include "cli/patch_common.h"
#include "cli/place_labels.h"
#include "map/map_io.h"

namespace orvane::cli {
namespace {

struct Options {
  std::string original;
  std::string edited;
  std::string out;
  std::optional<std::string> catalogue;
  std::string title;
  bool all = false;
};

// A label as a patch holds it (PatchLabelText); none for none.
std::optional<std::string> PatchLabel(const std::optional<std::string>& label,
                                      std::size_t* dropped) {
  return label ? PatchLabelText(*label, dropped) : std::nullopt;
}

// The steps of RunMake, in order: check the title, load both maps and the labels, make the patch,
// label its changes, write it.

// False when the title holds a control character (told): a name may not hold one.
bool TitleIsPrintable(const std::string& title) {
  for (const char ch : title) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      Diagnose("the title " + QuotedArgument(title) +
               " holds a control character, which a name may "
               "not hold");
      return false;
    }
  }
  return true;
}

// Tells why MakePatch refused the two maps.
void DiagnoseRefusal(PatchMakeResult result, const PatchMakeReport& report, const Options& options,
                     const MapImage& original, const MapImage& edited) {
  switch (result) {
    case PatchMakeResult::Made:
      return;
    case PatchMakeResult::OtherClass:
      Diagnose("the maps are of different size classes (" + PrintablePath(options.original) + ": " +
               std::to_string(original.SizeClass()) + ", " + PrintablePath(options.edited) + ": " +
               std::to_string(edited.SizeClass()) + "), so their offsets are not the same places");
      return;
    case PatchMakeResult::OtherLength:
      Diagnose("the images differ in length (" + PrintablePath(options.original) + ": " +
               std::to_string(original.Size()) + " bytes, " + PrintablePath(options.edited) + ": " +
               std::to_string(edited.Size()) + " bytes), so they are not one map");
      return;
    case PatchMakeResult::OutsidePlaces: {
      std::string where;
      for (const std::uint32_t offset : report.strayOffsets)
        where += (where.empty() ? "" : ", ") + FormatOffsetText(offset);
      if (report.strayBytes > report.strayOffsets.size())
        where += ", ...";
      Diagnose("the maps differ outside the catalogue's places, in " +
               std::to_string(report.strayBytes) +
               (report.strayBytes == 1 ? " byte: " : " bytes: ") + where +
               "; --all takes those places into the patch too");
      return;
    }
  }
}

// Labels from ORIGINAL's catalogue: the place, and what its identifier was and becomes. A label
// no patch may hold is left out and counted in the warning.
void LabelChanges(Patch& patch, PlaceLabels& labels) {
  std::size_t dropped = 0;
  for (PatchChange& change : patch.changes) {
    change.place = PatchLabel(change.place, &dropped);
    if (change.before.size() != 4)
      continue;
    if (!change.place)
      change.place = PatchLabel(labels.ItemAt(change.offset), &dropped);
    if (!change.place)
      continue;
    change.from = PatchLabel(labels.EntryCarrying(ReadBe32(change.before.data())), &dropped);
    change.to = PatchLabel(labels.EntryCarrying(ReadBe32(change.after.data())), &dropped);
  }
  if (dropped > 0)
    Diagnose("warning: " + std::to_string(dropped) +
             (dropped == 1 ? " label was" : " labels were") +
             " left out: a catalogue name holds a control character");
}

ExitCode WritePatch(const Options& options, const Patch& patch) {
  platform::FileError error;
  const PatchWriteResult written = WritePatchFile(options.out, patch, &error);
  if (written != PatchWriteResult::Written) {
    DiagnoseLines({"cannot write the patch",
                   MapFailureLine(PatchWriteFailure(written, error, options.out), PrintablePath)});
    return ExitCode::Failed;
  }
  Diagnose(PrintablePath(options.out) + ": " + std::to_string(patch.changes.size()) +
           (patch.changes.size() == 1 ? " change" : " changes"));
  return ExitCode::Success;
}

ExitCode RunMake(const Options& options) {
  if (!TitleIsPrintable(options.title))
    return ExitCode::Usage;
  // A mistyped -o would otherwise replace a map the patch is made from, and the patch is of no
  // use without its original.
  for (const std::string* map : {&options.original, &options.edited}) {
    if (KnownSameFile(options.out, *map)) {
      Diagnose("-o " + PrintablePath(options.out) + " is the map " + PrintablePath(*map) +
               " itself: the patch would replace it; nothing was written");
      return ExitCode::Usage;
    }
  }
  const ProgressMode progress = ProgressModeFor(false);
  MapImage original;
  MapImage edited;
  if (LoadMap(original, options.original, progress) != MapLoadResult::Loaded ||
      LoadMap(edited, options.edited, progress) != MapLoadResult::Loaded) {
    Diagnose("nothing was written");
    return ExitCode::Failed;
  }
  PlaceLabels labels;
  const LabelsOpen opened = labels.Open(options.catalogue, options.original, original.MapName());
  if (opened == LabelsOpen::Failed) {
    Diagnose("nothing was written");
    return ExitCode::Failed;
  }

  std::vector<PatchPlace> places;
  PatchScope scope = PatchScope::AllDifferences;
  if (options.catalogue) {
    scope = options.all ? PatchScope::PlacesAndOthers : PatchScope::PlacesOnly;
    for (auto& [offset, label] : labels.Places())
      places.push_back({offset, 4, std::move(label)});
  }
  Patch patch;
  patch.title = options.title;
  PatchMakeReport report;
  const PatchMakeResult made = MakePatch(original, edited, places, scope, &patch, &report);
  if (made != PatchMakeResult::Made) {
    DiagnoseRefusal(made, report, options, original, edited);
    Diagnose("nothing was written");
    return ExitCode::Failed;
  }
  LabelChanges(patch, labels);
  if (patch.changes.empty())
    Diagnose("warning: the maps do not differ; the patch holds no change");
  return WritePatch(options, patch);
}

}  // namespace

Command AddPatchMakeCommand(CLI::App& patch) {
  auto options = std::make_shared<Options>();
  CLI::App* app = patch.add_subcommand(
      "make", "Write the patch that takes ORIGINAL to EDITED: every place where they differ");
  app->add_option("ORIGINAL", options->original, "the map as it was")
      ->required()
      ->check(NonEmptyPath());
  app->add_option("EDITED", options->edited, "the same map edited")
      ->required()
      ->check(NonEmptyPath());
  app->add_option("-o,--output", options->out, "the patch file to write")
      ->required()
      ->check(NonEmptyPath());
  app->add_option("--catalogue", options->catalogue,
                  "only this catalogue's places; any other difference refuses the patch")
      ->check(NonEmptyPath());
  app->add_option("--title", options->title, "the patch's title");
  app->add_flag("--all", options->all,
                "with --catalogue: take differences outside its places into the patch too");
  return {app, [options] { return RunMake(*options); }};
}

}  // namespace orvane::cli
