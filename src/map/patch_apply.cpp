// The run records which patch changed each byte only when it holds more than one patch. One
// patch's changes never overlap, so within one patch there is nothing to record. A patch claims a
// place it finds already applied, as if it had written it. A second patch that changes that place
// otherwise is then named as disagreeing with the first, not as a stranger's edit.
#include "map/patch_apply.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "map/map_scan.h"

namespace orvane {
namespace {

struct Written {
  std::uint32_t offset;
  std::size_t length;
  std::size_t start;  // where its old bytes are in the log's buffer
};

// What the run wrote, to be taken back.
class WriteLog {
 public:
  void Write(MapImage& image, std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
    m_vEntries.push_back({offset, bytes.size(), m_vOld.size()});
    m_vOld.insert(m_vOld.end(), image.Data() + offset, image.Data() + offset + bytes.size());
    std::memcpy(image.Data() + offset, bytes.data(), bytes.size());
  }
  void Undo(MapImage& image) {
    for (auto it = m_vEntries.rbegin(); it != m_vEntries.rend(); ++it)
      std::memcpy(image.Data() + it->offset, m_vOld.data() + it->start, it->length);
    m_vEntries.clear();
    m_vOld.clear();
  }

 private:
  std::vector<Written> m_vEntries;
  std::vector<std::uint8_t> m_vOld;
};

bool Holds(const MapImage& image, std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
  return std::memcmp(image.Data() + offset, bytes.data(), bytes.size()) == 0;
}

struct Span {
  std::uint64_t start;
  std::uint64_t end;
  std::vector<std::string> labels;
};

// Sorts `spans` and makes one of every run that overlaps (adjacent spans stay apart), labels
// joined.
std::vector<Span> Merge(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.start < b.start; });
  std::vector<Span> merged;
  for (Span& span : spans) {
    if (!merged.empty() && span.start < merged.back().end) {
      Span& last = merged.back();
      last.end = std::max(last.end, span.end);
      for (std::string& label : span.labels) {
        if (std::find(last.labels.begin(), last.labels.end(), label) == last.labels.end())
          last.labels.push_back(std::move(label));
      }
      continue;
    }
    merged.push_back(std::move(span));
  }
  return merged;
}

// Calls `each(offset, length)` for every 4-byte-aligned place where the images differ, and for
// the bytes past the last whole place when they differ.
template <typename Fn>
void EachDifference(const MapImage& a, const MapImage& b, Fn&& each) {
  const std::uint32_t size = a.Size();
  DifferingDwords(a.Data(), b.Data(), size, [&](std::uint32_t offset) { each(offset, 4u); });
  const std::uint32_t tail = size % 4;
  if (tail != 0 && std::memcmp(a.Data() + size - tail, b.Data() + size - tail, tail) != 0)
    each(size - tail, tail);
}

// The steps of ApplyPatches: each patch noted against the image, then each of its changes tried
// in turn, then the run's writes kept or taken back.

// Who set each byte in this run; kept only when the run holds more than one patch.
class ByteOwners {
 public:
  explicit ByteOwners(bool several) : m_bSeveral(several) {}

  // The other patch that set a byte of `to`'s place to something else, if any.
  std::optional<std::size_t> Disagreeing(std::uint32_t offset, const std::uint8_t* at,
                                         const std::vector<std::uint8_t>& to,
                                         std::size_t patch) const {
    if (!m_bSeveral)
      return std::nullopt;
    for (std::size_t k = 0; k < to.size(); ++k) {
      const auto found = m_mapOwner.find(offset + static_cast<std::uint32_t>(k));
      if (found != m_mapOwner.end() && found->second != patch && at[k] != to[k])
        return found->second;
    }
    return std::nullopt;
  }
  void Claim(std::uint32_t offset, std::size_t length, std::size_t patch) {
    if (!m_bSeveral)
      return;
    for (std::size_t k = 0; k < length; ++k)
      m_mapOwner.emplace(offset + static_cast<std::uint32_t>(k), patch);
  }

