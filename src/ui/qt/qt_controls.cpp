// The controls over Qt widgets (see qt_controls.h for why texts are kept as bytes).
#include "ui/qt/qt_controls.h"

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QApplication>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

Q_LOGGING_CATEGORY(lcOrvaneTrace, "orvane.trace", QtWarningMsg)

// Resources of a static library must be registered by name, from the global namespace.
static void InitOrvaneResources() {
  Q_INIT_RESOURCE(orvane_images);
}

namespace orvane::ui {

namespace {

// A picture's resource name; each has a twice-as-large drawing beside it, "<name>@2x.png".
const char* ImageName(editor::TreePicture picture) {
  switch (picture) {
    case editor::TreePicture::Arrow:
      return "tree_arrow";
    case editor::TreePicture::Projectile:
      return "tree_bullet";
    case editor::TreePicture::Equipment:
      return "tree_triangle";
    case editor::TreePicture::Weapon:
      return "tree_pistol";
    case editor::TreePicture::Vehicle:
      return "tree_vehicle";
    case editor::TreePicture::Other:
      return "tree_question";
  }
  return "tree_question";
}

QString ImageFile(const char* name, int scale) {
  const QString base = QStringLiteral(":/images/") + QString::fromLatin1(name);
  return scale == 1 ? base + QStringLiteral(".png") : base + QStringLiteral("@%1x.png").arg(scale);
}

std::size_t Index(int image) {
  return (image >= 0 && image < TreeImages::kCount) ? static_cast<std::size_t>(image) : 0;
}

}  // namespace

void InitResources() {
  static const bool once = (InitOrvaneResources(), true);
  (void)once;
}

QString DisplayText(std::string_view bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray Bytes(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// ---- Tree images ----------------------------------------------------------------------------

TreeImages::TreeImages() {
  InitResources();
  std::array<QPixmap, kCount> large;
  const auto order = editor::TreePicturesInOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    m_vPictures[i] = QPixmap(ImageFile(ImageName(order[i]), 1));
    large[i] = QPixmap(ImageFile(ImageName(order[i]), 2));
  }
  // Both sizes in each icon: at 200 % the view asks for 32 device pixels and gets the large
  // drawing instead of a blurred enlargement.
  for (std::size_t i = 0; i < m_vIcons.size(); ++i) {
    for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
      m_vIcons[i].addPixmap(m_vPictures[i], QIcon::Normal, state);
      m_vIcons[i].addPixmap(large[i], QIcon::Normal, state);
      m_vIcons[i].addPixmap(m_vPictures[0], QIcon::Selected, state);
      m_vIcons[i].addPixmap(large[0], QIcon::Selected, state);
    }
  }
}

const QIcon& TreeImages::Icon(int index) const {
  return m_vIcons[Index(index)];
}

const QPixmap& TreeImages::Picture(int index) const {
  return m_vPictures[Index(index)];
}

// ---- Item tree ----------------------------------------------------------------------------

namespace {

// Texts packed in chunks of 64 KiB: no allocation per text, and growing never copies the texts
// already held (a vector would hold the old and the new buffer at once). A chunk whose texts are
// all replaced is freed: the keys a fill inserts go once the places are labelled.
class TextStore {
 public:
  // `at`: the chunk in the upper half, the offset in it in the lower one.
  struct Ref {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
  };

  Ref Add(std::string_view text) {
    if (text.empty())
      return {};
    if (text.size() > 0xFFFFFFFFu)
      throw std::length_error("a text too long for the tree");
    const auto size = static_cast<std::uint32_t>(text.size());
    if (size > kChunk) {
      // A text this long has a chunk of its own; the one being filled stays so.
      const std::uint32_t chunk = NewChunk(size);
      std::memcpy(m_vChunks[chunk].get(), text.data(), text.size());
      Count(chunk, size);
      return Ref{chunk << 16, size};
    }
    if (m_nFilling == kNone || m_nUsed + size > kChunk) {
      const std::uint32_t full = m_nFilling;
      m_nFilling = NewChunk(kChunk);
      m_nUsed = 0;
      if (full != kNone)
        FreeIfEmpty(full);
    }
    std::memcpy(m_vChunks[m_nFilling].get() + m_nUsed, text.data(), text.size());
    const Ref ref{(m_nFilling << 16) | m_nUsed, size};
    m_nUsed += size;
    Count(m_nFilling, size);
    return ref;
  }

  std::string_view View(Ref ref) const {
    if (ref.size == 0)
      return {};
    return {m_vChunks[ref.at >> 16].get() + (ref.at & 0xFFFFu), ref.size};
  }

  // The text is no longer needed; the last one added gives its room back at once.
  void Drop(Ref ref) {
    if (ref.size == 0)
      return;
    const std::uint32_t chunk = ref.at >> 16;
    m_nLive -= ref.size;
    m_vChunkLive[chunk] -= ref.size;
    if (chunk == m_nFilling && (ref.at & 0xFFFFu) + ref.size == m_nUsed) {
      m_nUsed -= ref.size;
      m_vChunkWritten[chunk] -= ref.size;
    } else {
      m_nDead += ref.size;
    }
    FreeIfEmpty(chunk);
  }

  bool Wasteful() const { return m_nDead > kChunk && m_nDead > m_nLive; }

  void Clear() {
    m_vChunks.clear();
    m_vChunkLive.clear();
    m_vChunkWritten.clear();
    m_vFreeChunks.clear();
    m_nFilling = kNone;
    m_nUsed = 0;
    m_nLive = 0;
    m_nDead = 0;
  }

