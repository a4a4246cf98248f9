// Texts a window for real work shows around the places: the recent maps' menu rows, the message
// for a recent map that is gone, the pending changes' summary and the About box. Every window
// that has the feature shows the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/patch_preview.h"

namespace orvane::editor {

// Row `index` (from 0) of Open Recent: "&1 PATH" to "&9 PATH", then "1&0 PATH"; a "&" of the
// path is shown as written (doubled), never taken for a mnemonic.
std::string RecentMapLabel(std::size_t index, std::string_view shownPath);

// "The map PATH is no longer there; it was removed from the recent maps."
std::string MissingRecentMapText(std::string_view shownPath);

// "No place differs from the file.", "1 place differs ...", "N places differ ...".
std::string PendingChangesSummary(std::size_t places);

// "written", "already applied", "conflict", "outside the image".
std::string_view PatchRowStateText(PatchRowState state);

// The Edit menu's words for an applied patch: `Apply Patch "TITLE"`, the file's name when the
// patch has no title.
std::string ApplyPatchStepText(std::string_view title, std::string_view path);

// The preview's account: what applying writes, or that it is refused and why; with `mapDiffers`
// a note that the map is not the copy the patch was made on.
std::string PatchPreviewSummary(std::size_t written, std::size_t alreadyApplied,
                                std::size_t conflicts, bool mapDiffers);

// Said instead of a preview when every change of the patch `name` is in place already (or it
// holds none).
std::string PatchAlreadyAppliedText(std::string_view name, std::size_t changes);

// After an apply: "Applied the patch NAME: N places written (M already applied)."
std::string PatchAppliedText(std::string_view name, std::size_t written,
                             std::size_t alreadyApplied);

// A patch made for a map of another size class: its offsets are other places.
std::string PatchOtherClassText(std::string_view path, std::uint32_t patchClass,
                                std::uint32_t mapClass);

// After an export: "Exported N changes to PATH."
std::string PatchExportedText(std::string_view path, std::size_t changes);

// The first lines of the messages for a patch that cannot be read or written.
inline constexpr std::string_view kPatchReadFailed = "Failed to read the patch.";
inline constexpr std::string_view kPatchWriteFailed = "Failed to write the patch.";

// The About box's text for `version`.
std::string AboutText(std::string_view version);

// The entry search's match: true when `needle` is empty or occurs in `text`, ASCII letters
// compared without case (other bytes as they are).
bool ChoiceMatchesSearch(std::string_view needle, std::string_view text);

}  // namespace orvane::editor
