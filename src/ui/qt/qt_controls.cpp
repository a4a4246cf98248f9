// The controls over Qt widgets (see qt_controls.h for why texts are kept as bytes).
#include "ui/qt/qt_controls.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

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

// Sorts by the clicked column's text, ties (and the hidden order column) by catalogue order, so
// that every sort is stable and one click on the order column restores the file's order.
class QtItemTree::PlaceItem final : public QTreeWidgetItem {
 public:
  PlaceItem(std::shared_ptr<const Looks> looks, editor::TreeItem handle, std::string_view text,
            int image, editor::EntryRef entry)
      : m_pLooks(std::move(looks)),
        m_hHandle(handle),
        m_vBytes(Bytes(text)),
        m_nEntry(entry),
        m_nImage(image) {}

  bool operator<(const QTreeWidgetItem& other) const override {
    const auto& that = static_cast<const PlaceItem&>(other);
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : kOrderColumn;
    if (column != kOrderColumn) {
      const int byText = text(column).compare(that.text(column), Qt::CaseInsensitive);
      if (byText != 0)
        return byText < 0;
    }
    return m_hHandle < that.m_hHandle;
  }

  QVariant data(int column, int role) const override {
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return Shown(column);
      case Qt::DecorationRole:
        if (column == kLabelColumn)
          return m_pLooks->icons[Index(m_nImage)];
        if (column == kStatusColumn && m_bProblem)
          return m_pLooks->problemIcon;
        return {};
      case Qt::ToolTipRole:
        // One tooltip per row, shown over every column.
        return m_vToolTip.isEmpty() ? QVariant() : QVariant(DisplayText(View(m_vToolTip)));
      case kTextBytesRole:
        return column == kLabelColumn ? QVariant(m_vBytes) : QVariant();
      case kImageIndexRole:
        return column == kLabelColumn ? QVariant(m_nImage) : QVariant();
      case kEntryRole:
        return column == kLabelColumn ? QVariant::fromValue(m_nEntry) : QVariant();
      case kProblemRole:
        return column == kLabelColumn ? QVariant(m_bProblem) : QVariant();
      default:
        return QTreeWidgetItem::data(column, role);
    }
  }

  editor::TreeItem Handle() const { return m_hHandle; }
  editor::EntryRef Entry() const { return m_nEntry; }
  const QByteArray& Text() const { return m_vBytes; }
  void SetText(std::string_view text) {
    m_vBytes = Bytes(text);
    emitDataChanged();
  }
  void SetToolTip(std::string_view text) {
    m_vToolTip = Bytes(text);
    emitDataChanged();
  }
  void SetDetails(const editor::PlaceDetails& details) {
    m_strOffset = details.offsetText;
    m_strValue = details.valueText;
    m_strStatus = details.StatusColumnText();
    m_bProblem = details.HasProblem();
    emitDataChanged();
  }

  // The insertion order, kept here since the widget's own can be a sorted one.
  PlaceItem* m_pNext = nullptr;
  PlaceItem* m_pFirstChild = nullptr;
  PlaceItem* m_pLastChild = nullptr;

 private:
  static std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
  }
  QVariant Shown(int column) const {
    switch (column) {
      case kLabelColumn:
        return DisplayText(View(m_vBytes));
      case kOffsetColumn:
        return QString::fromLatin1(m_strOffset.data(), static_cast<qsizetype>(m_strOffset.size()));
      case kValueColumn:
        return QString::fromLatin1(m_strValue.data(), static_cast<qsizetype>(m_strValue.size()));
      case kStatusColumn:
        return QString::fromLatin1(m_strStatus.data(), static_cast<qsizetype>(m_strStatus.size()));
      default:
        return QTreeWidgetItem::data(column, Qt::DisplayRole);
    }
  }

  std::shared_ptr<const Looks> m_pLooks;
  const editor::TreeItem m_hHandle;
  QByteArray m_vBytes;  // the text as given; the filter shares it
  QByteArray m_vToolTip;
  std::string m_strOffset;  // the details as given: short texts, held without an allocation
  std::string m_strValue;
  std::string m_strStatus;
  editor::EntryRef m_nEntry;
  int m_nImage;
  bool m_bProblem = false;
};

