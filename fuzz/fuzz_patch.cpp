// Any bytes as a patch document, read by the strict reader and, when it reads, applied to a small
// image. Beyond not crashing: a refusal names a line inside the document and leaves the patch
// as it was; a patch that reads has its changes sorted, apart, of equal lengths and each a real
// change, and no control character in a name; what the writer makes of it reads back to the same
// text; applying it either refuses and leaves the image as it was, or, when every change was
// written, is undone exactly by applying it reversed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "map/patch_apply.h"
#include "map/patch_file.h"

namespace {

bool HoldsControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F)
      return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

// A small plain map whose bytes are their offsets' low bytes, with the patch's size class.
orvane::MapImage SmallImage(std::uint32_t sizeClass) {
  constexpr std::uint32_t kSize = 2048 + 2046;
  auto* block = static_cast<std::uint8_t*>(std::malloc(kSize));
  for (std::uint32_t i = 0; i < kSize; ++i)
    block[i] = static_cast<std::uint8_t>(i * 7);
  std::memcpy(block, "daeh", 4);
  orvane::WriteBe32(block + orvane::kSizeClassOffset, orvane::ByteSwap32(sizeClass));
  orvane::MapImage image;
  image.Adopt(block, kSize);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  orvane::Patch patch;
  patch.title = "untouched";
  orvane::PatchReadError error;
  const orvane::PatchReadResult result = orvane::ReadPatchText(text, &patch, &error);
  if (result != orvane::PatchReadResult::Read) {
    ORVANE_FUZZ_CHECK(error.result == result);
    ORVANE_FUZZ_CHECK(!error.message.empty());
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    ORVANE_FUZZ_CHECK(error.line >= 1 && error.line <= lines + 1);
    ORVANE_FUZZ_CHECK(patch.title == "untouched" && patch.changes.empty());
    return 0;
  }
  ORVANE_FUZZ_CHECK(patch.version == orvane::kPatchVersion);
  for (const std::string* name : {&patch.title, &patch.author, &patch.map.name})
    ORVANE_FUZZ_CHECK(!HoldsControl(*name));
  for (std::size_t i = 0; i < patch.changes.size(); ++i) {
    const orvane::PatchChange& change = patch.changes[i];
    ORVANE_FUZZ_CHECK(!change.before.empty() && change.before.size() == change.after.size());
    ORVANE_FUZZ_CHECK(change.before != change.after);
    ORVANE_FUZZ_CHECK(change.End() <= 0x100000000u);
    if (i > 0)
      ORVANE_FUZZ_CHECK(patch.changes[i - 1].End() <= change.offset);
    for (const auto* label : {&change.place, &change.from, &change.to})
      ORVANE_FUZZ_CHECK(!*label || !HoldsControl(**label));
  }

  const std::string written = orvane::PatchText(patch);
  orvane::Patch again;
  ORVANE_FUZZ_CHECK(orvane::ReadPatchText(written, &again, &error) ==
                    orvane::PatchReadResult::Read);
  ORVANE_FUZZ_CHECK(orvane::PatchText(again) == written);

  orvane::MapImage image = SmallImage(patch.map.sizeClass);
  const std::vector<std::uint8_t> original(image.Data(), image.Data() + image.Size());
  orvane::PatchRunReport report;
  const orvane::PatchApplyResult applied = orvane::ApplyPatches(
      image, {&patch, &again}, orvane::PatchDirection::Forward, orvane::PatchRun::Apply, &report);
  if (applied == orvane::PatchApplyResult::Refused) {
    ORVANE_FUZZ_CHECK(std::memcmp(image.Data(), original.data(), original.size()) == 0);
    return 0;
  }
  // The second copy agrees with the first and finds everything applied.
  ORVANE_FUZZ_CHECK(report.patches[1].written == 0);
  if (report.patches[0].alreadyApplied == 0) {
    ORVANE_FUZZ_CHECK(orvane::ApplyPatches(image, {&patch}, orvane::PatchDirection::Reverse,
                                           orvane::PatchRun::Apply,
                                           &report) == orvane::PatchApplyResult::Applied);
    ORVANE_FUZZ_CHECK(std::memcmp(image.Data(), original.data(), original.size()) == 0);
  }
  return 0;
}