 private:
  bool m_bSeveral;
  std::unordered_map<std::uint32_t, std::size_t> m_mapOwner;  // byte -> the patch that set it
};

// How `patch` fits the image, before any change is looked at.
PatchNotes NotesFor(const Patch& patch, const MapImage& image, PatchDirection direction,
                    std::uint32_t imageCrc32, const std::string& name) {
  PatchNotes notes;
  // The CRC names the copy before the patch. A reverse run gives that copy back; it does not
  // start from it.
  notes.crcDiffers = direction == PatchDirection::Forward && patch.map.imageCrc32 != imageCrc32;
  notes.nameDiffers = patch.map.name != name;
  notes.lengthDiffers = patch.map.expandedLength != image.ExpandedLength();
  // Offsets of a map of another class point at other things: no change is looked at.
  if (patch.map.sizeClass != image.SizeClass())
    notes.fit = MapFit::OtherClass;
  return notes;
}

// Tries change `c` of patch `p`: writes it when its place holds what it expects, and says what
// became of it.
ChangeOutcome TryChange(MapImage& image, const PatchChange& change, std::size_t p, std::size_t c,
                        PatchDirection direction, ByteOwners& owners, WriteLog& log) {
  const std::vector<std::uint8_t>& from =
      direction == PatchDirection::Forward ? change.before : change.after;
  const std::vector<std::uint8_t>& to =
      direction == PatchDirection::Forward ? change.after : change.before;
  ChangeOutcome outcome;
  outcome.patch = p;
  outcome.change = c;
  if (change.End() > image.Size()) {
    outcome.state = ChangeState::OutsideImage;
    return outcome;
  }
  const std::uint8_t* at = image.Data() + change.offset;
  if (const std::optional<std::size_t> other = owners.Disagreeing(change.offset, at, to, p)) {
    outcome.state = ChangeState::Disagrees;
    outcome.otherPatch = *other;
  } else if (Holds(image, change.offset, from)) {
    outcome.state = ChangeState::Write;
  } else if (Holds(image, change.offset, to)) {
    outcome.state = ChangeState::AlreadyApplied;
  } else {
    outcome.state = ChangeState::Conflict;
  }
  if (outcome.state == ChangeState::Conflict || outcome.state == ChangeState::Disagrees)
    outcome.held.assign(at, at + to.size());
  if (outcome.state == ChangeState::Write)
    log.Write(image, change.offset, to);
  if (outcome.state == ChangeState::Write || outcome.state == ChangeState::AlreadyApplied)
    owners.Claim(change.offset, to.size(), p);
  return outcome;
}

// Counts `state` in the patch's notes; false when it refuses the run.
bool Count(ChangeState state, PatchNotes& notes) {
  switch (state) {
    case ChangeState::Write:
      ++notes.written;
      return true;
    case ChangeState::AlreadyApplied:
      ++notes.alreadyApplied;
      return true;
    case ChangeState::Conflict:
    case ChangeState::Disagrees:
    case ChangeState::OutsideImage:
      ++notes.conflicts;
      return false;
  }
  return false;
}

}  // namespace

PatchApplyResult ApplyPatches(MapImage& image, const std::vector<const Patch*>& patches,
                              PatchDirection direction, PatchRun run, PatchRunReport* report) {
  PatchRunReport own;
  PatchRunReport& told = report != nullptr ? *report : own;
  told = PatchRunReport{};
  told.imageCrc32 = PatchImageCrc32(image);
  told.patches.resize(patches.size());
  const std::string name = PatchMapName(image.MapName());
  ByteOwners owners(patches.size() > 1);
  WriteLog log;
  bool refused = false;

  for (std::size_t p = 0; p < patches.size(); ++p) {
    const Patch& patch = *patches[p];
    PatchNotes& notes = told.patches[p];
    notes = NotesFor(patch, image, direction, told.imageCrc32, name);
    if (notes.fit == MapFit::OtherClass) {
      refused = true;
      continue;
    }
    for (std::size_t c = 0; c < patch.changes.size(); ++c) {
      ChangeOutcome outcome = TryChange(image, patch.changes[c], p, c, direction, owners, log);
      if (!Count(outcome.state, notes))
        refused = true;
      told.outcomes.push_back(std::move(outcome));
    }
  }
  if (refused || run == PatchRun::DryRun)
    log.Undo(image);
  return refused ? PatchApplyResult::Refused : PatchApplyResult::Applied;
}

