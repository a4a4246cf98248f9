// Patches in the windows: the edits since the last open or save as a patch, and a patch judged
// against the open map as the preview shows it before anything is written.
//
// The export is made from the history's bytes, not from its steps, so an edit undone or a place
// edited and edited back is no change, and no copy of the image is needed: the CRC-32 of the
// image as opened is taken with the saved bytes put back for the time it runs. Applying goes
// through the core's judge (map/patch_apply.h); what it wrote becomes one step of the history.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/edit_history.h"
#include "editor/patch_preview.h"
#include "map/map_edit.h"
#include "map/map_image.h"
#include "map/patch_apply.h"
#include "map/patch_file.h"

namespace orvane::editor {

// The catalogue's words for a patch, in the catalogue's code page; nullopt where it has none.
struct PatchLabeller {
  // The labels "[S] K" of the places whose four bytes share a byte with [offset, offset+length),
  // joined by ", ".
  std::function<std::optional<std::string>(std::uint32_t offset, std::uint32_t length)> places;
  // The label of the entry carrying `identifier`.
  std::function<std::optional<std::string>(std::uint32_t identifier)> entry;
};

// The title and notes as a patch may hold them: UTF-8 (PatchTextFromCodePage), every control
// character a blank, but for the line feeds, carriage returns and tabs the notes may keep.
PatchDetails PatchDetailsText(const PatchDetails& details);

// UneditedImageCrc32: PatchImageCrc32 of `image` as the last open or save left it: the runs'
// saved bytes are put in for the time the CRC runs, then their current bytes again.
std::uint32_t UneditedImageCrc32(MapImage& image, const std::vector<EditHistory::Run>& runs);

// PatchOfEdits: the patch whose changes are `runs` (sorted, never overlapping), the map block
// from `image` with `imageCrc32`, title and notes from `details`, labels from `labels` (UTF-8;
// left out where a name holds a control character, counted in `*dropped`). A change's `from`
// and `to` are given only for a change of four bytes over a labelled place.
Patch PatchOfEdits(const MapImage& image, const std::vector<EditHistory::Run>& runs,
                   std::uint32_t imageCrc32, const PatchDetails& details,
                   const PatchLabeller& labels, std::size_t* dropped);

// PreviewPatch: the rows and counts of `report`, a dry run of `patch` alone on the open map,
// for the preview of `path`. Place and values in the catalogue's words when it has
// them, else as offsets and value texts.
PatchPreview PreviewPatch(const Patch& patch, const PatchRunReport& report,
                          const PatchLabeller& labels, const std::string& path);

// The changes `report` (of `patch` alone) says are written, as edits of the history.
std::vector<ByteEdit> WrittenEdits(const Patch& patch, const PatchRunReport& report);

enum class EditsWay { Apply, Revert };
// ApplyByteEdits: every edit's `after` written where it holds `before` (Revert: the other way),
// or, when any edit's place lies outside the image or does not hold what it starts from,
// nothing written and that refusal returned.
EditApply ApplyByteEdits(MapImage& image, const std::vector<ByteEdit>& edits, EditsWay way);

}  // namespace orvane::editor
