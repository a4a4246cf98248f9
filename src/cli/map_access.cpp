// The map_io outcomes say what failed but not why; the reasons here are found afterwards by
// looking at the file or its directory, which is cheap next to the load or save itself, and only
// ever happens on the way out of a failure.
#include "cli/map_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cli/output.h"
#include "platform/platform.h"

namespace orvane::cli {
namespace {

std::string ErrnoText(int error) {
  return std::strerror(error);
}

std::string WhyNotOpened(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return ErrnoText(errno);
  if (S_ISDIR(info.st_mode))
    return "it is a directory";
  if (!S_ISREG(info.st_mode))
    return "it is not a regular file";
  if (::access(path.c_str(), R_OK) != 0)
    return ErrnoText(errno);
  return "it cannot be opened for reading";
}

std::string WhyRejected(const std::string& path, MapLoadResult result) {
  std::ifstream in(path, std::ios::binary);
  std::string header(kMapHeaderSize, '\0');
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(header.data());

  if (result == MapLoadResult::BadMagic) {
    if (got < kMapHeaderSize)
      return "it is shorter than the 2048-byte map header";
    if (std::memcmp(bytes, kMapMagic.data(), kMapMagic.size()) != 0) {
      return "it does not begin with the map magic \"daeh\"";
    }
    return "its body is compressed but its size class " +
           std::to_string(ReadLe32(bytes + kSizeClassOffset)) + " is not 0, 1 or 2";
  }
  if (length >= 0 && static_cast<std::uint64_t>(length) > 0xFFFFFFFFull) {
    return "it is 4 GiB or longer";
  }
  if (got == kMapHeaderSize && length >= 0 &&
      ReadLe32(bytes + kExpandedLengthOffset) > static_cast<std::uint64_t>(length)) {
    return "reading it failed, memory ran out, or its compressed body is damaged or does not "
           "fit the image its size class gives";
  }
  return "reading it failed or memory ran out";
}

std::string WhyNotSaved(const std::string& path, MapSaveResult result) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return "it is a directory";
  if (result == MapSaveResult::WriteFailed) {
    return "writing the new file failed (a full disk or a file size limit?); the file is "
           "unchanged";
  }
  std::string dir = std::filesystem::path(path).parent_path().string();
  if (dir.empty())
    dir = ".";
  if (::stat(dir.c_str(), &info) != 0)
    return "its directory: " + ErrnoText(errno);
  if (!S_ISDIR(info.st_mode))
    return "its directory is not a directory";
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    return "its directory: " + ErrnoText(errno);
  return "no new file can be created in its directory";
}

}  // namespace

MapLoadResult LoadMap(MapImage& image, const std::string& path, ProgressMode progress) {
  ProgressBar bar(progress, "loading");
  const MapLoadResult result = LoadMapFile(image, path, bar.Callback());
  bar.Finish();
  if (result == MapLoadResult::Loaded)
    return result;
  const std::string reason =
      result == MapLoadResult::OpenFailed ? WhyNotOpened(path) : WhyRejected(path, result);
  Diagnose(std::string(LoadResultMessage(result)) + " " + PrintablePath(path) + ": " + reason);
  return result;
}

MapSaveResult SaveMap(const MapImage& image, const std::string& path, SaveForm form,
                      ProgressMode progress) {
  ProgressBar bar(progress, "saving");
  const MapSaveResult result = form == SaveForm::Compressed
                                   ? SaveCompressedMapFile(image, path, bar.Callback())
                                   : SaveMapFile(image, path, bar.Callback());
  bar.Finish();
  if (result == MapSaveResult::Saved)
    return result;
  Diagnose(std::string(SaveResultMessage(result)) + " " + PrintablePath(path) + ": " +
           WhyNotSaved(path, result));
  return result;
}

ExitCode LoadAndSave(const std::string& in, const std::string& out, SaveForm form) {
  const ProgressMode progress = ProgressModeFor(false);
  MapImage image;
  if (LoadMap(image, in, progress) != MapLoadResult::Loaded)
    return ExitCode::Failed;
  if (SaveMap(image, out, form, progress) != MapSaveResult::Saved)
    return ExitCode::Failed;
  return ExitCode::Success;
}

SaveForm FileForm(const MapImage& image, std::uint64_t fileLength) {
  return image.ExpandedLength() > fileLength ? SaveForm::Compressed : SaveForm::Plain;
}

CatalogueLocation LocateCatalogue(const std::optional<std::string>& given,
                                  const std::string& mapPath, std::string_view mapName,
                                  CProfileFile* profile) {
  CatalogueLocation location;
  if (given) {
    location.path = *given;
    location.candidates = {*given};
    location.lookup = CatalogueLookup::Found;
  } else {
    const CatalogueSearch search =
        FindCatalogue(platform::Os().CurrentDirectory(), mapPath, mapName);
    location.candidates = search.candidates;
    location.path = search.found;
    location.startDirectory = search.startDirectory;
    switch (search.outcome) {
      case CatalogueFind::Found:
        location.lookup = CatalogueLookup::Found;
        break;
      case CatalogueFind::NotFound:
        location.lookup = CatalogueLookup::NotFound;
        return location;
      case CatalogueFind::UnsafeName:
        location.lookup = CatalogueLookup::UnsafeName;
        return location;
      case CatalogueFind::Unreadable:
        location.lookup = CatalogueLookup::Unreadable;
        location.reason = ProfileReadReason(search.failure, search.error);
        return location;
    }
  }
  // Read now, so that a catalogue that is there but cannot be read is this error and never an
  // empty catalogue. A named file that is missing is the user's error too.
  CProfileFile own;
  CProfileFile& reader = profile != nullptr ? *profile : own;
  reader.SetPath(location.path);
  const ProfileRead read = reader.Refresh();
  if (read != ProfileRead::Read) {
    location.lookup = CatalogueLookup::Unreadable;
    location.reason = ProfileReadReason(read, reader.LastReadError());
  }
  return location;
}

std::string DescribeMissingCatalogue(const CatalogueLocation& location, std::string_view mapName) {
  switch (location.lookup) {
    case CatalogueLookup::Found:
      return {};
    case CatalogueLookup::UnsafeName:
      return "the map name " + Quoted(mapName) +
             " names no catalogue: it holds \"/\", \"\\\" or \":\"";
    case CatalogueLookup::Unreadable:
      return "cannot read the catalogue " + PrintablePath(location.path) + ": " + location.reason;
    case CatalogueLookup::NotFound:
      break;
  }
  std::string message = "no catalogue for the map " + Quoted(mapName) + "; looked for";
  const char* separator = " ";
  for (const std::string& candidate : location.candidates) {
    message += separator + PrintablePath(candidate);
    separator = ", ";
  }
  if (location.candidates.empty())
    message += " nothing";
  if (location.startDirectory == StartDirectory::Unknown)
    message += " (the working directory cannot be read, so it was not looked in)";
  return message;
}

}  // namespace orvane::cli