PatchMakeResult MakePatch(const MapImage& original, const MapImage& edited,
                          const std::vector<PatchPlace>& places, PatchScope scope, Patch* patch,
                          PatchMakeReport* report) {
  PatchMakeReport own;
  PatchMakeReport& told = report != nullptr ? *report : own;
  told = PatchMakeReport{};
  if (original.SizeClass() != edited.SizeClass())
    return PatchMakeResult::OtherClass;
  if (original.Size() != edited.Size())
    return PatchMakeResult::OtherLength;
  const std::uint32_t size = original.Size();

  std::vector<Span> spans;
  if (scope == PatchScope::AllDifferences) {
    EachDifference(original, edited, [&](std::uint32_t offset, std::uint32_t length) {
      spans.push_back({offset, std::uint64_t{offset} + length, {}});
    });
  } else {
    for (const PatchPlace& place : places) {
      const std::uint64_t end = std::uint64_t{place.offset} + place.length;
      if (place.length == 0 || end > size)
        continue;
      if (std::memcmp(original.Data() + place.offset, edited.Data() + place.offset, place.length) !=
          0)
        spans.push_back({place.offset, end, {place.label}});
    }
    // The differing places, merged, answer which bytes a place covers; any differing byte
    // outside them is a stray.
    const std::vector<Span> covered = Merge(spans);
    const auto isCovered = [&](std::uint64_t at) {
      auto it = std::upper_bound(covered.begin(), covered.end(), at,
                                 [](std::uint64_t x, const Span& s) { return x < s.start; });
      return it != covered.begin() && at < std::prev(it)->end;
    };
    EachDifference(original, edited, [&](std::uint32_t offset, std::uint32_t length) {
      bool stray = false;
      for (std::uint32_t k = 0; k < length; ++k) {
        const std::uint32_t at = offset + k;
        if (original.Data()[at] == edited.Data()[at] || isCovered(at))
          continue;
        stray = true;
        ++told.strayBytes;
        if (told.strayOffsets.size() < 20)
          told.strayOffsets.push_back(at);
      }
      if (stray && scope == PatchScope::PlacesAndOthers)
        spans.push_back({offset, std::uint64_t{offset} + length, {}});
    });
    if (told.strayBytes > 0 && scope == PatchScope::PlacesOnly)
      return PatchMakeResult::OutsidePlaces;
  }

  std::vector<PatchChange> changes;
  const std::vector<Span> merged = Merge(std::move(spans));
  changes.reserve(merged.size());
  for (const Span& span : merged) {
    PatchChange change;
    change.offset = static_cast<std::uint32_t>(span.start);
    change.before.assign(original.Data() + span.start, original.Data() + span.end);
    change.after.assign(edited.Data() + span.start, edited.Data() + span.end);
    for (const std::string& label : span.labels) {
      if (label.empty())
        continue;
      change.place = change.place ? *change.place + ", " + label : label;
    }
    changes.push_back(std::move(change));
  }
  patch->changes = std::move(changes);
  patch->map.name = PatchMapName(original.MapName());
  patch->map.sizeClass = original.SizeClass();
  patch->map.expandedLength = original.ExpandedLength();
  patch->map.imageCrc32 = PatchImageCrc32(original);
  return PatchMakeResult::Made;
}

}  // namespace orvane
