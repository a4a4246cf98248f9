// compress IN OUT [--level L]: the map saved with its body as one zlib stream, whatever form it
// came in, at zlib's default level or the one named.
//
// A plain map is compressed while it is still being read (map/map_stream.h): the read no longer
// comes before all the work. That way writes nothing when it fails, so the ordinary load and save
// then run and report what fails, with the same texts as every other command.
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/map_access.h"
#include "map/map_stream.h"

namespace orvane::cli {
namespace {

ExitCode RunCompress(const std::string& in, const std::string& out, const std::string& level) {
  const DeflateOptions deflate = DeflateOptionsFor(level);
  {
    PlainMapStream stream;
    if (stream.Open(in) == StreamOpen::Plain) {
      ProgressBar bar(ProgressModeFor(false), "saving");
      const StreamSave saved = stream.SaveCompressed(out, {}, deflate, bar.Callback());
      bar.Finish();
      if (saved == StreamSave::Saved)
        return ExitCode::Success;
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
  app->add_option("IN", options->in, "the map to read")->required();
  app->add_option("OUT", options->out, "the file to write; may be IN itself")
      ->required()
      ->check(NonEmptyPath());
  app->add_option("--level", options->level, kLevelHelp)->check(DeflateLevelName());
  return {app, [options] { return RunCompress(options->in, options->out, options->level); }};
}

}  // namespace orvane::cli
