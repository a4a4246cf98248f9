// set MAP -o OUT [--compress] [--catalogue INI] EDIT...
//
// Every EDIT is checked against the catalogue and the image before the first one is applied, and
// the file is written only when all of them hold, so a script never gets a half-edited map.
// Names match as the catalogue reader matches them (ASCII letter case ignored). A key listed more
// than once in its section is refused: the catalogue cannot say which of its places is meant.
// Success prints nothing; the result is the file. A plain map saved compressed is compressed while
// it is read (map/map_stream.h), its edits made on the way; that way writes nothing when it fails,
// and the command then runs the ordinary way, which reports what fails.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/profile_file.h"
#include "cli/commands.h"
#include "cli/edit_arg.h"
#include "cli/map_access.h"
#include "cli/output.h"
#include "map/map_stream.h"
#include "platform/platform.h"

namespace orvane::cli {
namespace {

struct Options {
  std::string map;
  std::string out;
  bool compress = false;
  std::optional<std::string> catalogue;
  std::vector<std::string> edits;
};

enum class EntryFind { Found, Missing, Repeated };

struct FoundEntry {
  EntryFind find = EntryFind::Missing;
  std::size_t occurrences = 0;
  std::string value;  // the value as the reader looks it up
};

// The entry named `parts` in the parsed catalogue.
FoundEntry FindEntry(const std::vector<ProfileSection>& sections, const ChoiceParts& parts) {
  FoundEntry found;
  const NoCaseEqual same;
  const auto section = std::find_if(sections.begin(), sections.end(), [&](const ProfileSection& s) {
    return same(s.name, parts.section);
  });
  if (section == sections.end())
    return found;
  for (const std::string& line : section->lines) {
    const std::optional<std::string_view> key = EntryLineKey(line);
    if (key && same(*key, parts.key))
      ++found.occurrences;
  }
  if (found.occurrences == 0)
    return found;
  found.find = found.occurrences == 1 ? EntryFind::Found : EntryFind::Repeated;
  if (const std::string* value = section->FindValue(parts.key))
    found.value = *value;
  return found;
}

struct ResolvedEdit {
  std::uint32_t offset = 0;
  std::uint32_t identifier = 0;
};

// The place and identifier of one EDIT, or nullopt after a diagnostic naming the EDIT.
std::optional<ResolvedEdit> ResolveEdit(const EditArg& edit,
                                        const std::vector<ProfileSection>& sections,
                                        const MapImage& image) {
  const std::string itemLabel = Printable(ChoiceLabel(edit.item.section, edit.item.key));
  const std::string targetLabel = Printable(edit.targetLabel);
  const auto fail = [&](const std::string& why) {
    Diagnose("EDIT " + Quoted(edit.text) + ": " + why);
    return std::nullopt;
  };

  const FoundEntry item = FindEntry(sections, edit.item);
  if (item.find == EntryFind::Missing)
    return fail("the catalogue has no item " + itemLabel);
  if (item.find == EntryFind::Repeated) {
    return fail("the item " + itemLabel + " is listed " + std::to_string(item.occurrences) +
                " times in its section, so its place is ambiguous");
  }
  const EntryValue place = ScanEntryValue(item.value);
  if (!place.Usable()) {
    return fail("the item " + itemLabel + " has no usable value (" + Quoted(item.value) +
                " is not \"0x<offset>, 0x<identifier>\")");
  }
  if (!image.HoldsDword(place.offset)) {
    return fail("the offset " + OffsetText(place.offset) + " of " + itemLabel +
                " lies outside the map image of " + std::to_string(image.Size()) + " bytes");
  }

  const FoundEntry target = FindEntry(sections, edit.target);
  if (target.find == EntryFind::Missing)
    return fail("the catalogue has no entry " + targetLabel);
  if (target.find == EntryFind::Repeated) {
    return fail("the entry " + targetLabel + " is listed " + std::to_string(target.occurrences) +
                " times in its section, so its identifier is ambiguous");
  }
  const EntryValue choice = ScanEntryValue(target.value);
  if (!choice.Usable()) {
    return fail("the entry " + targetLabel + " has no usable value (" + Quoted(target.value) +
                " is not \"0x<offset>, 0x<identifier>\")");
  }
  return ResolvedEdit{place.offset, choice.identifier};
}

enum class Overlap { Allowed, Refused };

ExitCode RunSet(const Options& options, Overlap overlap = Overlap::Allowed) {
  std::vector<EditArg> edits;
  bool malformed = false;
  for (const std::string& argument : options.edits) {
    // Names are compared with the catalogue's own text, which is in the system's code page.
    const std::string text = platform::TextFromArgument(argument);
    std::optional<EditArg> edit = ParseEdit(text);
    if (!edit) {
      Diagnose("EDIT " + Quoted(text) + " is not of the form \"[S] K=[S2] K2\"");
      malformed = true;
      continue;
    }
    edits.push_back(std::move(*edit));
  }
  if (malformed)
    return ExitCode::Usage;

  const ProgressMode progress = ProgressModeFor(false);
  PlainMapStream stream;
  const bool streaming = overlap == Overlap::Allowed && options.compress &&
                         stream.Open(options.map) == StreamOpen::Plain;
  MapImage loaded;
  if (!streaming && LoadMap(loaded, options.map, progress) != MapLoadResult::Loaded)
    return ExitCode::Failed;
  // Only the header and the size are used until the save: all a stream has read so far.
  const MapImage& image = streaming ? stream.Image() : loaded;
  const CatalogueLocation catalogue =
      LocateCatalogue(options.catalogue, options.map, image.MapName());
  if (catalogue.lookup != CatalogueLookup::Found) {
    Diagnose(DescribeMissingCatalogue(catalogue, image.MapName()));
    Diagnose("nothing was written");
    return ExitCode::Failed;
  }

  CProfileFile profile;
  profile.SetPath(catalogue.path);
  const std::vector<ProfileSection>& sections = profile.ParsedSections();
  std::vector<ResolvedEdit> resolved;
  bool failed = false;
  for (const EditArg& edit : edits) {
    if (std::optional<ResolvedEdit> r = ResolveEdit(edit, sections, image)) {
      resolved.push_back(*r);
    } else {
      failed = true;
    }
  }
  if (failed) {
    Diagnose("nothing was written");
    return ExitCode::Failed;
  }

  if (streaming) {
    std::vector<DwordPatch> patches;
    for (const ResolvedEdit& edit : resolved)
      patches.push_back({edit.offset, edit.identifier});
    ProgressBar bar(progress, "saving");
    const StreamSave saved = stream.SaveCompressed(options.out, patches, {}, bar.Callback());
    bar.Finish();
    if (saved == StreamSave::Saved)
      return ExitCode::Success;
    stream.Release();
    return RunSet(options, Overlap::Refused);
  }
  for (const ResolvedEdit& edit : resolved)
    loaded.WriteMapDword(edit.offset, edit.identifier);
  const SaveForm form = options.compress ? SaveForm::Compressed : SaveForm::Plain;
  if (SaveMap(loaded, options.out, form, progress) != MapSaveResult::Saved) {
    return ExitCode::Failed;
  }
  return ExitCode::Success;
}

}  // namespace

Command AddSetCommand(CLI::App& parent) {
  auto options = std::make_shared<Options>();
  CLI::App* app = parent.add_subcommand(
      "set", "Write catalogue identifiers at catalogue places and save the map to OUT");
  app->add_option("MAP", options->map, "the map to edit")->required();
  app->add_option("-o,--output", options->out, "the file to write; may be MAP itself")->required();
  app->add_flag("--compress", options->compress, "save with the body compressed (default plain)");
  app->add_option("--catalogue", options->catalogue,
                  "the catalogue to use instead of looking for <map name>.ini");
  app->add_option("EDIT", options->edits,
                  "\"[S] K=[S2] K2\": write the identifier of entry [S2] K2 at the offset of "
                  "item [S] K; applied in order")
      ->required();
  return {app, [options] { return RunSet(*options); }};
}

}  // namespace orvane::cli
