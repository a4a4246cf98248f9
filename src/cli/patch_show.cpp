// patch show PATCH [--json]: the patch's header and its changes with their labels, as a person
// reads them. Text: one "key: value" line per header field, then one tab-separated line per
// change (offset, before, after, place, from, to; "-" for a label that is absent).
#include <memory>
#include <string>

#include "catalogue/labels.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/output.h"
#include "cli/patch_common.h"

namespace orvane::cli {
namespace {

struct Options {
  std::string patch;
  bool json = false;
};

std::string Field(const std::optional<std::string>& label) {
  return label ? PrintableUtf8(*label) : "-";
}

ExitCode RunShow(const Options& options) {
  std::vector<Patch> patches;
  // ReadPatches has already told what is wrong with the file, so a failure adds no message here.
  // After success the one path has given one patch, which front() below relies on.
  if (ReadPatches({options.patch}, patches) != ExitCode::Success)
    return ExitCode::Failed;
  const Patch& patch = patches.front();
  // The first two characters of FormatValueText's result give way to "0x"; substr would throw on a
  // text shorter than two.
  const std::string crc = "0x" + FormatValueText(patch.map.imageCrc32).substr(2);
  std::string out;
  if (options.json) {
    JsonObject map;
    map.String("name", patch.map.name)
        .Number("size_class", patch.map.sizeClass)
        .Number("expanded_length", patch.map.expandedLength)
        .String("image_crc32", crc);
    // The array is joined by hand: the separator is a newline before the first object and a comma
    // with a newline before each later one, so no comma trails. Two changes give "[", object, ",",
    // object, "]" on separate lines; none gives "[]".
    std::string changes = "[";
    const char* separator = "\n";
    for (const PatchChange& change : patch.changes) {
      JsonObject object;
      object.Number("offset", change.offset)
          .Number("length", change.before.size())
          .String("before", PatchBytesText(change.before))
          .String("after", PatchBytesText(change.after))
          .StringOrNull("place", change.place)
          .StringOrNull("from", change.from)
          .StringOrNull("to", change.to);
      changes += separator + object.Text();
      separator = ",\n";
    }
    changes += patch.changes.empty() ? "]" : "\n]";
    // `map` and `changes` are JSON text by now, so they go in through Raw; String would turn them
    // into quoted strings.
    JsonObject top;
    top.String("format", kPatchFormat)
        .Number("version", patch.version)
        .String("title", patch.title)
        .String("author", patch.author)
        .String("notes", patch.notes)
        .Raw("map", map.Text())
        .Raw("changes", changes);
    WriteResult(top.Text() + "\n");
    return ExitCode::Success;
  }
  out += "title: " + PrintableUtf8(patch.title) + "\n";
  out += "author: " + PrintableUtf8(patch.author) + "\n";
  out += "notes: " + PrintableUtf8(patch.notes) + "\n";
  out += "map: " + PrintableUtf8(patch.map.name) + "\n";
  out += "size_class: " + std::to_string(patch.map.sizeClass) + "\n";
  out += "expanded_length: " + std::to_string(patch.map.expandedLength) + "\n";
  out += "image_crc32: " + crc + "\n";
  out += "changes: " + std::to_string(patch.changes.size()) + "\n";
  for (const PatchChange& change : patch.changes) {
    out += FormatOffsetText(change.offset) + "\t" + PatchBytesText(change.before) + "\t" +
           PatchBytesText(change.after) + "\t" + Field(change.place) + "\t" + Field(change.from) +
           "\t" + Field(change.to) + "\n";
    // Text goes out in pieces once more than 65536 bytes have gathered, so a patch with many
    // changes is not held as one string. Without the clear, the next write would repeat these
    // lines.
    if (out.size() > (1u << 16)) {
      WriteResult(out);
      out.clear();
    }
  }
  // Writes what is left since the last piece; for a short patch that is the whole output, header
  // included.
  WriteResult(out);
  return ExitCode::Success;
}

}  // namespace

Command AddPatchShowCommand(CLI::App& patch) {
  // The parser keeps references to these fields after this function returns; the copy of the
  // pointer in the returned lambda keeps them alive until the command runs.
  auto options = std::make_shared<Options>();
  CLI::App* app =
      patch.add_subcommand("show", "Print a patch's header and its changes with their labels");
  app->add_option("PATCH", options->patch, "the patch file")->required()->check(NonEmptyPath());
  app->add_flag("--json", options->json, "print one JSON object instead of text");
  return {app, [options] { return RunShow(*options); }};
}

}  // namespace orvane::cli
