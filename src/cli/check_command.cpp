// check INI [--map MAP] [--json]: what the reader and the value scan make of every line of a
// catalogue, for its author.
//
// The findings come from CheckCatalogue, the same analysis the window shows, so the tool adds
// only their form: one line each, "INI:LINE: severity: code: [S] K: message", which editors and
// build logs know how to jump to. The exit status says whether any error was found, so that a
// modding project can run the check in its own builds.
#include <memory>
#include <optional>
#include <string>

#include "catalogue/catalogue_check.h"
#include "catalogue/labels.h"
#include "catalogue/profile_file.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/map_access.h"
#include "cli/output.h"

namespace orvane::cli {
namespace {

struct Options {
  std::string catalogue;
  std::optional<std::string> map;
  bool json = false;
};

std::string JsonFinding(const CatalogueFinding& finding) {
  JsonObject object;
  object.Number("line", finding.line)
      .String("severity", FindingSeverityName(finding.severity))
      .String("code", FindingCodeName(finding.code))
      .String("message", finding.message)
      .StringOrNull("section", finding.section)
      .StringOrNull("key", finding.key);
  return object.Text();
}

std::string TextFinding(const std::string& path, const CatalogueFinding& finding) {
  std::string line = PrintablePath(path) + ":" + std::to_string(finding.line) + ": ";
  line += FindingSeverityName(finding.severity);
  line += ": ";
  line += FindingCodeName(finding.code);
  line += ": ";
  if (finding.section && finding.key)
    line += Printable(ChoiceLabel(*finding.section, *finding.key)) + ": ";
  line += Printable(finding.message);
  line += "\n";
  return line;
}

std::string Counted(std::size_t count, std::string_view what) {
  return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

ExitCode RunCheck(const Options& options) {
  // Read once, here: the check works on the text itself, so no reader needs to read it first.
  std::string text;
  platform::FileError error;
  const ProfileRead read = ReadProfileText(options.catalogue, &text, &error);
  if (read != ProfileRead::Read) {
    Diagnose("cannot read the catalogue " + PrintablePath(options.catalogue) + ": " +
             ProfileReadReason(read, error));
    return ExitCode::Failed;
  }
  MapImage image;
  if (options.map &&
      LoadMap(image, *options.map, ProgressModeFor(options.json)) != MapLoadResult::Loaded) {
    return ExitCode::Failed;
  }
  const std::vector<CatalogueFinding> findings =
      CheckCatalogue(text, options.map ? &image : nullptr);

  std::string out;
  if (options.json) {
    out = "[";
    const char* separator = "\n";
    for (const CatalogueFinding& finding : findings) {
      out += separator + JsonFinding(finding);
      separator = ",\n";
    }
    out += findings.empty() ? "]\n" : "\n]\n";
  } else {
    for (const CatalogueFinding& finding : findings)
      out += TextFinding(options.catalogue, finding);
  }
  WriteResult(out);

  const std::size_t errors = CountFindings(findings, FindingSeverity::Error);
  const std::size_t warnings = CountFindings(findings, FindingSeverity::Warning);
  // Counted even when there is nothing to count, so a clean check says it ran.
  Diagnose(PrintablePath(options.catalogue) + ": " + Counted(errors, "error") + ", " +
           Counted(warnings, "warning"));
  return errors > 0 ? ExitCode::Failed : ExitCode::Success;
}

}  // namespace

Command AddCheckCommand(CLI::App& parent) {
  auto options = std::make_shared<Options>();
  CLI::App* app = parent.add_subcommand(
      "check",
      "Report every catalogue line the reader or the value scan does not take as its author "
      "most likely meant: line, severity, code and what is done with it. Exits 1 when any "
      "error is found");
  app->add_option("INI", options->catalogue, "the catalogue file to check")
      ->required()
      ->check(NonEmptyPath());
  app->add_option("--map", options->map,
                  "also check the catalogue against this map: offsets outside it, values no "
                  "entry carries, overlapping and unaligned places")
      ->check(NonEmptyPath());
  app->add_flag("--json", options->json,
                "print one JSON array of findings (line, severity, code, message, section, key)");
  return {app, [options] { return RunCheck(*options); }};
}

}  // namespace orvane::cli
