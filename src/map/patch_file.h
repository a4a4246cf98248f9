// Patch files (.orvpatch): a mod carried as the changes it makes to a map, without the map.
//
// A patch is a UTF-8 JSON document that people read and other tools write, so the reader is
// strict and says which line and which key are wrong, and never half-reads: a document is either
// a whole, consistent patch or an error. Members it does not know are kept (raw JSON text) and
// written back by the writer, so a tool of a later version loses nothing by passing a patch
// through this one; they never decide anything. The format is documented in docs/patch.md.
//
// What a change does is its offset and its `before` and `after` bytes; the labels are for people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/map_image.h"
#include "map/map_io.h"
#include "platform/platform.h"

namespace orvane {

inline constexpr std::string_view kPatchFormat = "orvane-patch";
inline constexpr std::uint32_t kPatchVersion = 1;  // the newest version this reader knows
inline constexpr std::string_view kPatchExtension = ".orvpatch";

// A member this reader does not know: its key and its value exactly as the file gave it.
using UnknownMember = std::pair<std::string, std::string>;

// One change: at `offset` the image holds `before` and gets `after` (same length, not equal).
struct PatchChange {
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
  // Labels for people (UTF-8), absent when no catalogue named them.
  std::optional<std::string> place;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::vector<UnknownMember> unknown;
  std::uint32_t line = 0;  // where the change begins in the file read; 0 for one made here

  // The first byte past the change, 64 bits wide so that it cannot wrap.
  std::uint64_t End() const { return std::uint64_t{offset} + before.size(); }
};

// The map a patch was made on.
struct PatchMap {
  std::string name;  // UTF-8
  std::uint32_t sizeClass = 0;
  std::uint32_t expandedLength = 0;
  std::uint32_t imageCrc32 = 0;  // zlib's CRC-32 of the unedited image (PatchImageCrc32)
  std::vector<UnknownMember> unknown;
};

struct Patch {
  std::uint32_t version = kPatchVersion;
  std::string title;
  std::string author;
  std::string notes;
  PatchMap map;
  std::vector<PatchChange> changes;  // sorted by offset, never overlapping
  std::vector<UnknownMember> unknown;
};

// Why a patch document was refused.
enum class PatchReadResult {
  Read,
  FileUnreadable,  // the file could not be opened or read (`systemError`)
  NotJson,         // not a JSON document, or not UTF-8
  NotAPatch,       // JSON, but `format` is not "orvane-patch" (or the document is no object)
  NewerVersion,    // `version` is above kPatchVersion
  BadField,        // a member is missing, of the wrong type or out of range, or holds a control
                   // character where a name may hold none
  BadChanges,      // two changes at one offset, overlapping changes, or `before` equal to `after`
};

struct PatchReadError {
  PatchReadResult result = PatchReadResult::Read;
  std::uint32_t line = 0;  // 1-based; 0 when no line is to blame (an unreadable file)
  std::string key;         // the member's path, e.g. "changes[3].before"; empty for the document
  std::string message;     // what is wrong, names shown escaped
  platform::FileError systemError;
};

// ReadPatchText: parses `text` as a patch document into `*patch`. On anything but Read, `*patch`
// is left as it was and `*error` (when given) says where and why. Changes come back sorted.
PatchReadResult ReadPatchText(std::string_view text, Patch* patch, PatchReadError* error);

// ReadPatchFile: ReadPatchText on the whole file at `path`, read through the platform layer.
PatchReadResult ReadPatchFile(const std::string& path, Patch* patch, PatchReadError* error);

// The one line for a refusal: "PATH:LINE: KEY: message" (line and key left out when none),
// with the path shown through `showPath` when given.
std::string PatchReadErrorLine(const std::string& path, const PatchReadError& error,
                               std::string (*showPath)(std::string_view) = nullptr);

// PatchText: the document for `patch`, members in the documented order, one change per line,
// unknown members after the known ones of their object. Precondition: the changes are sorted and
// each has before and after of one non-zero length.
std::string PatchText(const Patch& patch);

enum class PatchWriteResult { Written, OpenFailed, WriteFailed };

// WritePatchFile: PatchText to `path` by the maps' own way: a temporary file beside the target,
// flushed, renamed over it; on failure the file at `path` is as it was. `*error` gets why.
PatchWriteResult WritePatchFile(const std::string& path, const Patch& patch,
                                platform::FileError* error);

// PatchImageCrc32: zlib's CRC-32 over the image as loaded, which for a compressed map is its
// header and expanded body zero-filled to the size class's length, for a plain map its file.
std::uint32_t PatchImageCrc32(const MapImage& image);

// Code-page text (a map's stored name, a catalogue's label) as the UTF-8 a patch holds: text
// that is well-formed UTF-8 already as it is; else, on Windows, converted from the ANSI code
// page; else (or when that fails) read as Latin-1, byte by byte.
std::string PatchTextFromCodePage(std::string_view text);

// A map's stored name as a patch holds it: PatchTextFromCodePage's UTF-8 with each control
// character (a raw byte below 0x20, DEL, or a byte of 0x80 to 0x9F read as Latin-1) replaced by
// U+FFFD, since no reader takes one in a name. Both the patch's maker and its reader's comparison
// with the map at hand use it, so a map's own patch never reads as made for another.
std::string PatchMapName(std::string_view mapName);

// A catalogue label as a patch holds it: PatchTextFromCodePage's UTF-8, or nullopt (none, and
// `*dropped` counted up when given) for a label holding a control character, which no reader
// takes in a name.
std::optional<std::string> PatchLabelText(std::string_view label, std::size_t* dropped);

// Why WritePatchFile failed, as the detail a map's save gives for the same failure, so that
// every face words it as it words a failed save (MapFailureLine).
MapFailureDetail PatchWriteFailure(PatchWriteResult result, const platform::FileError& error,
                                   const std::string& path);

// A byte string as a patch writes it: "0x" and two upper-case hexadecimal digits per byte.
std::string PatchBytesText(const std::vector<std::uint8_t>& bytes);

}  // namespace orvane
