// expand IN OUT: the map saved plain, whatever form it came in.
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/map_access.h"

namespace orvane::cli {

Command AddExpandCommand(CLI::App& parent) {
  struct Options {
    std::string in, out;
  };
  auto options = std::make_shared<Options>();
  CLI::App* app =
      parent.add_subcommand("expand", "Load a map and save it plain (body uncompressed)");
  app->add_option("IN", options->in, "the map to read")->required()->check(NonEmptyPath());
  app->add_option("OUT", options->out, "the file to write; may be IN itself")
      ->required()
      ->check(NonEmptyPath());
  return {app, [options] { return LoadAndSave(options->in, options->out, MapForm::Plain); }};
}

}  // namespace orvane::cli
