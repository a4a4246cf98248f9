// The Win32 editor window (see editor_dialog.h).
#include "ui/win32/editor_dialog.h"

#include <shellapi.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "editor/commands.h"
#include "editor/tree_pictures.h"
#include "platform/win32/text_win32.h"
#include "ui/win32/resource.h"

#include "platform/platform.h"

namespace orvane::ui::win32 {

namespace pw = orvane::platform::win32;

// ---- The dialog layer -----------------------------------------------------------------------

DialogWindow::~DialogWindow() {
  // The slot is emptied before DestroyWindow because that call sends messages to Proc. By now the
  // derived part of the object is gone, and a call of OnMessage, which is pure virtual here, could
  // not be answered.
  if (m_hWnd != nullptr) {
    SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
    DestroyWindow(m_hWnd);
  }
}

// The object travels as the creation parameter, so Proc can tie it to the window while
// CreateDialogParamW is still running. The end flag and the result are reset first: a flag left
// from an earlier window would stop the next RunModal before its first message.
HWND DialogWindow::Create(HINSTANCE instance, int id, HWND parent) {
  m_bEnded = false;
  m_nResult = -1;
  return CreateDialogParamW(instance, MAKEINTRESOURCEW(id), parent, Proc,
                            reinterpret_cast<LPARAM>(this));
}

// Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find an empty slot and get FALSE,
// which leaves them to the dialog manager. The same holds after EndModal or the destructor has
// emptied the slot again.
INT_PTR CALLBACK DialogWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<DialogWindow*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    // Set before OnMessage runs, because the WM_INITDIALOG handler already asks for Hwnd() and
    // Create has not returned the handle yet.
    self->m_hWnd = hwnd;
    return self->OnMessage(message, wParam, lParam);
  }
  auto* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (self == nullptr)
    return FALSE;
  // Reached only when the window is destroyed by something other than EndModal or the destructor,
  // since both empty the slot first. The flag stops RunModal's loop, and the handle is dropped so
  // that nobody destroys the window a second time.
  if (message == WM_NCDESTROY) {
    self->m_hWnd = nullptr;
    self->m_bEnded = true;
    return FALSE;
  }
  return self->OnMessage(message, wParam, lParam);
}

bool DialogWindow::PreTranslate(MSG& msg) {
  if (m_hWnd == nullptr)
    return false;
  // The accelerators come first, as IsDialogMessageW would otherwise take some of the keys for
  // itself. TranslateAcceleratorW sends the command directly, so its handler has finished, and may
  // have ended the window, when this returns.
  if (m_hAccelerators != nullptr && TranslateAcceleratorW(m_hWnd, m_hAccelerators, &msg))
    return true;
  return m_hWnd != nullptr && IsDialogMessageW(m_hWnd, &msg);
}

