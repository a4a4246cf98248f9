// The editor's window (see editor_window.h).
#include "ui/qt/editor_window.h"

#include <QAbstractProxyModel>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "catalogue/labels.h"
#include "editor/window_texts.h"
#include "ui_editor_window.h"

namespace orvane::ui {

QIcon AppIcon() {
  InitResources();
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/images/app_icon_%1.png").arg(size), QSize(size, size));
  return icon;
}

QString DroppedMapFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls())
    return {};
  const QList<QUrl> urls = mime->urls();
  if (urls.size() != 1 || !urls.constFirst().isLocalFile())
    return {};
  const QString path = urls.constFirst().toLocalFile();
  if (!path.endsWith(QStringLiteral(".map"), Qt::CaseInsensitive))
    return {};
  return path;
}

QPixmap BannerPicture(qreal devicePixelRatio) {
  InitResources();
  if (devicePixelRatio <= 1.0)
    return QPixmap(QStringLiteral(":/images/banner.png"));
  // The large drawing, shown at the banner's size in device-independent pixels.
  QPixmap large(QStringLiteral(":/images/banner@2x.png"));
  large.setDevicePixelRatio(2.0);
  return large;
}

namespace {

// The dialog-unit layout's size in pixels: where the window opens and the least it can be.
constexpr QSize kMinimumSize(545, 375);
constexpr int kStatusMessageMs = 8000;
constexpr std::size_t kFilterOpensAtMost = 2000;

std::unique_ptr<Ui::EditorWindow> SetUpUi(QDialog& window) {
  InitResources();
  auto ui = std::make_unique<Ui::EditorWindow>();
  ui->setupUi(&window);
  return ui;
}

}  // namespace