 private:
  static constexpr std::uint32_t kChunk = 1u << 16;
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t NewChunk(std::uint32_t size) {
    if (!m_vFreeChunks.empty()) {
      const std::uint32_t chunk = m_vFreeChunks.back();
      m_vFreeChunks.pop_back();
      m_vChunks[chunk] = std::make_unique<char[]>(size);
      return chunk;
    }
    // A reference names its chunk in 16 bits.
    if (m_vChunks.size() > 0xFFFF)
      throw std::length_error("the tree's texts outgrow their store");
    m_vChunks.push_back(std::make_unique<char[]>(size));
    m_vChunkLive.push_back(0);
    m_vChunkWritten.push_back(0);
    return static_cast<std::uint32_t>(m_vChunks.size() - 1);
  }
  void Count(std::uint32_t chunk, std::uint32_t size) {
    m_nLive += size;
    m_vChunkLive[chunk] += size;
    m_vChunkWritten[chunk] += size;
  }
  void FreeIfEmpty(std::uint32_t chunk) {
    if (m_vChunkLive[chunk] != 0 || chunk == m_nFilling)
      return;
    m_nDead -= m_vChunkWritten[chunk];
    m_vChunkWritten[chunk] = 0;
    m_vChunks[chunk].reset();
    m_vFreeChunks.push_back(chunk);
  }
  std::vector<std::unique_ptr<char[]>> m_vChunks;
  std::vector<std::uint32_t> m_vChunkLive;     // bytes of texts still held, per chunk
  std::vector<std::uint32_t> m_vChunkWritten;  // bytes written and not given back, per chunk
  std::vector<std::uint32_t> m_vFreeChunks;
  std::uint32_t m_nFilling = kNone;  // the chunk short texts go to
  std::uint32_t m_nUsed = 0;         // of that chunk
  std::size_t m_nLive = 0;
  std::size_t m_nDead = 0;
};

// Elements in blocks of a fixed size: growing copies none of them and leaves at most one block
// unused, where a vector would hold its old and its doubled buffer at once.
template <typename T>
class BlockVector {
 public:
  std::size_t size() const { return m_nSize; }
  T& operator[](std::size_t i) { return m_vBlocks[i / kBlock][i % kBlock]; }
  const T& operator[](std::size_t i) const { return m_vBlocks[i / kBlock][i % kBlock]; }
  T& back() { return (*this)[m_nSize - 1]; }
  void push_back(const T& value) {
    if (m_nSize % kBlock == 0)
      m_vBlocks.push_back(std::make_unique<T[]>(kBlock));
    m_vBlocks.back()[m_nSize % kBlock] = value;
    ++m_nSize;
  }
  void clear() {
    m_vBlocks.clear();
    m_nSize = 0;
  }

 private:
  static constexpr std::size_t kBlock = 4096;
  std::vector<std::unique_ptr<T[]>> m_vBlocks;
  std::size_t m_nSize = 0;
};

// An offset or value text in its usual form ("0x%08X", "0X%08X") as the number it spells, so a
// row keeps four bytes instead of the text; nullopt for any other text.
std::optional<std::uint32_t> UsualNumber(std::string_view text, char x) {
  if (text.size() != 10 || text[0] != '0' || text[1] != x)
    return std::nullopt;
  std::uint32_t number = 0;
  for (const char c : text.substr(2)) {
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0)
      return std::nullopt;
    number = (number << 4) | static_cast<std::uint32_t>(digit);
  }
  return number;
}

std::string UsualText(std::uint32_t number, char x) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = {'0', x};
  for (int shift = 28; shift >= 0; shift -= 4)
    text += kDigits[(number >> shift) & 0xFu];
  return text;
}

// The tooltip the details alone give; a row whose tooltip is this keeps no copy of it.
std::string TipFromDetails(std::string_view offsetText, std::string_view valueText) {
  editor::PlaceDetails details;
  details.offsetText = std::string(offsetText);
  details.valueText = std::string(valueText);
  return details.ToolTip();
}

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

PlaceTreeView::PlaceTreeView(QWidget* parent) : QTreeView(parent) {}

void PlaceTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  emit currentRowChanged(current, previous);
}

void PlaceTreeView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
  QTreeView::selectionChanged(selected, deselected);
  emit rowSelectionChanged();
}

// The rows, their texts and the order the view shows them in. An index's internal id is its
// row's item number (1-based, in insertion order). While the tree holds back drawing, new rows
// wait outside the view's structure and join it in one change when drawing resumes.
class QtItemTree::Model final : public QAbstractItemModel {
 public:
  enum Flag : std::uint8_t {
    kCategory = 1,
    kProblem = 2,
    kTipFromDetails = 4,  // the tooltip is TipFromDetails of the row's offset and value
    kFilteredOut = 8,
    kOffsetNumber = 16,  // `offset.at` is the number its usual text spells
    kValueNumber = 32,   // `value.at` likewise
  };
  struct Row {
    TextStore::Ref label;
    TextStore::Ref tip;
    TextStore::Ref offset;
    TextStore::Ref value;
    TextStore::Ref status;
    editor::EntryRef entry = editor::kNoEntry;
    std::uint32_t next = 0;  // the next sibling in insertion order; 0: none
    // A place: its category's item number. A category: its number in m_vGroups.
    std::uint32_t link = 0;
    std::int32_t shown = -1;  // its row in the view; -1: not in the view
    std::uint8_t image = 0;
    std::uint8_t flags = 0;
  };
  struct Group {
    std::uint32_t item = 0;
    std::uint32_t firstChild = 0;
    std::uint32_t lastChild = 0;
    std::vector<std::uint32_t> order;  // every place, in the view's order
    std::vector<std::uint32_t> shown;  // those the filter leaves: the view's rows
  };

  Model(const TreeImages& images, QIcon problemIcon) : m_oProblemIcon(std::move(problemIcon)) {
    for (int i = 0; i < TreeImages::kCount; ++i)
      m_vIcons[static_cast<std::size_t>(i)] = images.Icon(i);
  }

