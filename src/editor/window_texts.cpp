// Texts around the places (see window_texts.h).
#include "editor/window_texts.h"

#include <algorithm>

namespace orvane::editor {

// The number and its mnemonic come first, then a space and the path: index 0 starts "&1 ", index 9
// "1&0 " and index 10 plain "11 ".
std::string RecentMapLabel(std::size_t index, std::string_view shownPath) {
  // The tenth row's mnemonic is its "0", as menus number them; past ten there is none.
  std::string label = index < 9    ? "&" + std::to_string(index + 1)
                      : index == 9 ? std::string("1&0")
                                   : std::to_string(index + 1);
  label += ' ';
  // Only the path's ampersands are doubled. The mnemonic's own "&" is already in the label and has
  // to stay single to mark the key.
  for (const char c : shownPath) {
    if (c == '&')
      label += "&&";
    else
      label += c;
  }
  return label;
}

std::string MissingRecentMapText(std::string_view shownPath) {
  return "The map " + std::string(shownPath) +
         " is no longer there; it was removed from the recent maps.";
}

std::string PendingChangesSummary(std::size_t places) {
  if (places == 0)
    return "No place differs from the file.";
  if (places == 1)
    return "1 place differs from the file.";
  return std::to_string(places) + " places differ from the file.";
}

namespace {

// Callers pass both forms whole, verb included where the sentence needs one. Just n == 1 takes
// `one`, so zero reads as a plural: "0 places".
std::string Count(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

// The views returned point at string literals, so a caller may keep them for as long as the
// program runs.
std::string_view PatchRowStateText(PatchRowState state) {
  switch (state) {
    case PatchRowState::Written:
      return "written";
    case PatchRowState::AlreadyApplied:
      return "already applied";
    case PatchRowState::Conflict:
      return "conflict";
    case PatchRowState::OutsideImage:
      return "outside the image";
  }
  // Reached only by a value that is none of the enumerators above; such a row gets empty text.
  return {};
}

std::string ApplyPatchStepText(std::string_view title, std::string_view path) {
  // Either separator counts, whichever comes last, so a path in Windows or POSIX style, or a mix
  // of both, is cut at its file name.
  const std::size_t cut = path.find_last_of("/\\");
  // A title wins whenever there is one. Without it "maps/a.txt" gives "a.txt", and a path with no
  // separator is used whole.
  const std::string_view name = title.empty() && cut != std::string_view::npos
                                    ? path.substr(cut + 1)
                                    : (title.empty() ? path : title);
  return "Apply Patch \"" + std::string(name) + "\"";
}

std::string PatchPreviewSummary(std::size_t written, std::size_t alreadyApplied,
                                std::size_t conflicts, bool mapDiffers) {
  std::string text;
  // Conflicts are tested first because a single one refuses the whole patch, however many places
  // could have been written.
  if (conflicts > 0) {
    text = Count(conflicts, "change conflicts", "changes conflict") +
           " with this map: the place holds something other than what the patch expects, or "
           "lies outside the map. The patch cannot be applied; nothing was written.";
  } else if (written == 0) {
    text = "Every change of the patch is in place already: there is nothing to write.";
  } else {
    // With 3 written and 2 in place this reads "Applying writes 3 places (2 are applied already),
    // as one step that Undo takes back."
    text = "Applying writes " + Count(written, "place", "places");
    if (alreadyApplied > 0)
      text += " (" + Count(alreadyApplied, "is", "are") + " applied already)";
    text += ", as one step that Undo takes back.";
  }
  // Independent of the branch taken above: the note goes on a line of its own after any of the
  // three texts.
  if (mapDiffers)
    text += "\nThis map differs elsewhere from the copy the patch was made on.";
  return text;
}

std::string PatchAlreadyAppliedText(std::string_view name, std::size_t changes) {
  if (changes == 0)
    return "The patch " + std::string(name) + " holds no change. Nothing was changed.";
  // One change reads "its change is in place", five read "all 5 of its changes are in place".
  return "The patch " + std::string(name) + " is applied to this map already: " +
         (changes == 1 ? std::string("its change is")
                       : "all " + std::to_string(changes) + " of its changes are") +
         " in place. Nothing was changed.";
}

std::string PatchAppliedText(std::string_view name, std::size_t written,
                             std::size_t alreadyApplied) {
  std::string text = "Applied the patch " + std::string(name) + ": " +
                     Count(written, "place", "places") + " written";
  if (alreadyApplied > 0)
    text += " (" + std::to_string(alreadyApplied) + " already applied)";
  return text + ".";
}

std::string PatchOtherClassText(std::string_view path, std::uint32_t patchClass,
                                std::uint32_t mapClass) {
  return "The patch " + std::string(path) + " was made for a map of size class " +
         std::to_string(patchClass) + "; this map is of size class " + std::to_string(mapClass) +
         ", so its offsets are other places. Nothing was applied.";
}

std::string PatchExportedText(std::string_view path, std::size_t changes) {
  return "Exported " + Count(changes, "change", "changes") + " to " + std::string(path) + ".";
}

std::string AboutText(std::string_view version) {
  return "Orvane " + std::string(version) + "\n\nChanges which item a map places at a given spot.";
}

bool ChoiceMatchesSearch(std::string_view needle, std::string_view text) {
  // Folding by range leaves the bytes of multi-byte UTF-8 letters untouched and does not depend on
  // the locale, as std::tolower would.
  const auto fold = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const auto at = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                              [&fold](char a, char b) { return fold(a) == fold(b); });
  // The empty needle needs its own test: in an empty text the search returns begin, which equals
  // end and would look like no match.
  return needle.empty() || at != text.end();
}

}  // namespace orvane::editor
