// compress IN OUT: the map saved with its body as one zlib stream, whatever form it came in.
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/map_access.h"

namespace orvane::cli {

Command AddCompressCommand(CLI::App& parent) {
  struct Options {
    std::string in, out;
  };
  auto options = std::make_shared<Options>();
  CLI::App* app =
      parent.add_subcommand("compress", "Load a map and save it with its body compressed");
  app->add_option("IN", options->in, "the map to read")->required();
  app->add_option("OUT", options->out, "the file to write; may be IN itself")->required();
  return {app, [options] { return LoadAndSave(options->in, options->out, SaveForm::Compressed); }};
}

}  // namespace orvane::cli