int DialogWindow::RunModal() {
  if (m_hWnd == nullptr)
    return -1;
  MSG msg;
  // Both conditions are read again after each message, since the handler just run may have called
  // EndModal or lost the window. The null filter in GetMessageW takes messages for all windows of
  // the thread, not just this one.
  while (!m_bEnded && m_hWnd != nullptr) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT has been taken out of the queue here, so it is posted again for any message loop
      // further out.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0)
      break;
    if (PreTranslate(msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return m_nResult;
}

// The result and the flag are stored before anything is destroyed, so RunModal finds both when
// control comes back to it. The slot and m_hWnd are cleared before DestroyWindow, so the messages
// of the destruction reach no handler and a nested call finds no window left to destroy.
void DialogWindow::EndModal(int result) {
  m_nResult = result;
  m_bEnded = true;
  if (m_hWnd != nullptr) {
    const HWND hwnd = m_hWnd;
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    m_hWnd = nullptr;
    DestroyWindow(hwnd);
  }
}

// ---- Helpers --------------------------------------------------------------------------------

POINT IconicIconOrigin(int clientWidth, int clientHeight, int iconWidth, int iconHeight) {
  // C++ division truncates toward zero, as the placement needs.
  return POINT{(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

// Only the last four characters count: "a.MAP" passes, "a.map2" does not, and a bare ".map" does.
// The letters are compared one by one, so no locale plays a part.
bool IsMapFileName(std::wstring_view path) {
  if (path.size() < 4)
    return false;
  const std::wstring_view tail = path.substr(path.size() - 4);
  return tail[0] == L'.' && (tail[1] == L'm' || tail[1] == L'M') &&
         (tail[2] == L'a' || tail[2] == L'A') && (tail[3] == L'p' || tail[3] == L'P');
}

namespace {

int BitmapOf(editor::TreePicture picture) {
  switch (picture) {
    case editor::TreePicture::Arrow:
      return IDB_ARROW;
    case editor::TreePicture::Projectile:
      return IDB_PROJ;
    case editor::TreePicture::Equipment:
      return IDB_EQUI;
    case editor::TreePicture::Weapon:
      return IDB_WEAP;
    case editor::TreePicture::Vehicle:
      return IDB_VEHI;
    case editor::TreePicture::Other:
      return IDB_OTHER;
  }
  // A value outside the cases above gets the same picture as Other.
  return IDB_OTHER;
}

}  // namespace

HIMAGELIST CreateTreeImageList(HINSTANCE instance) {
  const HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK, 5, 0);
  if (list == nullptr)
    return nullptr;
  // Tree items name their picture by its index in this list, so the order of the additions is what
  // gives an index its meaning.
  for (const editor::TreePicture picture : editor::TreePicturesInOrder()) {
    const int id = BitmapOf(picture);
    const HBITMAP bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(id));
    if (bitmap == nullptr)
      continue;
    ImageList_Add(list, bitmap, nullptr);
    // ImageList_Add copies the pixels, so the loaded bitmap is not needed after it.
    DeleteObject(bitmap);
  }
  return list;
}

// ---- The editor dialog ----------------------------------------------------------------------

EditorDialog::EditorDialog(HINSTANCE instance, std::string startDir, IUserDialogs& dialogs)
    : m_hInst(instance), m_szStartDir(std::move(startDir)), m_rDialogs(dialogs) {
  // LoadIconW returns a shared icon, which is why the destructor does not destroy it.
  m_hAppIcon = LoadIconW(m_hInst, MAKEINTRESOURCEW(IDI_APPICON));
}

EditorDialog::~EditorDialog() {
  // The logic goes before the controls it holds on to; the window after both.
  m_pDlg.reset();
  // The window is ended here and not left to the base destructor, which would run only after the
  // image list below is destroyed, while the tree was still using it.
  if (Hwnd() != nullptr)
    EndModal(0);
  // A tree view does not free the normal image list it is given, so that stays with this object.
  if (m_hImageList != nullptr)
    ImageList_Destroy(m_hImageList);
}

bool EditorDialog::Create() {
  // A null table, when loading fails, only means that PreTranslate skips the accelerator step.
  SetAccelerators(LoadAcceleratorsW(m_hInst, MAKEINTRESOURCEW(IDR_ACCELERATORS)));
  return DialogWindow::Create(m_hInst, IDD_EDITOR_DIALOG, nullptr) != nullptr;
}

// A dropped file and a map named on the command line both come through here. Before OnInitDialog
// has finished, or while a prompt is busy, the call does nothing and the path is not kept for
// later. A non-null m_pDlg implies that m_pPrompts exists, because it is created first.
void EditorDialog::OpenMapPath(const std::string& path) {
  if (m_pDlg != nullptr && !m_pPrompts->Busy())
    m_pDlg->OpenMapPath(path);
}

void EditorDialog::OnInitDialog() {
  const HWND hwnd = Hwnd();
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hAppIcon));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hAppIcon));
  m_hImageList = CreateTreeImageList(m_hInst);
  const HWND tree = GetDlgItem(hwnd, IDC_ITEMTREE);
  SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_hImageList));
  // Tooltips carry each place's offset and raw value; the style is added here so the template
  // stays as it is.
  SetWindowLongPtrW(tree, GWL_STYLE, GetWindowLongPtrW(tree, GWL_STYLE) | TVS_INFOTIP);
  // Without this the window gets no WM_DROPFILES.
  DragAcceptFiles(hwnd, TRUE);

  // The wrappers come before m_pDlg, which is handed references to them. Its being non-null is
  // also the sign OnMessage goes by that all of them exist, so it has to stay the last one made.
  m_pTree = std::make_unique<Win32ItemTree>(tree);
  m_pList = std::make_unique<Win32ChoiceList>(GetDlgItem(hwnd, IDC_CHANGETO));
  m_pMapName = std::make_unique<Win32TextField>(GetDlgItem(hwnd, IDC_MAPNAME));
  m_pPrompts = std::make_unique<Win32Prompts>(hwnd, m_hInst, m_rDialogs);
  m_pDlg = std::make_unique<editor::COrvaneDlg>(
      editor::Controls{*m_pTree, *m_pList, *m_pMapName, *m_pPrompts, m_oTrace}, m_szStartDir);
}

