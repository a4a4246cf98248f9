// The "Change To:" list's entries in the one order (CompareChoiceTexts), with the entry each
// stands for and why it cannot be written, for every front end's list to sit on.
//
// A toolkit's list only shows what this holds: the Qt list's model reads these entries, the
// Win32 combo box is given them at the index computed here, and the tests' fake answers from
// them. So the order, the place an entry goes, the merge of a fill's entries and the exact find
// are written once and cannot drift between the windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/controls.h"

namespace orvane::editor {

// A remark that most of the list's entries lack: eight bytes when empty, where a std::string
// takes thirty-two, in a list of one entry per place. It reads as the text it holds.
class SparseText {
 public:
  SparseText() = default;
  SparseText(const SparseText& other)
      : m_pText(other.m_pText ? std::make_unique<std::string>(*other.m_pText) : nullptr) {}
  SparseText& operator=(const SparseText& other) {
    if (this != &other)
      m_pText = other.m_pText ? std::make_unique<std::string>(*other.m_pText) : nullptr;
    return *this;
  }
  SparseText(SparseText&&) noexcept = default;
  SparseText& operator=(SparseText&&) noexcept = default;
  ~SparseText() = default;
  SparseText& operator=(std::string text) {
    m_pText = text.empty() ? nullptr : std::make_unique<std::string>(std::move(text));
    return *this;
  }

  bool empty() const { return !m_pText; }
  std::string_view View() const {
    return m_pText ? std::string_view(*m_pText) : std::string_view();
  }
  operator std::string() const { return std::string(View()); }
  friend bool operator==(const SparseText& a, std::string_view b) { return a.View() == b; }

 private:
  std::unique_ptr<std::string> m_pText;
};

class ChoiceModel {
 public:
  struct Entry {
    std::string_view text;  // the bytes as given, kept by the model until Clear
    EntryRef entry = kNoEntry;
    SparseText unusable;  // why picking it writes nothing; empty when it can be written
    SparseText note;      // a remark for its tooltip (a repeated key); empty for none
  };

  // Empties the list, the waiting entries too.
  void Clear();

  // While holding, added entries wait and join the list in one Merge: a fill of n entries then
  // costs one sort, not a move of the entries after each one.
  void Hold(bool hold) { m_bHolding = hold; }
  bool Holding() const { return m_bHolding; }
  bool HasWaiting() const { return !m_vWaiting.empty(); }

  // The index an entry with `text` would be placed at now: after every entry equal to it, so
  // that equal entries keep the order they came in.
  std::size_t PlaceOf(std::string_view text) const;
  // Adds an entry: at PlaceOf(text) at once, returning that index; while holding it waits and
  // nothing is returned.
  std::optional<std::size_t> Add(std::string_view text, EntryRef entry);
  // Places the waiting entries, as if each had been added at once in the order it came, and
  // moves `selected` (an index, or -1 for none) to where its entry now stands. False when none
  // waited (nothing changed).
  bool Merge(int& selected);
  // Takes entry `index` out (a front end whose control refused it).
  void Erase(std::size_t index);

  // The first placed entry equal to `text` with A-Z folded (the order's own equality); -1 when
  // there is none. Waiting entries are not searched: merge first.
  int Find(std::string_view text) const;

  std::size_t Size() const { return m_vEntries.size(); }
  // The placed entry at `index`; null outside the list.
  const Entry* At(int index) const;
  const std::vector<Entry>& Entries() const { return m_vEntries; }
  // Marks entry `index` as one that cannot be written, `reason` saying why; false outside the
  // list.
  bool SetUnusable(int index, std::string_view reason);
  // Gives entry `index` the remark `note`; false outside the list.
  bool SetNote(int index, std::string_view note);
  // What an entry's tooltip says: its note, then why it cannot be written; empty for neither.
  static std::string ToolTip(const Entry& entry);

  // Where the selection `selected` (-1: none) goes when an entry is placed at `index`: it stays
  // on its entry.
  static int SelectionAfterInsert(int selected, std::size_t index);

 private:
  // The first entry of each run of equal ones, by a hash of its folded text: a fill finds every
  // place's label, and a search through the sorted entries would touch a score of them (and
  // their texts) each time. Open addressing over entry indexes (kEmptySlot: none), made on the
  // first search after a change.
  void IndexEntries() const;
  // Puts the waiting entries in `order` (waiting index of each place), emptying `order`'s
  // meaning as it goes.
  void PermuteWaiting(std::vector<std::size_t>& order);
  // Find by a search of the sorted entries, for a list too long to index.
  int FindSorted(std::string_view text) const;
  static constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;

  // The entries' texts, one after another in blocks that never move: a text costs its bytes,
  // where a std::string of a label costs a heap block of its own beside its 32 bytes.
  std::string_view Keep(std::string_view text);
  static constexpr std::size_t kTextBlock = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> m_vTextBlocks;
  char* m_pBlockNext = nullptr;  // the first free byte of the last block
  std::size_t m_nBlockFree = 0;  // bytes left in the last block

  std::vector<Entry> m_vEntries;  // placed, in order
  std::vector<Entry> m_vWaiting;  // added while holding, in the order added
  mutable std::vector<std::uint32_t> m_vSlots;
  mutable bool m_bIndexed = false;
  bool m_bHolding = false;
};

// A list whose entries the model holds: the answers that come from the entries alone are given
// here, the same for every front end; the front end keeps its control in step with the model.
class ModelChoiceList : public IChoiceList {
 public:
  int FindStringExact(std::string_view text) override;
  std::string GetText(int index) override;
  EntryRef GetEntry(int index) override;

 protected:
  // Brings the waiting entries into the list and the control; called before every answer.
  virtual void Settle() = 0;

  ChoiceModel m_oEntries;
};

}  // namespace orvane::editor
