// set MAP -o OUT [--compress] [--catalogue INI] EDIT...
//
// Every EDIT is checked against the catalogue and the image before the first one is applied, and
// the file is written only when all of them hold, so a script never gets a half-edited map.
// Names match as the catalogue reader matches them (ASCII letter case ignored). A key listed more
// than once in its section is its first line, as every lookup in the window gives it; a note says
// so. Success prints nothing; the result is the file. A plain map saved compressed is compressed
// while it is read (map/map_stream.h), its edits made on the way, unless it replaces itself; a
// failure there is reported as the ordinary load or save reports it, and nothing is tried again.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_model.h"
#include "catalogue/edit_text.h"
#include "catalogue/profile_file.h"
#include "cli/commands.h"
#include "cli/edit_arg.h"
#include "cli/map_access.h"
#include "cli/output.h"
#include "map/map_edit.h"
#include "map/map_stream.h"
#include "platform/platform.h"

namespace orvane::cli {
namespace {

struct Options {
  std::string map;
  std::string out;
  bool compress = false;
  std::optional<std::string> level;  // with --compress
  std::optional<std::string> catalogue;
  std::vector<std::string> edits;           // exactly as typed
  std::vector<std::string> unusedEditSlot;  // never filled; see AddSetCommand
};

// The EDITs among the leftover arguments, in order. Before "--", a leftover that begins with "-"
// is an option nobody declared (an EDIT begins with "["); the first "--" only ends the options.
std::vector<std::string> TakeEdits(const CLI::App& app) {
  std::vector<std::string> edits;
  std::vector<std::string> unknown;
  bool optionsEnded = false;
  for (std::string& arg : app.remaining()) {
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.starts_with('-')) {
      unknown.push_back(std::move(arg));
    } else {
      edits.push_back(std::move(arg));
    }
  }
  if (!unknown.empty())
    throw CLI::ExtrasError(app.get_name(), std::move(unknown));
  if (edits.empty())
    throw CLI::RequiredError("EDIT");
  return edits;
}

DeflateOptions Deflate(const Options& options) {
  return DeflateOptionsFor(options.level.value_or("default"));
}

// The EDITs as parsed, in order; nothing when any is malformed (each one told).
std::optional<std::vector<EditArg>> ParseEdits(const std::vector<std::string>& arguments) {
  std::vector<EditArg> edits;
  bool malformed = false;
  for (const std::string& argument : arguments) {
    // Names are compared with the catalogue's own text, which is in the system's code page.
    const std::string text = platform::TextFromArgument(argument);
    std::optional<EditArg> edit = ParseEdit(text);
    if (!edit) {
      Diagnose("EDIT " + QuotedArgument(argument) +
               " is not of the form \"[S] K=[S2] K2\" or \"[S] K=0x<identifier>\"");
      malformed = true;
      continue;
    }
    edits.push_back(std::move(*edit));
  }
  if (malformed)
    return std::nullopt;
  return edits;
}

// The map the EDITs are made to: a plain map saved compressed elsewhere is streamed, every other
// one loaded whole. Only the header and the size are used until the save: all a stream has read
// so far.
struct SetSource {
  PlainMapStream stream;
  MapImage loaded;
  bool streaming = false;
  const MapImage& Image() const { return streaming ? stream.Image() : loaded; }
};

// Opens the map into `source`; false when it would not load (told).
bool OpenSource(const Options& options, ProgressMode progress, SetSource& source) {
  source.streaming = options.compress && MayStreamInto(options.map, options.out) &&
                     source.stream.Open(options.map) == StreamOpen::Plain;
  return source.streaming || LoadMap(source.loaded, options.map, progress) == MapLoadResult::Loaded;
}

// Finds the map's catalogue and reads it into `profile`; false when there is none (told).
bool FindCatalogue(const Options& options, const MapImage& image, CProfileFile& profile) {
  const CatalogueLocation catalogue =
      LocateCatalogue(options.catalogue, options.map, image.MapName(), &profile);
  if (catalogue.lookup == CatalogueLookup::Found)
    return true;
  Diagnose(DescribeMissingCatalogue(catalogue, image.MapName()));
  return false;
}

// Every EDIT as the place it writes and the identifier it gets; nothing when any is refused (each
// one told).
std::optional<std::vector<MapEdit>> ResolveEdits(const std::vector<EditArg>& edits,
                                                 CProfileFile& profile, const MapImage& image) {
  const std::shared_ptr<const CatalogueModel> model = profile.Model();
  std::vector<MapEdit> resolved;
  bool failed = false;
  for (const EditArg& edit : edits) {
    if (std::optional<MapEdit> r = ResolveEdit(edit, *model, image)) {
      resolved.push_back(*r);
    } else {
      failed = true;
    }
  }
  if (failed)
    return std::nullopt;
  return resolved;
}

// Applies the edits in order through the window's own edit type; each starts from what its place
// holds when its turn comes, since an earlier EDIT may have written the same place. The edit's
// text is only ever shown on a refusal, so the catalogue is asked for its labels only then.
// False at the first edit that does not apply (told).
bool ApplyInOrder(MapImage& loaded, const std::vector<MapEdit>& resolved,
                  const std::vector<EditArg>& edits, CProfileFile& profile) {
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    const MapEdit edit = MakeEdit(loaded, resolved[i].offset, resolved[i].after);
    if (ApplyEdit(loaded, edit) != EditApply::Applied) {
      Diagnose("EDIT " + Quoted(edits[i].text) + " could not be applied: " +
               Printable(EditText(edits[i].item.key, IdentifierLabel(profile, edit.before),
                                  edits[i].targetLabel)));
      return false;
    }
  }
  return true;
}