// Paints only a minimised window. Otherwise the false result becomes FALSE in OnMessage, and the
// dialog manager does its usual painting. BeginPaint may therefore not run before the IsIconic
// test: it would validate the region and leave the normal painting nothing to do.
bool EditorDialog::OnPaint() {
  const HWND hwnd = Hwnd();
  if (!IsIconic(hwnd))
    return false;  // the dialog's own painting
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(hwnd, &paint);
  SendMessageW(hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);
  RECT client;
  GetClientRect(hwnd, &client);
  const POINT at = IconicIconOrigin(client.right - client.left, client.bottom - client.top,
                                    iconWidth, iconHeight);
  DrawIcon(dc, at.x, at.y, m_hAppIcon);
  EndPaint(hwnd, &paint);
  return true;
}

// Asks the logic before ending: when QueryClose says no, the window simply stays. The request is
// dropped while a prompt is busy, because the window would then vanish under a handler that is
// still running.
void EditorDialog::OnClose() {
  if (m_pPrompts->Busy())
    return;
  if (m_pDlg->QueryClose())
    EndModal(IDCANCEL);
}

// Serves controls, accelerators and the context menu. Controls send notification codes of several
// kinds, so their cases check the code. The ID_ commands do not, as an accelerator arrives with
// code 1 and OnContextMenu passes 0.
void EditorDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (id == IDCANCEL) {  // Escape
    OnClose();
    return;
  }
  // Enter outside a push button gives IDOK: nothing in this window ends on it.
  if (m_pPrompts->Busy())
    return;
  editor::COrvaneDlg& dlg = *m_pDlg;
  switch (id) {
    case IDC_OPENMAP:
      if (code == BN_CLICKED)
        dlg.OnOpenMap();
      break;
    case IDC_SAVEMAP:
      if (code == BN_CLICKED)
        dlg.OnSaveMap();
      break;
    case IDC_COMPRESS:
      if (code == BN_CLICKED)
        dlg.OnCompress();
      break;
    case IDC_CHANGETO:
      // Selection changes that the program makes itself must not come back as a choice of the
      // user's.
      if (m_pList->IsUserPick(wParam, lParam))
        dlg.OnChangeTo();
      break;
    case ID_FILE_OPEN:
      dlg.OnOpenMap();
      break;
    case ID_FILE_SAVE:
      dlg.OnSave();
      break;
    case ID_FILE_SAVE_AS:
      dlg.OnSaveAs();
      break;
    case ID_CATALOGUE_OPEN:
      dlg.OnOpenCatalogue();
      break;
    case ID_CATALOGUE_RELOAD:
      dlg.OnReloadCatalogue();
      break;
    case ID_EDIT_UNDO:
      dlg.OnUndo();
      break;
    case ID_EDIT_REDO:
      dlg.OnRedo();
      break;
    case ID_EDIT_REVERT:
      dlg.OnRevertPlace();
      break;
    case ID_PATCH_EXPORT:
      dlg.OnExportPatch();
      break;
    case ID_PATCH_APPLY:
      dlg.OnApplyPatch();
      break;
    default:
      break;
  }
}

