// Where a map's catalogue lies, and the one search every face makes for it.
//
// The map name comes from inside a map file that anyone may have made, so it is only ever used
// as one path component: a name holding a separator or a drive colon names no catalogue at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/profile_file.h"
#include "platform/platform.h"

namespace orvane {

// True unless the map name holds "/", "\" or ":", which would let a map steer what is read.
bool MapNameNamesCatalogue(std::string_view mapName);

// The catalogue path: start directory, separator, map name, ".ini"; nullopt when the name names
// no catalogue (MapNameNamesCatalogue).
std::optional<std::string> CataloguePath(std::string_view startDir, std::string_view mapName);

// What the catalogue search came to.
enum class CatalogueFind {
  Found,       // `found` is the catalogue to read
  NotFound,    // no candidate is there; `candidates` says where the search looked
  Unreadable,  // `found` is there but cannot be opened; the search stopped at it
  UnsafeName,  // the map's name may not name a catalogue; nothing was looked at
};
// Whether the start directory took part: an unreadable one (the face got an empty start
// directory) is left out, and only the map's own directory is looked in.
enum class StartDirectory { Searched, Unknown };

struct CatalogueSearch {
  CatalogueFind outcome = CatalogueFind::NotFound;
  std::vector<std::string> candidates;  // the paths looked at, in order
  std::string found;                    // for Found and Unreadable
  StartDirectory startDirectory = StartDirectory::Searched;
  ProfileRead failure = ProfileRead::Read;  // for Unreadable: ProfileReadReason gives the text
  platform::FileError error;
};

// FindCatalogue: the one search every face uses for a map's catalogue, "<map name>.ini" in the
// start directory, then in the directory of the map file (when that is another one). A regular
// file that is there but cannot be opened ends the search as Unreadable: a catalogue the user
// put in the start directory is never passed over for another one silently. What is not a
// regular file (a directory, a FIFO) is no catalogue and is passed over like a missing one. An
// empty `startDir` (it could not be read) is never taken for the root or the current directory; an
// empty `mapFilePath` has no directory. A Found file may still fail to read (an I/O error): the
// reader's Refresh says so.
CatalogueSearch FindCatalogue(std::string_view startDir, std::string_view mapFilePath,
                              std::string_view mapName);

}  // namespace orvane
