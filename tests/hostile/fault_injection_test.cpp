// Every single create, write, flush, close and rename of a save, failing in turn.
//
// A clean save is counted first, then each call of each kind is made to fail on its own, through
// the platform layer, so the code under test is the code that ships. The body spans several
// compression blocks so that the compressed save also fails while its workers are in flight.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "map/map_io.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using test::Bytes;
using test::ImageBytes;
using test::Op;

enum class Form { Plain, Compressed };

MapSaveResult Save(Form form, const MapImage& image, const std::string& path) {
  return form == Form::Plain ? SaveMapFile(image, path) : SaveCompressedMapFile(image, path);
}

const char* FormName(Form form) {
  return form == Form::Plain ? "plain" : "compressed";
}

const char* OpName(Op op) {
  switch (op) {
    case Op::Create:
      return "create";
    case Op::Write:
      return "write";
    case Op::Flush:
      return "flush";
    case Op::Close:
      return "close";
    case Op::Commit:
      return "rename";
    default:
      return "other";
  }
}

constexpr Op kSaveOps[] = {Op::Create, Op::Write, Op::Flush, Op::Close, Op::Commit};

// Counts the calls of each kind that a save makes, and can fail the nth call of one kind.
struct Injector {
  std::map<Op, int> seen;
  Op failOp = Op::Open;
  int failIndex = -1;
  bool Call(Op op) {
    const int nth = seen[op]++;
    return op == failOp && nth == failIndex;
  }
  bool Count(Op op) {
    ++seen[op];
    return false;
  }
};

class SaveFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string source = m_oDir.File("source.map");
    // Three and a half compression blocks of body; an old map as the existing target.
    test::WriteFileBytes(source, test::MakePlainMap("faults", test::LevelLikeBody(1800000, 5)));
    ASSERT_EQ(LoadMapFile(m_oImage, source), MapLoadResult::Loaded);
    std::filesystem::remove(source);
    m_vOld = test::MakePlainMap("old", test::LevelLikeBody(20000, 9));
  }

  void PrepareTarget(bool exists) {
    std::filesystem::remove(m_strTarget);
    if (exists) {
      test::WriteFileBytes(m_strTarget, m_vOld);
      ASSERT_EQ(chmod(m_strTarget.c_str(), 0604), 0);
    }
  }

  test::TempDir m_oDir;
  MapImage m_oImage;
  Bytes m_vOld;
  const std::string m_strTarget = m_oDir.File("target.map");
};

TEST_F(SaveFaults, EachFailingCallKeepsTheTargetTheImageAndLeavesNoTemporary) {
  const Bytes before = ImageBytes(m_oImage);
  int injected = 0;
  for (const Form form : {Form::Plain, Form::Compressed}) {
    for (const bool exists : {true, false}) {
      // The clean run: how many calls of each kind this save makes.
      PrepareTarget(exists);
      Injector clean;
      {
        test::ForwardingPlatform os;
        os.failWhen = [&](Op op) { return clean.Count(op); };
        platform::ScopedPlatform scope(os);
        ASSERT_EQ(Save(form, m_oImage, m_strTarget), MapSaveResult::Saved) << FormName(form);
      }
      const Bytes saved = test::ReadFileBytes(m_strTarget);
      ASSERT_EQ(clean.seen[Op::Create], 1);
      ASSERT_GE(clean.seen[Op::Write], 2) << FormName(form) << ": the body must take pieces";
      ASSERT_EQ(clean.seen[Op::Close], 1);

      for (const Op op : kSaveOps) {
        for (int index = 0; index < clean.seen[op]; ++index) {
          PrepareTarget(exists);
          Injector fault;
          fault.failOp = op;
          fault.failIndex = index;
          MapSaveResult result;
          {
            test::ForwardingPlatform os;
            os.failWhen = [&](Op o) { return fault.Call(o); };
            platform::ScopedPlatform scope(os);
            result = Save(form, m_oImage, m_strTarget);
          }
          ++injected;
          const std::string what = std::string(FormName(form)) + " save, target " +
                                   (exists ? "existing" : "absent") + ", " + OpName(op) + " #" +
                                   std::to_string(index) + " fails";
          const bool openFails = op == Op::Create;
          EXPECT_EQ(result, openFails ? MapSaveResult::OpenFailed : MapSaveResult::WriteFailed)
              << what;
          EXPECT_EQ(SaveResultMessage(result),
                    openFails ? "Open failed on input file." : "Failed to save Map.")
              << what;
          // Nothing after the failing call: a failed write is never followed by the rename.
          if (op != Op::Commit) {
            EXPECT_EQ(fault.seen[Op::Commit], 0) << what;
          }
          EXPECT_EQ(fault.seen[Op::Close], openFails ? 0 : 1) << what << ": files left open";
          if (exists) {
            EXPECT_EQ(test::ReadFileBytes(m_strTarget), m_vOld) << what;
            struct stat st;
            ASSERT_EQ(stat(m_strTarget.c_str(), &st), 0) << what;
            EXPECT_EQ(st.st_mode & 07777, 0604u) << what;
            EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"target.map"}) << what;
          } else {
            EXPECT_TRUE(m_oDir.Entries().empty()) << what;
          }
          ASSERT_EQ(m_oImage.Size(), before.size()) << what;
          EXPECT_EQ(ImageBytes(m_oImage), before) << what;
        }
      }
      // The image is still good to save after every one of those failures.
      PrepareTarget(exists);
      ASSERT_EQ(Save(form, m_oImage, m_strTarget), MapSaveResult::Saved);
      EXPECT_EQ(test::ReadFileBytes(m_strTarget), saved) << FormName(form);
    }
  }
  EXPECT_GE(injected, 4 * 6);
}

