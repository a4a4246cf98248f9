// What every command does with maps and catalogues, done once: load and save with the window's
// message texts followed by the reason, and find a map's catalogue by the window's rules.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_path.h"
#include "catalogue/profile_file.h"
#include "cli/exit_code.h"
#include "cli/progress_bar.h"
#include "map/map_edit.h"
#include "map/map_image.h"
#include "map/map_io.h"
#include "map/map_stream.h"

namespace orvane::cli {

// LoadMap: LoadMapFile with a progress bar; on failure writes the window's message for the
// outcome and, under it, the file and the reason to standard error; on success warns of bytes
// kept after a compressed body. The image is unchanged on failure. `report`, when given, gets
// what the load told.
MapLoadResult LoadMap(MapImage& image, const std::string& path, ProgressMode progress,
                      MapLoadReport* report = nullptr);

// SaveMap: SaveMapFileAs with a progress bar; on failure writes the window's message and, under
// it, the file and the reason; a plain save warns of kept bytes it left out. On failure the file
// at `path` is as it was.
// `deflate` sets the compressor (level, engine) of a compressed save.
MapSaveResult SaveMap(const MapImage& image, const std::string& path, MapForm form,
                      ProgressMode progress, const DeflateOptions& deflate = {});

// SaveStreamed: stream.SaveCompressed to `path` with `edits` and a progress bar. When the opened
// file could not be read, the failure is written as LoadMap writes a failed load. Any other
// failure is written as SaveMap writes a failed save. On failure the file at `path` is as it was.
StreamSave SaveStreamed(PlainMapStream& stream, const std::string& path,
                        const std::vector<MapEdit>& edits, ProgressMode progress,
                        const DeflateOptions& options = {});

// LoadAndSave: loads `in` and saves it to `out` in `form`; what `expand` and `compress` do.
// `out` may be `in`: the save replaces it in one step.
ExitCode LoadAndSave(const std::string& in, const std::string& out, MapForm form,
                     const DeflateOptions& deflate = {});

// Where a map's catalogue was found, or why none was.
enum class CatalogueLookup {
  Found,       // `path` names a readable file
  NotFound,    // no candidate exists; `candidates` lists where the search looked
  UnsafeName,  // the map's name may not name a catalogue; nothing was looked at
  Unreadable,  // `path` is there (or was named) but cannot be read; `reason` says why
};
struct CatalogueLocation {
  CatalogueLookup lookup = CatalogueLookup::NotFound;
  std::string path;
  std::vector<std::string> candidates;
  std::string reason;  // for Unreadable
  StartDirectory startDirectory = StartDirectory::Searched;
};

// LocateCatalogue: the file given with --catalogue when `given` holds one, else FindCatalogue
// from the current directory: "<map name>.ini" there, then beside the map file. A catalogue that
// is found or named is read at once, into `profile` when one is given; `profile` then holds it.
// A named catalogue that is missing, or any catalogue that cannot be read, is Unreadable. It is
// never taken as an empty catalogue.
CatalogueLocation LocateCatalogue(const std::optional<std::string>& given,
                                  const std::string& mapPath, std::string_view mapName,
                                  CProfileFile* profile = nullptr);

// The diagnostic for a lookup that found nothing: where it looked, or why it did not look.
std::string DescribeMissingCatalogue(const CatalogueLocation& location, std::string_view mapName);

}  // namespace orvane::cli
