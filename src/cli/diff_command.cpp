// diff A B [--catalogue INI] [--json]: the 4-byte-aligned places where two maps' images differ,
// with both values and, from the catalogue, the item at the place and the entry each value is.
//
// This is how an author finds a place: save the map from the game with one item at a spot and
// again with another, and the places that changed are the candidates. The catalogue is A's
// (found by A's name as `items` finds it), since A and B are two saves of one map. Images of
// different lengths are compared over the shorter, and standard error says so; bytes past the
// last whole place are never silently passed over either.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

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
  std::string a;
  std::string b;
  std::optional<std::string> catalogue;
  bool json = false;
  bool exitCode = false;
  Answer same = Answer::Yes;  // set by the run: No once any compared byte or the length differs
};

std::string TextField(const std::optional<std::string>& label) {
  return label ? Printable(*label) : "-";
}

enum class BothLoaded { Yes, No };

// The two loads run at once: each is mostly waiting on memory, and together they are most of
// what a diff costs. A is loaded beside without a bar; B's bar stands for both. With no thread to
// spare (a process's thread limit, no memory for a stack) A is loaded first, on this thread.
BothLoaded LoadBoth(MapImage& a, const std::string& pathA, MapImage& b, const std::string& pathB,
                    ProgressMode progress) {
  MapLoadResult resultA = MapLoadResult::ReadFailed;
  const auto loadA = [&] {
    try {
      resultA = LoadMap(a, pathA, ProgressMode::Off);
    } catch (const std::bad_alloc&) {
      Diagnose("out of memory while loading " + PrintablePath(pathA));
    }
  };
  std::thread beside;
  try {
    beside = std::thread(loadA);
  } catch (const std::system_error&) {
    loadA();
  }
  MapLoadResult resultB = MapLoadResult::ReadFailed;
  try {
    resultB = LoadMap(b, pathB, progress);
  } catch (...) {
    if (beside.joinable())
      beside.join();
    throw;
  }
  if (beside.joinable())
    beside.join();
  return resultA == MapLoadResult::Loaded && resultB == MapLoadResult::Loaded ? BothLoaded::Yes
                                                                              : BothLoaded::No;
}

ExitCode RunDiff(Options& options) {
  MapImage a;
  MapImage b;
  if (LoadBoth(a, options.a, b, options.b, ProgressModeFor(options.json)) != BothLoaded::Yes)
    return ExitCode::Failed;
  PlaceLabels labels;
  if (labels.Open(options.catalogue, options.a, a.MapName()) == LabelsOpen::Failed)
    return ExitCode::Failed;

  const std::uint32_t length = std::min(a.Size(), b.Size());
  if (a.Size() != b.Size()) {
    options.same = Answer::No;
    Diagnose("the images differ in length (" + PrintablePath(options.a) + ": " +
             std::to_string(a.Size()) + " bytes, " + PrintablePath(options.b) + ": " +
             std::to_string(b.Size()) + " bytes); compared the first " + std::to_string(length) +
             " bytes");
  }

  std::string out;  // one place's text, handed to the result as soon as it is made
  const char* separator = "\n";
  if (options.json) {
    JsonObject head;
    head.Number("a_length", a.Size())
        .Number("b_length", b.Size())
        .Number("compared_length", length);
    out = head.Text();
    out.pop_back();  // the places follow inside the same object
    out += ", \"places\": [";
    WriteResult(out);
  }
  std::uint64_t places = 0;
  DifferingDwords(a.Data(), b.Data(), length, [&](std::uint32_t offset) {
    ++places;
    options.same = Answer::No;
    out.clear();
    const std::uint32_t before = a.ReadMapDword(offset);
    const std::uint32_t after = b.ReadMapDword(offset);
    const std::optional<std::string> item = labels.ItemAt(offset);
    const std::optional<std::string> entryA = labels.EntryCarrying(before);
    const std::optional<std::string> entryB = labels.EntryCarrying(after);
    if (options.json) {
      JsonObject object;
      object.Number("offset", offset)
          .Number("a", before)
          .Number("b", after)
          .StringOrNull("item", item)
          .StringOrNull("a_entry", entryA)
          .StringOrNull("b_entry", entryB);
      out += separator + object.Text();
      separator = ",\n";
    } else {
      out += FormatOffsetText(offset) + "\t" + FormatValueText(before) + "\t" +
             FormatValueText(after) + "\t" + TextField(item) + "\t" + TextField(entryA) + "\t" +
             TextField(entryB) + "\n";
    }
    WriteResult(out);
  });
  if (options.json)
    WriteResult(places > 0 ? "\n]}\n" : "]}\n");

  const std::uint32_t tail = length % 4;
  if (tail != 0 && std::memcmp(a.Data() + length - tail, b.Data() + length - tail, tail) != 0) {
    options.same = Answer::No;
    Diagnose(tail == 1
                 ? "the last compared byte, at " + FormatOffsetText(length - 1) +
                       ", differs too; it makes no whole place"
                 : "the last " + std::to_string(tail) + " compared bytes, from " +
                       FormatOffsetText(length - tail) + ", differ too; they make no whole place");
  }
  return ExitCode::Success;
}

}  // namespace

Command AddDiffCommand(CLI::App& parent) {
  auto options = std::make_shared<Options>();
  CLI::App* app = parent.add_subcommand(
      "diff",
      "List the 4-byte-aligned places where two maps' images differ, with both values and the "
      "catalogue's item and entries for them");
  app->add_option("A", options->a, "the first map file")->required()->check(NonEmptyPath());
  app->add_option("B", options->b, "the second map file")->required()->check(NonEmptyPath());
  app->add_option("--catalogue", options->catalogue,
                  "the catalogue to use instead of looking for A's <map name>.ini")
      ->check(NonEmptyPath());
  app->add_flag("--json", options->json,
                "print one JSON object (the lengths and an array of places) instead of text");
  AddExitCodeFlag(*app, options->exitCode, "0 when the images are the same, 1 when they differ");
  return {app, [options] { return RunDiff(*options); },
          [options](ExitCode code) {
            return options->exitCode ? AnswerStatus(code, options->same) : ToStatus(code);
          }};
}

}  // namespace orvane::cli
