/*
 * Builds a table of map loads and saves that must fail, and runs a caller's check over each of
 * them. A case's arrange function lays out files in a fresh temporary directory and returns the
 * path to act on, and the other fields say how the act is made to fail and what must be reported.
 * Failures come either from the real file system or from hooks that Inject puts on a
 * ForwardingPlatform. Cases that need a process limit run in a child process, since the limit
 * could not be undone in the test itself. Arranging comes before limits and injection, so neither
 * can spoil the scene.
 */
#include "support/map_failure_cases.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "map/map_pieces.h"

namespace orvane::test {
namespace {

// The first line of a report tells how far the act got. A save whose target is refused or whose
// new file cannot be created also begins with the open message, and the save message is for
// failures after that.
constexpr const char* kOpenFailed = "Open failed on input file.";
constexpr const char* kLoadFailed = "Failed to load Map.";
constexpr const char* kSaveFailed = "Failed to save Map.";

// Reasons that more than one case gives.
constexpr const char* kNotRegular = "it is not a regular file (a directory, a device or a pipe)";
constexpr const char* kTargetNotRegular =
    "it is not a regular file (a directory, a device or a pipe), so it is not replaced";
constexpr const char* kTooShort = "it is shorter than the 2048-byte map header";
constexpr const char* kLinkLoop =
    "it is a symbolic link that loops or whose chain is too long to follow, so it is not replaced";
// ExpectedFailureLine puts the system's text for the case's systemError in place of {error}, so a
// case using this text must set that field.
constexpr const char* kWriteFailed = "writing the new file failed: {error}; the file is unchanged";
// Nothing in a map marks it as compressed: a file at least as long as the expanded length in its
// header is taken as plain, a shorter one as compressed. A save that would land on the wrong side
// of that line is refused.
constexpr const char* kLoadsAsPlain =
    "a compressed copy of this map would be read back as a plain map: its compressed body is not "
    "shorter than the expanded length the header gives";
constexpr const char* kWriteProtected =
    "it is write-protected, so it is not replaced; to allow it, give it write permission "
    "(chmod u+w) and save again";
constexpr const char* kChanged = "it changed while it was being read";
constexpr const char* kLacksMagic =
    "a copy of this map would be refused on load: it does not begin with the map magic \"daeh\"";

// The map to be saved goes under one fixed name, so an arrange function has only the target's path
// to return.
std::string Source(const TempDir& dir, const Bytes& map) {
  WriteFileBytes(dir.File(kFailureSourceName), map);
  return dir.File(kFailureSourceName);
}

// An ordinary map to save, and a target that must survive the failed save.
std::string OrdinarySave(const TempDir& dir) {
  // 30000 bytes of level-like body shrink when compressed, so this map can be saved in both forms
  // and a failure comes from what the case adds.
  Source(dir, MakePlainMap("ordinary", LevelLikeBody(30000)));
  WriteFileText(dir.File("t.map"), "precious");
  return dir.File("t.map");
}

// A map to save whose form cannot hold it, and a target that must survive.
std::string SaveOf(const TempDir& dir, const Bytes& map) {
  Source(dir, map);
  WriteFileText(dir.File("t.map"), "precious");
  return dir.File("t.map");
}

// For loads the arranged file is itself the one acted on, so its path is returned and no separate
// source is written.
std::string LoadOf(const TempDir& dir, const Bytes& file) {
  WriteFileBytes(dir.File("x.map"), file);
  return dir.File("x.map");
}

// The figures and texts below hold exact compressed sizes, such as 23778 bytes for Body(50000).
// They stay right only while this gives the same bytes for the same length and the compressor
// gives the same stream.
Bytes Body(std::size_t length) {
  return LevelLikeBody(length, 11);
}

// A compressed map the split reads past its first piece and then refuses (one zlib stream with
// no block boundaries of Orvane's), so its body is read twice.
Bytes RereadMap() {
  // Noise hardly shrinks, so the compressed file stays well over one 8 KiB piece.
  // LastOfTheFirstPieceChanged needs that length too.
  return MakeCompressedMap("twice", Noise(60000, 3), 2);
}

// The old bytes all stay as they were, so the length is the one thing that can give the change
// away.
Bytes OneByteLonger(Bytes file) {
  file.push_back(0);
  return file;
}

// Past the header, the last byte the first read's piece holds.
Bytes LastOfTheFirstPieceChanged(Bytes file) {
  // The file must hold at least kMapIoChunk bytes. Its length does not change, so a comparison of
  // lengths or of the 2048-byte header would miss this.
  file[kMapIoChunk - 1] ^= 0x01;
  return file;
}

// Cases run in the order they are added. Each must fail for its own reason alone: the rest of its
// scene has to be valid, or an earlier test in the loader or saver would answer first.
std::vector<MapFailureCase> BuildCases() {
  std::vector<MapFailureCase> cases;
  const auto add = [&cases](MapFailureCase c) { cases.push_back(c); };
  const Injection readFails{Op::Read, 0};
  // nth counts from 0 among calls of the same kind, so the default fails the first one and 1 lets
  // one through.
  const auto injected = [](Op op, int nth = 0) { return Injection{op, nth}; };

  // Loads.
  add({.name = "missing file",
       .act = MapAct::Load,
       .arrange = [](const TempDir& dir) { return dir.File("missing.map"); },
       .reason = MapFailure::OpenFailed,
       .systemError = ENOENT,
       .firstLine = kOpenFailed,
       .reasonText = "it cannot be opened: {error}"});
  add({.name = "a directory",
       .act = MapAct::Load,
       .arrange =
           [](const TempDir& dir) {
             std::filesystem::create_directory(dir.Path() / "d.map");
             return dir.File("d.map");
           },
       .reason = MapFailure::NotRegularFile,
       .firstLine = kOpenFailed,
       .reasonText = kNotRegular});
  add({.name = "a FIFO",
       .act = MapAct::Load,
       .arrange =
           [](const TempDir& dir) {
             // Opening a FIFO to read normally blocks until a writer appears, and none does here.
             // A loader that opened it in the plain way would hang the test instead of failing it.
             mkfifo(dir.File("f.map").c_str(), 0600);
             return dir.File("f.map");
           },
       .reason = MapFailure::NotRegularFile,
       .firstLine = kOpenFailed,
       .reasonText = kNotRegular});
  // EIO comes from the injection, not from the disk. The file itself is sound and would load
  // without it.
  add({.name = "read error",
       .act = MapAct::Load,
       .arrange = [](const TempDir& dir) { return LoadOf(dir, MakePlainMap("r", Body(30000))); },
       .injection = readFails,
       .reason = MapFailure::ReadFailed,
       .systemError = EIO,
       .firstLine = kLoadFailed,
       .reasonText = "reading it failed: {error}"});
  // The second read reports success with no bytes while the file's length promised more. There is
  // no system error to show, so the text has no {error}.
  add({.name = "file ends before its length",
       .act = MapAct::Load,
       .arrange = [](const TempDir& dir) { return LoadOf(dir, MakePlainMap("s", Body(30000))); },
       .injection = Injection{Op::Read, 1, true},
       .reason = MapFailure::FileShrank,
       .firstLine = kLoadFailed,
       .reasonText = "it ended before all of it was read: it shrank while being read"});
  // A stream the split refuses is read a second time from the file's start (the seek); another
  // program rewriting the file in between must not give an image mixing both files.
  add({.name = "rewritten to another length between its two reads",
       .act = MapAct::Load,
       .arrange = [](const TempDir& dir) { return LoadOf(dir, RereadMap()); },
       .injection = Injection{.op = Op::Seek, .rewrite = OneByteLonger},
       .reason = MapFailure::FileChanged,
       .firstLine = kLoadFailed,
       .reasonText = kChanged});
  // The whole first piece is compared, not the header alone.
  add({.name = "rewritten inside its first 8 KiB between its two reads",
       .act = MapAct::Load,
       .arrange = [](const TempDir& dir) { return LoadOf(dir, RereadMap()); },
       .injection = Injection{.op = Op::Seek, .rewrite = LastOfTheFirstPieceChanged},
       .reason = MapFailure::FileChanged,
       .firstLine = kLoadFailed,
       .reasonText = kChanged});
  add({.name = "4 GiB or more",
       .act = MapAct::Load,
       .arrange =
           [](const TempDir& dir) {
             const std::string path = LoadOf(dir, MakePlainMap("huge", Body(16)));
             // The length is 4294967296 + 5 = 4294967301. Cut to 32 bits it would be 5 and the
             // file would be reported as too short, so the figure shows that the full length is
             // kept. The shift needs the 64-bit type, as 1 << 32 overflows an int.
             std::filesystem::resize_file(path, (std::uint64_t{1} << 32) + 5);  // sparse
             return path;
           },
       .reason = MapFailure::TooLarge,
       .figure = 4294967301u,
       .firstLine = kLoadFailed,
       .reasonText = "it is 4 GiB or longer, more than any map can be"});
  add({.name = "empty file",
       .act = MapAct::Load,
       .arrange = [](const TempDir& dir) { return LoadOf(dir, {}); },
       .reason = MapFailure::TooShort,
       .figure = 0,
       .firstLine = kLoadFailed,
       .reasonText = kTooShort});
  add({.name = "shorter than the header",
       .act = MapAct::Load,
       .arrange =
           [](const TempDir& dir) {
             Bytes header = MakeHeader(100, "s", 2);
             // One byte below the 2048 that are required, to pin the exact bound.
             header.resize(2047);
             return LoadOf(dir, header);
           },
       .reason = MapFailure::TooShort,
       .figure = 2047,
       .firstLine = kLoadFailed,
       .reasonText = kTooShort});
  // 3000 bytes are more than a header, so the length test passes and the missing magic is what is
  // reported.
  add({.name = "no magic",
       .act = MapAct::Load,
       .arrange = [](const TempDir& dir) { return LoadOf(dir, Bytes(3000, 'x')); },
       .reason = MapFailure::NoMagic,
       .firstLine = kLoadFailed,
       .reasonText = "it does not begin with the map magic \"daeh\""});
  add({.name = "unknown size class",
       .act = MapAct::Load,
       .arrange =
           [](const TempDir& dir) {
             Bytes file = MakeCompressedMap("c", Body(1000), 0);
             // The map is made with a valid class and changed afterwards, so 3, the first value
             // past the valid 0 to 2, is its one defect.
             file[kSizeClassOffset] = 3;
             return LoadOf(dir, file);
           },
       .reason = MapFailure::UnknownSizeClass,
       .figure = 3,
       .firstLine = kLoadFailed,
       .reasonText = "its body is compressed but its size class 3 is not 0, 1 or 2"});
  add({.name = "damaged stream",
       .act = MapAct::Load,
       .arrange =
           [](const TempDir& dir) {
             Bytes file = MakeCompressedMap("d", Body(50000), 2);
             // The damage is at offsets 100 and 101 of the stream, and it is noticed once 104
             // bytes have been taken in. The 36698112 in the text is the class 2 image of 36700160
             // bytes less the 2048-byte header.
             file[kMapHeaderSize + 100] ^= 0xFF;
             file[kMapHeaderSize + 101] ^= 0x55;
             return LoadOf(dir, file);
           },
       .reason = MapFailure::DamagedStream,
       .figure = 104,
       .firstLine = kLoadFailed,
       .reasonText = "it is neither a plain map (the header gives 36698112 bytes of body, the "
                     "file has 23778) nor a compressed one whose body expands (the zlib stream "
                     "is damaged within its first 104 bytes)"});
  add({.name = "stream cut short",
       .act = MapAct::Load,
       .arrange =
           [](const TempDir& dir) {
             Bytes file = MakeCompressedMap("t", Body(50000), 2);
             // 23778 bytes of stream less 10 leave the 23768 in the figure. A zlib stream ends in
             // a 4-byte checksum, so the cut takes that and some of the data before it.
             file.resize(file.size() - 10);
             return LoadOf(dir, file);
           },
       .reason = MapFailure::StreamCutShort,
       .figure = 23768,
       .firstLine = kLoadFailed,
       .reasonText = "it is neither a plain map (the header gives 36698112 bytes of body, the "
                     "file has 23768) nor a compressed one whose body expands (the zlib stream "
                     "stops unfinished where the file ends, after 23768 bytes)"});
  // The length alone makes a plain map cut short a compressed one; the reason says it is
  // neither.
  add({.name = "plain map cut short",
       .act = MapAct::Load,
       .arrange =
           [](const TempDir& dir) {
             Bytes file = MakePlainMap("cut", Body(1000000));
             // 524288 - 2048 = 522240 bytes of body are left of the 1000000 the header gives, so
             // the file is taken as compressed. The first two bytes of the body are then read as a
             // zlib header and do not pass as one, hence the figure 2.
             file.resize(524288);
             return LoadOf(dir, file);
           },
       .reason = MapFailure::DamagedStream,
       .figure = 2,
       .firstLine = kLoadFailed,
       .reasonText = "it is neither a plain map (the header gives 1000000 bytes of body, the "
                     "file has 522240) nor a compressed one whose body expands (the zlib stream "
                     "is damaged within its first 2 bytes)"});
  add({.name = "stream longer than its room",
       .act = MapAct::Load,
       .arrange =
           [](const TempDir& dir) {
             // 36698113 zeros are one byte more than class 2 leaves after the header. Zeros
             // compress very well, so the file is small although its body overflows.
             return LoadOf(
                 dir, MakeCompressedMap("o", Bytes(kExpandedSizes[2] - kMapHeaderSize + 1, 0), 2));
           },
       .reason = MapFailure::StreamTooLong,
       .figure = 36698112,
       .firstLine = kLoadFailed,
       .reasonText = "its compressed body expands to more than the 36698112 bytes its size class "
                     "leaves after the header"});
  // The 200 MiB limit is on the address space of the whole process, its code and libraries
  // included, not on the map alone. The file is small, so it can be read long before memory runs
  // out.
  add({.name = "out of memory",
       .act = MapAct::Load,
       .arrange =
           [](const TempDir& dir) { return LoadOf(dir, MakeCompressedMap("m", Body(1000), 0)); },
       .addressSpaceLimit = 200u << 20,
       .reason = MapFailure::OutOfMemory,
       .firstLine = kLoadFailed,
       .reasonText = "there is not enough memory to hold it"});

  // Saves: the target.
  add({.name = "no such directory",
       .act = MapAct::SavePlain,
       .arrange =
           [](const TempDir& dir) {
             // The source is a valid map, so the target is the only thing that can make the save
             // fail.
             Source(dir, MakePlainMap("n", Body(3000)));
             return dir.File("no/such/x.map");
           },
       .reason = MapFailure::CreateFailed,
       .systemError = ENOENT,
       .firstLine = kOpenFailed,
       .reasonText = "no new file can be created in its directory {dir}/no/such: {error}"});
  add({.name = "link into a missing directory",
       .act = MapAct::SaveCompressed,
       .arrange =
           [](const TempDir& dir) {
             Source(dir, MakePlainMap("n", Body(3000)));
             // The link's text is relative to the directory the link is in, so the file it leads
             // to is {dir}/gone/m.map. The message must name that file and not the link.
             std::filesystem::create_symlink("gone/m.map", dir.Path() / "l.map");
             return dir.File("l.map");
           },
       .reason = MapFailure::CreateFailed,
       .systemError = ENOENT,
       .firstLine = kOpenFailed,
       .reasonText =
           "no new file can be created beside the file it links to, {dir}/gone/m.map: {error}"});
  add({.name = "target is a directory",
       .act = MapAct::SavePlain,
       .arrange =
           [](const TempDir& dir) {
             Source(dir, MakePlainMap("n", Body(3000)));
             std::filesystem::create_directory(dir.Path() / "d.map");
             return dir.File("d.map");
           },
       .reason = MapFailure::TargetNotRegularFile,
       .firstLine = kOpenFailed,
       .reasonText = kTargetNotRegular});
  add({.name = "target is a FIFO",
       .act = MapAct::SaveCompressed,
       .arrange =
           [](const TempDir& dir) {
             Source(dir, MakePlainMap("n", Body(3000)));
             mkfifo(dir.File("f.map").c_str(), 0600);
             return dir.File("f.map");
           },
       .reason = MapFailure::TargetNotRegularFile,
       .firstLine = kOpenFailed,
       .reasonText = kTargetNotRegular});
  add({.name = "target write-protected",
       .act = MapAct::SavePlain,
       .arrange =
           [](const TempDir& dir) {
             const std::string target = OrdinarySave(dir);
             // The mode is changed after the content is written, since a user other than root
             // could not write the file once it is read-only.
             chmod(target.c_str(), 0444);
             return target;
           },
       .reason = MapFailure::TargetWriteProtected,
       .systemError = EACCES,
       .firstLine = kOpenFailed,
       .reasonText = kWriteProtected});
  // Root may write any file, but not one whose mode gives nobody write permission.
  add({.name = "target write-protected for its owner alone",
       .act = MapAct::SaveCompressed,
       .arrange =
           [](const TempDir& dir) {
             const std::string target = OrdinarySave(dir);
             chmod(target.c_str(), 0400);
             return target;
           },
       .reason = MapFailure::TargetWriteProtected,
       .systemError = EACCES,
       .firstLine = kOpenFailed,
       .reasonText = kWriteProtected});
  // A link another user made in a shared directory (sticky, writable by everyone) is not
  // followed, as the kernel would not follow it: it could point at any file of the caller's.
  add({.name = "link planted by another user in a shared directory",
       .act = MapAct::SavePlain,
       .arrange =
           [](const TempDir& dir) {
             const std::string target = OrdinarySave(dir);
             chmod(target.c_str(), 0600);
             std::filesystem::create_directory(dir.Path() / "shared");
             // The mode given when a directory is created is narrowed by the umask, so chmod sets
             // the sticky bit and write permission for everyone exactly.
             chmod(dir.File("shared").c_str(), 01777);
             std::filesystem::create_symlink("../t.map", dir.Path() / "shared" / "out.map");
             // lchown changes the link itself and not t.map behind it. It needs root; for other
             // users it fails, the result is dropped, and the injected refusal takes the place of
             // the scene.
             static_cast<void>(lchown(dir.File("shared/out.map").c_str(), 65534, 65534));
             return dir.File("shared/out.map");
           },
       .injection = Injection{Op::Create, 0, false, 0, platform::Refusal::UnsafeLink},
       .injectionUnlessRoot = true,
       .reason = MapFailure::TargetUnsafeLink,
       .firstLine = kOpenFailed,
       .reasonText = "it is a symbolic link that another user owns in a sticky directory "
                     "everyone may write to, so the link is not followed and nothing is "
                     "replaced; save under another name, or have the link removed"});
  add({.name = "symbolic link loop",
       .act = MapAct::SavePlain,
       .arrange =
           [](const TempDir& dir) {
             Source(dir, MakePlainMap("n", Body(3000)));
             // A symbolic link may be made before its target exists, so the two can point at each
             // other.
             std::filesystem::create_symlink("b.map", dir.Path() / "a.map");
             std::filesystem::create_symlink("a.map", dir.Path() / "b.map");
             return dir.File("a.map");
           },
       .reason = MapFailure::TargetLinkLoop,
       .systemError = ELOOP,
       .firstLine = kOpenFailed,
       .reasonText = kLinkLoop});
  add({.name = "symbolic link chain too long",
       .act = MapAct::SaveCompressed,
       .arrange =
           [](const TempDir& dir) {
             Source(dir, MakePlainMap("n", Body(3000)));
             // The links l0 to l40 make a chain of 41, one more than the 40 Linux follows. It ends
             // in a real file, so the refusal is for its length and not for a loop or a missing
             // end.
             for (int i = 0; i < 41; ++i) {
               std::filesystem::create_symlink("l" + std::to_string(i + 1),
                                               dir.Path() / ("l" + std::to_string(i)));
             }
             WriteFileText(dir.File("l41"), "precious");
             return dir.File("l0");
           },
       .reason = MapFailure::TargetLinkLoop,
       .systemError = ELOOP,
       .firstLine = kOpenFailed,
       .reasonText = kLinkLoop});

  // Saves: writing the new file.
  add({.name = "write error",
       .act = MapAct::SavePlain,
       .arrange = OrdinarySave,
       .injection = injected(Op::Write),
       .reason = MapFailure::WriteFailed,
       .systemError = EIO,
       .firstLine = kSaveFailed,
       .reasonText = kWriteFailed});
  // The first write goes through, so the failure comes when part of the new file is already
  // written.
  add({.name = "write error in the stream",
       .act = MapAct::SaveCompressed,
       .arrange = OrdinarySave,
       .injection = injected(Op::Write, 1),
       .reason = MapFailure::WriteFailed,
       .systemError = EIO,
       .firstLine = kSaveFailed,
       .reasonText = kWriteFailed});
  // The call reports success with zero bytes written, so there is no system code and the text says
  // so in words. A writer that simply tried again until all was written could loop here.
  add({.name = "write moves nothing",
       .act = MapAct::SavePlain,
       .arrange = OrdinarySave,
       .injection = Injection{Op::Write, 0, true},
       .reason = MapFailure::WriteFailed,
       .firstLine = kSaveFailed,
       .reasonText =
           "writing the new file failed: the system wrote nothing; the file is unchanged"});
  // The plain copy is 200000 + 2048 = 202048 bytes, over the 65536 allowed. The source is longer
  // than the limit as well, but it is written by the parent before the limit is set.
  add({.name = "file size limit",
       .act = MapAct::SavePlain,
       .arrange = [](const TempDir& dir) { return SaveOf(dir, MakePlainMap("b", Body(200000))); },
       .fileSizeLimit = 65536,
       .reason = MapFailure::WriteFailed,
       .systemError = EFBIG,
       .firstLine = kSaveFailed,
       .reasonText = kWriteFailed});
  add({.name = "flush error",
       .act = MapAct::SaveCompressed,
       .arrange = OrdinarySave,
       .injection = injected(Op::Flush),
       .reason = MapFailure::FlushFailed,
       .systemError = EIO,
       .firstLine = kSaveFailed,
       .reasonText = "pushing the new file to the disk failed: {error}; the file is unchanged"});
  // ForwardingPlatform makes the native close before it reports the failure, so no handle leaks.
  // The reason is that of a failed write because a system may report a late write error only at
  // close.
  add({.name = "close error",
       .act = MapAct::SavePlain,
       .arrange = OrdinarySave,
       .injection = injected(Op::Close),
       .reason = MapFailure::WriteFailed,
       .systemError = EIO,
       .firstLine = kSaveFailed,
       .reasonText = kWriteFailed});
  // The injected failure is returned before the native commit is reached, so the old target must
  // still be in place afterwards.
  add({.name = "rename error",
       .act = MapAct::SavePlain,
       .arrange = OrdinarySave,
       .injection = injected(Op::Commit),
       .reason = MapFailure::RenameFailed,
       .systemError = EIO,
       .firstLine = kSaveFailed,
       .reasonText = "putting the new file in its place failed: {error}; the file is unchanged"});

  // Saves whose file would not load back as the same map.
  add({.name = "compressed map larger than its class saved plain",
       .act = MapAct::SavePlain,
       .arrange =
           [](const TempDir& dir) {
             // The header gives one byte more than class 2 expands to. The image is 36700160
             // bytes, so a plain copy of it would be shorter than the 36700161 in its own header
             // and would be read as compressed.
             return SaveOf(dir, MakeCompressedMap("c", Body(5000), 2, kExpandedSizes[2] + 1));
           },
       .reason = MapFailure::WouldLoadAsCompressed,
       .figure = 36700161,
       .firstLine = kSaveFailed,
       .reasonText = "a plain copy of this map would be read back as a compressed map: it is "
                     "shorter than the expanded length 36700161 the header gives"});
  // The size class matters only for a compressed body, so this map loads as plain and the class 9
  // comes to light when a compressed copy is asked for.
  add({.name = "plain map of size class 9 saved compressed",
       .act = MapAct::SaveCompressed,
       .arrange = [](const TempDir& dir) { return SaveOf(dir, MakePlainMap("9", Body(30000), 9)); },
       .reason = MapFailure::WouldHaveUnknownSizeClass,
       .figure = 9,
       .firstLine = kSaveFailed,
       .reasonText = "a compressed copy of this map would be refused on load: its size class 9 is "
                     "not 0, 1 or 2"});
  add({.name = "plain map with expanded length 0 saved compressed",
       .act = MapAct::SaveCompressed,
       .arrange =
           [](const TempDir& dir) {
             // No file can be shorter than 0, so any copy with this header is read as plain. The
             // body of zeros compresses well, which leaves the length in the header as the sole
             // cause.
             Bytes map = MakeHeader(0, "zero", 2);
             const Bytes body = Bytes(30000, 0);
             map.insert(map.end(), body.begin(), body.end());
             return SaveOf(dir, map);
           },
       .reason = MapFailure::WouldLoadAsPlain,
       .figure = 0,
       .firstLine = kSaveFailed,
       .reasonText = kLoadsAsPlain});
  // Compressed noise does not get shorter, so the copy would not fall below the expanded length of
  // 30000 + 2048 = 32048.
  add({.name = "plain map of noise saved compressed",
       .act = MapAct::SaveCompressed,
       .arrange =
           [](const TempDir& dir) { return SaveOf(dir, MakePlainMap("r", Noise(30000, 5))); },
       .reason = MapFailure::WouldLoadAsPlain,
       .figure = 32048,
       .firstLine = kSaveFailed,
       .reasonText = kLoadsAsPlain});
  // Even an empty body gives a zlib stream of a few bytes, so the compressed copy would be longer
  // than the 2048 bytes of the header alone.
  add({.name = "header-only map saved compressed",
       .act = MapAct::SaveCompressed,
       .arrange = [](const TempDir& dir) { return SaveOf(dir, MakePlainMap("h", {})); },
       .reason = MapFailure::WouldLoadAsPlain,
       .figure = 2048,
       .firstLine = kSaveFailed,
       .reasonText = kLoadsAsPlain});
  add({.name = "plain map longer than its class saved compressed",
       .act = MapAct::SaveCompressed,
       .arrange =
           [](const TempDir& dir) {
             // The whole map is 36698113 + 2048 = 36700161 bytes, one more than the class 2 image,
             // so its last byte would be lost on load.
             return SaveOf(dir,
                           MakePlainMap("l", Bytes(kExpandedSizes[2] - kMapHeaderSize + 1, 0), 2));
           },
       .reason = MapFailure::WouldOverflowSizeClass,
       .figure = 36700160,
       .firstLine = kSaveFailed,
       .reasonText = "a compressed copy of this map would be cut on load: the map is longer than "
                     "the 36700160-byte image its size class gives"});
  // A file without the magic would be refused on load and never reach a save. The source therefore
  // keeps it, and editMagic asks the check to take it away from the loaded map.
  add({.name = "magic edited away saved plain",
       .act = MapAct::SavePlain,
       .arrange = OrdinarySave,
       .editMagic = true,
       .reason = MapFailure::WouldLackMagic,
       .firstLine = kSaveFailed,
       .reasonText = kLacksMagic});
  add({.name = "magic edited away saved compressed",
       .act = MapAct::SaveCompressed,
       .arrange = OrdinarySave,
       .editMagic = true,
       .reason = MapFailure::WouldLackMagic,
       .firstLine = kSaveFailed,
       .reasonText = kLacksMagic});
  return cases;
}

// The search goes on after the inserted text, so replacements are not searched again and one that
// contains the placeholder cannot loop. The text looked for must not be empty: an empty one is
// found at every position and the loop would not end.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

// The table is built at the first call and lives until the program ends, so references to its
// cases stay valid. The language makes that first build safe when threads race to it.
const std::vector<MapFailureCase>& MapFailureCases() {
  static const std::vector<MapFailureCase> cases = BuildCases();
  return cases;
}

// The error text is asked of the native platform, so the expected line follows the system's own
// wording. {dir} is filled in after {error}, so a directory whose name held "{error}" would still
// be shown as it is.
std::string ExpectedFailureLine(const MapFailureCase& c, const std::string& shownPath,
                                const std::string& dir) {
  std::string reason = c.reasonText;
  ReplaceAll(reason, "{error}", platform::NativeOs().ErrorText(c.systemError));
  ReplaceAll(reason, "{dir}", dir);
  return shownPath + ": " + reason;
}

// The hooks keep copies of all they use, so they may outlive the case and the path passed in. With
// no injection the platform is left as it was.
void Inject(const MapFailureCase& c, const std::string& path, ForwardingPlatform& os) {
  if (!c.injection)
    return;
  const Injection injection = *c.injection;
  // Copying a std::function copies what it captured, so the count is held through a shared pointer
  // and all copies of the hook go on with one count.
  auto seen = std::make_shared<int>(0);
  // The operation is compared first, so calls of other kinds do not advance the count. With nth =
  // 1 the first matching call sees 0 and passes, the second sees 1 and is hit, and later ones pass
  // again.
  const auto hit = [injection, seen](Op op) {
    return op == injection.op && (*seen)++ == injection.nth;
  };
  if (injection.rewrite != nullptr) {
    // In place, as an editor saving over it does: the handle being read sees the new bytes.
    os.failWhen = [hit, path, rewrite = injection.rewrite](Op op) {
      if (hit(op))
        WriteFileBytes(path, rewrite(ReadFileBytes(path)));
      // Returning false lets the operation go ahead. The rewrite is done just before it, so a seek
      // back to the start is followed by a read of the new bytes.
      return false;
    };
    return;
  }
  // The code and the refusal are read when a call is made to fail, so they only need to be set
  // before the act.
  os.injectedError = injection.code;
  os.injectedRefusal = injection.refusal;
  if (injection.moveNothing)
    os.nothingWhen = hit;
  else
    os.failWhen = hit;
}

namespace {

// Both the soft and the hard limit are lowered, and a process without privileges cannot raise the
// hard one again. Call it only in a process that is about to end.
void SetLimit(int resource, std::uint64_t bytes) {
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(bytes);
  setrlimit(resource, &limit);
}

}  // namespace

void ExpectEveryFailureCase(const FailureCheck& check) {
  for (const MapFailureCase& c : MapFailureCases()) {
    SCOPED_TRACE(c.name);
#if defined(ORVANE_TEST_UNDER_ASAN)
    // AddressSanitizer reserves far more address space for its shadow memory than such a limit
    // allows, so these cases cannot run under it.
    if (c.addressSpaceLimit != 0)
      continue;
#endif
    // A new directory for each case lets them use the same names, such as t.map, without seeing
    // each other's files.
    TempDir dir;
    const std::string path = c.arrange(dir);
    // A scene of another user's file is built only as root; otherwise the injection stands in.
    const bool inject = !c.injectionUnlessRoot || geteuid() != 0;
    // The check returns an empty string when all is as expected, and otherwise what was wrong,
    // which gtest then prints beside the case's name.
    if (c.fileSizeLimit == 0 && c.addressSpaceLimit == 0) {
      EXPECT_EQ(check(c, dir, path, inject), "");
      continue;
    }
    // The block runs in a child process, which takes the limits with it when it ends. SIGXFSZ is
    // ignored because its default action kills the process; ignored, the write fails with EFBIG,
    // which the case expects. What went wrong is written to stderr, which is unbuffered, so it
    // gets out although _Exit flushes nothing. _Exit also skips the exit handlers, which belong to
    // the parent.
    EXPECT_EXIT(
        {
          std::signal(SIGXFSZ, SIG_IGN);
          if (c.fileSizeLimit != 0)
            SetLimit(RLIMIT_FSIZE, c.fileSizeLimit);
          // What the check sets up before it acts (a map to start from) may not fit under the
          // limit: the limit is for the act, and a check that needs room takes it first.
          if (c.addressSpaceLimit != 0)
            SetLimit(RLIMIT_AS, c.addressSpaceLimit);
          const std::string wrong = check(c, dir, path, inject);
          std::fputs(wrong.c_str(), stderr);
          std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

std::map<std::string, Bytes> DirectoryContents(const TempDir& dir) {
  std::map<std::string, Bytes> contents;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    // symlink_status does not follow links, so a link counts as a link even when it leads to a
    // file. Links, directories and FIFOs are entered with no bytes, as is an empty file; reading a
    // FIFO here would block. What a subdirectory holds is not listed.
    contents[name] = entry.symlink_status().type() == std::filesystem::file_type::regular
                         ? ReadFileBytes(entry.path().string())
                         : Bytes{};
  }
  return contents;
}

}  // namespace orvane::test
