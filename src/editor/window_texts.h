// Texts a window for real work shows around the places: the recent maps' menu rows, the message
// for a recent map that is gone, the pending changes' summary and the About box. Every window
// that has the feature shows the same words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::editor {

// Row `index` (from 0) of Open Recent: "&1 PATH" to "&9 PATH", then "1&0 PATH"; a "&" of the
// path is shown as written (doubled), never taken for a mnemonic.
std::string RecentMapLabel(std::size_t index, std::string_view shownPath);

// "The map PATH is no longer there; it was removed from the recent maps."
std::string MissingRecentMapText(std::string_view shownPath);

// "No place differs from the file.", "1 place differs ...", "N places differ ...".
std::string PendingChangesSummary(std::size_t places);

// The About box's text for `version`.
std::string AboutText(std::string_view version);

// The entry search's match: true when `needle` is empty or occurs in `text`, ASCII letters
// compared without case (other bytes as they are).
bool ChoiceMatchesSearch(std::string_view needle, std::string_view text);

}  // namespace orvane::editor