QtItemTree::QtItemTree(QTreeWidget& widget, const TreeImages& images)
    : m_rWidget(widget), m_pEmptyLabel(new QLabel(widget.viewport())) {
  auto looks = std::make_shared<Looks>();
  for (int i = 0; i < TreeImages::kCount; ++i)
    looks->icons[static_cast<std::size_t>(i)] = images.Icon(i);
  looks->problemIcon = widget.style()->standardIcon(QStyle::SP_MessageBoxWarning);
  m_pLooks = std::move(looks);
  static_assert(sizeof(editor::TreeItem) >= 8, "a handle holds a fill and an item number");
  if (m_rWidget.columnCount() < kTreeColumnCount)
    m_rWidget.setColumnCount(kTreeColumnCount);
  m_rWidget.header()->setSectionHidden(kOrderColumn, true);
  m_rWidget.sortByColumn(kOrderColumn, Qt::AscendingOrder);
  auto* layout = new QVBoxLayout(m_rWidget.viewport());
  layout->addWidget(m_pEmptyLabel);
  m_pEmptyLabel->setAlignment(Qt::AlignCenter);
  m_pEmptyLabel->setWordWrap(true);
  m_pEmptyLabel->setTextFormat(Qt::PlainText);
  m_pEmptyLabel->setForegroundRole(QPalette::PlaceholderText);
  m_pEmptyLabel->hide();
}

editor::TreeItem QtItemTree::Handle(const QTreeWidgetItem* item) {
  const auto* place = dynamic_cast<const PlaceItem*>(item);
  return place == nullptr ? editor::kNoItem : place->Handle();
}

QtItemTree::PlaceItem* QtItemTree::Place(editor::TreeItem handle) const {
  const auto generation = static_cast<std::uint32_t>(static_cast<std::uint64_t>(handle) >> 32);
  const auto number = static_cast<std::uint32_t>(handle);
  if (generation != m_nGeneration || number == 0 || number > m_vItems.size())
    return nullptr;
  return m_vItems[number - 1];
}

QTreeWidgetItem* QtItemTree::Item(editor::TreeItem handle) const {
  return Place(handle);
}

editor::TreeItem QtItemTree::InsertItem(editor::TreeItem parent, std::string_view text, int image,
                                        editor::EntryRef entry) {
  PlaceItem* parentItem = nullptr;
  if (parent != editor::kNoItem) {
    parentItem = Place(parent);
    if (parentItem == nullptr)
      return editor::kNoItem;
  }
  if (m_vItems.size() >= 0xFFFFFFFEu)
    return editor::kNoItem;
  const QSignalBlocker blocker(m_rWidget);
  ++m_nChanges;
  const editor::TreeItem handle = static_cast<editor::TreeItem>(
      (static_cast<std::uint64_t>(m_nGeneration) << 32) | (m_vItems.size() + 1));
  auto* item = new PlaceItem(m_pLooks, handle, text, image, entry);
  // While drawing is held back, new categories (and the items under them) wait outside the
  // widget: their texts and details then change without the view hearing of each change, and
  // they join it in one insertion when drawing resumes.
  if (parentItem != nullptr)
    parentItem->addChild(item);
  else if (m_bHeld)
    m_vPendingRoots.push_back(item);
  else
    m_rWidget.addTopLevelItem(item);
  m_vItems.push_back(item);
  if (parentItem != nullptr) {
    if (parentItem->m_pLastChild != nullptr)
      parentItem->m_pLastChild->m_pNext = item;
    else
      parentItem->m_pFirstChild = item;
    parentItem->m_pLastChild = item;
  } else {
    if (m_pLastRoot != nullptr)
      m_pLastRoot->m_pNext = item;
    else
      m_pFirstRoot = item;
    m_pLastRoot = item;
  }
  m_pEmptyLabel->hide();
  return handle;
}

std::optional<std::string> QtItemTree::GetItemText(editor::TreeItem handle) {
  const PlaceItem* item = Place(handle);
  if (item == nullptr)
    return std::nullopt;
  return item->Text().toStdString();
}

editor::EntryRef QtItemTree::GetItemEntry(editor::TreeItem handle) {
  const PlaceItem* item = Place(handle);
  return item == nullptr ? editor::kNoEntry : item->Entry();
}

void QtItemTree::SetItemText(editor::TreeItem handle, std::string_view text) {
  PlaceItem* item = Place(handle);
  if (item == nullptr)
    return;
  const QSignalBlocker blocker(m_rWidget);
  ++m_nChanges;
  item->SetText(text);
}

editor::TreeItem QtItemTree::GetRootItem() {
  return m_pFirstRoot == nullptr ? editor::kNoItem : m_pFirstRoot->Handle();
}

editor::TreeItem QtItemTree::GetNextSibling(editor::TreeItem handle) {
  const PlaceItem* item = Place(handle);
  return item == nullptr || item->m_pNext == nullptr ? editor::kNoItem : item->m_pNext->Handle();
}

