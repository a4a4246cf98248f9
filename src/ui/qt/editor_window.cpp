// The editor's window (see editor_window.h).
#include "ui/qt/editor_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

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
                           Qt::WindowCloseButtonHint),
      m_ui(SetUpUi(*this)),
      m_tree(std::make_unique<QtItemTree>(*m_ui->itemTree, m_images)),
      m_list(std::make_unique<QtChoiceList>(*m_ui->changeToCombo)),
      m_mapName(std::make_unique<QtTextField>(*m_ui->mapNameEdit)),
      m_prompts(*this, dialogs),
      m_dlg(std::make_unique<editor::COrvaneDlg>(
          editor::Controls{*m_tree, *m_list, *m_mapName, m_prompts, m_trace},
          std::move(startDir))) {
  setWindowIcon(AppIcon());
  setFixedSize(size());
  setAcceptDrops(true);
  m_ui->bannerLabel->setPixmap(BannerPicture(devicePixelRatioF()));
  m_ui->itemTree->setExpandsOnDoubleClick(true);

  connect(m_ui->openMapButton, &QPushButton::clicked, this,
          [this] { Command([this] { m_dlg->OnOpenMap(); }); });
  connect(m_ui->saveMapButton, &QPushButton::clicked, this,
          [this] { Command([this] { m_dlg->OnSaveMap(); }); });
  connect(m_ui->compressButton, &QPushButton::clicked, this,
          [this] { Command([this] { m_dlg->OnCompress(); }); });
  // `activated` comes only from the user's picks, by mouse or keyboard, each once.
  connect(m_ui->changeToCombo, &QComboBox::activated, this,
          [this](int) { Command([this] { m_dlg->OnChangeTo(); }); });
  connect(m_ui->itemTree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
            // The view can make an item current without selecting it (focus by keyboard); the
            // current item is the one shown with the arrow.
            if (current != nullptr && !current->isSelected()) {
              const QSignalBlocker blocker(m_ui->itemTree);
              current->setSelected(true);
            }
            Command([this, current] { m_dlg->OnItemSelected(QtItemTree::Handle(current)); });
          });

  m_ui->openMapButton->setFocus(Qt::OtherFocusReason);
}

EditorWindow::~EditorWindow() = default;

template <typename Handler>
void EditorWindow::Command(Handler handler) {
  if (m_prompts.Busy())
    return;
  handler();
}

void EditorWindow::OpenMapPath(const QString& path) {
  Command([&] { m_dlg->OpenMapPath(LocalPath(path)); });
}

void EditorWindow::reject() {
  if (m_prompts.Busy())
    return;
  if (m_dlg->QueryClose())
    QDialog::reject();
}

void EditorWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!m_prompts.Busy() && !DroppedMapFile(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void EditorWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedMapFile(event->mimeData());
  if (path.isEmpty() || m_prompts.Busy())
    return;
  event->acceptProposedAction();
  OpenMapPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace orvane::ui
