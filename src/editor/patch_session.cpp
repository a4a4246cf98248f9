// Patches in the windows (see patch_session.h).
#include "editor/patch_session.h"

#include <cstring>
#include <utility>

#include "catalogue/labels.h"
#include "editor/window_texts.h"

namespace orvane::editor {
namespace {

// Puts each run's `saved` (or `current`) bytes into the image.
void PutRuns(MapImage& image, const std::vector<EditHistory::Run>& runs, bool saved) {
  // The copy checks no bounds: every run must lie inside the image, and its saved bytes must not
  // outnumber its current ones, or putting the current bytes back would leave a saved tail behind.
  for (const EditHistory::Run& run : runs) {
    const std::vector<std::uint8_t>& bytes = saved ? run.saved : run.current;
    std::memcpy(image.Data() + run.offset, bytes.data(), bytes.size());
  }
}

// A place or entry the catalogue has no words for passes through as nullopt without reaching
// PatchLabelText, so it does not touch the count of dropped labels.
std::optional<std::string> Label(const std::optional<std::string>& label, std::size_t* dropped) {
  return label ? PatchLabelText(*label, dropped) : std::nullopt;
}

// Bytes as a preview shows them: a four-byte identifier by its entry, else its value text; any
// other length as the patch writes bytes.
std::string ShownBytes(const std::vector<std::uint8_t>& bytes, const PatchLabeller& labels) {
  // ReadBe32 takes four bytes, so the length has to be settled before the bytes are read as an
  // identifier.
  if (bytes.size() != 4)
    return PatchBytesText(bytes);
  // The first byte is the most significant: 12 34 56 78 is looked up as 0x12345678.
  const std::uint32_t identifier = ReadBe32(bytes.data());
  if (const std::optional<std::string> entry = labels.entry(identifier))
    return *entry;
  return FormatValueText(identifier);
}

// Reads as many bytes as `bytes` holds without a range check, so the caller must first make sure
// they lie inside the image.
bool Holds(const MapImage& image, std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
  return std::memcmp(image.Data() + offset, bytes.data(), bytes.size()) == 0;
}

// `text` as UTF-8 with each control character a blank, those of `kept` left as they are.
std::string WithoutControls(std::string_view text, std::string_view kept) {
  // Converting first lets the loop rely on UTF-8 forms: a lone byte of 0x80 to 0x9F is then part
  // of a longer character and must not be taken for a control.
  std::string utf8 = PatchTextFromCodePage(text);
  std::string clean;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the `< 0x20` test below,
    // blanking every non-ASCII letter.
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      clean += ' ';  // a C1 control, two bytes in UTF-8
      // Skips the second byte, so that the pair gives one blank and no stray continuation byte is
      // left in the text.
      ++i;
    } else if ((c < 0x20 || c == 0x7F) && kept.find(static_cast<char>(c)) == std::string::npos) {
      clean += ' ';
    } else {
      clean += static_cast<char>(c);
    }
  }
  return clean;
}

}  // namespace

PatchDetails PatchDetailsText(const PatchDetails& details) {
  // The title keeps no control at all, so a line break in it, "A\r\nB", comes out as one line with
  // two blanks.
  return {WithoutControls(details.title, ""), WithoutControls(details.notes, "\n\r\t")};
}

std::uint32_t UneditedImageCrc32(MapImage& image, const std::vector<EditHistory::Run>& runs) {
  // The image really changes while the CRC runs, so nothing else may read or edit it until the
  // second PutRuns is done.
  PutRuns(image, runs, true);
  const std::uint32_t crc = PatchImageCrc32(image);
  // Without this the user's edits would be gone from the image while the runs still list them.
  PutRuns(image, runs, false);
  return crc;
}

Patch PatchOfEdits(const MapImage& image, const std::vector<EditHistory::Run>& runs,
                   std::uint32_t imageCrc32, const PatchDetails& details,
                   const PatchLabeller& labels, std::size_t* dropped) {
  Patch patch;
  // The details are cleaned here, so a caller may pass the text as it was typed.
  const PatchDetails text = PatchDetailsText(details);
  patch.title = text.title;
  patch.notes = text.notes;
  patch.map.name = PatchMapName(image.MapName());
  patch.map.sizeClass = image.SizeClass();
  patch.map.expandedLength = image.ExpandedLength();
  // Handed in because the image is const here and already holds the edits; UneditedImageCrc32 has
  // to write to it to get the CRC of the unedited state.
  patch.map.imageCrc32 = imageCrc32;
  for (const EditHistory::Run& run : runs) {
    PatchChange change;
    change.offset = run.offset;
    change.before = run.saved;
    change.after = run.current;
    change.place =
        Label(labels.places(run.offset, static_cast<std::uint32_t>(run.saved.size())), dropped);
    // A place without a label, or whose label was dropped, gets no `from` or `to` even if its
    // entries have names. Only the saved length is tested, so the current bytes must be four as
    // well.
    if (change.place && run.saved.size() == 4) {
      change.from = Label(labels.entry(ReadBe32(run.saved.data())), dropped);
      change.to = Label(labels.entry(ReadBe32(run.current.data())), dropped);
    }
    patch.changes.push_back(std::move(change));
  }
  return patch;
}