  // ---- What the view asks.
  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    if (row < 0 || column < 0 || column >= kTreeColumnCount)
      return {};
    if (!parent.isValid()) {
      if (static_cast<std::size_t>(row) >= m_vRoots.size())
        return {};
      return createIndex(row, column,
                         static_cast<quintptr>(m_vRoots[static_cast<std::size_t>(row)]));
    }
    const Group* group = GroupOf(parent);
    if (group == nullptr || static_cast<std::size_t>(row) >= group->shown.size())
      return {};
    return createIndex(row, column,
                       static_cast<quintptr>(group->shown[static_cast<std::size_t>(row)]));
  }
  QModelIndex parent(const QModelIndex& child) const override {
    const Row* row = RowOf(child);
    if (row == nullptr || (row->flags & kCategory) != 0)
      return {};
    return createIndex(At(row->link).shown, 0, static_cast<quintptr>(row->link));
  }
  int rowCount(const QModelIndex& parent) const override {
    if (!parent.isValid())
      return static_cast<int>(m_vRoots.size());
    const Group* group = GroupOf(parent);
    return group == nullptr ? 0 : static_cast<int>(group->shown.size());
  }
  int columnCount(const QModelIndex& /*parent*/) const override { return kTreeColumnCount; }
  QVariant data(const QModelIndex& index, int role) const override {
    return RowOf(index) == nullptr ? QVariant() : Data(Number(index), index.column(), role);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
      return {};
    switch (section) {
      case kLabelColumn:
        return QStringLiteral("Place");
      case kOffsetColumn:
        return QStringLiteral("Offset");
      case kValueColumn:
        return QStringLiteral("Raw value");
      case kStatusColumn:
        return QStringLiteral("Status");
      case kOrderColumn:
        return QStringLiteral("order");
      default:
        return {};
    }
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }
  void sort(int column, Qt::SortOrder order) override {
    m_nSortColumn = column;
    m_eSortOrder = order;
    if (m_bHeld) {
      m_bOrderStale = true;
      return;
    }
    Relayout([this] { Arrange(); });
  }

  // ---- The rows.
  std::size_t Size() const { return m_vRows.size(); }
  const Row& At(std::uint32_t number) const { return m_vRows[number - 1u]; }
  Row& At(std::uint32_t number) { return m_vRows[number - 1u]; }
  const Group& GroupOfCategory(std::uint32_t number) const { return m_vGroups[At(number).link]; }
  std::uint32_t FirstRoot() const { return m_vGroups.empty() ? 0 : m_vGroups.front().item; }
  std::uint32_t FirstChild(std::uint32_t number) const {
    const Row& row = At(number);
    return (row.flags & kCategory) != 0 ? m_vGroups[row.link].firstChild : 0;
  }
  std::uint32_t ParentOf(std::uint32_t number) const {
    const Row& row = At(number);
    return (row.flags & kCategory) != 0 ? 0 : row.link;
  }
  std::string_view Label(std::uint32_t number) const {
    const Row& row = At(number);
    return Texts(row).View(row.label);
  }
  TextStore& Texts(const Row& row) {
    return (row.flags & kCategory) != 0 ? m_oCategoryTexts : m_oTexts;
  }
  const TextStore& Texts(const Row& row) const {
    return (row.flags & kCategory) != 0 ? m_oCategoryTexts : m_oTexts;
  }
  const std::vector<std::uint32_t>& Roots() const { return m_vRoots; }

  // Appends a row (under category `parent`, 0: at the root) and returns its number.
  std::uint32_t Insert(std::uint32_t parent, std::string_view text, int image,
                       editor::EntryRef entry) {
    Row row;
    row.flags = parent == 0 ? kCategory : 0;
    row.label = Texts(row).Add(text);
    row.entry = entry;
    row.image = static_cast<std::uint8_t>(image >= 0 && image < TreeImages::kCount ? image : 0);
    const auto number = static_cast<std::uint32_t>(m_vRows.size() + 1);
    // A row the view can take as it is (appended, in catalogue order, no filter to apply) joins
    // it at once; any other waits for Publish.
    const bool appended = !m_bHeld && !m_bPending && m_nSortColumn == kOrderColumn &&
                          m_eSortOrder == Qt::AscendingOrder;
    if (parent == 0) {
      row.flags = kCategory;
      row.link = static_cast<std::uint32_t>(m_vGroups.size());
      if (!m_vGroups.empty())
        At(m_vGroups.back().item).next = number;
      const int at = static_cast<int>(m_vRoots.size());
      if (appended)
        beginInsertRows(QModelIndex(), at, at);
      m_vRows.push_back(row);
      m_vGroups.push_back(Group{number, 0, 0, {}, {}});
      if (appended) {
        m_vRoots.push_back(number);
        m_vRows.back().shown = at;
        endInsertRows();
      }
    } else {
      row.link = parent;
      Group& group = m_vGroups[At(parent).link];
      const bool groupShown = At(parent).shown >= 0;
      const int at = static_cast<int>(group.shown.size());
      if (appended && groupShown)
        beginInsertRows(createIndex(At(parent).shown, 0, static_cast<quintptr>(parent)), at, at);
      m_vRows.push_back(row);
      if (group.lastChild != 0)
        At(group.lastChild).next = number;
      else
        group.firstChild = number;
      group.lastChild = number;
      group.order.push_back(number);
      if (appended && groupShown) {
        group.shown.push_back(number);
        m_vRows.back().shown = at;
        endInsertRows();
      } else if (groupShown) {
        m_bPending = true;
      }
    }
    if (!appended)
      m_bPending = true;
    if (!m_bHeld)
      Publish();
    return number;
  }

  // Every row gone, at once.
  void Clear() {
    beginResetModel();
    m_vRows.clear();
    m_vGroups.clear();
    m_vRoots.clear();
    m_oTexts.Clear();
    m_oCategoryTexts.Clear();
    m_bPending = false;
    m_bOrderStale = false;
    endResetModel();
  }

  void Hold(bool held) { m_bHeld = held; }

  // The rows that wait, and the order changed meanwhile, handed to the view: in one reset when
  // it shows nothing yet (a fill), else in one change of the layout.
  void Publish() {
    if (!m_bPending && !m_bOrderStale)
      return;
    if (m_vRoots.empty()) {
      beginResetModel();
      Arrange();
      endResetModel();
    } else {
      Relayout([this] { Arrange(); });
    }
    if (m_oTexts.Wasteful() || m_oCategoryTexts.Wasteful())
      Compact();
  }

  void SetText(std::uint32_t number, std::string_view text) {
    Row& row = At(number);
    Texts(row).Drop(row.label);
    row.label = Texts(row).Add(text);
    Changed(number, kLabelColumn);
  }
  void SetToolTip(std::uint32_t number, std::string_view text) {
    Row& row = At(number);
    Texts(row).Drop(row.tip);
    row.tip = Texts(row).Add(text);
    row.flags &= static_cast<std::uint8_t>(~kTipFromDetails);
    Changed(number, -1);
  }
  void SetDetails(std::uint32_t number, const editor::PlaceDetails& details) {
    Row& row = At(number);
    const std::string fromDetails = TipFromDetails(details.offsetText, details.valueText);
    if ((row.flags & kTipFromDetails) != 0) {
      // The tooltip stays what it was, though the details change under it.
      const std::string before =
          TipFromDetails(DetailText(number, kOffsetColumn), DetailText(number, kValueColumn));
      if (before != fromDetails) {
        row.tip = Texts(row).Add(before);
        row.flags &= static_cast<std::uint8_t>(~kTipFromDetails);
      }
    } else if (Texts(row).View(row.tip) == fromDetails) {
      Texts(row).Drop(row.tip);
      row.tip = {};
      row.flags |= kTipFromDetails;
    }
    if (!IsNumber(row, &row.offset))
      Texts(row).Drop(row.offset);
    if (!IsNumber(row, &row.value))
      Texts(row).Drop(row.value);
    Texts(row).Drop(row.status);
    row.flags &= static_cast<std::uint8_t>(~(kOffsetNumber | kValueNumber));
    if (const std::optional<std::uint32_t> offset = UsualNumber(details.offsetText, 'x')) {
      row.offset = TextStore::Ref{*offset, 0};
      row.flags |= kOffsetNumber;
    } else {
      row.offset = Texts(row).Add(details.offsetText);
    }
    if (const std::optional<std::uint32_t> value = UsualNumber(details.valueText, 'X')) {
      row.value = TextStore::Ref{*value, 0};
      row.flags |= kValueNumber;
    } else {
      row.value = Texts(row).Add(details.valueText);
    }
    row.status = Texts(row).Add(details.StatusColumnText());
    if (details.HasProblem())
      row.flags |= kProblem;
    else
      row.flags &= static_cast<std::uint8_t>(~kProblem);
    Changed(number, -1);
  }

  // The text of a details column as the view shows it.
  std::string DetailText(std::uint32_t number, int column) const {
    const Row& row = At(number);
    switch (column) {
      case kOffsetColumn:
        return (row.flags & kOffsetNumber) != 0 ? UsualText(row.offset.at, 'x')
                                                : std::string(Texts(row).View(row.offset));
      case kValueColumn:
        return (row.flags & kValueNumber) != 0 ? UsualText(row.value.at, 'X')
                                               : std::string(Texts(row).View(row.value));
      case kStatusColumn:
        return std::string(Texts(row).View(row.status));
      default:
        return {};
    }
  }
  // The text of any column, the label's without a copy.
  std::string_view ColumnText(std::uint32_t number, int column, std::string& scratch) const {
    if (column == kLabelColumn)
      return Label(number);
    scratch = DetailText(number, column);
    return scratch;
  }

  QVariant Data(std::uint32_t number, int column, int role) const {
    const Row& row = At(number);
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return Shown(number, column);
      case Qt::DecorationRole:
        if (column == kLabelColumn)
          return m_vIcons[row.image];
        if (column == kStatusColumn && (row.flags & kProblem) != 0)
          return m_oProblemIcon;
        return {};
      case Qt::ToolTipRole: {
        // One tooltip per row, shown over every column.
        if ((row.flags & kTipFromDetails) != 0)
          return DisplayText(
              TipFromDetails(DetailText(number, kOffsetColumn), DetailText(number, kValueColumn)));
        const std::string_view tip = Texts(row).View(row.tip);
        return tip.empty() ? QVariant() : QVariant(DisplayText(tip));
      }
      case kTextBytesRole:
        return column == kLabelColumn ? QVariant(Bytes(Texts(row).View(row.label))) : QVariant();
      case kImageIndexRole:
        return column == kLabelColumn ? QVariant(static_cast<int>(row.image)) : QVariant();
      case kEntryRole:
        return column == kLabelColumn ? QVariant::fromValue(row.entry) : QVariant();
      case kProblemRole:
        return column == kLabelColumn ? QVariant((row.flags & kProblem) != 0) : QVariant();
      default:
        return {};
    }
  }

  // The index of row `number` in `column`; invalid when the view does not have it.
  QModelIndex IndexOf(std::uint32_t number, int column) const {
    if (number == 0 || number > m_vRows.size() || At(number).shown < 0)
      return {};
    if ((At(number).flags & kCategory) == 0 && At(At(number).link).shown < 0)
      return {};
    return createIndex(At(number).shown, column, static_cast<quintptr>(number));
  }
  static std::uint32_t Number(const QModelIndex& index) {
    return index.isValid() ? static_cast<std::uint32_t>(index.internalId()) : 0;
  }
  bool Owns(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && Number(index) != 0 &&
           Number(index) <= m_vRows.size();
  }

  // Applies the filter's verdicts (true: shown) to every place, in one change of the layout
  // when any differs. Returns the categories' verdicts: whether each has a place shown.
  std::vector<bool> Filter(const PlaceMatch& matches, std::size_t& shownPlaces) {
    Publish();
    std::vector<bool> anyShown(m_vGroups.size(), false);
    bool changed = false;
    shownPlaces = 0;
    for (std::size_t g = 0; g < m_vGroups.size(); ++g) {
      const std::string_view section = Label(m_vGroups[g].item);
      for (const std::uint32_t number : m_vGroups[g].order) {
        Row& row = At(number);
        const bool shown = matches(section, Label(number), DetailText(number, kOffsetColumn));
        if (shown == ((row.flags & kFilteredOut) != 0)) {
          row.flags ^= kFilteredOut;
          changed = true;
        }
        if (shown) {
          anyShown[g] = true;
          ++shownPlaces;
        }
      }
    }
    if (changed)
      Relayout([this] { ShowFiltered(); });
    return anyShown;
  }

  // The category's places in the view's order, the filtered ones too.
  const std::vector<std::uint32_t>& Order(std::uint32_t category) const {
    return GroupOfCategory(category).order;
  }

 private:
  const Row* RowOf(const QModelIndex& index) const {
    return Owns(index) ? &At(Number(index)) : nullptr;
  }
  const Group* GroupOf(const QModelIndex& index) const {
    const Row* row = RowOf(index);
    if (row == nullptr || index.column() != 0 || (row->flags & kCategory) == 0)
      return nullptr;
    return &m_vGroups[row->link];
  }

  QVariant Shown(std::uint32_t number, int column) const {
    if (column == kLabelColumn)
      return DisplayText(Label(number));
    if (column == kOrderColumn)
      return {};
    return Latin1(DetailText(number, column));
  }
  static bool IsNumber(const Row& row, const TextStore::Ref* ref) {
    return (ref == &row.offset && (row.flags & kOffsetNumber) != 0) ||
           (ref == &row.value && (row.flags & kValueNumber) != 0);
  }

  // Tells the view of a changed row; under a sort by text, the row moves to its place.
  void Changed(std::uint32_t number, int column) {
    if (!m_bHeld && (m_oTexts.Wasteful() || m_oCategoryTexts.Wasteful()))
      Compact();
    if (m_bHeld) {
      m_bOrderStale = m_bOrderStale || SortsByText();
      return;
    }
    const QModelIndex first = IndexOf(number, 0);
    if (first.isValid())
      emit dataChanged(first, IndexOf(number, kTreeColumnCount - 1));
    if (SortsByText() && (column < 0 || column == m_nSortColumn))
      Relayout([this, number] { Place(number); });
  }

  bool SortsByText() const { return m_nSortColumn >= 0 && m_nSortColumn < kOrderColumn; }

  // The sort's order of two rows: by the column's text ignoring case, ties in catalogue order.
  bool Before(const QString& a, std::uint32_t na, const QString& b, std::uint32_t nb) const {
    const int byText = a.compare(b, Qt::CaseInsensitive);
    if (byText != 0)
      return m_eSortOrder == Qt::AscendingOrder ? byText < 0 : byText > 0;
    return na < nb;
  }
  QString Key(std::uint32_t number) const {
    const QVariant shown = Shown(number, m_nSortColumn);
    return shown.toString();
  }
  void SortRows(std::vector<std::uint32_t>& rows) const {
    if (!SortsByText()) {
      std::sort(rows.begin(), rows.end());
      if (m_eSortOrder == Qt::DescendingOrder)
        std::reverse(rows.begin(), rows.end());
      return;
    }
    std::vector<std::pair<QString, std::uint32_t>> keyed;
    keyed.reserve(rows.size());
    for (const std::uint32_t number : rows)
      keyed.emplace_back(Key(number), number);
    std::sort(keyed.begin(), keyed.end(), [this](const auto& a, const auto& b) {
      return Before(a.first, a.second, b.first, b.second);
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
      rows[i] = keyed[i].second;
  }

  // Every row in the view's order, with the filter's verdicts applied.
  void Arrange() {
    m_vRoots.clear();
    m_vRoots.reserve(m_vGroups.size());
    for (const Group& group : m_vGroups)
      m_vRoots.push_back(group.item);
    const bool catalogueOrder =
        m_nSortColumn == kOrderColumn || m_nSortColumn < 0 || m_nSortColumn >= kTreeColumnCount;
    if (!(catalogueOrder && m_eSortOrder == Qt::AscendingOrder)) {
      SortRows(m_vRoots);
      for (Group& group : m_vGroups)
        SortRows(group.order);
    } else {
      // Appended in catalogue order; only an earlier sort left them otherwise.
      for (Group& group : m_vGroups)
        if (!std::is_sorted(group.order.begin(), group.order.end()))
          std::sort(group.order.begin(), group.order.end());
    }
    for (std::size_t i = 0; i < m_vRoots.size(); ++i)
      At(m_vRoots[i]).shown = static_cast<std::int32_t>(i);
    ShowFiltered();
    m_bPending = false;
    m_bOrderStale = false;
  }

  void ShowFiltered() {
    for (Group& group : m_vGroups) {
      group.shown.clear();
      for (const std::uint32_t number : group.order) {
        Row& row = At(number);
        if ((row.flags & kFilteredOut) != 0) {
          row.shown = -1;
          continue;
        }
        row.shown = static_cast<std::int32_t>(group.shown.size());
        group.shown.push_back(number);
      }
      group.shown.shrink_to_fit();
    }
  }

  // Moves one row to its sorted place among its siblings.
  void Place(std::uint32_t number) {
    const bool category = (At(number).flags & kCategory) != 0;
    std::vector<std::uint32_t>& rows =
        category ? m_vRoots : m_vGroups[At(At(number).link).link].order;
    rows.erase(std::find(rows.begin(), rows.end(), number));
    const QString key = Key(number);
    const auto at = std::partition_point(rows.begin(), rows.end(), [&](std::uint32_t other) {
      return Before(Key(other), other, key, number);
    });
    rows.insert(at, number);
    if (category) {
      for (std::size_t i = 0; i < m_vRoots.size(); ++i)
        At(m_vRoots[i]).shown = static_cast<std::int32_t>(i);
    } else {
      ShowFiltered();
    }
  }

  // Runs `change` as one change of the layout: every index the view keeps follows its row, or
  // becomes invalid when the row left the view.
  void Relayout(const std::function<void()>& change) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<std::uint32_t, int>> rows;
    rows.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
      rows.emplace_back(Number(index), index.column());
    change();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [number, column] : rows)
      after.push_back(IndexOf(number, column));
    changePersistentIndexList(before, after);
    emit layoutChanged();
  }

  // The texts copied into a fresh store, without the room of those replaced since.
  void Compact() {
    TextStore places;
    TextStore categories;
    for (std::size_t i = 0; i < m_vRows.size(); ++i) {
      Row& row = m_vRows[i];
      TextStore& fresh = (row.flags & kCategory) != 0 ? categories : places;
      for (TextStore::Ref* ref : {&row.label, &row.tip, &row.offset, &row.value, &row.status})
        if (!IsNumber(row, ref))
          *ref = fresh.Add(Texts(row).View(*ref));
    }
    m_oTexts = std::move(places);
    m_oCategoryTexts = std::move(categories);
  }

  std::array<QIcon, TreeImages::kCount> m_vIcons;
  QIcon m_oProblemIcon;
  BlockVector<Row> m_vRows;
  std::vector<Group> m_vGroups;         // the categories, in insertion order
  std::vector<std::uint32_t> m_vRoots;  // the view's top-level rows
  TextStore m_oTexts;                   // the places' texts
  TextStore m_oCategoryTexts;           // the categories', apart so the places' chunks can empty
  int m_nSortColumn = kOrderColumn;
  Qt::SortOrder m_eSortOrder = Qt::AscendingOrder;
  bool m_bHeld = false;
  bool m_bPending = false;     // rows wait outside the view
  bool m_bOrderStale = false;  // texts changed under a sort while held
};