EditorWindow::EditorWindow(std::string startDir, IUserDialogs& dialogs)
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_pUi(SetUpUi(*this)),
      m_pTree(std::make_unique<QtItemTree>(*m_pUi->itemTree, m_oImages)),
      m_pList(std::make_unique<QtChoiceList>(*m_pUi->changeToCombo)),
      m_pMapName(std::make_unique<QtTextField>(*m_pUi->mapNameEdit)),
      m_oPrompts(*this, dialogs),
      m_rDialogs(dialogs),
      m_pDlg(std::make_unique<editor::COrvaneDlg>(
          editor::Controls{*m_pTree, *m_pList, *m_pMapName, m_oPrompts, m_oTrace},
          std::move(startDir))) {
  setWindowIcon(AppIcon());
  // The original dialog's size is the least the window can be; it opens wider (FitFirstSize).
  setMinimumSize(kMinimumSize);
  resize(kMinimumSize);
  setSizeGripEnabled(false);  // the status bar has its own
  setAcceptDrops(true);
  m_pUi->bannerLabel->setPixmap(BannerPicture(devicePixelRatioF()));

  // The map name is shown, never typed: its field looks read-only, on the window's ground.
  QPalette readOnly = m_pUi->mapNameEdit->palette();
  readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
  m_pUi->mapNameEdit->setPalette(readOnly);

  PlaceTreeView* tree = m_pUi->itemTree;
  tree->setExpandsOnDoubleClick(true);
  // Long labels are shown whole: the label column takes its text's width and the view scrolls.
  tree->header()->setStretchLastSection(false);
  tree->header()->setSectionResizeMode(QHeaderView::Interactive);
  tree->header()->setSectionsClickable(true);
  // The columns start wide enough for their longest usual texts in the window's font; the
  // status column has the problem mark before its text.
  const QFontMetrics metrics = tree->fontMetrics();
  const int margin = 2 * tree->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
  tree->setColumnWidth(kLabelColumn, 200);
  tree->setColumnWidth(kOffsetColumn,
                       metrics.horizontalAdvance(QStringLiteral("0x00000000")) + margin);
  tree->setColumnWidth(kValueColumn,
                       metrics.horizontalAdvance(QStringLiteral("0X00000000")) + margin);
  tree->setColumnWidth(kStatusColumn,
                       metrics.horizontalAdvance(QStringLiteral("no usable value (2 remarks)")) +
                           tree->iconSize().width() + margin);
  // An opened category's labels fit their columns. (The view's own Expand All marks every place
  // expanded too, one signal each: those say nothing new.)
  connect(tree, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    if (!m_bOpeningMany && !index.parent().isValid())
      FitColumns();
  });
  // A category closed over the selected place leaves it out of sight.
  connect(tree, &QTreeView::collapsed, this, [this, tree](const QModelIndex& category) {
    const QModelIndex current = tree->currentIndex();
    if (!m_bOpeningMany && current.isValid() &&
        m_pTree->GetParentItem(m_pTree->ItemAt(current)) == m_pTree->ItemAt(category))
      Command([this] { m_pDlg->OnShownPlacesChanged(); });
  });
  tree->setSortingEnabled(true);
  tree->sortByColumn(kOrderColumn, Qt::AscendingOrder);

  BuildHistoryActions();
  BuildMenus();
  BuildStatusBar();
  BuildSearch();

  connect(m_pUi->openMapButton, &QPushButton::clicked, this,
          [this] { Command([this] { m_pDlg->OnOpenMap(); }); });
  connect(m_pUi->saveMapButton, &QPushButton::clicked, this,
          [this] { Command([this] { m_pDlg->OnSaveMap(); }); });
  connect(m_pUi->compressButton, &QPushButton::clicked, this,
          [this] { Command([this] { m_pDlg->OnCompress(); }); });
  // `activated` comes only from the user's picks, by mouse or keyboard, each once.
  connect(m_pUi->changeToCombo, &QComboBox::activated, this,
          [this](int) { Command([this] { m_pDlg->OnChangeTo(); }); });
  connect(tree, &PlaceTreeView::currentRowChanged, this,
          [this, tree](const QModelIndex& current, const QModelIndex&) {
            // The view can make an item current without selecting it (focus by keyboard); the
            // current item is the one shown with the arrow.
            if (current.isValid() && !tree->selectionModel()->isSelected(current)) {
              const QSignalBlocker blocker(tree);
              tree->selectionModel()->select(
                  current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            SelectionChanged();
          });
  // A click on empty space takes the highlight away without changing the current item; a click
  // on that item again brings it back. Either way the logic learns what is shown selected.
  connect(tree, &PlaceTreeView::rowSelectionChanged, this, &EditorWindow::SelectionChanged);
  connect(m_pUi->filterEdit, &QLineEdit::textChanged, this, &EditorWindow::ApplyFilter);
  m_pUi->filterEdit->installEventFilter(this);
  m_pUi->mapNameEdit->installEventFilter(this);

  m_oPrompts.m_fnOnStatus = [this](const editor::StatusTexts& texts) {
    m_pCatalogueLabel->setText(DisplayPath(texts.catalogue));
    m_pCatalogueLabel->setToolTip(DisplayPath(texts.catalogue));
    m_pCountLabel->setText(QString::fromLatin1(texts.counts.c_str()));
    m_pFormLabel->setText(QString::fromLatin1(texts.form.c_str()));
  };
  m_oPrompts.m_fnOnStatusMessage = [this](const QString& text) {
    m_pStatusBar->showMessage(text, kStatusMessageMs);
  };
  m_oPrompts.m_fnOnDocument = [this](const QString& path) { AddRecent(path); };
  m_oPrompts.m_fnOnClearFilter = [this] {
    // Set, not cleared: a cleared field could undo back to the old map's filter. The new map's
    // tree is filled unfiltered, its categories as the fill gives them.
    m_mapExpandedBeforeFilter.clear();
    m_bFilterActive = false;
    const QSignalBlocker blocker(m_pUi->filterEdit);
    m_pUi->filterEdit->setText(QString());
  };

  if (!RestoreSettings())
    FitFirstSize();
  m_pUi->openMapButton->setFocus(Qt::OtherFocusReason);
}

void EditorWindow::SelectionChanged() {
  const editor::TreeItem shown = m_pTree->GetSelectedItem();
  if (shown == m_pTree->SelectionTold())
    return;
  Command([this, shown] {
    m_pTree->NoteSelectionTold(shown);
    m_pDlg->OnItemSelected(shown);
  });
}

void EditorWindow::FitFirstSize() {
  // Wide enough for every column of the tree beside the buttons, and for the status bar's texts,
  // within the screen.
  PlaceTreeView* tree = m_pUi->itemTree;
  int columns = 0;
  for (int column = 0; column < tree->header()->count(); ++column)
    if (!tree->header()->isSectionHidden(column))
      columns += tree->columnWidth(column);
  columns += 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int treeNow = tree->width() > 0 ? tree->width() : tree->sizeHint().width();
  const int aroundTree = std::max(0, layout()->sizeHint().width() - treeNow);
  int wanted = std::max(width(), columns + aroundTree);
  int status = 0;
  for (QLabel* label : {m_pCatalogueLabel, m_pCountLabel, m_pFormLabel})
    if (!label->text().isEmpty())
      status += label->fontMetrics().horizontalAdvance(label->text()) + 16;
  status += 2 * layout()->contentsMargins().left() + 24;  // the size grip and the margins
  wanted = std::max(wanted, status);
  if (const QScreen* screen = this->screen())
    wanted = std::min(wanted, screen->availableGeometry().width());
  if (wanted > width()) {
    m_bResizingItself = true;
    resize(wanted, height());
    m_bResizingItself = false;
  }
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
  // Once the user has sized the window, it keeps that size.
  if (!m_bResizingItself && isVisible() && event->spontaneous())
    m_bUserSized = true;
  QDialog::resizeEvent(event);
}

EditorWindow::~EditorWindow() = default;

QString VersionText() {
  return QStringLiteral(ORVANE_VERSION);
}

void EditorWindow::BuildMenus() {
  m_pMenuBar = new QMenuBar(this);
  layout()->setMenuBar(m_pMenuBar);

  m_pFileMenu = m_pMenuBar->addMenu(QStringLiteral("&File"));
  m_pFileMenu->addAction(CommandAction(editor::CommandId::OpenMap,
                                       [this] { Command([this] { m_pDlg->OnOpenMap(); }); }));
  m_pRecentMenu = m_pFileMenu->addMenu(QStringLiteral("Open &Recent"));
  m_pFileMenu->addSeparator();
  m_pFileMenu->addAction(m_pSaveAction);
  m_pFileMenu->addAction(m_pSaveAsAction);
  m_pFileMenu->addAction(CommandAction(editor::CommandId::SaveMapPlain,
                                       [this] { Command([this] { m_pDlg->OnSaveMap(); }); }));
  m_pFileMenu->addAction(CommandAction(editor::CommandId::Compress,
                                       [this] { Command([this] { m_pDlg->OnCompress(); }); }));
  m_pFileMenu->addSeparator();
  m_pFileMenu->addAction(CommandAction(editor::CommandId::OpenCatalogue,
                                       [this] { Command([this] { m_pDlg->OnOpenCatalogue(); }); }));
  m_pFileMenu->addAction(CommandAction(editor::CommandId::ReloadCatalogue, [this] {
    Command([this] { m_pDlg->OnReloadCatalogue(); });
  }));
  m_pFileMenu->addSeparator();
  m_pFileMenu->addAction(CommandAction(editor::CommandId::ExportPatch,
                                       [this] { Command([this] { m_pDlg->OnExportPatch(); }); }));
  m_pFileMenu->addAction(CommandAction(editor::CommandId::ApplyPatch,
                                       [this] { Command([this] { m_pDlg->OnApplyPatch(); }); }));
  m_pFileMenu->addSeparator();
  m_pFileMenu->addAction(CommandAction(editor::CommandId::Quit, [this] { reject(); }));

  m_pEditMenu = m_pMenuBar->addMenu(QStringLiteral("&Edit"));
  m_pEditMenu->addAction(m_pUndoAction);
  m_pEditMenu->addAction(m_pRedoAction);
  m_pEditMenu->addAction(m_pRevertPlaceAction);
  m_pEditMenu->addSeparator();
  m_pEditMenu->addAction(CommandAction(editor::CommandId::Find, [this] {
    m_pUi->filterEdit->setFocus(Qt::ShortcutFocusReason);
    m_pUi->filterEdit->selectAll();
  }));

  m_pViewMenu = m_pMenuBar->addMenu(QStringLiteral("&View"));
  m_pViewMenu->addAction(m_pPendingChangesAction);
  m_pViewMenu->addSeparator();
  m_pExpandAllAction = m_pViewMenu->addAction(QStringLiteral("&Expand All"));
  connect(m_pExpandAllAction, &QAction::triggered, this, [this] {
    // Only the categories: the view's expandAll() would keep every place as an expanded index.
    m_bOpeningMany = true;
    for (editor::TreeItem root = m_pTree->GetRootItem(); root != editor::kNoItem;
         root = m_pTree->GetNextSibling(root))
      m_pTree->SetExpanded(root, true);
    m_bOpeningMany = false;
    FitColumns();
  });
  m_pCollapseAllAction = m_pViewMenu->addAction(QStringLiteral("C&ollapse All"));
  connect(m_pCollapseAllAction, &QAction::triggered, this, [this] {
    m_pUi->itemTree->collapseAll();
    Command([this] { m_pDlg->OnShownPlacesChanged(); });
  });
  m_pViewMenu->addSeparator();
  QMenu* columns = m_pViewMenu->addMenu(QStringLiteral("&Columns"));
  QHeaderView* header = m_pUi->itemTree->header();
  for (const int column : {kOffsetColumn, kValueColumn, kStatusColumn}) {
    QAction* shown =
        columns->addAction(m_pUi->itemTree->model()->headerData(column, Qt::Horizontal).toString());
    shown->setCheckable(true);
    shown->setChecked(true);
    shown->setData(column);
    connect(shown, &QAction::toggled, this,
            [header, column](bool on) { header->setSectionHidden(column, !on); });
  }
  columns->addSeparator();
  QAction* order = columns->addAction(QStringLiteral("Catalogue &Order"));
  connect(order, &QAction::triggered, this,
          [this] { m_pUi->itemTree->sortByColumn(kOrderColumn, Qt::AscendingOrder); });

  QMenu* help = m_pMenuBar->addMenu(QStringLiteral("&Help"));
  QAction* about = help->addAction(QStringLiteral("&About Orvane"));
  connect(about, &QAction::triggered, this, &EditorWindow::ShowAbout);
}

QAction* EditorWindow::CommandAction(editor::CommandId command, std::function<void()> handler) {
  // Added to the window itself, so its keys work wherever the focus is in it, menu or not; a
  // menu shows this very action.
  auto* action = new QAction(this);
  action->setShortcutContext(Qt::WindowShortcut);
  addAction(action);
  connect(action, &QAction::triggered, this, std::move(handler));
  m_vCommandActions.emplace_back(action, command);
  ShowCommand(*action, command);
  return action;
}

void EditorWindow::ShowCommand(QAction& action, editor::CommandId command) {
  const editor::CommandState state = editor::DescribeCommand(command, *m_pDlg);
  action.setText(DisplayText(state.label));
  action.setEnabled(state.enabled);
  QList<QKeySequence> keys;
  for (const editor::Shortcut& shortcut : state.shortcuts) {
    const int key = shortcut.letter != 0 ? Qt::Key_A + (shortcut.letter - 'A')
                                         : Qt::Key_F1 + (shortcut.functionKey - 1);
    QKeyCombination combination(Qt::NoModifier, static_cast<Qt::Key>(key));
    if (shortcut.control)
      combination =
          QKeyCombination(combination.keyboardModifiers() | Qt::ControlModifier, combination.key());
    if (shortcut.shift)
      combination =
          QKeyCombination(combination.keyboardModifiers() | Qt::ShiftModifier, combination.key());
    keys << QKeySequence(combination);
  }
  if (action.shortcuts() != keys)
    action.setShortcuts(keys);
}

void EditorWindow::BuildHistoryActions() {
  const auto make = [this](editor::CommandId command, auto handler) {
    return CommandAction(command, [this, handler] { Command(handler); });
  };
  m_pSaveAction = make(editor::CommandId::Save, [this] { m_pDlg->OnSave(); });
  m_pSaveAsAction = make(editor::CommandId::SaveAs, [this] { m_pDlg->OnSaveAs(); });
  m_pUndoAction = make(editor::CommandId::Undo, [this] { m_pDlg->OnUndo(); });
  m_pRedoAction = make(editor::CommandId::Redo, [this] { m_pDlg->OnRedo(); });
  m_pRevertPlaceAction = make(editor::CommandId::RevertPlace, [this] { m_pDlg->OnRevertPlace(); });
  m_pPendingChanges = new PendingChangesDialog(this);
  m_pPendingChanges->m_fnOnChosen = [this](editor::TreeItem item) {
    Command([this, item] { m_pDlg->SelectPlace(item); });
  };
  m_pPendingChangesAction = make(editor::CommandId::PendingChanges, [this] {
    m_pPendingChanges->SetRows(m_pDlg->PendingChanges());
    m_pPendingChanges->show();
    m_pPendingChanges->raise();
  });
  UpdateHistoryActions();
}

void EditorWindow::UpdateHistoryActions() {
  for (const auto& [action, command] : m_vCommandActions)
    ShowCommand(*action, command);
  if (m_pPendingChanges->isVisible())
    m_pPendingChanges->SetRows(m_pDlg->PendingChanges());
}

void EditorWindow::BuildStatusBar() {
  m_pStatusBar = new QStatusBar(this);
  m_pStatusBar->setSizeGripEnabled(true);
  m_pCatalogueLabel = new QLabel(m_pStatusBar);
  m_pCountLabel = new QLabel(m_pStatusBar);
  m_pFormLabel = new QLabel(m_pStatusBar);
  // A path may hold what reads as markup.
  for (QLabel* label : {m_pCatalogueLabel, m_pCountLabel, m_pFormLabel})
    label->setTextFormat(Qt::PlainText);
  // The path may be long: it yields its room first, and the whole of it is in the tooltip.
  m_pCatalogueLabel->setMinimumWidth(40);
  m_pCatalogueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_pStatusBar->addWidget(m_pCatalogueLabel, 1);
  m_pStatusBar->addPermanentWidget(m_pCountLabel);
  m_pStatusBar->addPermanentWidget(m_pFormLabel);
  auto* grid = static_cast<QGridLayout*>(layout());
  grid->addWidget(m_pStatusBar, grid->rowCount(), 0, 1, grid->columnCount());
}

void EditorWindow::BuildSearch() {
  // Narrows what is offered, never the list itself: the logic finds and selects entries in the
  // whole list. Only a choice in the popup picks, exactly as a pick in the list.
  m_pEntryCompleter = new QCompleter(m_pUi->changeToCombo->model(), this);
  m_pEntryCompleter->setFilterMode(Qt::MatchContains);
  m_pEntryCompleter->setCaseSensitivity(Qt::CaseInsensitive);
  m_pEntryCompleter->setCompletionMode(QCompleter::PopupCompletion);
  m_pEntryCompleter->setMaxVisibleItems(12);
  m_pUi->entrySearchEdit->setCompleter(m_pEntryCompleter);
  connect(m_pEntryCompleter, qOverload<const QModelIndex&>(&QCompleter::activated), this,
          [this](const QModelIndex& index) {
            const auto* proxy =
                qobject_cast<const QAbstractProxyModel*>(m_pEntryCompleter->completionModel());
            const int row = proxy != nullptr ? proxy->mapToSource(index).row() : -1;
            // The line edit takes the chosen text after this signal; it is emptied after that.
            QTimer::singleShot(0, m_pUi->entrySearchEdit, [this] {
              m_pUi->entrySearchEdit->clear();
              if (m_pUi->changeToCombo->isEnabled())
                m_pUi->changeToCombo->setFocus(Qt::OtherFocusReason);
            });
            PickEntry(row);
          });
  // Typing on the list searches it instead of jumping to an entry, which would write.
  m_pUi->changeToCombo->installEventFilter(this);
  m_pUi->entrySearchEdit->installEventFilter(this);
  // A raw identifier typed there and entered is written as such: a way to try an item no
  // catalogue names. Anything else entered is only a search.
  connect(m_pUi->entrySearchEdit, &QLineEdit::returnPressed, this, [this] {
    const std::optional<std::uint32_t> identifier =
        editor::ParseIdentifierEntry(LocalPath(m_pUi->entrySearchEdit->text()));
    if (!identifier)
      return;
    Command([this, identifier] { m_pDlg->OnChangeToIdentifier(*identifier); });
    m_pUi->entrySearchEdit->clear();
  });
}

void EditorWindow::PickEntry(int index) {
  if (index < 0 || index >= m_pUi->changeToCombo->count() || !m_pUi->changeToCombo->isEnabled())
    return;
  Command([this, index] {
    m_pList->SetCurSel(index);
    m_pDlg->OnChangeTo();
  });
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // A text field takes Undo and Redo only while it has an edit of its own to undo or redo;
    // otherwise they are the map's, wherever the focus is.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (edit != nullptr) {
      const bool undo = key->matches(QKeySequence::Undo);
      const bool redo = key->matches(QKeySequence::Redo) ||
                        key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y);
      const bool fieldHasIt = !edit->isReadOnly() && ((undo && edit->isUndoAvailable()) ||
                                                      (redo && edit->isRedoAvailable()));
      if ((undo || redo) && !fieldHasIt)
        return true;  // not accepted: the window's shortcut runs
    }
    return QDialog::eventFilter(watched, event);
  }
  if (event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == m_pUi->filterEdit || watched == m_pUi->entrySearchEdit) {
    auto* edit = static_cast<QLineEdit*>(watched);
    if (key->key() == Qt::Key_Escape && !edit->text().isEmpty()) {
      edit->clear();
      return true;
    }
    return QDialog::eventFilter(watched, event);
  }
  if (watched == m_pUi->changeToCombo) {
    const QString text = key->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typed) {
      QLineEdit* search = m_pUi->entrySearchEdit;
      search->setFocus(Qt::OtherFocusReason);
      search->setText(text);
      m_pEntryCompleter->setCompletionPrefix(text);
      m_pEntryCompleter->complete();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void EditorWindow::ApplyFilter(const QString& text) {
  PlaceTreeView* tree = m_pUi->itemTree;
  const QByteArray needle = QByteArray::fromStdString(LocalPath(text));
  const std::string_view wanted(needle.constData(), static_cast<std::size_t>(needle.size()));
  // The categories the user had open before filtering are open again, and only those, once the
  // filter is cleared (found by name: a reload meanwhile makes new items).
  if (!wanted.empty() && !m_bFilterActive) {
    m_mapExpandedBeforeFilter.clear();
    for (editor::TreeItem root = m_pTree->GetRootItem(); root != editor::kNoItem;
         root = m_pTree->GetNextSibling(root))
      if (m_pTree->IsExpanded(root))
        m_mapExpandedBeforeFilter.insert(Bytes(m_pTree->GetItemText(root).value_or("")));
  }
  const bool restoreExpanded = wanted.empty() && m_bFilterActive;
  m_bFilterActive = !wanted.empty();
  tree->setUpdatesEnabled(false);
  // The model compares its own texts: a keystroke copies none of them.
  const QtItemTree::FilterShown shown = m_pTree->Filter(
      [wanted](std::string_view section, std::string_view label, std::string_view offset) {
        return editor::PlaceMatchesFilter(wanted, RecoverItemName(label), section, label, offset);
      },
      !wanted.empty());
  // The categories holding matches open, unless the matches are too many to read through (the
  // first letters typed), where opening them would only cost time. The columns are fitted once
  // for all of them, not once per category opened.
  if (!wanted.empty() && shown.places <= kFilterOpensAtMost) {
    bool opened = false;
    m_bOpeningMany = true;
    for (const editor::TreeItem root : shown.categories) {
      if (!m_pTree->IsExpanded(root)) {
        m_pTree->SetExpanded(root, true);
        opened = true;
      }
    }
    m_bOpeningMany = false;
    if (opened)
      FitColumns();
  }
  if (restoreExpanded) {
    // The category of a place selected while filtering stays open, so the place stays in sight.
    const editor::TreeItem keep = m_pTree->GetParentItem(m_pTree->ItemAt(tree->currentIndex()));
    m_bOpeningMany = true;
    for (editor::TreeItem root = m_pTree->GetRootItem(); root != editor::kNoItem;
         root = m_pTree->GetNextSibling(root))
      m_pTree->SetExpanded(
          root, root == keep || m_mapExpandedBeforeFilter.count(
                                    Bytes(m_pTree->GetItemText(root).value_or(""))) != 0);
    m_bOpeningMany = false;
    m_mapExpandedBeforeFilter.clear();
    FitColumns();
  }
  tree->setUpdatesEnabled(true);
  // A selected place the filter now hides is selected no longer.
  m_pDlg->OnShownPlacesChanged();
  if (const QModelIndex current = tree->currentIndex(); current.isValid())
    tree->scrollTo(current);
}

void EditorWindow::FitColumns() {
  PlaceTreeView* tree = m_pUi->itemTree;
  for (const int column : {kLabelColumn, kOffsetColumn, kValueColumn, kStatusColumn}) {
    if (tree->header()->isSectionHidden(column))
      continue;
    const int needed = m_pTree->ColumnWidthNeeded(column);
    if (needed > tree->columnWidth(column))
      tree->setColumnWidth(column, needed);
  }
}

void EditorWindow::ShowAbout() {
  QMessageBox::about(this, QStringLiteral("About Orvane"),
                     DisplayText(editor::AboutText(VersionText().toStdString())));
}

bool EditorWindow::RestoreSettings() {
  const std::unique_ptr<QSettings> settings = Settings();
  const QByteArray geometry = settings->value(QStringLiteral("window/geometry")).toByteArray();
  const bool restored = !geometry.isEmpty() && restoreGeometry(geometry);
  m_bUserSized = restored;
  const QByteArray header = settings->value(QStringLiteral("window/columns")).toByteArray();
  if (!header.isEmpty())
    m_pUi->itemTree->header()->restoreState(header);
  m_pUi->itemTree->header()->setSectionHidden(kOrderColumn, true);
  for (QAction* action : m_pViewMenu->findChildren<QAction*>()) {
    if (action->isCheckable() && action->data().isValid())
      action->setChecked(!m_pUi->itemTree->header()->isSectionHidden(action->data().toInt()));
  }
  m_vRecent = settings->value(QStringLiteral("recent/maps")).toStringList();
  FillRecentMenu();
  return restored;
}

void EditorWindow::SaveSettings() {
  const std::unique_ptr<QSettings> settings = Settings();
  settings->setValue(QStringLiteral("window/geometry"), saveGeometry());
  settings->setValue(QStringLiteral("window/columns"), m_pUi->itemTree->header()->saveState());
}

void EditorWindow::done(int result) {
  SaveSettings();
  QDialog::done(result);
}

std::vector<std::string> EditorWindow::RecentPaths() const {
  std::vector<std::string> recent;
  recent.reserve(static_cast<std::size_t>(m_vRecent.size()));
  for (const QString& entry : m_vRecent)
    recent.push_back(entry.toStdString());
  return recent;
}

void EditorWindow::SetRecent(const std::vector<std::string>& recent) {
  QStringList updated;
  for (const std::string& entry : recent)
    updated << QString::fromStdString(entry);
  if (updated == m_vRecent)
    return;
  m_vRecent = updated;
  Settings()->setValue(QStringLiteral("recent/maps"), m_vRecent);
  FillRecentMenu();
}

void EditorWindow::AddRecent(const QString& path) {
  SetRecent(editor::WithRecentMap(RecentPaths(), QFileInfo(path).absoluteFilePath().toStdString()));
}

void EditorWindow::FillRecentMenu() {
  m_pRecentMenu->clear();
  for (int i = 0; i < m_vRecent.size(); ++i) {
    const QString path = m_vRecent.at(i);
    QAction* action = m_pRecentMenu->addAction(DisplayText(editor::RecentMapLabel(
        static_cast<std::size_t>(i), LocalPath(QDir::toNativeSeparators(path)))));
    connect(action, &QAction::triggered, this, [this, path] { OpenRecent(path); });
  }
  m_pRecentMenu->setEnabled(!m_vRecent.isEmpty());
}

void EditorWindow::OpenRecent(const QString& path) {
  if (m_oPrompts.Busy())
    return;
  if (!QFileInfo(path).isFile()) {
    SetRecent(editor::WithoutRecentMap(RecentPaths(), path.toStdString()));
    m_rDialogs.Message(
        this, DisplayText(editor::MissingRecentMapText(LocalPath(QDir::toNativeSeparators(path)))));
    return;
  }
  OpenMapPath(path);
}

template <typename Handler>
void EditorWindow::Command(Handler handler) {
  if (m_oPrompts.Busy())
    return;
  const std::uint64_t fills = m_pTree->Fills();
  const std::uint64_t changes = m_pTree->Changes();
  handler();
  // The logic's own selections (undo, a reload) are what it knows of.
  m_pTree->NoteSelectionTold(m_pTree->GetSelectedItem());
  // A tree filled afresh (another map, another catalogue, a reload) is filtered as the field
  // still asks; a relabelled place stays shown until the filter next changes.
  if (m_pTree->Fills() != fills && !m_pUi->filterEdit->text().isEmpty())
    ApplyFilter(m_pUi->filterEdit->text());
  // Every label changed is shown whole, not only after a fill.
  if (m_pTree->Changes() != changes)
    FitColumns();
  // Until the user sizes the window, it grows to show what the status bar now says.
  if (!m_bUserSized)
    FitFirstSize();
  UpdateHistoryActions();
}

void EditorWindow::OpenMapPath(const QString& path) {
  Command([&] { m_pDlg->OpenMapPath(LocalPath(path)); });
}

void EditorWindow::reject() {
  if (m_oPrompts.Busy())
    return;
  if (m_pDlg->QueryClose())
    QDialog::reject();
}

void EditorWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!m_oPrompts.Busy() && !DroppedMapFile(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void EditorWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedMapFile(event->mimeData());
  if (path.isEmpty() || m_oPrompts.Busy())
    return;
  event->acceptProposedAction();
  OpenMapPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace orvane::ui
