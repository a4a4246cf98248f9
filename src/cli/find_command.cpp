// find MAP ID... [--aligned] [--catalogue INI] [--json]: every offset of the image at which an
// identifier is stored, most significant byte first, with the item whose place it is.
//
// An identifier is typed as the catalogue writes it, in hexadecimal with or without "0x". Hits
// are written as they are found, in pieces, so that a search for a common value answers at once
// and holds no list of hundreds of millions of offsets.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/entry_value.h"
#include "catalogue/labels.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/map_access.h"
#include "cli/output.h"
#include "cli/place_labels.h"
#include "map/map_scan.h"

namespace orvane::cli {
namespace {

struct Options {
  std::string map;
  std::vector<std::string> identifiers;
  bool aligned = false;
  std::optional<std::string> catalogue;
  bool json = false;
  bool exitCode = false;
  Answer found = Answer::No;  // set by the run: Yes once any identifier is found
};

// An identifier as typed: "0x" or "0X" and one to eight hexadecimal digits, or the digits alone.
std::optional<std::uint32_t> ParseIdentifier(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X"))
    text.remove_prefix(2);
  if (text.empty() || text.size() > kMaxHexDigits)
    return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0)
      return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

ExitCode RunFind(Options& options) {
  std::vector<std::uint32_t> identifiers;
  for (const std::string& text : options.identifiers) {
    const std::uint32_t value = *ParseIdentifier(text);  // checked while parsing
    if (std::find(identifiers.begin(), identifiers.end(), value) == identifiers.end())
      identifiers.push_back(value);
  }
  MapImage image;
  if (LoadMap(image, options.map, ProgressModeFor(options.json)) != MapLoadResult::Loaded)
    return ExitCode::Failed;
  PlaceLabels labels;
  if (labels.Open(options.catalogue, options.map, image.MapName()) == LabelsOpen::Failed)
    return ExitCode::Failed;

  std::string out;  // one hit's text, handed to the result as soon as it is made
  const char* separator = "\n";
  if (options.json)
    WriteResult("[");
  bool any = false;
  for (const std::uint32_t identifier : identifiers) {
    std::uint64_t hits = 0;
    FindDword(image.Data(), image.Size(), identifier,
              options.aligned ? ScanAlignment::Four : ScanAlignment::Any,
              [&](std::uint32_t offset) {
                ++hits;
                out.clear();
                const std::optional<std::string> item = labels.ItemAt(offset);
                if (options.json) {
                  JsonObject object;
                  object.Number("identifier", identifier)
                      .Number("offset", offset)
                      .StringOrNull("item", item);
                  out += separator + object.Text();
                  separator = ",\n";
                } else {
                  out += FormatValueText(identifier);
                  out += '\t';
                  out += FormatOffsetText(offset);
                  out += '\t';
                  out += item ? Printable(*item) : "-";
                  out += '\n';
                }
                WriteResult(out);
              });
    any = any || hits > 0;
    if (hits == 0)
      Diagnose("no " + std::string(options.aligned ? "aligned " : "") + "place holds " +
               FormatOffsetText(identifier));
  }
  if (options.json)
    WriteResult(any ? "\n]\n" : "]\n");
  options.found = any ? Answer::Yes : Answer::No;
  return ExitCode::Success;
}

}  // namespace

Command AddFindCommand(CLI::App& parent) {
  auto options = std::make_shared<Options>();
  CLI::App* app = parent.add_subcommand(
      "find",
      "List every offset of the map's image at which an identifier is stored (most significant "
      "byte first), with the catalogue item whose place it is");
  app->add_option("MAP", options->map, "the map file")->required()->check(NonEmptyPath());
  app->add_option("ID", options->identifiers,
                  "an identifier in hexadecimal, with or without 0x (up to 8 digits)")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& text) {
            return ParseIdentifier(text) ? std::string()
                                         : "not an identifier (up to 8 hexadecimal digits, "
                                           "with or without 0x): " +
                                               QuotedArgument(text);
          },
          "", ""));
  app->add_flag("--aligned", options->aligned, "keep only offsets divisible by 4");
  app->add_option("--catalogue", options->catalogue,
                  "the catalogue to use instead of looking for <map name>.ini")
      ->check(NonEmptyPath());
  app->add_flag("--json", options->json,
                "print one JSON array of hits (identifier, offset, item) instead of text");
  AddExitCodeFlag(*app, options->exitCode, "0 when any identifier is found, 1 when none is");
  return {app, [options] { return RunFind(*options); },
          [options](ExitCode code) {
            return options->exitCode ? AnswerStatus(code, options->found) : ToStatus(code);
          }};
}

}  // namespace orvane::cli