QtItemTree::QtItemTree(PlaceTreeView& view, const TreeImages& images)
    : m_rView(view),
      m_pModel(std::make_unique<Model>(images,
                                       view.style()->standardIcon(QStyle::SP_MessageBoxWarning))),
      m_pEmptyLabel(new QLabel(view.viewport())) {
  static_assert(sizeof(editor::TreeItem) >= 8, "a handle holds a fill and an item number");
  {
    const QSignalBlocker blocker(m_rView);
    m_rView.setModel(m_pModel.get());
  }
  m_rView.header()->setSectionHidden(kOrderColumn, true);
  m_rView.sortByColumn(kOrderColumn, Qt::AscendingOrder);
  // The user's move of the current row ends the wait of a place the filter took away.
  m_oCurrentWatch = QObject::connect(m_rView.selectionModel(), &QItemSelectionModel::currentChanged,
                                     m_pEmptyLabel, [this](const QModelIndex& current) {
                                       if (current.isValid())
                                         m_nHiddenCurrent = 0;
                                     });
  auto* layout = new QVBoxLayout(m_rView.viewport());
  layout->addWidget(m_pEmptyLabel);
  m_pEmptyLabel->setAlignment(Qt::AlignCenter);
  m_pEmptyLabel->setWordWrap(true);
  m_pEmptyLabel->setTextFormat(Qt::PlainText);
  m_pEmptyLabel->setForegroundRole(QPalette::PlaceholderText);
  m_pEmptyLabel->hide();
}

