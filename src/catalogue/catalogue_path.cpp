// Where a map's catalogue lies and the search for it.
//
// The check on the map name is made on the name as the system will see it, so that no name a
// map carries can steer the read outside the directories searched.
#include "catalogue/catalogue_path.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "catalogue/profile_file.h"
#include "platform/platform.h"

namespace orvane {

namespace {

bool EndsInSeparator(std::string_view dir) {
  return !dir.empty() && (dir.back() == '/' || dir.back() == platform::kPathSeparator);
}

// The directory part of a file path; the working directory when the path has none ("." when
// the working directory's name cannot be read: the path was just opened relative to it).
std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.find_last_of(platform::kPathSeparator == '/' ? "/" : "/\\");
  if (slash == std::string_view::npos) {
    std::string current = platform::Os().CurrentDirectory();
    return current.empty() ? std::string(".") : current;
  }
  if (slash == 0)
    return std::string(1, path[0]);
  return std::string(path.substr(0, slash));
}

// A directory with every "/" written as the system's separator, so that a path built on it reads
// as one ("Z:/maps" and "\\" on Windows would give "Z:/maps\\canyon01.ini"). Unchanged on POSIX.
std::string InSystemSeparators(std::string_view dir) {
  std::string spelled(dir);
  if (platform::kPathSeparator != '/')
    std::replace(spelled.begin(), spelled.end(), '/', platform::kPathSeparator);
  return spelled;
}

bool SameDirectory(std::string_view a, std::string_view b) {
  while (a.size() > 1 && EndsInSeparator(a))
    a.remove_suffix(1);
  while (b.size() > 1 && EndsInSeparator(b))
    b.remove_suffix(1);
  return InSystemSeparators(a) == InSystemSeparators(b);
}

}  // namespace

namespace {
// The map name as a file name, or nothing when it names no catalogue. The check is made on the
// converted name, so that in a double-byte code page a second byte that happens to equal "\\"
// neither refuses a good name nor hides a real separator.
std::optional<std::string> CatalogueFileName(std::string_view mapName) {
  std::optional<std::string> name = platform::FileNameFromText(mapName);
  if (!name || name->find_first_of("/\\:") != std::string::npos)
    return std::nullopt;
  return name;
}
}  // namespace

bool MapNameNamesCatalogue(std::string_view mapName) {
  return CatalogueFileName(mapName).has_value();
}

std::optional<std::string> CataloguePath(std::string_view startDir, std::string_view mapName) {
  const std::optional<std::string> name = CatalogueFileName(mapName);
  if (!name)
    return std::nullopt;
  std::string path = InSystemSeparators(startDir);
  path.reserve(startDir.size() + name->size() + 5);
  // The separator goes in always, even after one the directory already ends in.
  path.append(1, platform::kPathSeparator).append(*name).append(".ini");
  return path;
}

CatalogueSearch FindCatalogue(std::string_view startDir, std::string_view mapFilePath,
                              std::string_view mapName) {
  CatalogueSearch search;
  if (!MapNameNamesCatalogue(mapName)) {
    search.outcome = CatalogueFind::UnsafeName;
    return search;
  }
  if (startDir.empty()) {
    search.startDirectory = StartDirectory::Unknown;
  } else {
    search.candidates.push_back(*CataloguePath(startDir, mapName));
  }
  if (!mapFilePath.empty()) {
    const std::string mapDir = DirectoryOf(mapFilePath);
    if (startDir.empty() || !SameDirectory(mapDir, startDir))
      search.candidates.push_back(*CataloguePath(mapDir, mapName));
  }
  platform::Platform& os = platform::Os();
  for (const std::string& candidate : search.candidates) {
    platform::FileStamp stamp;
    if (os.StatFile(candidate, &stamp) != platform::FileResult::Ok)
      continue;  // not there (or not to be seen): the next place
    platform::FileError error;
    const platform::FileHandle file = os.OpenForRead(candidate, &error);
    // A directory or a FIFO of that name is no catalogue at all: passed over like a missing one.
    if (file == platform::kNoFile && error.refusal == platform::Refusal::NotRegularFile)
      continue;
    search.found = candidate;
    if (file == platform::kNoFile) {
      search.error = error;
      search.outcome = CatalogueFind::Unreadable;
      search.failure = ProfileRead::Failed;
      return search;
    }
    os.Close(file, nullptr);
    search.outcome = CatalogueFind::Found;
    return search;
  }
  return search;
}

}  // namespace orvane
