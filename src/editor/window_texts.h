// The texts both windows for real work (the Qt window and the Win32 workbench) show around the
// editor: About, the recent maps, the pending changes' summary, and the entry search's match.
// Kept here so that the two windows say the same words and cannot drift.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::editor {

// Help > About's text for `version`: "Orvane VERSION", a blank line, what Orvane does.
std::string AboutText(std::string_view version);

// Open Recent's entry `index` (0 for the most recent) for `shownPath`, with its mnemonic: "&1"
// to "&9", then "1&0". A "&" in the path is doubled, so it shows as written.
std::string RecentMenuLabel(std::size_t index, std::string_view shownPath);

// The message when a recent map is no longer there.
std::string MissingRecentMapText(std::string_view shownPath);

// The pending changes window's line over its rows.
std::string PendingChangesSummary(std::size_t count);

// The entry search's match: true when `needle` is empty or occurs in `text`, ignoring ASCII
// letter case.
bool ChoiceMatchesSearch(std::string_view needle, std::string_view text);

}  // namespace orvane::editor
