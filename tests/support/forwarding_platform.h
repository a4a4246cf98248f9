// A Platform that passes every call to the native one, for tests to count calls or make a chosen
// call fail. Put in place with platform::ScopedPlatform.
#pragma once

#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvane::test {

enum class Op { Open, Read, Create, Write, Flush, Close, Commit, Delete, Stat, Seek };

class ForwardingPlatform : public platform::Platform {
 public:
  // Called before each operation with its kind; returning true makes that call fail (for Open
  // and Create: as if the file could not be opened; for the others: FileResult::Failed, after
  // the native call has been made for Close and Delete so nothing leaks). A failure made so
  // reports `injectedError` as the system's code.
  std::function<bool(Op)> failWhen;
  platform::ErrorCode injectedError = EIO;
  // A Create made to fail so reports this refusal with `injectedError` (None: the system's code
  // alone, as when no file can be made in the directory).
  platform::Refusal injectedRefusal = platform::Refusal::None;
  // Called before each Read and Write that failWhen lets through; returning true makes it
  // succeed having moved no byte (a file that ended early, a write that wrote nothing).
  std::function<bool(Op)> nothingWhen;
  std::vector<std::uint32_t> readSizes;   // the count asked of each Read
  std::vector<std::uint32_t> writeSizes;  // the count asked of each Write
  std::atomic<int> yields{0};
  int opens = 0;  // OpenForRead calls
  int stats = 0;  // StatFile calls
  int seeks = 0;  // SeekTo calls

  platform::FileHandle OpenForRead(const std::string& path, platform::FileError* error) override {
    ++opens;
    if (Fail(Op::Open, error))
      return platform::kNoFile;
    return Native().OpenForRead(path, error);
  }
  platform::FileResult StatFile(const std::string& path, platform::FileStamp* stamp) override {
    ++stats;
    if (Fail(Op::Stat, nullptr))
      return platform::FileResult::Failed;
    return Native().StatFile(path, stamp);
  }
  platform::FileResult FileLength(platform::FileHandle file, std::uint64_t* length,
                                  platform::FileError* error) override {
    return Native().FileLength(file, length, error);
  }
  platform::FileResult Read(platform::FileHandle file, void* buffer, std::uint32_t count,
                            std::uint32_t* delivered, platform::FileError* error) override {
    readSizes.push_back(count);
    if (Fail(Op::Read, error))
      return platform::FileResult::Failed;
    if (nothingWhen && nothingWhen(Op::Read)) {
      *delivered = 0;
      return platform::FileResult::Ok;
    }
    return Native().Read(file, buffer, count, delivered, error);
  }
  platform::FileResult SeekTo(platform::FileHandle file, std::uint64_t offset,
                              platform::FileError* error) override {
    ++seeks;
    if (Fail(Op::Seek, error))
      return platform::FileResult::Failed;
    return Native().SeekTo(file, offset, error);
  }
  platform::Replacement CreateReplacement(const std::string& target) override {
    platform::FileError error;
    if (Fail(Op::Create, &error)) {
      platform::Replacement refused;
      refused.targetPath = target;
      refused.error = error;
      refused.error.refusal = injectedRefusal;
      return refused;
    }
    return Native().CreateReplacement(target);
  }
  platform::FileResult Write(platform::FileHandle file, const void* data, std::uint32_t count,
                             std::uint32_t* written, platform::FileError* error) override {
    writeSizes.push_back(count);
    if (Fail(Op::Write, error))
      return platform::FileResult::Failed;
    if (nothingWhen && nothingWhen(Op::Write)) {
      *written = 0;
      return platform::FileResult::Ok;
    }
    return Native().Write(file, data, count, written, error);
  }
  platform::FileResult Flush(platform::FileHandle file, platform::FileError* error) override {
    if (Fail(Op::Flush, error))
      return platform::FileResult::Failed;
    return Native().Flush(file, error);
  }
  platform::FileResult Close(platform::FileHandle file, platform::FileError* error) override {
    const auto result = Native().Close(file, error);
    return Fail(Op::Close, error) ? platform::FileResult::Failed : result;
  }
  platform::FileResult CommitReplacement(const platform::Replacement& replacement,
                                         platform::FileError* error) override {
    if (Fail(Op::Commit, error))
      return platform::FileResult::Failed;
    return Native().CommitReplacement(replacement, error);
  }
  platform::FileResult Delete(const std::string& path) override {
    const auto result = Native().Delete(path);
    return Fail(Op::Delete, nullptr) ? platform::FileResult::Failed : result;
  }
  std::string ErrorText(platform::ErrorCode code) override { return Native().ErrorText(code); }
  void YieldProcessor() override {
    ++yields;
    Native().YieldProcessor();
  }
  std::string CurrentDirectory() override { return Native().CurrentDirectory(); }
  void DebugTrace(std::string_view line) override { Native().DebugTrace(line); }
  unsigned UsableProcessors() override { return Native().UsableProcessors(); }
  platform::StreamKind StandardStreamKind(platform::StandardStream stream) override {
    return Native().StandardStreamKind(stream);
  }
  platform::FileResult WriteStandard(platform::StandardStream stream, std::string_view text,
                                     platform::FileError* error) override {
    return Native().WriteStandard(stream, text, error);
  }

 private:
  static platform::Platform& Native() { return platform::NativeOs(); }
  bool Fail(Op op, platform::FileError* error) {
    if (!failWhen || !failWhen(op))
      return false;
    if (error != nullptr)
      *error = platform::FileError{platform::Refusal::None, injectedError};
    return true;
  }
};

}  // namespace orvane::test
