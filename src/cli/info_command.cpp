// info MAP [--json]: what the header says and what the load made of it.
//
// Besides the fields scripts rely on, it names the catalogue the window would use ("catalogue",
// null when there is none), and says on standard error where it looked, as `items` does.
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/map_access.h"
#include "cli/output.h"
#include "platform/platform.h"

namespace orvane::cli {
namespace {

struct Options {
  std::string map;
  bool json = false;
};

// The length of the file at `path`, or nullopt after a diagnostic saying why not.
std::optional<std::uint64_t> FileLengthOf(const std::string& path) {
  platform::Platform& os = platform::Os();
  platform::FileError error;
  std::uint64_t length = 0;
  const platform::FileHandle file = os.OpenForRead(path, &error);
  const bool known =
      file != platform::kNoFile && os.FileLength(file, &length, &error) == platform::FileResult::Ok;
  if (file != platform::kNoFile)
    os.Close(file, nullptr);
  if (known)
    return length;
  Diagnose("cannot read the length of " + PrintablePath(path) + ": " + os.ErrorText(error.code));
  return std::nullopt;
}

ExitCode RunInfo(const Options& options) {
  MapImage image;
  MapLoadReport report;
  if (LoadMap(image, options.map, ProgressModeFor(options.json), &report) !=
      MapLoadResult::Loaded) {
    return ExitCode::Failed;
  }
  const std::optional<std::uint64_t> fileLength = FileLengthOf(options.map);
  if (!fileLength)
    return ExitCode::Failed;
  const std::string_view name = image.MapName();
  const char* form = report.form == MapForm::Compressed ? "compressed" : "plain";
  const CatalogueLocation catalogue = LocateCatalogue(std::nullopt, options.map, name);
  const bool found = catalogue.lookup == CatalogueLookup::Found;
  if (!found)
    Diagnose(DescribeMissingCatalogue(catalogue, name));

  if (options.json) {
    JsonObject object;
    object.String("name", name)
        .String("form", form)
        .Number("file_length", *fileLength)
        .Number("expanded_length", image.ExpandedLength())
        .Number("size_class", image.SizeClass())
        .Number("image_length", image.Size())
        .Number("trailing_bytes", report.trailingBytes);
    if (found) {
      object.String("catalogue", catalogue.path);
    } else {
      object.Null("catalogue");
    }
    WriteResult(object.Text() + "\n");
  } else {
    std::string text;
    text += "name: " + Printable(name) + "\n";
    text += std::string("form: ") + form + "\n";
    text += "file_length: " + std::to_string(*fileLength) + "\n";
    text += "expanded_length: " + std::to_string(image.ExpandedLength()) + "\n";
    text += "size_class: " + std::to_string(image.SizeClass()) + "\n";
    text += "image_length: " + std::to_string(image.Size()) + "\n";
    text += "trailing_bytes: " + std::to_string(report.trailingBytes) + "\n";
    text += "catalogue: " + (found ? PrintablePath(catalogue.path) : std::string("-")) + "\n";
    WriteResult(text);
  }
  // The map's fields stand, but a catalogue that is there and cannot be read is a failure.
  return catalogue.lookup == CatalogueLookup::Unreadable ? ExitCode::Failed : ExitCode::Success;
}

}  // namespace

Command AddInfoCommand(CLI::App& parent) {
  auto options = std::make_shared<Options>();
  CLI::App* app = parent.add_subcommand(
      "info", "Show a map's name, form, file length, expanded length, size class and image length");
  app->add_option("MAP", options->map, "the map file")->required()->check(NonEmptyPath());
  app->add_flag("--json", options->json, "print one JSON object instead of text");
  return {app, [options] { return RunInfo(*options); }};
}

}  // namespace orvane::cli