// Writes the edited map to OUT. A streamed map takes its edits on the way; its failure is told
// from the save's own report, as a failed load or a failed save, and nothing is tried again.
ExitCode SaveEdited(const Options& options, SetSource& source, const std::vector<MapEdit>& resolved,
                    ProgressMode progress) {
  if (source.streaming) {
    return SaveStreamed(source.stream, options.out, resolved, progress, Deflate(options)) ==
                   StreamSave::Saved
               ? ExitCode::Success
               : ExitCode::Failed;
  }
  const MapForm form = options.compress ? MapForm::Compressed : MapForm::Plain;
  if (SaveMap(source.loaded, options.out, form, progress, Deflate(options)) !=
      MapSaveResult::Saved) {
    return ExitCode::Failed;
  }
  return ExitCode::Success;
}

ExitCode RunSet(const Options& options) {
  const std::optional<std::vector<EditArg>> edits = ParseEdits(options.edits);
  if (!edits)
    return ExitCode::Usage;

  const ProgressMode progress = ProgressModeFor(false);
  SetSource source;
  if (!OpenSource(options, progress, source))
    return ExitCode::Failed;
  CProfileFile profile;
  // One command is one operation: it reads the catalogue once, however often it asks it.
  const CProfileFile::Hold hold(profile);
  if (!FindCatalogue(options, source.Image(), profile)) {
    Diagnose("nothing was written");
    return ExitCode::Failed;
  }
  const std::optional<std::vector<MapEdit>> resolved =
      ResolveEdits(*edits, profile, source.Image());
  if (!resolved ||
      (!source.streaming && !ApplyInOrder(source.loaded, *resolved, *edits, profile))) {
    Diagnose("nothing was written");
    return ExitCode::Failed;
  }
  return SaveEdited(options, source, *resolved, progress);
}

}  // namespace

// Help that shows EDIT as required, which TakeEdits makes it: CLI11 cannot be told so itself,
// since the EDIT positional is never filled (see below).
class SetHelpFormatter final : public CLI::Formatter {
 public:
  std::string make_option_usage(const CLI::Option* opt) const override {
    return IsEdit(opt) ? make_option_name(opt, true) + "..."
                       : CLI::Formatter::make_option_usage(opt);
  }
  std::string make_option_opts(const CLI::Option* opt) const override {
    return CLI::Formatter::make_option_opts(opt) + (IsEdit(opt) ? " " + get_label("REQUIRED") : "");
  }

 private:
  static bool IsEdit(const CLI::Option* opt) {
    return opt->get_positional() && opt->get_name() == "EDIT";
  }
};

// The EDITs are taken from the subcommand's leftover arguments, not through an option. CLI11
// reads an option value that starts with "[" and ends with "]" as a list: it strips the brackets
// and splits at commas, so "[X] y=[A] z]" would become another EDIT. The EDIT positional is still
// declared, so help shows it and "--" keeps its meaning. Its check refuses every value, and CLI11
// then leaves each one untouched among the leftovers.
Command AddSetCommand(CLI::App& parent) {
  auto options = std::make_shared<Options>();
  CLI::App* app = parent.add_subcommand(
      "set", "Write catalogue identifiers at catalogue places and save the map to OUT");
  app->add_option("MAP", options->map, "the map to edit")->required();
  app->add_option("-o,--output", options->out, "the file to write; may be MAP itself")
      ->required()
      ->check(NonEmptyPath());
  CLI::Option* compress = app->add_flag("--compress", options->compress,
                                        "save with the body compressed (default plain)");
  app->add_option("--level", options->level, kLevelHelp)
      ->type_name("LEVEL")
      ->check(DeflateLevelName())
      ->needs(compress);
  app->add_option("--catalogue", options->catalogue,
                  "the catalogue to use instead of looking for <map name>.ini")
      ->check(NonEmptyPath());
  app->add_option("EDIT", options->unusedEditSlot,
                  "\"[S] K=[S2] K2\": write the identifier of entry [S2] K2 (or a raw "
                  "identifier, \"[S] K=0x00B20001\") at the offset of item [S] K; applied in "
                  "order")
      ->check(
          CLI::Validator([](const std::string&) { return std::string("taken whole"); }, "", ""));
  app->formatter(std::make_shared<SetHelpFormatter>());
  app->validate_positionals();
  app->allow_extras();
  // MAP is checked here, not by a validator: with the positionals validated, CLI11 would hand an
  // empty MAP on to the EDIT slot and read the first EDIT as the map.
  app->parse_complete_callback([app, options] {
    if (options->map.empty())
      throw CLI::ValidationError("MAP", "an empty path names no file");
    options->edits = TakeEdits(*app);
  });
  return {app, [options] { return RunSet(*options); }};
}

}  // namespace orvane::cli