QtItemTree::~QtItemTree() {
  QObject::disconnect(m_oCurrentWatch);
  // The view outlives the tree; parting from the model is no act of the user's.
  const QSignalBlocker blocker(m_rView);
  if (m_rView.model() == m_pModel.get())
    m_rView.setModel(nullptr);
}

std::uint32_t QtItemTree::Number(editor::TreeItem handle) const {
  const auto generation = static_cast<std::uint32_t>(static_cast<std::uint64_t>(handle) >> 32);
  const auto number = static_cast<std::uint32_t>(handle);
  if (generation != m_nGeneration || number == 0 || number > m_pModel->Size())
    return 0;
  return number;
}

editor::TreeItem QtItemTree::Handle(std::uint32_t number) const {
  return number == 0 ? editor::kNoItem
                     : static_cast<editor::TreeItem>(
                           (static_cast<std::uint64_t>(m_nGeneration) << 32) | number);
}

QModelIndex QtItemTree::IndexOf(editor::TreeItem item) {
  const std::uint32_t number = Number(item);
  if (number == 0)
    return {};
  m_pModel->Publish();
  return m_pModel->IndexOf(number, kLabelColumn);
}

editor::TreeItem QtItemTree::ItemAt(const QModelIndex& index) const {
  return m_pModel->Owns(index) ? Handle(Model::Number(index)) : editor::kNoItem;
}

