// items MAP [--catalogue INI] [--json]: every catalogue item with what the map holds there.
//
// Text output is one line per item, six tab-separated fields: section, key, offset ("0x%08X"),
// value ("0X%08X"), the label of the matching entry, status; "-" stands for a field that has no
// value. Tabs keep sections with blanks ("Spawn Points") in one field for cut and awk. A key
// given twice in its section is "duplicate-key", as the window calls it, with the place and
// value of its first line, which every lookup of the key gives.
#include <memory>
#include <optional>
#include <string>

#include "catalogue/item_report.h"
#include "catalogue/labels.h"
#include "catalogue/profile_file.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/map_access.h"
#include "cli/output.h"

namespace orvane::cli {
namespace {

struct Options {
  std::string map;
  std::optional<std::string> catalogue;
  bool json = false;
};

std::string_view StatusName(ItemStatus status) {
  switch (status) {
    case ItemStatus::DuplicateKey:
      return "duplicate-key";
    case ItemStatus::Ok:
      return "ok";
    case ItemStatus::NoMatch:
      return "no-match";
    case ItemStatus::OutOfRange:
      return "out-of-range";
    case ItemStatus::NoValue:
      return "no-value";
  }
  return "no-value";
}

std::string JsonRow(const ItemReport& report) {
  JsonObject object;
  object.String("section", report.section).String("key", report.key);
  if (report.value.Usable()) {
    object.Number("offset", report.value.offset);
  } else {
    object.Null("offset");
  }
  if (report.current) {
    object.Number("value", *report.current).String("value_text", FormatValueText(*report.current));
  } else {
    object.Null("value").String("value_text", "");
  }
  if (report.match) {
    object.String("match", ChoiceLabel(report.match->section, report.match->key));
  } else {
    object.Null("match");
  }
  object.String("status", StatusName(report.status));
  return object.Text();
}

std::string TextRow(const ItemReport& report) {
  std::string row = Printable(report.section) + "\t" + Printable(report.key) + "\t";
  row += report.value.Usable() ? FormatOffsetText(report.value.offset) : "-";
  row += "\t";
  row += report.current ? FormatValueText(*report.current) : "-";
  row += "\t";
  row += report.match ? Printable(ChoiceLabel(report.match->section, report.match->key)) : "-";
  row += "\t";
  row += StatusName(report.status);
  row += "\n";
  return row;
}

ExitCode RunItems(const Options& options) {
  MapImage image;
  if (LoadMap(image, options.map, ProgressModeFor(options.json)) != MapLoadResult::Loaded) {
    return ExitCode::Failed;
  }
  CProfileFile profile;
  // One command is one operation: it reads the catalogue once, however often it asks it.
  const CProfileFile::Hold hold(profile);
  const CatalogueLocation catalogue =
      LocateCatalogue(options.catalogue, options.map, image.MapName(), &profile);
  std::vector<ItemReport> reports;
  if (catalogue.lookup == CatalogueLookup::Found) {
    reports = ReportItems(profile, image);
  } else {
    Diagnose(DescribeMissingCatalogue(catalogue, image.MapName()));
    // A catalogue that is there (or named) but cannot be read is a failure; a map without a
    // catalogue is an ordinary map with nothing to list.
    if (catalogue.lookup == CatalogueLookup::Unreadable)
      return ExitCode::Failed;
  }

  std::string out;
  if (options.json) {
    out = "[";
    const char* separator = "\n";
    for (const ItemReport& report : reports) {
      out += separator + JsonRow(report);
      separator = ",\n";
    }
    out += reports.empty() ? "]\n" : "\n]\n";
  } else {
    for (const ItemReport& report : reports)
      out += TextRow(report);
  }
  WriteResult(out);
  return ExitCode::Success;
}

}  // namespace

Command AddItemsCommand(CLI::App& parent) {
  auto options = std::make_shared<Options>();
  CLI::App* app = parent.add_subcommand(
      "items", "List every catalogue item with the value the map holds at its offset");
  app->add_option("MAP", options->map, "the map file")->required()->check(NonEmptyPath());
  app->add_option("--catalogue", options->catalogue,
                  "the catalogue to use instead of looking for <map name>.ini")
      ->check(NonEmptyPath());
  app->add_flag("--json", options->json, "print one JSON array instead of text");
  return {app, [options] { return RunItems(*options); }};
}

}  // namespace orvane::cli
