// A Platform that passes every call to the native one, for tests to count calls or make a chosen
// call fail. Put in place with platform::ScopedPlatform.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvane::test {

enum class Op { Open, Read, Create, Write, Flush, Close, Commit, Delete, Stat };

class ForwardingPlatform : public platform::Platform {
 public:
  // Called before each operation with its kind; returning true makes that call fail (for Open
  // and Create: as if the file could not be opened; for the others: FileResult::Failed, after
  // the native call has been made for Close and Delete so nothing leaks).
  std::function<bool(Op)> failWhen;
  std::vector<std::uint32_t> readSizes;   // the count asked of each Read
  std::vector<std::uint32_t> writeSizes;  // the count asked of each Write
  std::atomic<int> yields{0};
  int opens = 0;  // OpenForRead calls
  int stats = 0;  // StatFile calls

  platform::FileHandle OpenForRead(const std::string& path) override {
    ++opens;
    if (Fail(Op::Open))
      return platform::kNoFile;
    return Native().OpenForRead(path);
  }
  platform::FileResult StatFile(const std::string& path, platform::FileStamp* stamp) override {
    ++stats;
    if (Fail(Op::Stat))
      return platform::FileResult::Failed;
    return Native().StatFile(path, stamp);
  }
  platform::FileResult FileLength(platform::FileHandle file, std::uint64_t* length) override {
    return Native().FileLength(file, length);
  }
  platform::FileResult Read(platform::FileHandle file, void* buffer, std::uint32_t count,
                            std::uint32_t* delivered) override {
    readSizes.push_back(count);
    if (Fail(Op::Read))
      return platform::FileResult::Failed;
    return Native().Read(file, buffer, count, delivered);
  }
  platform::Replacement CreateReplacement(const std::string& target) override {
    if (Fail(Op::Create))
      return {};
    return Native().CreateReplacement(target);
  }
  platform::FileResult Write(platform::FileHandle file, const void* data, std::uint32_t count,
                             std::uint32_t* written) override {
    writeSizes.push_back(count);
    if (Fail(Op::Write))
      return platform::FileResult::Failed;
    return Native().Write(file, data, count, written);
  }
  platform::FileResult Flush(platform::FileHandle file) override {
    if (Fail(Op::Flush))
      return platform::FileResult::Failed;
    return Native().Flush(file);
  }
  platform::FileResult Close(platform::FileHandle file) override {
    const auto result = Native().Close(file);
    return Fail(Op::Close) ? platform::FileResult::Failed : result;
  }
  platform::FileResult CommitReplacement(const platform::Replacement& replacement) override {
    if (Fail(Op::Commit))
      return platform::FileResult::Failed;
    return Native().CommitReplacement(replacement);
  }
  platform::FileResult Delete(const std::string& path) override {
    const auto result = Native().Delete(path);
    return Fail(Op::Delete) ? platform::FileResult::Failed : result;
  }
  void YieldProcessor() override {
    ++yields;
    Native().YieldProcessor();
  }
  std::string CurrentDirectory() override { return Native().CurrentDirectory(); }
  void DebugTrace(std::string_view line) override { Native().DebugTrace(line); }

 private:
  static platform::Platform& Native() { return platform::NativeOs(); }
  bool Fail(Op op) { return failWhen && failWhen(op); }
};

}  // namespace orvane::test