QVariant QtItemTree::ItemData(editor::TreeItem item, int column, int role) const {
  const std::uint32_t number = Number(item);
  return number == 0 ? QVariant() : m_pModel->Data(number, column, role);
}

editor::TreeItem QtItemTree::ChildInViewOrder(editor::TreeItem category, int position) const {
  const std::uint32_t number = Number(category);
  if (number == 0 || m_pModel->ParentOf(number) != 0 || position < 0)
    return editor::kNoItem;
  const std::vector<std::uint32_t>& order = m_pModel->Order(number);
  return static_cast<std::size_t>(position) < order.size()
             ? Handle(order[static_cast<std::size_t>(position)])
             : editor::kNoItem;
}

int QtItemTree::ChildCount(editor::TreeItem category) const {
  const std::uint32_t number = Number(category);
  if (number == 0 || m_pModel->ParentOf(number) != 0)
    return 0;
  return static_cast<int>(m_pModel->Order(number).size());
}

bool QtItemTree::IsFilteredOut(editor::TreeItem item) {
  const std::uint32_t number = Number(item);
  if (number == 0)
    return false;
  if (m_pModel->ParentOf(number) != 0)
    return (m_pModel->At(number).flags & Model::kFilteredOut) != 0;
  const QModelIndex index = IndexOf(item);
  return index.isValid() && m_rView.isRowHidden(index.row(), QModelIndex());
}

editor::TreeItem QtItemTree::InsertItem(editor::TreeItem parent, std::string_view text, int image,
                                        editor::EntryRef entry) {
  std::uint32_t parentNumber = 0;
  if (parent != editor::kNoItem) {
    parentNumber = Number(parent);
    if (parentNumber == 0)
      return editor::kNoItem;
    // Two levels: a place takes no places under it.
    if (m_pModel->ParentOf(parentNumber) != 0)
      return editor::kNoItem;
  }
  if (m_pModel->Size() >= 0x7FFFFFFEu)
    return editor::kNoItem;
  const QSignalBlocker blocker(m_rView);
  ++m_nChanges;
  const std::uint32_t number = m_pModel->Insert(parentNumber, text, image, entry);
  m_pEmptyLabel->hide();
  return Handle(number);
}

std::optional<std::string> QtItemTree::GetItemText(editor::TreeItem item) {
  const std::uint32_t number = Number(item);
  if (number == 0)
    return std::nullopt;
  return std::string(m_pModel->Label(number));
}

editor::EntryRef QtItemTree::GetItemEntry(editor::TreeItem item) {
  const std::uint32_t number = Number(item);
  return number == 0 ? editor::kNoEntry : m_pModel->At(number).entry;
}

void QtItemTree::SetItemText(editor::TreeItem item, std::string_view text) {
  const std::uint32_t number = Number(item);
  if (number == 0)
    return;
  const QSignalBlocker blocker(m_rView);
  ++m_nChanges;
  m_pModel->SetText(number, text);
}

editor::TreeItem QtItemTree::GetRootItem() {
  return Handle(m_pModel->FirstRoot());
}

editor::TreeItem QtItemTree::GetNextSibling(editor::TreeItem item) {
  const std::uint32_t number = Number(item);
  return number == 0 ? editor::kNoItem : Handle(m_pModel->At(number).next);
}

editor::TreeItem QtItemTree::GetChildItem(editor::TreeItem item) {
  const std::uint32_t number = Number(item);
  return number == 0 ? editor::kNoItem : Handle(m_pModel->FirstChild(number));
}

editor::TreeItem QtItemTree::GetParentItem(editor::TreeItem item) {
  const std::uint32_t number = Number(item);
  return number == 0 ? editor::kNoItem : Handle(m_pModel->ParentOf(number));
}

editor::TreeItem QtItemTree::GetSelectedItem() {
  if (m_nHiddenCurrent != 0)
    return Handle(m_nHiddenCurrent);
  const QModelIndex current = m_rView.currentIndex();
  if (!current.isValid() || !m_rView.selectionModel()->isSelected(current))
    return editor::kNoItem;
  return ItemAt(current);
}