// Tooltips are answered even while a prompt is busy, since they only read stored text. Selections
// are not, because they call into the logic.
INT_PTR EditorDialog::OnNotify(NMHDR& header) {
  if (m_pTree->AnswerInfoTip(header))
    return TRUE;
  if (m_pPrompts->Busy())
    return FALSE;
  // An empty optional means that this is no selection by the user. A contained kNoItem is a real
  // answer, that nothing is selected now, and is passed on too.
  if (const std::optional<editor::TreeItem> item = m_pTree->UserSelection(header)) {
    m_pDlg->OnItemSelected(*item);
    // Written after the handler, because messages sent while it runs can overwrite this slot.
    SetWindowLongPtrW(Hwnd(), DWLP_MSGRESULT, 0);
    return TRUE;
  }
  return FALSE;
}

// Label, shortcut and enabled state are asked of the logic at each call, so a menu is right only
// for the moment it was built and is not meant to be kept.
HMENU EditorDialog::MakeContextMenu() {
  editor::COrvaneDlg& dlg = *m_pDlg;
  const HMENU menu = CreatePopupMenu();
  if (menu == nullptr)
    return nullptr;
  const auto add = [menu, &dlg](UINT id, editor::CommandId command) {
    const editor::CommandState state = editor::DescribeCommand(command, dlg);
    // In a menu text the tab starts the right-hand column for the shortcut. When a command has
    // several, only the first is shown.
    std::wstring text = MessageText(state.label);
    if (!state.shortcuts.empty())
      text += L"\t" + MessageText(state.shortcuts.front().Text());
    const UINT flags = MF_STRING | (state.enabled ? UINT{MF_ENABLED} : UINT{MF_GRAYED});
    AppendMenuW(menu, flags, id, text.c_str());
  };
  add(ID_EDIT_UNDO, editor::CommandId::Undo);
  add(ID_EDIT_REDO, editor::CommandId::Redo);
  add(ID_EDIT_REVERT, editor::CommandId::RevertPlace);
  // Without a menu bar, the patches sit beside the history they come from and go into.
  add(ID_PATCH_EXPORT, editor::CommandId::ExportPatch);
  add(ID_PATCH_APPLY, editor::CommandId::ApplyPatch);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(ID_FILE_SAVE, editor::CommandId::Save);
  add(ID_FILE_SAVE_AS, editor::CommandId::SaveAs);
  // Another catalogue, or the same read again, for the open map: the way out of an empty tree.
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(ID_CATALOGUE_OPEN, editor::CommandId::OpenCatalogue);
  add(ID_CATALOGUE_RELOAD, editor::CommandId::ReloadCatalogue);
  return menu;
}

void EditorDialog::OnContextMenu(HWND from, LPARAM position) {
  if (from != m_pTree->Handle() || m_pPrompts->Busy())
    return;
  // The halves are signed, since a monitor left of or above the primary one has negative
  // coordinates: a low word of 0xFFF6 must give -10, not 65526.
  POINT at{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  if (position == -1) {
    // From the keyboard: at the selected item.
    RECT item{};
    const editor::TreeItem selected = m_pTree->GetSelectedItem();
    const HTREEITEM handle = m_pTree->HandleOf(selected);
    std::memcpy(&item, &handle, sizeof handle);  // the message takes the item in the rectangle
    // With nothing selected, or when the control gives no rectangle for the item, the tree's
    // client area serves instead and the menu opens at its lower left corner.
    if (handle == nullptr ||
        !SendMessageW(from, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item)))
      GetClientRect(from, &item);
    at = POINT{item.left, item.bottom};
    ClientToScreen(from, &at);
  } else {
    // A right click acts on the item under the pointer, as if it had been selected first.
    TVHITTESTINFO hit{};
    hit.pt = at;
    ScreenToClient(from, &hit.pt);
    SendMessageW(from, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    const editor::TreeItem item = m_pTree->ItemOf(hit.hItem);
    // An item that is already selected is not selected again, and a click on empty space leaves
    // the selection alone.
    if (item != editor::kNoItem && item != m_pTree->GetSelectedItem())
      m_pDlg->SelectPlace(item);
  }

  const HMENU menu = MakeContextMenu();
  if (menu == nullptr)
    return;
  // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND, so the menu
  // can be destroyed before the command runs. Zero means that the menu was dismissed.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, Hwnd(), nullptr));
  DestroyMenu(menu);
  if (chosen != 0)
    OnCommand(MAKEWPARAM(chosen, 0), 0);
}

void EditorDialog::OnDropFiles(HDROP drop) {
  std::wstring path;
  // The index 0xFFFFFFFF asks for the number of files. With two or more the path stays empty and
  // nothing is opened.
  if (DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0) == 1) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    // The reported length leaves out the terminator, but the call writes one: a path of 20
    // characters needs room for 21 and is cut back to 20 afterwards.
    path.assign(length + 1, L'\0');
    DragQueryFileW(drop, 0, path.data(), length + 1);
    path.resize(length);
  }
  // DragFinish frees the drop's memory, so it must follow the last read, and it runs for refused
  // drops too.
  DragFinish(drop);
  if (!path.empty() && IsMapFileName(path))
    OpenMapPath(pw::Utf8FromWide(path));
}