editor::TreeItem QtItemTree::GetChildItem(editor::TreeItem handle) {
  const PlaceItem* item = Place(handle);
  return item == nullptr || item->m_pFirstChild == nullptr ? editor::kNoItem
                                                           : item->m_pFirstChild->Handle();
}

editor::TreeItem QtItemTree::GetParentItem(editor::TreeItem handle) {
  QTreeWidgetItem* item = Item(handle);
  return item == nullptr ? editor::kNoItem : Handle(item->parent());
}

editor::TreeItem QtItemTree::GetSelectedItem() {
  QTreeWidgetItem* current = m_rWidget.currentItem();
  return current != nullptr && current->isSelected() ? Handle(current) : editor::kNoItem;
}

void QtItemTree::SelectItem(editor::TreeItem handle) {
  QTreeWidgetItem* item = Item(handle);
  if (item == nullptr)
    return;
  const QSignalBlocker blocker(m_rWidget);
  if (QTreeWidgetItem* parent = item->parent())
    parent->setExpanded(true);
  m_rWidget.setCurrentItem(item);
  item->setSelected(true);
  m_rWidget.scrollToItem(item);
  m_hTold = handle;
}

void QtItemTree::ClearSelection() {
  const QSignalBlocker blocker(m_rWidget);
  m_rWidget.clearSelection();
  m_rWidget.setCurrentItem(nullptr);
  m_hTold = editor::kNoItem;
}

bool QtItemTree::IsItemShown(editor::TreeItem handle) {
  const QTreeWidgetItem* item = Item(handle);
  if (item == nullptr || item->treeWidget() != &m_rWidget)
    return false;
  // A closed category keeps its current item: the view does not move it to the category.
  if (item->parent() != nullptr && !item->parent()->isExpanded())
    return false;
  for (; item != nullptr; item = item->parent())
    if (item->isHidden())
      return false;
  return true;
}

bool QtItemTree::IsExpanded(editor::TreeItem handle) {
  const QTreeWidgetItem* item = Item(handle);
  return item != nullptr && item->parent() == nullptr && item->isExpanded();
}

void QtItemTree::SetExpanded(editor::TreeItem handle, bool expanded) {
  QTreeWidgetItem* item = Item(handle);
  if (item != nullptr && item->parent() == nullptr)
    item->setExpanded(expanded);
}

QtItemTree::~QtItemTree() {
  qDeleteAll(m_vPendingRoots);
}

void QtItemTree::DeleteAllItems() {
  const QSignalBlocker blocker(m_rWidget);
  ++m_nChanges;
  ++m_nFills;
  qDeleteAll(m_vPendingRoots);
  m_vPendingRoots.clear();
  m_vItems.clear();
  ++m_nGeneration;
  m_pFirstRoot = m_pLastRoot = nullptr;
  m_rWidget.clear();
  m_hTold = editor::kNoItem;
  ShowEmptyText();
}

void QtItemTree::SetRedraw(bool redraw) {
  // Sorting a view on every insertion would make filling it quadratic: it sorts once, after.
  m_bHeld = !redraw;
  if (redraw && !m_vPendingRoots.empty()) {
    const QSignalBlocker blocker(m_rWidget);
    m_rWidget.addTopLevelItems(m_vPendingRoots);
    m_vPendingRoots.clear();
  }
  if (!redraw) {
    m_bSortingWanted = m_bSortingWanted || m_rWidget.isSortingEnabled();
    m_rWidget.setSortingEnabled(false);
  } else if (m_bSortingWanted) {
    const QSignalBlocker blocker(m_rWidget);
    m_rWidget.setSortingEnabled(true);
    m_bSortingWanted = false;
  }
  m_rWidget.setUpdatesEnabled(redraw);
  if (redraw)
    m_rWidget.repaint();
}

void QtItemTree::SetItemToolTip(editor::TreeItem handle, std::string_view text) {
  if (PlaceItem* item = Place(handle))
    item->SetToolTip(text);
}

void QtItemTree::SetItemDetails(editor::TreeItem handle, const editor::PlaceDetails& details) {
  PlaceItem* item = Place(handle);
  if (item == nullptr)
    return;
  const QSignalBlocker blocker(m_rWidget);
  ++m_nChanges;
  item->SetDetails(details);
}

void QtItemTree::SetEmptyText(std::string_view text) {
  m_pEmptyLabel->setText(DisplayText(text));
  ShowEmptyText();
}

void QtItemTree::ShowEmptyText() {
  m_pEmptyLabel->setVisible(m_vItems.empty() && !m_pEmptyLabel->text().isEmpty());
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
