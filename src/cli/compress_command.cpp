// compress IN OUT [--level L]: the map saved with its body as one zlib stream, whatever form it
// came in, at zlib's default level or the one named.
//
// A plain map is compressed while it is still being read (map/map_stream.h): the read no longer
// comes before all the work. A failure there is reported with the same texts as the ordinary load
// and save. Those still run for a map that is not plain, and for a map saved over itself.
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/map_access.h"

namespace orvane::cli {
namespace {

ExitCode RunCompress(const std::string& in, const std::string& out, const std::string& level) {
  const DeflateOptions deflate = DeflateOptionsFor(level);
  {
    PlainMapStream stream;
    if (MayStreamInto(in, out) && stream.Open(in) == StreamOpen::Plain) {
      return SaveStreamed(stream, out, {}, ProgressModeFor(false), deflate) == StreamSave::Saved
                 ? ExitCode::Success
                 : ExitCode::Failed;
    }
  }
  return LoadAndSave(in, out, MapForm::Compressed, deflate);
}

}  // namespace

Command AddCompressCommand(CLI::App& parent) {
  struct Options {
    std::string in, out;
    std::string level = "default";
  };
  auto options = std::make_shared<Options>();
  CLI::App* app =
      parent.add_subcommand("compress", "Load a map and save it with its body compressed");
  app->add_option("IN", options->in, "the map to read")->required()->check(NonEmptyPath());
  app->add_option("OUT", options->out, "the file to write; may be IN itself")
      ->required()
      ->check(NonEmptyPath());
  app->add_option("--level", options->level, kLevelHelp)
      ->type_name("LEVEL")
      ->check(DeflateLevelName());
  return {app, [options] { return RunCompress(options->in, options->out, options->level); }};
}

}  // namespace orvane::cli
