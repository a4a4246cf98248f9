// Every way a load or a save of a map can fail, each with a scene that brings it about, the
// detail the core reports and the two lines a face shows: the fixed first line and the second
// line naming the file and the reason. The core's tests run each case through the core; the
// command line's and the window's tests run the same cases through their own faces, so that all
// of them are held to one table.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "map/map_io.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"

namespace orvane::test {

enum class MapAct { Load, SavePlain, SaveCompressed };

// One platform call acted on: the `nth` (from 0) call of `op`, either failing with `code` (and,
// for Create, `refusal`), or, for Read and Write, moving no byte, or, with `rewrite`, going
// through once the file the act is given has been rewritten as `rewrite` makes it from its
// bytes (another program writing the file while it is read).
struct Injection {
  Op op = Op::Read;
  int nth = 0;
  bool moveNothing = false;
  platform::ErrorCode code = EIO;
  platform::Refusal refusal = platform::Refusal::None;
  Bytes (*rewrite)(Bytes file) = nullptr;
};

// A save's scene holds the map to load before the save under this name in the scene's directory.
inline constexpr const char* kFailureSourceName = "source.map";

struct MapFailureCase {
  const char* name;
  MapAct act;
  // Builds the scene in `dir` (for a save, the map to load first as kFailureSourceName and, where
  // the case has one, a target file to keep) and returns the path the act is given.
  std::string (*arrange)(const TempDir& dir);
  // For a save: the loaded map's first four bytes are overwritten before saving, as an edit of a
  // place inside the header does.
  bool editMagic = false;
  // A call made to fail through a ForwardingPlatform; none where the scene alone is enough, in
  // any process.
  std::optional<Injection> injection = std::nullopt;
  // The injection stands in for a scene only root can build (a file of another user's): as root
  // the scene alone acts.
  bool injectionUnlessRoot = false;
  // Limits on the process that acts (0: none): RLIMIT_FSIZE; RLIMIT_AS (never under ASan, whose
  // shadow memory needs more address space than any such limit leaves).
  std::uint64_t fileSizeLimit = 0;
  std::uint64_t addressSpaceLimit = 0;

  // What comes of it.
  MapFailure reason = MapFailure::None;
  platform::ErrorCode systemError = platform::kNoErrorCode;
  std::optional<std::uint64_t> figure = std::nullopt;
  const char* firstLine = "";
  // The second line after "<path>: ": "{error}" stands for the system's text of systemError,
  // "{dir}" for the scene's directory.
  const char* reasonText = "";
};

const std::vector<MapFailureCase>& MapFailureCases();

// The second line for `c` acted on `shownPath` (the path as the face shows it) in a scene built
// in `dir`.
std::string ExpectedFailureLine(const MapFailureCase& c, const std::string& shownPath,
                                const std::string& dir);

// Puts `c`'s injection, if it has one, on `os`; `path` is the file the act is given.
void Inject(const MapFailureCase& c, const std::string& path, ForwardingPlatform& os);

// Acts one case through a face on the scene at `path` (built in `dir`), with the injection put in
// place when `inject` is true, and says what differed from the table: empty when nothing did.
using FailureCheck = std::function<std::string(const MapFailureCase& c, const TempDir& dir,
                                               const std::string& path, bool inject)>;

// Runs `check` on every case, each in a fresh scene, as a test expectation per case: a case that
// limits its process runs in a child process, a case that limits the address space not at all
// under ASan, and an injection that stands in for what root is allowed is made only as root.
void ExpectEveryFailureCase(const FailureCheck& check);

// Every entry of `dir` and, for a regular file, its bytes (a symbolic link, a directory or a FIFO
// counts by its name alone): what a failed save must leave as it was.
std::map<std::string, Bytes> DirectoryContents(const TempDir& dir);

}  // namespace orvane::test