void QtItemTree::SelectItem(editor::TreeItem item) {
  const std::uint32_t number = Number(item);
  if (number == 0)
    return;
  const QSignalBlocker blocker(m_rView);
  m_pModel->Publish();
  if (const std::uint32_t category = m_pModel->ParentOf(number))
    m_rView.setExpanded(m_pModel->IndexOf(category, 0), true);
  const QModelIndex index = m_pModel->IndexOf(number, 0);
  if (index.isValid()) {
    m_rView.setCurrentIndex(index);
    m_rView.selectionModel()->select(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_rView.scrollTo(index);
    m_nHiddenCurrent = 0;
  } else {
    // Out of the view (the filter hides it): selected all the same, as the contract asks.
    m_rView.selectionModel()->clear();
    m_nHiddenCurrent = number;
  }
  m_hTold = item;
}

void QtItemTree::ClearSelection() {
  const QSignalBlocker blocker(m_rView);
  m_rView.selectionModel()->clear();
  m_nHiddenCurrent = 0;
  m_hTold = editor::kNoItem;
}

bool QtItemTree::IsItemShown(editor::TreeItem item) {
  const std::uint32_t number = Number(item);
  if (number == 0)
    return false;
  const QModelIndex index = m_pModel->IndexOf(number, 0);
  if (!index.isValid())
    return false;
  const std::uint32_t category = m_pModel->ParentOf(number);
  const QModelIndex root = category != 0 ? m_pModel->IndexOf(category, 0) : index;
  if (m_rView.isRowHidden(root.row(), QModelIndex()))
    return false;
  // A closed category keeps its current item: the view does not move it to the category.
  return category == 0 || m_rView.isExpanded(root);
}

bool QtItemTree::IsExpanded(editor::TreeItem item) {
  const std::uint32_t number = Number(item);
  if (number == 0 || m_pModel->ParentOf(number) != 0)
    return false;
  const QModelIndex index = m_pModel->IndexOf(number, 0);
  return index.isValid() && m_rView.isExpanded(index);
}

void QtItemTree::SetExpanded(editor::TreeItem item, bool expanded) {
  const std::uint32_t number = Number(item);
  if (number == 0 || m_pModel->ParentOf(number) != 0)
    return;
  m_pModel->Publish();
  m_rView.setExpanded(m_pModel->IndexOf(number, 0), expanded);
}

void QtItemTree::DeleteAllItems() {
  const QSignalBlocker blocker(m_rView);
  ++m_nChanges;
  ++m_nFills;
  m_pModel->Clear();
  ++m_nGeneration;
  m_hTold = editor::kNoItem;
  m_nHiddenCurrent = 0;
  ShowEmptyText();
}

void QtItemTree::SetRedraw(bool redraw) {
  m_bHeld = !redraw;
  m_pModel->Hold(!redraw);
  if (redraw) {
    const QSignalBlocker blocker(m_rView);
    m_pModel->Publish();
  }
  m_rView.setUpdatesEnabled(redraw);
  if (redraw)
    m_rView.repaint();
}

void QtItemTree::SetItemToolTip(editor::TreeItem item, std::string_view text) {
  const std::uint32_t number = Number(item);
  if (number == 0)
    return;
  // Under a sort the row may move; the view's selection moves with it, told to no one.
  const QSignalBlocker blocker(m_rView);
  m_pModel->SetToolTip(number, text);
}

void QtItemTree::SetItemDetails(editor::TreeItem item, const editor::PlaceDetails& details) {
  const std::uint32_t number = Number(item);
  if (number == 0)
    return;
  const QSignalBlocker blocker(m_rView);
  ++m_nChanges;
  m_pModel->SetDetails(number, details);
}

void QtItemTree::SetEmptyText(std::string_view text) {
  m_pEmptyLabel->setText(DisplayText(text));
  ShowEmptyText();
}

void QtItemTree::ShowEmptyText() {
  m_pEmptyLabel->setVisible(m_pModel->Size() == 0 && !m_pEmptyLabel->text().isEmpty());
}

QtItemTree::FilterShown QtItemTree::Filter(const PlaceMatch& matches, bool hideEmpty) {
  const QSignalBlocker blocker(m_rView);
  m_pModel->Publish();
  const QModelIndex current = m_rView.currentIndex();
  const std::uint32_t selected = current.isValid() && m_rView.selectionModel()->isSelected(current)
                                     ? Model::Number(current)
                                     : 0;
  FilterShown shown;
  const std::vector<bool> anyShown = m_pModel->Filter(matches, shown.places);
  // A selected place the filter hides stays selected, out of the view, until the logic hears of
  // it; one it shows again is the view's current row again.
  if (selected != 0 && m_pModel->IndexOf(selected, 0) == QModelIndex())
    m_nHiddenCurrent = selected;
  if (m_nHiddenCurrent != 0) {
    const QModelIndex back = m_pModel->IndexOf(m_nHiddenCurrent, 0);
    if (back.isValid()) {
      m_rView.setCurrentIndex(back);
      m_rView.selectionModel()->select(
          back, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      m_nHiddenCurrent = 0;
    }
  }
  const std::vector<std::uint32_t>& roots = m_pModel->Roots();
  for (std::size_t row = 0; row < roots.size(); ++row) {
    const std::uint32_t category = roots[row];
    const bool has = anyShown[m_pModel->At(category).link];
    const bool hidden = hideEmpty && !has;
    if (m_rView.isRowHidden(static_cast<int>(row), QModelIndex()) != hidden)
      m_rView.setRowHidden(static_cast<int>(row), QModelIndex(), hidden);
    if (has)
      shown.categories.push_back(Handle(category));
  }
  return shown;
}

int QtItemTree::ColumnWidthNeeded(int column) {
  m_pModel->Publish();
  const QFontMetrics metrics(m_rView.font());
  // Each byte's width in the view's font: a byte of a longer character (UTF-8) counts as wide.
  std::array<int, 256> widths{};
  const int wide = metrics.horizontalAdvance(QLatin1Char('W'));
  for (int byte = 0; byte < 256; ++byte)
    widths[static_cast<std::size_t>(byte)] =
        byte < 0x80 ? metrics.horizontalAdvance(QLatin1Char(static_cast<char>(byte)))
                    : (byte < 0xC0 ? 0 : wide);
  const int indent = m_rView.indentation();
  const int levels = m_rView.rootIsDecorated() ? 1 : 0;
  // The widest few by their estimates, then measured as the view draws them.
  constexpr std::size_t kMeasured = 8;
  std::vector<std::pair<long, std::uint32_t>> widest;
  std::string scratch;
  const auto consider = [&](std::uint32_t number, int level) {
    long estimate = column == kLabelColumn ? static_cast<long>(level) * indent : 0;
    for (const char byte : m_pModel->ColumnText(number, column, scratch))
      estimate += widths[static_cast<unsigned char>(byte)];
    if (column == kStatusColumn && (m_pModel->At(number).flags & Model::kProblem) != 0)
      estimate += m_rView.iconSize().width();
    if (widest.size() < kMeasured) {
      widest.emplace_back(estimate, number);
      std::push_heap(widest.begin(), widest.end(), std::greater<>());
    } else if (estimate > widest.front().first) {
      std::pop_heap(widest.begin(), widest.end(), std::greater<>());
      widest.back() = {estimate, number};
      std::push_heap(widest.begin(), widest.end(), std::greater<>());
    }
  };
  const std::vector<std::uint32_t>& roots = m_pModel->Roots();
  for (std::size_t row = 0; row < roots.size(); ++row) {
    if (m_rView.isRowHidden(static_cast<int>(row), QModelIndex()))
      continue;
    consider(roots[row], 0);
    const QModelIndex category = m_pModel->IndexOf(roots[row], 0);
    if (!m_rView.isExpanded(category))
      continue;
    const int places = m_pModel->rowCount(category);
    for (int place = 0; place < places; ++place)
      consider(static_cast<std::uint32_t>(m_pModel->index(place, 0, category).internalId()), 1);
  }
  int needed = m_rView.header()->sectionSizeHint(column);
  for (const auto& [estimate, number] : widest) {
    const QModelIndex index = m_pModel->IndexOf(number, column);
    int width = m_rView.sizeHintForIndex(index).width();
    if (column == kLabelColumn)
      width += indent * ((m_pModel->ParentOf(number) != 0 ? 1 : 0) + levels);
    needed = std::max(needed, width);
  }
  return needed;
}

// ---- Choice list ----------------------------------------------------------------------------

// The combo's model reads the entries where the list keeps them: a refill is one reset, and a
// row's texts are made only when a view asks for them.
class QtChoiceList::Model final : public QAbstractListModel {
 public:
  Model(const editor::ChoiceModel& entries, QObject* parent)
      : QAbstractListModel(parent), m_rEntries(entries) {}
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_rEntries.Size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const editor::ChoiceModel::Entry* entry =
        index.isValid() ? m_rEntries.At(index.row()) : nullptr;
    if (entry == nullptr)
      return {};
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return DisplayText(entry->text);
      case Qt::ToolTipRole: {
        const std::string tip = editor::ChoiceModel::ToolTip(*entry);
        return tip.empty() ? QVariant() : QVariant(DisplayText(tip));
      }
      case Qt::ForegroundRole:
        // Greyed but still enabled: the user may pick it, and is told why it writes nothing.
        return entry->unusable.empty()
                   ? QVariant()
                   : QVariant(QApplication::palette().brush(QPalette::Disabled, QPalette::Text));
      default:
        return {};
    }
  }
  void Reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
  }
  void Insert(int row, const std::function<void()>& change) {
    beginInsertRows(QModelIndex(), row, row);
    change();
    endInsertRows();
  }
  void Changed(int row) { emit dataChanged(index(row), index(row)); }

 private:
  const editor::ChoiceModel& m_rEntries;
};

