// Parsed by position, not by pattern: each boundary is the first of its character, as the window
// splits its labels, so the same text always names the same item for both faces.
#include "cli/edit_arg.h"

#include <utility>

namespace orvane::cli {

std::optional<EditArg> ParseEdit(std::string_view text) {
  if (text.empty() || text.front() != '[')
    return std::nullopt;
  const std::size_t close = text.find(']', 1);
  if (close == std::string_view::npos)
    return std::nullopt;
  if (close + 1 >= text.size() || text[close + 1] != ' ')
    return std::nullopt;
  const std::size_t keyStart = close + 2;
  const std::size_t equals = text.find('=', keyStart);
  if (equals == std::string_view::npos)
    return std::nullopt;

  const std::string_view label = text.substr(equals + 1);
  if (label.empty() || label.front() != '[')
    return std::nullopt;
  std::optional<ChoiceParts> target = SplitChoiceLabel(label);
  // The window's split skips one character after "]" whatever it is; a typed label must have
  // the blank there, or "[A]xB" would quietly name the entry B.
  if (!target || ChoiceLabel(target->section, target->key) != label)
    return std::nullopt;

  EditArg edit;
  edit.text = std::string(text);
  edit.item.section = std::string(text.substr(1, close - 1));
  edit.item.key = std::string(text.substr(keyStart, equals - keyStart));
  edit.target = std::move(*target);
  edit.targetLabel = std::string(label);
  return edit;
}

}  // namespace orvane::cli
