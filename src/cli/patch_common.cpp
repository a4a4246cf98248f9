// A run is judged whole before anything is said of it, so that the words never claim a write the
// run then refused. Values shown are the patch's own bytes ("0x" and two digits a byte), since a
// change may be of any length, not only one identifier.
#include "cli/patch_common.h"

#include <string_view>

#include "catalogue/labels.h"
#include "cli/json_writer.h"
#include "cli/map_access.h"
#include "cli/output.h"
#include "platform/platform.h"

namespace orvane::cli {
namespace {

// These words are output: they appear in the dry run's table and as "state" in the JSON, so a
// reader of either depends on their spelling. The "?" is reached only by a value outside the
// listed states.
const char* StateWord(ChangeState state) {
  switch (state) {
    case ChangeState::Write:
      return "write";
    case ChangeState::AlreadyApplied:
      return "applied";
    case ChangeState::Conflict:
      return "conflict";
    case ChangeState::Disagrees:
      return "disagrees";
    case ChangeState::OutsideImage:
      return "outside";
  }
  return "?";
}

// The leading space belongs to the label, so a change without a place adds nothing after its
// offset.
std::string Label(const PatchChange& change) {
  return change.place ? " " + PrintableUtf8(*change.place) : std::string();
}

// Only a count of exactly 1 takes the singular: 0 gives "0 bytes", 1 gives "1 byte".
std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Overwrites the single character at index 1, so a text that starts with "0X" starts with "0x";
// the digits keep their form.
std::string Hex32Text(std::uint32_t value) {
  return FormatValueText(value).replace(1, 1, "x");
}

// The diagnostic for one change that stops the run.
std::string ConflictLine(const PatchRunOptions& options, const std::vector<Patch>& patches,
                         const ChangeOutcome& outcome, std::uint32_t imageSize) {
  // An outcome holds indexes, not pointers, so `patches` and `options.patches` must keep the order
  // in which the patches were applied.
  const PatchChange& change = patches[outcome.patch].changes[outcome.change];
  // `from` is what the map must hold and `to` what the run writes. For a change from 01 to 02, a
  // reversed run expects 02 and writes 01.
  const std::vector<std::uint8_t>& from = options.reverse ? change.after : change.before;
  const std::vector<std::uint8_t>& to = options.reverse ? change.before : change.after;
  std::string line = PrintablePath(options.patches[outcome.patch]) + ": " +
                     FormatOffsetText(change.offset) + Label(change) + ": ";
  switch (outcome.state) {
    case ChangeState::Conflict:
      return line + "the place holds " + PatchBytesText(outcome.held) + ", the patch expects " +
             PatchBytesText(from) + " (or " + PatchBytesText(to) + " when it is applied already)";
    // Here `held` is what the other patch changes the place to, not what the map file holds.
    case ChangeState::Disagrees:
      return line + "the patch changes the place to " + PatchBytesText(to) + ", but " +
             PrintablePath(options.patches[outcome.otherPatch]) + " changes it to " +
             PatchBytesText(outcome.held);
    case ChangeState::OutsideImage:
      return line + "the change's " + Counted(to.size(), "byte does", "bytes do") +
             " not lie inside the image of " + Counted(imageSize, "byte", "bytes");
    // Neither state stops a run, and NotesAndConflicts filters both out before calling.
    case ChangeState::Write:
    case ChangeState::AlreadyApplied:
      break;
  }
  return line;
}

// For Write and AlreadyApplied the state itself tells what the place holds, so the bytes come from
// the patch: the expected side for one, the written side for the other. Outside the image there is
// nothing to show, and the empty text becomes "-" in the table and null in the JSON.
std::string HeldText(const PatchRunOptions& options, const PatchChange& change,
                     const ChangeOutcome& outcome) {
  switch (outcome.state) {
    case ChangeState::Write:
      return PatchBytesText(options.reverse ? change.after : change.before);
    case ChangeState::AlreadyApplied:
      return PatchBytesText(options.reverse ? change.before : change.after);
    case ChangeState::Conflict:
    case ChangeState::Disagrees:
      return PatchBytesText(outcome.held);
    case ChangeState::OutsideImage:
      break;
  }
  return {};
}

void WriteJson(const PatchRunOptions& options, const std::vector<Patch>& patches,
               const PatchRunReport& report, bool written) {
  // The outcomes are one flat list over all patches, while the JSON nests changes under their
  // patch. Each patch therefore collects its own text and its own separator, which turns from a
  // line feed into a comma and a line feed after its first change.
  std::vector<std::string> changes(patches.size());
  std::vector<const char*> separators(patches.size(), "\n");
  for (const ChangeOutcome& outcome : report.outcomes) {
    const PatchChange& change = patches[outcome.patch].changes[outcome.change];
    JsonObject object;
    object.Number("offset", change.offset)
        .Number("length", change.before.size())
        .String("state", StateWord(outcome.state))
        .StringOrNull("place", change.place);
    const std::string held = HeldText(options, change, outcome);
    if (held.empty())
      object.Null("holds");
    else
      object.String("holds", held);
    object.String("expects", PatchBytesText(options.reverse ? change.after : change.before))
        .String("writes", PatchBytesText(options.reverse ? change.before : change.after));
    // `otherPatch` is used for this state alone, here as in ConflictLine.
    if (outcome.state == ChangeState::Disagrees)
      object.String("other_patch", options.patches[outcome.otherPatch]);
    changes[outcome.patch] += separators[outcome.patch] + object.Text();
    separators[outcome.patch] = ",\n";
  }
  std::string list = "[";
  const char* separator = "\n";
  for (std::size_t p = 0; p < patches.size(); ++p) {
    // `report.patches` is read by the same index as `patches`, one entry for each patch.
    const PatchNotes& notes = report.patches[p];
    JsonObject object;
    // "to_write" is the count the run arrived at, "written" what reached a file. A dry run with 3
    // changes to make gives 3 and 0, and so does a refused run with that count.
    object.String("patch", options.patches[p])
        .String("title", patches[p].title)
        .Bool("fits", notes.fit == MapFit::Fits)
        .Bool("crc_differs", notes.crcDiffers)
        .Bool("name_differs", notes.nameDiffers)
        .Number("written", written ? notes.written : 0)
        .Number("to_write", notes.written)
        .Number("already_applied", notes.alreadyApplied)
        .Number("conflicts", notes.conflicts)
        .Raw("changes", changes[p].empty() ? "[]" : "[" + changes[p] + "\n]");
    list += separator + object.Text();
    separator = ",\n";
  }
  // With no patches the brackets close at once as "[]", with no empty line between them.
  list += patches.empty() ? "]" : "\n]";
  JsonObject top;
  // "applied" is true only after a successful save. An empty output path is what makes a run dry,
  // so "dry_run" is derived from it.
  top.Bool("applied", written)
      .Bool("dry_run", options.out.empty())
      .Bool("reverse", options.reverse)
      .String("image_crc32", Hex32Text(report.imageCrc32))
      .Raw("patches", list);
  WriteResult(top.Text() + "\n");
}

}  // namespace

// Compares the identity the file system gives, not the text of the paths, so two spellings of one
// file match. False also covers "cannot tell": an output file that does not exist yet fails
// StatFile and matches nothing.
bool KnownSameFile(const std::string& a, const std::string& b) {
  platform::FileStamp first;
  platform::FileStamp second;
  if (platform::Os().StatFile(a, &first) != platform::FileResult::Ok ||
      platform::Os().StatFile(b, &second) != platform::FileResult::Ok) {
    return false;
  }
  // Device and inode both 0 are taken as no identity. Without this test two unrelated files that
  // both report zeros would count as the same file.
  const bool known =
      (first.device != 0 || first.inode != 0) && (second.device != 0 || second.inode != 0);
  return known && first.device == second.device && first.inode == second.inode;
}

// A bad file does not end the loop, so one run reports every patch that cannot be read. On Failed
// the vector still has an entry for each path, and the caller must not use it.
ExitCode ReadPatches(const std::vector<std::string>& paths, std::vector<Patch>& patches) {
  bool failed = false;
  patches.clear();
  patches.reserve(paths.size());
  for (const std::string& path : paths) {
    Patch patch;
    PatchReadError error;
    if (ReadPatchFile(path, &patch, &error) != PatchReadResult::Read) {
      Diagnose(PatchReadErrorLine(path, error, PrintablePath));
      failed = true;
    }
    patches.push_back(std::move(patch));
  }
  return failed ? ExitCode::Failed : ExitCode::Success;
}

namespace {

// The steps of RunPatches, in order: read the patches, load the map, apply (or try) them, tell
// the notes and conflicts, list the dry run's changes, save, tell the summary.

// What a run tells on standard error before its result: a patch for another size class, a patch
// made on another map or on another copy of it, and every change that does not apply.
std::string NotesAndConflicts(const PatchRunOptions& options, const std::vector<Patch>& patches,
                              const PatchRunReport& report, const MapImage& image) {
  // Each line brings its own prefix and line feed, because WriteDiagnosticText adds neither.
  std::string lines;
  for (std::size_t p = 0; p < patches.size(); ++p) {
    const PatchNotes& notes = report.patches[p];
    const std::string name = PrintablePath(options.patches[p]);
    // For another size class this one line is the whole story; notes on the name or the CRC would
    // add nothing.
    if (notes.fit == MapFit::OtherClass) {
      lines += "orvane-cli: " + name + ": the patch is for a map of size class " +
               std::to_string(patches[p].map.sizeClass) + "; " + PrintablePath(options.map) +
               " is of size class " + std::to_string(image.SizeClass()) + "\n";
      continue;
    }
    if (notes.nameDiffers)
      lines += "orvane-cli: note: " + name + ": the patch was made on the map " +
               QuotedArgument(patches[p].map.name) + "; this map is " +
               QuotedArgument(PatchMapName(image.MapName())) + "\n";
    // The note is for a map that differs yet still takes the patch. A patch already applied in
    // full is left out, since its own changes make the CRC differ: with 3 changes, 3 already
    // applied gives no note, 2 may give one.
    if (notes.crcDiffers && notes.conflicts == 0 &&
        notes.alreadyApplied < patches[p].changes.size())
      lines += "orvane-cli: note: " + name +
               ": the map differs elsewhere from the copy the patch was made on (image CRC-32 " +
               Hex32Text(report.imageCrc32) + ", the patch's " +
               Hex32Text(patches[p].map.imageCrc32) +
               "); every place the patch changes holds what it expects\n";
  }
  for (const ChangeOutcome& outcome : report.outcomes) {
    if (outcome.state != ChangeState::Write && outcome.state != ChangeState::AlreadyApplied)
      lines += "orvane-cli: " + ConflictLine(options, patches, outcome, image.Size()) + "\n";
  }
  return lines;
}

// A dry run's result: one line a change, with its patch, place, state, what the map holds and
// what the change writes.
void WriteDryRunTable(const PatchRunOptions& options, const std::vector<Patch>& patches,
                      const PatchRunReport& report) {
  std::string out;
  for (const ChangeOutcome& outcome : report.outcomes) {
    const PatchChange& change = patches[outcome.patch].changes[outcome.change];
    const std::string held = HeldText(options, change, outcome);
    // Tabs separate the columns. The path and the place are escaped, so a tab inside either is
    // shown as \x09 and cannot shift a column.
    out += PrintablePath(options.patches[outcome.patch]) + "\t" + FormatOffsetText(change.offset) +
           "\t" + StateWord(outcome.state) + "\t" + (held.empty() ? "-" : held) + "\t" +
           PatchBytesText(options.reverse ? change.before : change.after) + "\t" +
           (change.place ? PrintableUtf8(*change.place) : "-") + "\n";
    // Handing over the text past 65536 bytes keeps a run with very many changes from building its
    // whole table here.
    if (out.size() > (1u << 16)) {
      WriteResult(out);
      out.clear();
    }
  }
  // WriteResult may hold this last piece back; it reaches standard output at the latest when
  // FinishResult runs.
  WriteResult(out);
}

// The last lines of a run that applies: each patch's changes written (or to write) and those
// already applied.
std::string Summary(const PatchRunOptions& options, const std::vector<Patch>& patches,
                    const PatchRunReport& report, bool dryRun) {
  std::string summary;
  for (std::size_t p = 0; p < patches.size(); ++p) {
    const PatchNotes& notes = report.patches[p];
    // A line reads, for example, "2 changes written, 1 already applied". Only the first count
    // takes its wording from `dryRun`.
    summary += "orvane-cli: " + PrintablePath(options.patches[p]) + ": " +
               Counted(notes.written, dryRun ? "change to write" : "change written",
                       dryRun ? "changes to write" : "changes written") +
               ", " + std::to_string(notes.alreadyApplied) + " already applied\n";
  }
  return summary;
}

}  // namespace

// Serves both `patch apply` and `patch check`: the latter never sets `out`, and an empty `out`
// means a dry run. Usage is returned for an output that is one of the patches, Failed when a file
// cannot be read or saved or the patches are refused, and Success otherwise.
ExitCode RunPatches(const PatchRunOptions& options) {
  const bool dryRun = options.out.empty();
  // The map would take the place of a patch being applied: refused before anything is read.
  for (const std::string& patch : options.patches) {
    // Files are compared by identity, so a patch reached through another spelling of its path is
    // caught as well.
    if (!dryRun && KnownSameFile(options.out, patch)) {
      Diagnose("-o " + PrintablePath(options.out) + " is the patch " + PrintablePath(patch) +
               " itself: the map would replace it; nothing was written");
      return ExitCode::Usage;
    }
  }
  std::vector<Patch> patches;
  // All patches are read before the map is loaded, so a bad patch file ends the run without the
  // cost of a load.
  if (ReadPatches(options.patches, patches) != ExitCode::Success) {
    Diagnose("nothing was written");
    return ExitCode::Failed;
  }
  MapImage image;
  if (LoadMap(image, options.map, ProgressModeFor(options.json)) != MapLoadResult::Loaded)
    return ExitCode::Failed;

  // These pointers go into `patches`, which must not grow or be moved while `run` is in use. The
  // order is that of the command line, which the indexes in the report refer to.
  std::vector<const Patch*> run;
  for (const Patch& patch : patches)
    run.push_back(&patch);
  PatchRunReport report;
  // The patches change the image in memory; the output file is touched only by SaveMap below.
  const PatchApplyResult result =
      ApplyPatches(image, run, options.reverse ? PatchDirection::Reverse : PatchDirection::Forward,
                   dryRun ? PatchRun::DryRun : PatchRun::Apply, &report);

  // Written for every outcome and with --json too; it goes to standard error, so the JSON on
  // standard output stays whole.
  WriteDiagnosticText(NotesAndConflicts(options, patches, report, image));
  if (dryRun && !options.json)
    WriteDryRunTable(options, patches, report);

  bool written = false;
  if (result == PatchApplyResult::Applied && !dryRun) {
    const MapForm form = options.compress ? MapForm::Compressed : MapForm::Plain;
    // SaveMap has told the reason. Returning here means that neither JSON nor summary follows a
    // failed save, so nothing claims a write.
    if (SaveMap(image, options.out, form, ProgressModeFor(options.json)) != MapSaveResult::Saved)
      return ExitCode::Failed;
    written = true;
  }
  // Comes before the refusal is judged, so a refused run still prints its JSON, with "applied"
  // false and the state of each change.
  if (options.json)
    WriteJson(options, patches, report, written);

  if (result == PatchApplyResult::Refused) {
    Diagnose(dryRun ? "the patches do not apply cleanly" : "nothing was written");
    return ExitCode::Failed;
  }
  // Reached only when the patches were not refused and any save succeeded, which is what makes the
  // words "changes written" true.
  WriteDiagnosticText(Summary(options, patches, report, dryRun));
  return ExitCode::Success;
}

}  // namespace orvane::cli
