// The texts of a failed load or save: the fixed first lines, the reason after the file's name,
// and the outcome each reason comes with.
//
// All of them are made here from the MapFailure alone, so the core, the windows and the CLI word
// one failure the same way and a new reason is worded in one place.
#include <cstdint>
#include <string>
#include <string_view>

#include "map/map_io.h"
#include "platform/platform.h"

namespace orvane {

using platform::ErrorCode;
using platform::kNoErrorCode;
using platform::Os;

namespace {

// The stage of a load or a save each reason belongs to. Every reason is listed here, and the
// build with warnings as errors refuses a new one that no stage takes.
enum class Stage { None, Reading, Target, Writing, LoadBack };

Stage StageOf(MapFailure reason) {
  switch (reason) {
    case MapFailure::None:
      return Stage::None;
    case MapFailure::OpenFailed:
    case MapFailure::NotRegularFile:
    case MapFailure::ReadFailed:
    case MapFailure::FileShrank:
    case MapFailure::FileChanged:
    case MapFailure::TooLarge:
    case MapFailure::TooShort:
    case MapFailure::NoMagic:
    case MapFailure::UnknownSizeClass:
    case MapFailure::DamagedStream:
    case MapFailure::StreamCutShort:
    case MapFailure::StreamTooLong:
    case MapFailure::OutOfMemory:
      return Stage::Reading;
    case MapFailure::CreateFailed:
    case MapFailure::TargetNotRegularFile:
    case MapFailure::TargetWriteProtected:
    case MapFailure::TargetLinkLoop:
    case MapFailure::TargetUnsafeLink:
    case MapFailure::TargetInUse:
      return Stage::Target;
    case MapFailure::WriteFailed:
    case MapFailure::FlushFailed:
    case MapFailure::RenameFailed:
    case MapFailure::CompressFailed:
    case MapFailure::CompressOutOfMemory:
      return Stage::Writing;
    case MapFailure::WouldLoadAsPlain:
    case MapFailure::WouldLoadAsCompressed:
    case MapFailure::WouldHaveUnknownSizeClass:
    case MapFailure::WouldOverflowSizeClass:
    case MapFailure::WouldBeTooShort:
    case MapFailure::WouldLackMagic:
      return Stage::LoadBack;
  }
  return Stage::Reading;  // a value no reason has: worded as the unknown failure
}

}  // namespace

MapLoadResult LoadResultFor(MapFailure reason) {
  switch (reason) {
    case MapFailure::None:
      return MapLoadResult::Loaded;
    case MapFailure::OpenFailed:
    case MapFailure::NotRegularFile:
      return MapLoadResult::OpenFailed;
    case MapFailure::TooShort:
    case MapFailure::NoMagic:
    case MapFailure::UnknownSizeClass:
      return MapLoadResult::BadMagic;
    default:
      return MapLoadResult::ReadFailed;
  }
}

MapSaveResult SaveResultFor(MapFailure reason) {
  if (reason == MapFailure::None)
    return MapSaveResult::Saved;
  return StageOf(reason) == Stage::Target ? MapSaveResult::OpenFailed : MapSaveResult::WriteFailed;
}

namespace {

std::string Shown(std::string_view path, ShowPathFn showPath) {
  return showPath != nullptr ? showPath(path) : std::string(path);
}

// ": " and the system's text, or nothing when the system gave no code.
std::string SystemText(ErrorCode code) {
  return code == kNoErrorCode ? std::string() : ": " + Os().ErrorText(code);
}

// Windows takes "/" as a separator too, so a path typed with either names its directory.
#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
#else
constexpr std::string_view kSeparators = "/";
#endif

std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.find_last_of(kSeparators);
  if (slash == std::string_view::npos)
    return ".";
  return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

constexpr std::string_view kUnchanged = "; the file is unchanged";
constexpr std::string_view kUnknownFailure = "an unknown failure";

// How a user lets a write-protected file be replaced.
#ifdef _WIN32
constexpr const char* kAllowWriting =
    "to allow it, clear its read-only attribute (attrib -r, or in its Properties) and save again";
#else
constexpr const char* kAllowWriting =
    "to allow it, give it write permission (chmod u+w) and save again";
#endif

// The start of the reason for a body that does not expand: the file fits neither form.
std::string BothReadings(const MapFailureDetail& detail) {
  return "it is neither a plain map (the header gives " + std::to_string(detail.headerBodyLength) +
         " bytes of body, the file has " + std::to_string(detail.fileBodyLength) +
         ") nor a compressed one whose body expands (";
}

// The steps below word one stage each; MapFailureReason hands a reason to the step of its stage.
// A step's default is never reached: each is given only the reasons of its own stage.

// Reading the file: it would not open, read or expand.
std::string ReadingReason(const MapFailureDetail& detail) {
  const std::string figure = std::to_string(detail.figure);
  switch (detail.reason) {
    case MapFailure::OpenFailed:
      return "it cannot be opened" + SystemText(detail.systemError);
    case MapFailure::NotRegularFile:
      return "it is not a regular file (a directory, a device or a pipe)";
    case MapFailure::ReadFailed:
      return "reading it failed" + SystemText(detail.systemError);
    case MapFailure::FileShrank:
      return "it ended before all of it was read: it shrank while being read";
    case MapFailure::FileChanged:
      return "it changed while it was being read";
    case MapFailure::TooLarge:
      return "it is 4 GiB or longer, more than any map can be";
    case MapFailure::TooShort:
      return "it is shorter than the 2048-byte map header";
    case MapFailure::NoMagic:
      return "it does not begin with the map magic \"daeh\"";
    case MapFailure::UnknownSizeClass:
      return "its body is compressed but its size class " + figure + " is not 0, 1 or 2";
    case MapFailure::DamagedStream:
      return BothReadings(detail) + "the zlib stream is damaged within its first " + figure +
             " bytes)";
    case MapFailure::StreamCutShort:
      return BothReadings(detail) + "the zlib stream stops unfinished where the file ends, after " +
             figure + " bytes)";
    case MapFailure::StreamTooLong:
      return "its compressed body expands to more than the " + figure +
             " bytes its size class leaves after the header";
    case MapFailure::OutOfMemory:
      return "there is not enough memory to hold it";
    default:
      return std::string(kUnknownFailure);
  }
}

// Saving, before anything is written: the target is not one to replace.
std::string TargetReason(const MapFailureDetail& detail, ShowPathFn showPath) {
  switch (detail.reason) {
    case MapFailure::CreateFailed:
      if (!detail.target.empty()) {
        return "no new file can be created beside the file it links to, " +
               Shown(detail.target, showPath) + SystemText(detail.systemError);
      }
      return "no new file can be created in its directory " +
             Shown(DirectoryOf(detail.path), showPath) + SystemText(detail.systemError);
    case MapFailure::TargetNotRegularFile:
      return "it is not a regular file (a directory, a device or a pipe), so it is not replaced";
    case MapFailure::TargetWriteProtected:
      return std::string("it is write-protected, so it is not replaced; ") + kAllowWriting;
    case MapFailure::TargetLinkLoop:
      return "it is a symbolic link that loops or whose chain is too long to follow, so it is "
             "not replaced";
    case MapFailure::TargetUnsafeLink:
      return (detail.target.empty()
                  ? std::string("it is a symbolic link")
                  : "it leads through the symbolic link " + Shown(detail.target, showPath)) +
             " that another user owns in a sticky directory everyone may write to, so the link "
             "is not followed and nothing is replaced; save under another name, or have the "
             "link removed";
    case MapFailure::TargetInUse:
      return "another program has it open and does not let it be replaced, so it is not "
             "replaced; close that program and save again" +
             SystemText(detail.systemError);
    default:
      return std::string(kUnknownFailure);
  }
}

// Saving, once the new file is being written: the old file is kept.
std::string WritingReason(const MapFailureDetail& detail) {
  switch (detail.reason) {
    case MapFailure::WriteFailed:
      return "writing the new file failed" +
             (detail.systemError == kNoErrorCode ? std::string(": the system wrote nothing")
                                                 : SystemText(detail.systemError)) +
             std::string(kUnchanged);
    case MapFailure::FlushFailed:
      return "pushing the new file to the disk failed" + SystemText(detail.systemError) +
             std::string(kUnchanged);
    case MapFailure::RenameFailed:
      return "putting the new file in its place failed" + SystemText(detail.systemError) +
             std::string(kUnchanged);
    case MapFailure::CompressFailed:
      return "compressing its body failed" + std::string(kUnchanged);
    case MapFailure::CompressOutOfMemory:
      return "there is not enough memory to compress it" + std::string(kUnchanged);
    default:
      return std::string(kUnknownFailure);
  }
}

// Saving refused because the copy would not load back as the same map.
std::string LoadBackReason(const MapFailureDetail& detail) {
  const std::string figure = std::to_string(detail.figure);
  switch (detail.reason) {
    case MapFailure::WouldLoadAsPlain:
      return "a compressed copy of this map would be read back as a plain map: its compressed "
             "body is not shorter than the expanded length the header gives";
    case MapFailure::WouldLoadAsCompressed:
      return "a plain copy of this map would be read back as a compressed map: it is shorter "
             "than the expanded length " +
             figure + " the header gives";
    case MapFailure::WouldHaveUnknownSizeClass:
      return "a compressed copy of this map would be refused on load: its size class " + figure +
             " is not 0, 1 or 2";
    case MapFailure::WouldOverflowSizeClass:
      return "a compressed copy of this map would be cut on load: the map is longer than the " +
             figure + "-byte image its size class gives";
    case MapFailure::WouldBeTooShort:
      return "a copy of this map would be refused on load: it is shorter than the 2048-byte map "
             "header";
    case MapFailure::WouldLackMagic:
      return "a copy of this map would be refused on load: it does not begin with the map magic "
             "\"daeh\"";
    default:
      return std::string(kUnknownFailure);
  }
}

}  // namespace

std::string MapFailureReason(const MapFailureDetail& detail, ShowPathFn showPath) {
  switch (StageOf(detail.reason)) {
    case Stage::None:
      return {};
    case Stage::Reading:
      return ReadingReason(detail);
    case Stage::Target:
      return TargetReason(detail, showPath);
    case Stage::Writing:
      return WritingReason(detail);
    case Stage::LoadBack:
      return LoadBackReason(detail);
  }
  return std::string(kUnknownFailure);
}

std::string MapFailureLine(const MapFailureDetail& detail, ShowPathFn showPath) {
  if (detail.reason == MapFailure::None)
    return {};
  return Shown(detail.path, showPath) + ": " + MapFailureReason(detail, showPath);
}

namespace {

std::string Bytes(std::uint32_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace

std::string TrailingBytesKeptNote(std::uint32_t count, std::string_view path, NoteStyle style,
                                  ShowPathFn showPath) {
  if (style == NoteStyle::Message) {
    return "This map file holds " + Bytes(count) +
           " after its compressed body. They are kept: a compressed save writes them back after "
           "the new body; a plain save leaves them out.";
  }
  return Shown(path, showPath) + " holds " + Bytes(count) +
         " after its compressed body; they are kept: a compressed save writes them back after "
         "the new body, a plain save leaves them out";
}

std::string TrailingBytesLeftOutNote(std::uint32_t count, std::string_view path, NoteStyle style,
                                     ShowPathFn showPath) {
  const std::string text = Bytes(count) + " that followed the compressed body were left out of " +
                           Shown(path, showPath) + ": a plain map has no room for them";
  return style == NoteStyle::Message ? "The " + text + "." : "the " + text;
}

std::string_view LoadResultMessage(MapLoadResult result) {
  switch (result) {
    case MapLoadResult::Loaded:
      return {};
    case MapLoadResult::OpenFailed:
      return "Open failed on input file.";
    case MapLoadResult::ReadFailed:
    case MapLoadResult::BadMagic:
      return "Failed to load Map.";
  }
  return "Failed to load Map.";
}

std::string_view SaveResultMessage(MapSaveResult result) {
  switch (result) {
    case MapSaveResult::Saved:
      return {};
    case MapSaveResult::OpenFailed:
      return "Open failed on input file.";
    case MapSaveResult::WriteFailed:
      return "Failed to save Map.";
  }
  return "Failed to save Map.";
}

}  // namespace orvane