PatchPreview PreviewPatch(const Patch& patch, const PatchRunReport& report,
                          const PatchLabeller& labels, const std::string& path) {
  PatchPreview preview;
  preview.path = path;
  preview.title = patch.title;
  for (const ChangeOutcome& outcome : report.outcomes) {
    // `outcome.change` is an index into this patch's changes, so the report must have been made
    // from this very patch.
    const PatchChange& change = patch.changes[outcome.change];
    PatchPreviewRow row;
    row.offset = FormatOffsetText(change.offset);
    const auto length = static_cast<std::uint32_t>(change.before.size());
    row.place = labels.places(change.offset, length).value_or(row.offset);
    row.after = ShownBytes(change.after, labels);
    switch (outcome.state) {
      case ChangeState::Write:
        row.state = PatchRowState::Written;
        ++preview.written;
        break;
      case ChangeState::AlreadyApplied:
        row.state = PatchRowState::AlreadyApplied;
        ++preview.alreadyApplied;
        break;
      case ChangeState::Conflict:
      // A disagreement is shown and counted as a conflict, so it too makes CanApply refuse.
      case ChangeState::Disagrees:
        row.state = PatchRowState::Conflict;
        ++preview.conflicts;
        break;
      case ChangeState::OutsideImage:
        row.state = PatchRowState::OutsideImage;
        // Counted with the conflicts, so a single change outside the map blocks applying the rest.
        ++preview.conflicts;
        break;
    }
    // What the map holds now: the judge keeps it only for a conflict, the other states say it.
    switch (row.state) {
      case PatchRowState::Written:
        // In this state the map holds `before`, so the patch's own bytes can stand for what is
        // there.
        row.now = ShownBytes(change.before, labels);
        break;
      case PatchRowState::AlreadyApplied:
        row.now = row.after;
        break;
      case PatchRowState::Conflict:
        row.now = ShownBytes(outcome.held, labels);
        break;
      case PatchRowState::OutsideImage:
        row.now = "-";  // nothing to read there
        break;
    }
    preview.rows.push_back(std::move(row));
  }
  // The emptiness test comes first because front() on an empty vector is undefined.
  const bool crcDiffers = !report.patches.empty() && report.patches.front().crcDiffers;
  preview.summary =
      PatchPreviewSummary(preview.written, preview.alreadyApplied, preview.conflicts, crcDiffers);
  return preview;
}

std::vector<ByteEdit> WrittenEdits(const Patch& patch, const PatchRunReport& report) {
  std::vector<ByteEdit> edits;
  for (const ChangeOutcome& outcome : report.outcomes) {
    // Changes already in place are left out, so reverting the edits does not undo bytes that were
    // there before the patch.
    if (outcome.state != ChangeState::Write)
      continue;
    const PatchChange& change = patch.changes[outcome.change];
    edits.push_back(ByteEdit{change.offset, change.before, change.after});
  }
  return edits;
}

EditApply ApplyByteEdits(MapImage& image, const std::vector<ByteEdit>& edits, EditsWay way) {
  const bool forward = way == EditsWay::Apply;
  // Every edit is checked before the first one is written, so a refusal leaves the image
  // untouched. The edits must not overlap, as each is compared with the image before any other is
  // written.
  for (const ByteEdit& edit : edits) {
    // The sum is taken in 64 bits: offset 0xFFFFFFFE with four bytes would wrap to 2 in 32 bits
    // and pass. Only `before` is measured, so `after` must have the same length.
    if (std::uint64_t{edit.offset} + edit.before.size() > image.Size())
      return EditApply::OutOfRange;
    // Has to follow the range check, since Holds reads the image unchecked.
    if (!Holds(image, edit.offset, forward ? edit.before : edit.after))
      return EditApply::NotAsBefore;
  }
  for (const ByteEdit& edit : edits) {
    const std::vector<std::uint8_t>& bytes = forward ? edit.after : edit.before;
    std::memcpy(image.Data() + edit.offset, bytes.data(), bytes.size());
  }
  return EditApply::Applied;
}

}  // namespace orvane::editor