QtChoiceList::QtChoiceList(QComboBox& widget)
    : m_rWidget(widget), m_pModel(new Model(m_oEntries, &widget)) {
  const QSignalBlocker blocker(m_rWidget);
  m_rWidget.setModel(m_pModel);
  m_rWidget.setCurrentIndex(-1);
}

void QtChoiceList::ResetContent() {
  const QSignalBlocker blocker(m_rWidget);
  m_pModel->Reset([this] { m_oEntries.Clear(); });
  m_rWidget.setCurrentIndex(-1);
  if (m_bSelectionHeld)
    m_nHeldSelection = -1;
}

void QtChoiceList::Show(int index) {
  if (m_oEntries.Holding()) {
    m_bSelectionHeld = true;
    m_nHeldSelection = index;
    return;
  }
  const QSignalBlocker blocker(m_rWidget);
  m_rWidget.setCurrentIndex(index);
}

void QtChoiceList::AddString(std::string_view text, editor::EntryRef entry) {
  if (m_oEntries.Holding()) {
    m_oEntries.Add(text, entry);
    return;
  }
  const int selected = Current();
  const std::size_t at = m_oEntries.PlaceOf(text);
  const QSignalBlocker blocker(m_rWidget);
  m_pModel->Insert(static_cast<int>(at), [&] { m_oEntries.Add(text, entry); });
  // The list selects only when told to: the selected entry stays the selected one.
  m_rWidget.setCurrentIndex(editor::ChoiceModel::SelectionAfterInsert(selected, at));
}

void QtChoiceList::Settle() {
  if (!m_oEntries.HasWaiting())
    return;
  int selected = Current();
  const QSignalBlocker blocker(m_rWidget);
  m_pModel->Reset([&] { m_oEntries.Merge(selected); });
  // A reset leaves the combo on some entry; the list selects only when told to.
  m_rWidget.setCurrentIndex(m_bSelectionHeld ? -1 : selected);
  if (m_bSelectionHeld)
    m_nHeldSelection = selected;
}

void QtChoiceList::SetCurSel(int index) {
  Settle();
  Show(m_oEntries.At(index) != nullptr ? index : -1);
}

int QtChoiceList::GetCurSel() {
  Settle();
  return Current();
}

void QtChoiceList::SetEnabled(bool enabled) {
  m_rWidget.setEnabled(enabled);
}

void QtChoiceList::SetEntryUnusable(int index, std::string_view reason) {
  Settle();
  if (m_oEntries.SetUnusable(index, reason))
    m_pModel->Changed(index);
}

void QtChoiceList::SetEntryNote(int index, std::string_view note) {
  Settle();
  if (m_oEntries.SetNote(index, note))
    m_pModel->Changed(index);
}

void QtChoiceList::SetRedraw(bool redraw) {
  m_oEntries.Hold(!redraw);
  if (redraw)
    Settle();
  if (redraw && m_bSelectionHeld) {
    m_bSelectionHeld = false;
    const QSignalBlocker blocker(m_rWidget);
    m_rWidget.setCurrentIndex(m_nHeldSelection);
  }
  m_rWidget.setUpdatesEnabled(redraw);
  if (redraw)
    m_rWidget.repaint();
}

// ---- Map-name field and trace ---------------------------------------------------------------

void QtTextField::SetText(std::string_view text) {
  m_rWidget.setText(DisplayText(text));
}

void QtTraceSink::Trace(std::string_view line) {
  if (!lcOrvaneTrace().isDebugEnabled())
    return;
  if (!line.empty() && line.back() == '\n')
    line.remove_suffix(1);
  qCDebug(lcOrvaneTrace).noquote() << DisplayText(line);
}

}  // namespace orvane::ui