// Every read of a load failing in turn, for a plain and a compressed file: the map that was open
// stays exactly as it was, and the file is closed.
TEST_F(SaveFaults, EachFailingReadOfALoadKeepsTheOpenMap) {
  const Bytes before = ImageBytes(m_oImage);
  const std::string plain = m_oDir.File("plain.map");
  const std::string packed = m_oDir.File("packed.map");
  test::WriteFileBytes(plain, test::MakePlainMap("p", test::LevelLikeBody(3000000, 3)));
  test::WriteFileBytes(packed, test::MakeCompressedMap("c", test::LevelLikeBody(3000000, 4), 2));
  for (const std::string& path : {plain, packed}) {
    Injector clean;
    {
      test::ForwardingPlatform os;
      os.failWhen = [&](Op op) { return clean.Count(op); };
      platform::ScopedPlatform scope(os);
      MapImage other;
      ASSERT_EQ(LoadMapFile(other, path), MapLoadResult::Loaded) << path;
    }
    ASSERT_GE(clean.seen[Op::Read], 2) << path;
    for (int index = 0; index < clean.seen[Op::Read]; ++index) {
      Injector fault;
      fault.failOp = Op::Read;
      fault.failIndex = index;
      MapLoadResult result;
      {
        test::ForwardingPlatform os;
        os.failWhen = [&](Op o) { return fault.Call(o); };
        platform::ScopedPlatform scope(os);
        result = LoadMapFile(m_oImage, path);
      }
      const std::string what = path + ", read #" + std::to_string(index) + " fails";
      EXPECT_EQ(result, MapLoadResult::ReadFailed) << what;
      EXPECT_EQ(LoadResultMessage(result), "Failed to load Map.") << what;
      EXPECT_EQ(fault.seen[Op::Close], fault.seen[Op::Open]) << what << ": file left open";
      ASSERT_EQ(m_oImage.Size(), before.size()) << what;
      EXPECT_EQ(ImageBytes(m_oImage), before) << what;
    }
  }
}

// A write that the system accepts only in part is not a failure; the rest follows.
TEST_F(SaveFaults, ShortWritesStillGiveTheWholeFile) {
  class ShortWrites : public test::ForwardingPlatform {
   public:
    platform::FileResult Write(platform::FileHandle file, const void* data, std::uint32_t count,
                               std::uint32_t* written, platform::FileError* error) override {
      return ForwardingPlatform::Write(file, data, count > 1000 ? count / 3 : count, written,
                                       error);
    }
  };
  for (const Form form : {Form::Plain, Form::Compressed}) {
    PrepareTarget(true);
    {
      ShortWrites os;
      platform::ScopedPlatform scope(os);
      ASSERT_EQ(Save(form, m_oImage, m_strTarget), MapSaveResult::Saved) << FormName(form);
    }
    MapImage back;
    ASSERT_EQ(LoadMapFile(back, m_strTarget), MapLoadResult::Loaded) << FormName(form);
    if (form == Form::Plain) {
      EXPECT_EQ(ImageBytes(back), ImageBytes(m_oImage));
    } else {
      ASSERT_EQ(back.Size(), kExpandedSizes[m_oImage.SizeClass()]);
      EXPECT_EQ(Bytes(back.Data(), back.Data() + m_oImage.Size()), ImageBytes(m_oImage));
    }
  }
}

}  // namespace
}  // namespace orvane