// m_pDlg is null while OnInitDialog is still at work and once the destructor has reset it.
// Messages can arrive at both times, so each case that needs the logic tests for it, and
// WM_DROPFILES relies on the test in OpenMapPath.
INT_PTR EditorDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;  // the focus goes to the first tab stop, "Open Map"
    case WM_PAINT:
      return OnPaint() ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
      // This is one of the few messages whose answer a dialog procedure returns directly and not
      // through DWLP_MSGRESULT.
      return reinterpret_cast<INT_PTR>(m_hAppIcon);
    case WM_COMMAND:
      if (m_pDlg != nullptr)
        OnCommand(wParam, lParam);
      return TRUE;
    case WM_NOTIFY:
      return m_pDlg != nullptr ? OnNotify(*reinterpret_cast<NMHDR*>(lParam)) : FALSE;
    case WM_CONTEXTMENU:
      if (m_pDlg != nullptr)
        OnContextMenu(reinterpret_cast<HWND>(wParam), lParam);
      return TRUE;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return TRUE;
    case WM_CLOSE:
      if (m_pDlg != nullptr)
        OnClose();
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- The application ------------------------------------------------------------------------

StartRequest ReadCommandLine(const wchar_t* commandLine) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(commandLine, &argc);
  std::vector<std::wstring> args;
  // The count starts at 1 to pass over the program's own name. If the line could not be split, the
  // list stays empty and the request is Nothing.
  for (int i = 1; argv != nullptr && i < argc; ++i)
    args.emplace_back(argv[i]);
  if (argv != nullptr)
    LocalFree(argv);
  if (args.empty())
    return {};
  if (args.size() > 1)
    return StartRequest{StartRequest::Kind::TooMany, {}};
  // Made whole now: the file dialogs may change the working directory later.
  std::vector<wchar_t> full(32768, L'\0');
  const DWORD length =
      GetFullPathNameW(args.front().c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small. In
  // both cases the argument is used as it was typed.
  const std::wstring path =
      length > 0 && length < full.size() ? std::wstring(full.data(), length) : args.front();
  return StartRequest{StartRequest::Kind::Open, pw::Utf8FromWide(path)};
}

int COrvaneApp::Run(HINSTANCE instance) {
  // Before anything can change it.
  const std::string startDir = platform::Os().CurrentDirectory();

  // The window classes must be registered before the dialog is created, as a template naming an
  // unknown class makes the creation fail.
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC =
      ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);

  SystemDialogs dialogs;
  const StartRequest request = ReadCommandLine(GetCommandLineW());
  if (request.kind == StartRequest::Kind::TooMany) {
    dialogs.Message(nullptr, "Name at most one map file to open.");
    return 2;
  }

  // Declared after `dialogs`, to which it keeps a reference, so it is destroyed first.
  EditorDialog dialog(instance, startDir, dialogs);
  if (!dialog.Create())
    return 1;
  if (startDir.empty())
    dialogs.Message(dialog.Hwnd(),
                    "The working directory cannot be read; catalogues are looked for beside the "
                    "maps only.");
  if (request.kind == StartRequest::Kind::Open)
    dialog.OpenMapPath(request.path);
  // The exit code does not depend on how the window was ended: 2 stands for too many files, 1 for
  // a window that could not be made, and 0 for everything else.
  dialog.RunModal();
  return 0;
}

}  // namespace orvane::ui::win32
