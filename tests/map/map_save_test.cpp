/*
 * Saves a loaded map image in plain and compressed form and reads the results back from disk,
 * comparing bytes, lengths, reports and what is left in the directory. A test fills the fixture's
 * image first, through a file or by handing it a block, then saves it into the fixture's temporary
 * directory. Where system calls must be counted or made to fail, a ForwardingPlatform is installed
 * by a ScopedPlatform around the save. The image is the source of truth: a save, failed or not,
 * must leave its bytes alone, so several saves may follow one load.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "map/map_io.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using test::Bytes;
using test::ImageBytes;

// GoogleTest builds a new fixture for each test, so the directory starts empty and a test may
// check its whole listing against the names it created itself.
class MapSave : public ::testing::Test {
 protected:
  // Loads `bytes` as a map through a file, as the editor would.
  void LoadBytes(const Bytes& bytes) {
    const std::string path = m_oDir.File("source.map");
    test::WriteFileBytes(path, bytes);
    // A failed ASSERT returns from this helper only; the calling test runs on with whatever image
    // it has.
    ASSERT_EQ(LoadMapFile(m_oImage, path), MapLoadResult::Loaded);
    // The image no longer needs its source, and a leftover source.map would break the tests that
    // expect an exact directory listing.
    std::filesystem::remove(path);
  }
  test::TempDir m_oDir;
  MapImage m_oImage;
};

// Lengths count the header. 10000 bytes go out as 8192 and 1808; 8192 must be one piece with no
// empty write after it; 8193 leaves a last piece of 1 byte.
TEST_F(MapSave, PlainSaveWritesTheImageInPiecesOf8192) {
  const struct {
    std::size_t length;
    std::vector<std::uint32_t> pieces;
  } cases[] = {{10000, {8192, 1808}}, {8192, {8192}}, {8193, {8192, 1}}};
  for (const auto& c : cases) {
    LoadBytes(test::MakePlainMap("p", test::LevelLikeBody(c.length - kMapHeaderSize)));
    test::ForwardingPlatform os;
    MapSaveResult result;
    {
      // The scope covers the save alone, and os is new on each turn, so the sizes and yields
      // counted belong to this one save.
      platform::ScopedPlatform scope(os);
      result = SaveMapFile(m_oImage, m_oDir.File("out.map"));
    }
    ASSERT_EQ(result, MapSaveResult::Saved);
    EXPECT_EQ(os.writeSizes, c.pieces) << c.length;
    // One yield is expected per piece, a short last piece included: 2, 1 and 2 for the three
    // lengths.
    EXPECT_EQ(os.yields, static_cast<int>(c.pieces.size()));
    EXPECT_EQ(test::ReadFileBytes(m_oDir.File("out.map")), ImageBytes(m_oImage));
  }
}

TEST_F(MapSave, PlainCompressedPlainRoundTripGivesBackTheSameBytes) {
  // The header gives kExpandedSizes[2] as the expanded length and the body fills exactly that, so
  // expanding the packed file can give back the original with nothing added or cut.
  Bytes original = test::MakeHeader(kExpandedSizes[2], "trip", 2);
  const Bytes body = test::LevelLikeBody(kExpandedSizes[2] - kMapHeaderSize, 7);
  original.insert(original.end(), body.begin(), body.end());
  LoadBytes(original);
  ASSERT_EQ(SaveCompressedMapFile(m_oImage, m_oDir.File("packed.map")), MapSaveResult::Saved);

  const Bytes packed = test::ReadFileBytes(m_oDir.File("packed.map"));
  ASSERT_LT(packed.size(), original.size());
  // The header stays uncompressed and unchanged at the front; the stream starts right after it.
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + kMapHeaderSize),
            Bytes(original.begin(), original.begin() + kMapHeaderSize));
  EXPECT_EQ(
      test::ZlibExpand(packed.data() + kMapHeaderSize, packed.size() - kMapHeaderSize, body.size()),
      body)
      << "the body must be one standard zlib stream";

  // A separate image makes the plain file depend on what packed.map holds, not on the bytes still
  // in m_oImage.
  MapImage reloaded;
  ASSERT_EQ(LoadMapFile(reloaded, m_oDir.File("packed.map")), MapLoadResult::Loaded);
  ASSERT_EQ(SaveMapFile(reloaded, m_oDir.File("plain.map")), MapSaveResult::Saved);
  EXPECT_EQ(test::ReadFileBytes(m_oDir.File("plain.map")), original);
}

TEST_F(MapSave, ZeroBodyCompressesAndExpandsIntoTheSizeClass) {
  LoadBytes(test::MakePlainMap("zero", Bytes(1000000, 0), 2));
  // 1000000 body bytes and the 2048 of the header.
  ASSERT_EQ(m_oImage.ExpandedLength(), 1002048u);
  ASSERT_EQ(SaveCompressedMapFile(m_oImage, m_oDir.File("z.map")), MapSaveResult::Saved);
  // Deflate shrinks a run of equal bytes at most about 1000 to 1, so some 1000 bytes of stream and
  // 2048 of header come to about 3000, well below the bound.
  EXPECT_LT(std::filesystem::file_size(m_oDir.File("z.map")), 10000u);
  MapImage reloaded;
  ASSERT_EQ(LoadMapFile(reloaded, m_oDir.File("z.map")), MapLoadResult::Loaded);
  // The size is checked against the table's entry, not against the 1002048 of the header, while
  // the header itself must come back byte for byte.
  EXPECT_EQ(reloaded.Size(), kExpandedSizes[2]);
  EXPECT_EQ(std::memcmp(reloaded.Data(), m_oImage.Data(), kMapHeaderSize), 0);
}

// A header-only image whose header gives a larger expanded length (as one left by a compressed
// map with an empty body does) has a compressed form: the header and an empty stream.
TEST_F(MapSave, HeaderOnlyImageCompressesToAnEmptyStream) {
  Bytes header = test::MakeHeader(kExpandedSizes[2], "h", 2);
  auto* block = static_cast<std::uint8_t*>(std::malloc(header.size()));
  std::memcpy(block, header.data(), header.size());
  // The block is handed over here and the test does not free it. The image's size is the header
  // alone, although the header's expanded length is larger.
  m_oImage.Adopt(block, kMapHeaderSize);
  ASSERT_EQ(SaveCompressedMapFile(m_oImage, m_oDir.File("h.map")), MapSaveResult::Saved);
  const Bytes file = test::ReadFileBytes(m_oDir.File("h.map"));
  // Even an empty zlib stream has bytes of its own, its two-byte header and its checksum among
  // them, so the file must be longer than the map header.
  ASSERT_GT(file.size(), kMapHeaderSize);
  EXPECT_TRUE(
      test::ZlibExpand(file.data() + kMapHeaderSize, file.size() - kMapHeaderSize, 16).empty());
}

// Bytes that followed the stream in the loaded file: a compressed save writes them back after the
// new stream byte for byte, so they survive any number of round trips; a plain save, which has
// no room for them, leaves them out and says how many.
TEST_F(MapSave, BytesAfterTheStreamGoBackIntoACompressedFileAndArePlainlyLeftOut) {
  const Bytes body = test::LevelLikeBody(60000, 3);
  // A single byte, a long run of noise, and a tail that is itself a valid zlib stream, which must
  // not be taken for more of the body.
  for (const Bytes& after : {Bytes{0x5A}, test::Noise(5000, 4), test::ZlibCompress(Bytes(80, 1))}) {
    Bytes file = test::MakeCompressedMap("tail", body, 2);
    file.insert(file.end(), after.begin(), after.end());
    LoadBytes(file);
    // An edit inside the body means the save has to compress the changed image; copying the loaded
    // stream would fail the comparison with edited.
    m_oImage.WriteMapDword(kMapHeaderSize + 100, 0x01020304u);
    // This snapshot holds the image without the trailing bytes, which is why the plain file below
    // must equal it exactly.
    const Bytes edited = ImageBytes(m_oImage);

    MapSaveReport report;
    ASSERT_EQ(SaveCompressedMapFile(m_oImage, m_oDir.File("c.map"), {}, &report),
              MapSaveResult::Saved);
    EXPECT_EQ(report.trailingBytesLeftOut, 0u);
    const Bytes written = test::ReadFileBytes(m_oDir.File("c.map"));
    // Strictly longer, so there is a stream between header and tail, and stepping back by the
    // tail's length below stays inside the buffer.
    ASSERT_GT(written.size(), kMapHeaderSize + after.size());
    EXPECT_EQ(Bytes(written.end() - static_cast<std::ptrdiff_t>(after.size()), written.end()),
              after);
    MapImage back;
    MapLoadReport loaded;
    ASSERT_EQ(LoadMapFile(back, m_oDir.File("c.map"), {}, &loaded), MapLoadResult::Loaded);
    EXPECT_EQ(loaded.trailingBytes, after.size());
    EXPECT_EQ(back.TrailingBytes(), after);
    EXPECT_EQ(ImageBytes(back), edited);

    // The same report is passed again, so its count must go from 0 to the tail's length. The image
    // must still have its tail after the compressed save.
    ASSERT_EQ(SaveMapFile(m_oImage, m_oDir.File("p.map"), {}, &report), MapSaveResult::Saved);
    EXPECT_EQ(report.trailingBytesLeftOut, after.size());
    EXPECT_EQ(test::ReadFileBytes(m_oDir.File("p.map")), edited);
  }
}

// A file is read as compressed only when it is shorter than the header's expanded length, so a
// compressed save one byte short of it is sound and one of exactly that length is refused.
TEST_F(MapSave, CompressedFileMustBeShorterThanTheExpandedLength) {
  const Bytes body = test::LevelLikeBody(40000, 9);
  LoadBytes(test::MakePlainMap("edge", body));
  // The probe finds how long the compressed file is for this body. The header is stored as it is,
  // so changing the expanded length in it later does not change that length.
  ASSERT_EQ(SaveCompressedMapFile(m_oImage, m_oDir.File("probe.map")), MapSaveResult::Saved);
  const auto fileLength =
      static_cast<std::uint32_t>(std::filesystem::file_size(m_oDir.File("probe.map")));
  // The body must really shrink: both expanded lengths tried below are then no longer than the
  // file given to LoadBytes, which therefore loads as plain.
  ASSERT_LT(fileLength, kMapHeaderSize + body.size());
  // The refused length comes first, because the check that e.map does not exist would fail once
  // the other turn had written it.
  for (const std::uint32_t expanded : {fileLength, fileLength + 1}) {
    Bytes map = test::MakeHeader(expanded, "edge", 2);
    map.insert(map.end(), body.begin(), body.end());
    LoadBytes(map);
    MapSaveReport report;
    const MapSaveResult result = SaveCompressedMapFile(m_oImage, m_oDir.File("e.map"), {}, &report);
    if (expanded == fileLength) {
      EXPECT_EQ(result, MapSaveResult::WriteFailed);
      EXPECT_EQ(report.failure.reason, MapFailure::WouldLoadAsPlain);
      EXPECT_FALSE(test::FileExists(m_oDir.File("e.map")));
    } else {
      ASSERT_EQ(result, MapSaveResult::Saved);
      MapImage back;
      MapLoadReport loaded;
      ASSERT_EQ(LoadMapFile(back, m_oDir.File("e.map"), {}, &loaded), MapLoadResult::Loaded);
      EXPECT_EQ(loaded.form, MapForm::Compressed);
      EXPECT_EQ(std::memcmp(back.Data(), m_oImage.Data(), m_oImage.Size()), 0);
    }
  }
}

// A compressor that cannot have its memory ends the save as a write failure that
// says so, with the target kept and no temporary left.
TEST_F(MapSave, CompressorWithoutMemoryIsAWriteFailureThatSaysSo) {
  LoadBytes(test::MakePlainMap("mem", test::LevelLikeBody(300000)));
  const std::string target = m_oDir.File("t.map");
  test::WriteFileText(target, "precious");
  DeflateOptions options;
  // The very first request already fails, so no compressed output can be made.
  options.allocator.allocate = [](void*, std::size_t) -> void* { return nullptr; };
  options.allocator.release = [](void*, void* block) { std::free(block); };
  MapSaveReport report;
  EXPECT_EQ(SaveCompressedMapFileWith(m_oImage, target, options, {}, &report),
            MapSaveResult::WriteFailed);
  EXPECT_EQ(report.failure.reason, MapFailure::CompressOutOfMemory);
  EXPECT_EQ(MapFailureLine(report.failure),
            target + ": there is not enough memory to compress it; the file is unchanged");
  // The old content is compared as well as the message, since the message promises that the file
  // is unchanged.
  EXPECT_EQ(test::ReadFileBytes(target), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"t.map"});
}

TEST_F(MapSave, ShortImageIsRefusedBeforeAnyFileIsCreated) {
  auto* block = static_cast<std::uint8_t*>(std::calloc(100, 1));
  // 100 bytes cannot hold even the 2048-byte header.
  m_oImage.Adopt(block, 100);
  test::ForwardingPlatform os;
  bool created = false;
  // The hook serves as a probe: it returns false, so no call is made to fail, and it notes whether
  // a create was attempted. A file created and removed again would not show in the directory
  // listing.
  os.failWhen = [&](test::Op op) {
    created |= op == test::Op::Create;
    return false;
  };
  // Declared after os, so it is destroyed first and the platform is never left pointing at a dead
  // object.
  platform::ScopedPlatform scope(os);
  EXPECT_EQ(SaveCompressedMapFile(m_oImage, m_oDir.File("s.map")), MapSaveResult::WriteFailed);
  EXPECT_FALSE(created);
  EXPECT_TRUE(m_oDir.Entries().empty());
}

// Permission bits and symbolic links as POSIX has them; the Windows forms have tests of their
// own beside the Win32 platform layer.
#ifndef _WIN32
TEST_F(MapSave, ReplacesAnExistingFileKeepingItsPermissions) {
  LoadBytes(test::MakePlainMap("perm", test::LevelLikeBody(5000)));
  const std::string target = m_oDir.File("t.map");
  test::WriteFileText(target, "old content");
  // 0640 is set explicitly so that the umask plays no part; a new file under the common umask 022
  // would get 0644 and be told apart.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(SaveMapFile(m_oImage, target), MapSaveResult::Saved);
  EXPECT_EQ(test::ReadFileBytes(target), ImageBytes(m_oImage));
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions with the setuid, setgid and sticky
  // bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"t.map"});
}

TEST_F(MapSave, ThroughASymbolicLinkReplacesTheFileItPointsTo) {
  LoadBytes(test::MakePlainMap("link", test::LevelLikeBody(3000)));
  std::filesystem::create_directory(m_oDir.Path() / "real");
  const std::string real = m_oDir.File("real/m.map");
  test::WriteFileText(real, "old");
  // The link's text is relative, so it is resolved from the directory that holds the link, not
  // from the working directory.
  std::filesystem::create_symlink("real/m.map", m_oDir.Path() / "l.map");
  ASSERT_EQ(SaveMapFile(m_oImage, m_oDir.File("l.map")), MapSaveResult::Saved);
  // Renaming a new file over l.map itself would turn the link into a regular file and leave
  // real/m.map old.
  EXPECT_TRUE(std::filesystem::is_symlink(m_oDir.Path() / "l.map"));
  MapImage back;
  ASSERT_EQ(LoadMapFile(back, real), MapLoadResult::Loaded);
  EXPECT_EQ(ImageBytes(back), ImageBytes(m_oImage));
}

#endif  // _WIN32

// Every step of a save that can fail, failing in turn: the target is kept exactly and no
// temporary file remains.
TEST_F(MapSave, AnyFailedStepKeepsTheTargetAndLeavesNoTemporary) {
  LoadBytes(test::MakePlainMap("fail", test::LevelLikeBody(30000)));
  const Bytes before = ImageBytes(m_oImage);
  const std::string target = m_oDir.File("t.map");
  // nth counts calls of that kind from 0. The plain image of 32048 bytes takes four writes of up
  // to 8192, so failing write 2 stops it midway; the compressed save must make at least three
  // writes as well. A failed create gives OpenFailed, the later steps WriteFailed.
  const struct {
    test::Op op;
    int nth;
    MapSaveResult expected;
  } cases[] = {
      {test::Op::Create, 0, MapSaveResult::OpenFailed},
      {test::Op::Write, 0, MapSaveResult::WriteFailed},
      {test::Op::Write, 2, MapSaveResult::WriteFailed},
      {test::Op::Flush, 0, MapSaveResult::WriteFailed},
      {test::Op::Close, 0, MapSaveResult::WriteFailed},
      {test::Op::Commit, 0, MapSaveResult::WriteFailed},
  };
  for (bool targetExists : {true, false}) {
    for (bool compressed : {false, true}) {
      for (const auto& c : cases) {
        // Clears what the previous turn left; removing a missing file is no error here.
        std::filesystem::remove(target);
        if (targetExists)
          test::WriteFileText(target, "precious");
        test::ForwardingPlatform os;
        int seen = 0;
        // The short circuit counts calls of the chosen kind alone, and one call fails. With nth 2
        // the first two writes pass and the third fails, while any cleanup afterwards works
        // normally.
        os.failWhen = [&](test::Op op) { return op == c.op && seen++ == c.nth; };
        MapSaveResult result;
        {
          platform::ScopedPlatform scope(os);
          result =
              compressed ? SaveCompressedMapFile(m_oImage, target) : SaveMapFile(m_oImage, target);
        }
        const std::string what = std::to_string(static_cast<int>(c.op)) + "#" +
                                 std::to_string(c.nth) + (compressed ? " compressed" : " plain");
        EXPECT_EQ(result, c.expected) << what;
        if (targetExists) {
          EXPECT_EQ(test::ReadFileBytes(target), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}))
              << what;
          EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"t.map"}) << what;
        } else {
          EXPECT_TRUE(m_oDir.Entries().empty()) << what;
        }
        EXPECT_EQ(ImageBytes(m_oImage), before) << what;
      }
    }
  }
}

#ifndef _WIN32
// Lowers the hard limit too, which an unprivileged process cannot raise again, so it may be called
// only in a process that is about to end.
void LimitFileSize(rlim_t bytes) {
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(MapSave, WriteRefusedByTheSystemKeepsTheTarget) {
  // RLIMIT_FSIZE makes a real write fail in a child process, portably and without root.
  LoadBytes(test::MakePlainMap("big", test::LevelLikeBody(200000)));
  const std::string target = m_oDir.File("t.map");
  test::WriteFileText(target, "precious");
  // The child ignores SIGXFSZ, whose default action would kill it, so the write past 65536 bytes
  // returns an error to the save. _Exit skips destructors, so the child's copy of the fixture does
  // not delete the directory the parent checks next.
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        LimitFileSize(65536);
        std::_Exit(SaveMapFile(m_oImage, target) == MapSaveResult::WriteFailed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(test::ReadFileBytes(target), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"t.map"});
}

#endif  // _WIN32

#ifdef _WIN32
// A map the game has open, or one marked read-only: the save is refused before anything is
// written, the message says why and what to do, and the old file is kept.
TEST_F(MapSave, HeldOrReadOnlyTargetIsRefusedWithItsReasonAndKept) {
  LoadBytes(test::MakePlainMap("held", test::LevelLikeBody(3000)));
  const std::string target = m_oDir.File("t.map");
  const std::wstring wide = std::filesystem::path(target).wstring();
  struct Case {
    const char* what;
    DWORD share;  // how the game holds it; ~0u: it is read-only instead
    MapFailure reason;
    const char* says;
  };
  const Case cases[] = {
      {"held by a reader that shares nothing", 0, MapFailure::TargetInUse,
       "another program has it open"},
      {"held by a reader that lets others read", FILE_SHARE_READ, MapFailure::TargetInUse,
       "another program has it open"},
      {"read-only", ~0u, MapFailure::TargetWriteProtected, "write-protected"},
  };
  for (const Case& c : cases) {
    for (const MapForm form : {MapForm::Plain, MapForm::Compressed}) {
      // The read-only turns leave the attribute set, and the rewrite on the next line would then
      // fail. On the first turn there is no file yet and the call's failure does not matter.
      SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
      test::WriteFileText(target, "precious");
      HANDLE holder = INVALID_HANDLE_VALUE;
      if (c.share == ~0u) {
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
      } else {
        // Neither share value includes FILE_SHARE_WRITE or FILE_SHARE_DELETE, so while this handle
        // is open the file can be neither written nor replaced.
        holder =
            CreateFileW(wide.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE) << c.what;
      }
      MapSaveReport report;
      EXPECT_EQ(SaveMapFileAs(m_oImage, target, form, {}, &report), MapSaveResult::OpenFailed)
          << c.what;
      // The handle stays open across the save and is closed before the file is read back, since a
      // holder that shares nothing would block that read too.
      if (holder != INVALID_HANDLE_VALUE)
        CloseHandle(holder);
      EXPECT_EQ(report.failure.reason, c.reason) << c.what;
      const std::string line = MapFailureLine(report.failure);
      EXPECT_NE(line.find(c.says), std::string::npos) << line;
      EXPECT_EQ(line.find("no new file"), std::string::npos) << line;
      EXPECT_EQ(test::ReadFileBytes(target), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}))
          << c.what;
      EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"t.map"}) << c.what;
    }
  }
  // Windows does not delete a read-only file, so the attribute is cleared for the directory's
  // removal.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif  // _WIN32

// Missing parent directories are not created by a save, and an existing directory is not a file
// that can be replaced.
TEST_F(MapSave, UncreatableTargetIsOpenFailed) {
  LoadBytes(test::MakePlainMap("x", Bytes(10, 1)));
  EXPECT_EQ(SaveMapFile(m_oImage, m_oDir.File("no/such/dir/x.map")), MapSaveResult::OpenFailed);
  EXPECT_EQ(SaveMapFile(m_oImage, m_oDir.Path().string()), MapSaveResult::OpenFailed)
      << "a directory";
}

TEST_F(MapSave, SavesLeaveTheImageAndWriteTheSameBytesAgain) {
  LoadBytes(test::MakePlainMap("again", test::LevelLikeBody(20000)));
  // Offset 4000 lies in the body, past the 2048-byte header; the files must carry this edit and
  // not the bytes as loaded.
  m_oImage.WriteMapDword(4000, 0x00B20001u);
  const Bytes edited = ImageBytes(m_oImage);
  ASSERT_EQ(SaveMapFile(m_oImage, m_oDir.File("1.map")), MapSaveResult::Saved);
  ASSERT_EQ(SaveCompressedMapFile(m_oImage, m_oDir.File("2.map")), MapSaveResult::Saved);
  // A second plain save after the compressed one shows that compressing has not disturbed the
  // image.
  ASSERT_EQ(SaveMapFile(m_oImage, m_oDir.File("3.map")), MapSaveResult::Saved);
  EXPECT_EQ(ImageBytes(m_oImage), edited);
  EXPECT_EQ(test::ReadFileBytes(m_oDir.File("1.map")), edited);
  EXPECT_EQ(test::ReadFileBytes(m_oDir.File("3.map")), edited);
}

}  // namespace
}  // namespace orvane
