// The workbench's window (see workbench_window.h).
#include "ui/win32/workbench_window.h"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "editor/commands.h"
#include "editor/tree_pictures.h"
#include "editor/window_texts.h"
#include "platform/platform.h"
#include "platform/win32/text_win32.h"
#include "ui/win32/workbench_resource.h"

namespace orvane::ui::win32 {

namespace pw = orvane::platform::win32;

namespace {

constexpr UINT kListClosed = WM_APP + 1;  // the dropped list closed; both its ends have come
constexpr UINT_PTR kStatusTimer = 1;
// Eight seconds, after which WM_TIMER brings the status bar's parts back.
constexpr UINT kStatusMessageMs = 8000;
constexpr int kSuggestionsAtMost = 12;

// How a control follows the window's size.
enum : unsigned {
  // Bits, so that they combine: the Change To list has kGrowX | kMoveY, which is 6, and Layout
  // applies each bit by itself.
  kMoveX = 1,
  kMoveY = 2,
  kGrowX = 4,
  kGrowY = 8,
  kCentreX = 16,
};

// In the order of the column indices, as MakeColumns inserts name i as header item i.
constexpr std::array<const wchar_t*, kWorkbenchColumnCount> kColumnNames = {
    L"Place", L"Offset", L"Raw value", L"Status"};
// Entry i belongs to column i + 1, since the Place column cannot be hidden. The three identifiers
// follow one another without a gap, because OnCommand finds the column by subtracting the first.
constexpr std::array<UINT, 3> kColumnCommands = {ID_VIEW_COLUMN_OFFSET, ID_VIEW_COLUMN_VALUE,
                                                 ID_VIEW_COLUMN_STATUS};

// A tree picture's bitmap: the drawing at the list's size, or the twice-as-large one.
int BitmapOf(editor::TreePicture picture, bool large) {
  switch (picture) {
    case editor::TreePicture::Arrow:
      return large ? IDB_ARROW_2X : IDB_ARROW;
    case editor::TreePicture::Projectile:
      return large ? IDB_PROJ_2X : IDB_PROJ;
    case editor::TreePicture::Equipment:
      return large ? IDB_EQUI_2X : IDB_EQUI;
    case editor::TreePicture::Weapon:
      return large ? IDB_WEAP_2X : IDB_WEAP;
    case editor::TreePicture::Vehicle:
      return large ? IDB_VEHI_2X : IDB_VEHI;
    // Shares the return below the switch with any value that is no named picture.
    case editor::TreePicture::Other:
      break;
  }
  return large ? IDB_OTHER_2X : IDB_OTHER;
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(hwnd, message, wParam, lParam);
}

// The buffer has one character more than the text for the terminator GetWindowTextW writes, which
// the last resize takes off again.
std::wstring WindowString(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// A menu's commands and the editor's.
struct MenuCommand {
  UINT id;
  editor::CommandId command;
};
// What UpdateMenus relabels and greys whenever a menu opens. OnCommand carries the commands out by
// identifier, so a new menu command needs a row here and a case there; without a row it keeps the
// resource's text and state.
constexpr std::array<MenuCommand, 15> kMenuCommands = {{
    {ID_FILE_OPEN, editor::CommandId::OpenMap},
    {ID_FILE_SAVE, editor::CommandId::Save},
    {ID_FILE_SAVE_AS, editor::CommandId::SaveAs},
    {ID_FILE_SAVE_PLAIN, editor::CommandId::SaveMapPlain},
    {ID_FILE_COMPRESS, editor::CommandId::Compress},
    {ID_CATALOGUE_OPEN, editor::CommandId::OpenCatalogue},
    {ID_CATALOGUE_RELOAD, editor::CommandId::ReloadCatalogue},
    {ID_FILE_QUIT, editor::CommandId::Quit},
    {ID_EDIT_UNDO, editor::CommandId::Undo},
    {ID_EDIT_REDO, editor::CommandId::Redo},
    {ID_EDIT_REVERT, editor::CommandId::RevertPlace},
    {ID_EDIT_FIND, editor::CommandId::Find},
    {ID_VIEW_PENDING, editor::CommandId::PendingChanges},
    {ID_FILE_EXPORT_PATCH, editor::CommandId::ExportPatch},
    {ID_FILE_APPLY_PATCH, editor::CommandId::ApplyPatch},
}};

// A command's menu row: its label (a step's text shown as written), a tab, its first key.
std::wstring MenuRow(const editor::CommandState& state) {
  std::wstring text = MessageText(state.label);
  // Windows lines up what follows a tab in a column of its own at the right of the menu.
  if (!state.shortcuts.empty())
    text += L"\t" + MessageText(state.shortcuts.front().Text());
  return text;
}

// Writing creates a missing key, reading does not, so a run that only reads leaves the registry as
// it was. Null on failure; otherwise the caller closes the key.
HKEY OpenKey(const std::wstring& key, bool write) {
  HKEY handle = nullptr;
  const LSTATUS status = write
                             ? RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                                               KEY_WRITE, nullptr, &handle, nullptr)
                             : RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle);
  return status == ERROR_SUCCESS ? handle : nullptr;
}

std::optional<std::vector<BYTE>> ReadValue(const std::wstring& key, const wchar_t* name,
                                           DWORD wantedType) {
  // Two queries: the first gives type and size, the second the bytes. A value of another type, or
  // of more than 1048576 bytes, reads as absent. One that grew in between fails the second query
  // and reads as absent too.
  const HKEY handle = OpenKey(key, false);
  if (handle == nullptr)
    return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::vector<BYTE>> value;
  if (RegQueryValueExW(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == wantedType && size <= 1 << 20) {
    std::vector<BYTE> bytes(size);
    if (RegQueryValueExW(handle, name, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS) {
      // The second query reports what it really wrote, which may be less than the first announced.
      bytes.resize(size);
      value = std::move(bytes);
    }
  }
  RegCloseKey(handle);
  return value;
}

// A failure to open or write is passed over without a word: the setting is then simply not
// remembered.
void WriteValue(const std::wstring& key, const wchar_t* name, DWORD type, const void* data,
                std::size_t size) {
  const HKEY handle = OpenKey(key, true);
  if (handle == nullptr)
    return;
  RegSetValueExW(handle, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  RegCloseKey(handle);
}

// The stored forms: little-endian 32-bit fields, a form number first.
constexpr std::int32_t kPlacementForm = 1;
constexpr std::int32_t kColumnsForm = 1;

}  // namespace

// ---- Settings -------------------------------------------------------------------------------

std::optional<WorkbenchSettings::Placement> WorkbenchSettings::ReadPlacement() const {
  const auto bytes = ReadValue(m_strKey, L"Placement", REG_BINARY);
  // Seven fields, 28 bytes: form, left, top, right, bottom, maximised, dpi. Data of any other size
  // is refused before the copy.
  std::array<std::int32_t, 7> fields{};
  if (!bytes || bytes->size() != sizeof fields)
    return std::nullopt;
  std::memcpy(fields.data(), bytes->data(), sizeof fields);
  // An empty or inverted rectangle is refused, and so is a dpi outside 48 to 960, which is 50 to
  // 1000 %. PlaceInitially divides by this dpi, so zero must not get through.
  if (fields[0] != kPlacementForm || fields[3] <= fields[1] || fields[4] <= fields[2] ||
      fields[6] < 48 || fields[6] > 960)
    return std::nullopt;
  Placement placement;
  placement.normal = RECT{fields[1], fields[2], fields[3], fields[4]};
  placement.maximised = fields[5] != 0;
  placement.dpi = static_cast<UINT>(fields[6]);
  return placement;
}

void WorkbenchSettings::WritePlacement(const Placement& placement) const {
  const std::array<std::int32_t, 7> fields = {kPlacementForm,
                                              placement.normal.left,
                                              placement.normal.top,
                                              placement.normal.right,
                                              placement.normal.bottom,
                                              placement.maximised ? 1 : 0,
                                              static_cast<std::int32_t>(placement.dpi)};
  WriteValue(m_strKey, L"Placement", REG_BINARY, fields.data(), sizeof fields);
}

std::optional<WorkbenchSettings::Columns> WorkbenchSettings::ReadColumns() const {
  const auto bytes = ReadValue(m_strKey, L"Columns", REG_BINARY);
  // Form and dpi, then a width for each column, then a hidden flag for each: with four columns
  // that makes 10 fields, 40 bytes.
  std::array<std::int32_t, 2 + 2 * kWorkbenchColumnCount> fields{};
  if (!bytes || bytes->size() != sizeof fields)
    return std::nullopt;
  std::memcpy(fields.data(), bytes->data(), sizeof fields);
  if (fields[0] != kColumnsForm || fields[1] < 48 || fields[1] > 960)
    return std::nullopt;
  Columns columns;
  columns.dpi = static_cast<UINT>(fields[1]);
  for (std::size_t i = 0; i < kWorkbenchColumnCount; ++i) {
    const std::int32_t width = fields[2 + i];
    // One width out of range refuses the whole record, not just its column. Zero passes;
    // RestoreColumns then keeps that column's default width.
    if (width < 0 || width > 10000)
      return std::nullopt;
    columns.widths[i] = width;
    // The Place column counts as shown whatever the registry says, as no menu command could bring
    // it back.
    columns.hidden[i] = fields[2 + kWorkbenchColumnCount + i] != 0 && i != kPlaceColumn;
  }
  return columns;
}

void WorkbenchSettings::WriteColumns(const Columns& columns) const {
  std::array<std::int32_t, 2 + 2 * kWorkbenchColumnCount> fields{};
  fields[0] = kColumnsForm;
  fields[1] = static_cast<std::int32_t>(columns.dpi);
  for (std::size_t i = 0; i < kWorkbenchColumnCount; ++i) {
    fields[2 + i] = columns.widths[i];
    fields[2 + kWorkbenchColumnCount + i] = columns.hidden[i] ? 1 : 0;
  }
  WriteValue(m_strKey, L"Columns", REG_BINARY, fields.data(), sizeof fields);
}

std::vector<std::string> WorkbenchSettings::ReadRecent() const {
  std::vector<std::string> recent;
  const auto bytes = ReadValue(m_strKey, L"Recent", REG_MULTI_SZ);
  if (!bytes)
    return recent;
  // Half a character at the end is dropped by the division: 7 bytes give 3 characters.
  std::wstring all(bytes->size() / sizeof(wchar_t), L'\0');
  std::memcpy(all.data(), bytes->data(), all.size() * sizeof(wchar_t));
  // The paths stand one after another, each ended by a null, and an empty one ends the list. For
  // a, null, b, null, null, start goes 0, 2, 4 and the empty path at 4 stops the loop. A last path
  // without its null is taken up to the end of the data.
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find(L'\0', start);
    const std::wstring path = all.substr(start, end == std::wstring::npos ? end : end - start);
    if (path.empty())
      break;
    if (recent.size() < editor::kRecentMapsMax)
      recent.push_back(pw::Utf8FromWide(path));
    if (end == std::wstring::npos)
      break;
    start = end + 1;
  }
  return recent;
}

void WorkbenchSettings::WriteRecent(const std::vector<std::string>& recent) const {
  std::wstring all;
  // A path that cannot be converted is left out, and so is an empty one, which ReadRecent would
  // take for the end of the list and so lose the paths after it.
  for (const std::string& path : recent) {
    const std::optional<std::wstring> wide = pw::WideFromUtf8(path);
    if (!wide || wide->empty())
      continue;
    all += *wide;
    all += L'\0';
  }
  all += L'\0';
  WriteValue(m_strKey, L"Recent", REG_MULTI_SZ, all.data(), all.size() * sizeof(wchar_t));
}

// Takes the key with everything below it. A key that does not exist is no error here, as the
// result is not looked at.
void WorkbenchSettings::Erase() const {
  RegDeleteTreeW(HKEY_CURRENT_USER, m_strKey.c_str());
}

// ---- Version and scale ----------------------------------------------------------------------

std::string ModuleVersion(HINSTANCE instance) {
  // Finds the version resource and gives its first three numbers, or an empty text when there is
  // none. The resource's memory belongs to the module, so nothing is freed.
  const HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  if (found == nullptr)
    return {};
  const HGLOBAL loaded = LoadResource(instance, found);
  const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
  const DWORD size = SizeofResource(instance, found);
  if (bytes == nullptr || size < sizeof(VS_FIXEDFILEINFO))
    return {};
  // The fixed part follows the block's header, on a 4-byte boundary; its signature marks it.
  for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
    VS_FIXEDFILEINFO info;
    // Copied out rather than pointed to, so the alignment of the resource's bytes does not matter.
    std::memcpy(&info, bytes + at, sizeof info);
    if (info.dwSignature != 0xFEEF04BDu)
      continue;
    // The words 1, 2 and 3 give "1.2.3"; the fourth number of the version is left out.
    return std::to_string(HIWORD(info.dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info.dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info.dwFileVersionLS));
  }
  return {};
}

UINT WindowDpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up at run time, and only once: an older Windows has no such function, and importing it
  // would keep the program from starting there. In that case, and for a null window, the screen's
  // own dpi serves. The result is never 0, which matters because OnDpiChanged divides by m_nDpi.
  static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT dpi = getDpi != nullptr && hwnd != nullptr ? getDpi(hwnd) : 0;
  if (dpi == 0) {
    const HDC screen = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
  return dpi == 0 ? 96 : dpi;
}

// Turns pixels meant for 96 dpi into pixels at this one, rounded: 16 gives 24 at 144 dpi.
int Scaled(int value, UINT dpi) {
  return MulDiv(value, static_cast<int>(dpi), 96);
}

// ---- The window -----------------------------------------------------------------------------

WorkbenchWindow::WorkbenchWindow(HINSTANCE instance, std::string startDir, IUserDialogs& dialogs,
                                 std::wstring settingsKey)
    : m_hInst(instance),
      m_szStartDir(std::move(startDir)),
      m_rDialogs(dialogs),
      m_oSettings(std::move(settingsKey)) {
  // LoadIconW gives a shared icon, which the system keeps, so the destructor does not destroy it.
  m_hAppIcon = LoadIconW(m_hInst, MAKEINTRESOURCEW(IDI_APPICON));
  // The default About box. OnCommand calls whatever stands here, and does nothing when it is
  // empty.
  m_fnAboutBox = [](HWND owner, const std::wstring& text) {
    MessageBoxW(owner, text.c_str(), L"About Orvane", MB_OK | MB_ICONINFORMATION);
  };
}

// OnClose may have taken both windows away already, so each is tested. Image list, banner and font
// go only after the controls that used them.
WorkbenchWindow::~WorkbenchWindow() {
  // The logic goes before the controls it holds on to; the window after both.
  m_pDlg.reset();
  if (m_hPending != nullptr)
    DestroyWindow(m_hPending);
  if (Hwnd() != nullptr)
    EndModal(0);
  if (m_hImageList != nullptr)
    ImageList_Destroy(m_hImageList);
  if (m_hBanner != nullptr)
    DeleteObject(m_hBanner);
  if (m_hFont != nullptr)
    DeleteObject(m_hFont);
  // Loaded without LR_SHARED, so it is this object's to destroy, unlike the large icon and the
  // warning sign.
  if (m_hSmallIcon != nullptr)
    DestroyIcon(m_hSmallIcon);
}

// Creating the dialog runs OnInitDialog, which measures the smallest size and the columns.
// PlaceInitially needs both, so it follows, and the window is shown only once it has its place.
// False when the dialog could not be made.
bool WorkbenchWindow::Create(int show) {
  m_hAccelerators = LoadAcceleratorsW(m_hInst, MAKEINTRESOURCEW(IDR_WORKBENCH_ACCELERATORS));
  if (DialogWindow::Create(m_hInst, IDD_WORKBENCH, nullptr) == nullptr)
    return false;
  PlaceInitially();
  const std::optional<WorkbenchSettings::Placement> placed = m_oSettings.ReadPlacement();
  // A remembered maximised state counts only for a plain show; a caller that asks for another way
  // of showing gets that.
  ShowWindow(Hwnd(),
             placed && placed->maximised && show == SW_SHOWNORMAL ? SW_SHOWMAXIMIZED : show);
  UpdateWindow(Hwnd());
  return true;
}

// Runs until the window is gone. That is tested before each wait, since after the window has
// closed there may be no further message and GetMessageW would block.
int WorkbenchWindow::Run() {
  MSG msg;
  while (Hwnd() != nullptr) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // A quit message taken here is posted again, so that a message loop further out sees it too.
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
  return 0;
}

// True means that the message is dealt with and must not be dispatched again. The order matters:
// first the pending-changes window's own keys, then the accelerators, then this dialog's keys such
// as Tab and Escape.
bool WorkbenchWindow::PreTranslate(MSG& msg) {
  const HWND hwnd = Hwnd();
  if (hwnd == nullptr)
    return false;
  if (m_hPending != nullptr && IsChild(m_hPending, msg.hwnd) && IsDialogMessageW(m_hPending, &msg))
    return true;
  // In a text field the editing keys are the field's own (Ctrl+Z undoes typing there).
  const bool inField = msg.hwnd == m_hFilter || msg.hwnd == m_hSearch;
  const bool fieldKey = inField && msg.message == WM_KEYDOWN &&
                        (GetKeyState(VK_CONTROL) & 0x8000) != 0 &&
                        (msg.wParam == 'Z' || msg.wParam == 'Y');
  if (!fieldKey && m_hAccelerators != nullptr && (msg.hwnd == hwnd || IsChild(hwnd, msg.hwnd)) &&
      TranslateAcceleratorW(hwnd, m_hAccelerators, &msg))
    return true;
  return IsDialogMessageW(hwnd, &msg) != FALSE;
}

// Goes through Command, so the call does nothing while a prompt is open.
void WorkbenchWindow::OpenMapPath(const std::string& path) {
  Command([&] { m_pDlg->OpenMapPath(path); });
}

void WorkbenchWindow::OpenRecent(const std::string& path) {
  if (m_pDlg == nullptr || m_pPrompts->Busy())
    return;
  const std::optional<std::wstring> wide = pw::WideFromUtf8(path);
  // A path that cannot be converted is treated like one that is gone or has become a directory:
  // the entry leaves the list and the user is told.
  const DWORD attributes = wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetRecent(editor::WithoutRecentMap(m_vRecent, path));
    m_rDialogs.Message(Hwnd(), editor::MissingRecentMapText(path));
    return;
  }
  OpenMapPath(path);
}

// QueryClose may refuse, or a prompt may be open, so the answer is read from the window itself:
// true only when it is really gone.
bool WorkbenchWindow::Close() {
  OnClose();
  return Hwnd() == nullptr;
}

// Runs one action of the editor's logic and then brings the window up to date with it. While a
// prompt is open its message loop can still deliver input here, so a busy window ignores the
// action. Fills is read before and after: a changed count means that the tree was filled afresh,
// and the Place column and the filter have to be applied again.
template <typename Handler>
void WorkbenchWindow::Command(Handler handler) {
  if (m_pDlg == nullptr || m_pPrompts->Busy())
    return;
  const std::uint64_t fills = m_pTree->Fills();
  handler();
  // The action may have closed the window, and then nothing of it may be touched.
  if (Hwnd() == nullptr)
    return;
  // A tree filled afresh (another map, another catalogue, a reload) is filtered as the field
  // still asks; a relabelled place stays shown until the filter next changes.
  // A label a command lengthened is shown whole too, as after a fill.
  const std::vector<editor::TreeItem> relabelled = m_pTree->TakeRelabelled();
  if (m_pTree->Fills() != fills) {
    FitPlaceColumn();
    if (GetWindowTextLengthW(m_hFilter) > 0)
      ApplyFilter();
  } else if (!relabelled.empty()) {
    FitPlaceColumn(&relabelled);
  }
  // A hidden list is left as it is, since ShowPendingChanges fills it before showing it.
  if (m_hPending != nullptr && IsWindowVisible(m_hPending))
    FillPendingChanges();
}

// Builds the window in an order that matters: the dpi first, then the controls the template lacks,
// then every control's starting rectangle, then the wrappers, and the editor's logic last, because
// it is given all of them. Until m_pDlg is set, OnMessage passes on no command and no
// notification.
void WorkbenchWindow::OnInitDialog() {
  const HWND hwnd = Hwnd();
  m_nDpi = WindowDpi(hwnd);
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hAppIcon));
  m_hSmallIcon = static_cast<HICON>(LoadImageW(m_hInst, MAKEINTRESOURCEW(IDI_APPICON), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(m_hSmallIcon != nullptr ? m_hSmallIcon : m_hAppIcon));
  DragAcceptFiles(hwnd, TRUE);

  const HWND tree = GetDlgItem(hwnd, IDC_ITEMTREE);
  const HWND combo = GetDlgItem(hwnd, IDC_CHANGETO);
  m_hFilter = GetDlgItem(hwnd, IDC_FILTER);
  m_hSearch = GetDlgItem(hwnd, IDC_ENTRYSEARCH);
  // Hooks of our own, not SetWindowSubclass: every message to these passes through, a fill
  // sends the list two for each entry, and a subclass's data costs Wine a server call each time.
  const std::array<HWND, 4> hooked{m_hFilter, m_hSearch, combo, tree};
  for (std::size_t i = 0; i < hooked.size(); ++i)
    m_vFieldHooks[i].Attach(hooked[i], FieldProc, this);

  // Made without a size: Layout sends it WM_SIZE, upon which it takes its place along the bottom
  // edge by itself.
  m_hStatus = CreateWindowExW(0, STATUSCLASSNAMEW, L"",
                              WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | SBARS_TOOLTIPS, 0, 0, 0, 0,
                              hwnd, reinterpret_cast<HMENU>(IDC_STATUSBAR), m_hInst, nullptr);
  // Without LBS_SORT, as row n must stay the entry m_vSuggested[n]. Without WS_VISIBLE it starts
  // hidden, and LBS_NOINTEGRALHEIGHT keeps exactly the height that UpdateSuggestions computes.
  m_hSuggestions = CreateWindowExW(
      0, L"ListBox", L"",
      WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, 0, 0,
      0, 0, hwnd, reinterpret_cast<HMENU>(IDC_SUGGESTIONS), m_hInst, nullptr);
  Send(m_hSuggestions, WM_SETFONT, static_cast<WPARAM>(Send(hwnd, WM_GETFONT)), FALSE);
  // Comes before the rectangles are taken below: it adds the header and moves the tree's top down,
  // and Layout must start from where both then stand.
  MakeColumns();
  MakeImages();
  // MakeImages hands the list to the tree itself only once m_pTree exists, which is not so yet.
  Send(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_hImageList));

  // The list's rows are the font's height, as a list that draws itself would have them.
  {
    const HDC dc = GetDC(combo);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(Send(hwnd, WM_GETFONT)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(combo, dc);
    // Here -1 means the closed list's own field, and 0 the rows of the dropped one. A font 13
    // pixels high gives 15 for both.
    Send(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), metrics.tmHeight + 2);
    Send(combo, CB_SETITEMHEIGHT, 0, metrics.tmHeight + 2);
  }

  // Every control follows the size by where the template put it.
  RECT client;
  GetClientRect(hwnd, &client);
  RECT statusRect;
  GetWindowRect(m_hStatus, &statusRect);
  // Layout works from the difference to this size, so it must belong to the same moment as the
  // rectangles recorded below.
  m_oBaseClient = SIZE{client.right, client.bottom};
  RECT treeRect;
  GetWindowRect(tree, &treeRect);
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&treeRect), 2);
  for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    // These two are placed by other means: the bar on WM_SIZE, the suggestions each time they are
    // shown.
    if (child == m_hStatus || child == m_hSuggestions)
      continue;
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
    unsigned how = 0;
    switch (GetDlgCtrlID(child)) {
      case IDC_OPENMAP:
      case IDC_SAVEMAP:
      case IDC_COMPRESS:
        how = kMoveX;
        break;
      case IDC_MAPNAME:
      case IDC_FILTER:
      case IDC_COLUMNS:
        how = kGrowX;
        break;
      case IDC_ITEMTREE:
        how = kGrowX | kGrowY;
        break;
      case IDC_CHANGETO:
        how = kGrowX | kMoveY;
        break;
      case IDC_ENTRYSEARCH:
        how = kMoveX | kMoveY;
        break;
      case IDC_BANNER:
        how = kMoveY | kCentreX;
        break;
      default:
        // The two labels: "Change To:" sits below the tree and moves with the list.
        how = rect.top >= treeRect.bottom ? unsigned{kMoveY} : 0u;
        break;
    }
    m_vAnchored.push_back(Anchored{child, rect, how});
  }
  RECT frame;
  GetWindowRect(hwnd, &frame);
  // The size the template gives is also the smallest allowed: WM_GETMINMAXINFO reports it, and
  // PlaceInitially never goes below it.
  m_oMinimum = SIZE{frame.right - frame.left, frame.bottom - frame.top};

  m_pTree = std::make_unique<WorkbenchTree>(tree);
  m_pList = std::make_unique<WorkbenchList>(combo);
  m_pMapName = std::make_unique<Win32TextField>(GetDlgItem(hwnd, IDC_MAPNAME));
  m_pPrompts = std::make_unique<WorkbenchPrompts>(hwnd, m_hInst, m_rDialogs);
  // The callbacks are set before the logic is made, so that whatever it reports from its
  // construction on arrives here.
  m_pPrompts->m_fnOnStatus = [this](const editor::StatusTexts& texts) { ShowStatus(texts); };
  m_pPrompts->m_fnOnStatusMessage = [this](std::string_view text) { ShowStatusMessage(text); };
  m_pPrompts->m_fnOnClearFilter = [this] {
    // Another map: its tree is filled unfiltered, and nothing is left to undo in the field.
    m_bSettingFilter = true;
    // Setting the text sends EN_CHANGE at once; the flag around it keeps OnCommand from filtering
    // on it.
    SetWindowTextW(m_hFilter, L"");
    Send(m_hFilter, EM_EMPTYUNDOBUFFER);
    m_bSettingFilter = false;
    m_pTree->ResetFilter();
  };
  m_pPrompts->m_fnOnDocument = [this](std::string_view path) {
    SetRecent(editor::WithRecentMap(m_vRecent, std::string(path)));
  };
  // Read before the logic exists: a document reported earlier would store a list without the older
  // paths.
  m_vRecent = m_oSettings.ReadRecent();
  m_pDlg = std::make_unique<editor::COrvaneDlg>(
      editor::Controls{*m_pTree, *m_pList, *m_pMapName, *m_pPrompts, m_oTrace}, m_szStartDir);
  RestoreColumns();
  FitStatusParts();
}

// Runs at the start and again after each change of scale, so it has to replace what an earlier run
// made.
void WorkbenchWindow::MakeImages() {
  // From 150 % the twice-as-large drawings, shown at the list's size for this scale.
  const bool large = m_nDpi >= 144;
  const int size = large ? 32 : 16;
  if (m_hImageList != nullptr)
    ImageList_Destroy(m_hImageList);
  m_hImageList = ImageList_Create(size, size, ILC_COLOR24, 6, 0);
  for (const editor::TreePicture picture : editor::TreePicturesInOrder()) {
    const HBITMAP bitmap = LoadBitmapW(m_hInst, MAKEINTRESOURCEW(BitmapOf(picture, large)));
    if (bitmap == nullptr)
      continue;
    // The image list keeps a copy of its own, so the bitmap can go at once.
    ImageList_Add(m_hImageList, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  const HWND banner = GetDlgItem(Hwnd(), IDC_BANNER);
  if (banner != nullptr) {
    const HBITMAP picture =
        LoadBitmapW(m_hInst, MAKEINTRESOURCEW(large ? IDB_BANNER_2X : IDB_BANNER));
    if (picture != nullptr) {
      const auto old = reinterpret_cast<HBITMAP>(
          Send(banner, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture)));
      // The first time, the control gives back the picture it came with; later it was showing
      // m_hBanner. Whichever has just been replaced is deleted, so a change of scale leaves no
      // bitmap behind.
      if (m_hBanner != nullptr)
        DeleteObject(m_hBanner);
      else if (old != nullptr && old != picture)
        DeleteObject(old);
      m_hBanner = picture;
    }
  }
  // The system's own warning sign at this scale (shared: the system owns it).
  const int iconSize = Scaled(16, m_nDpi);
  m_hWarningIcon = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(32515) /* IDI_WARNING */,
                                                 IMAGE_ICON, iconSize, iconSize, LR_SHARED));
  if (m_pTree != nullptr)
    Send(m_pTree->Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_hImageList));
}

void WorkbenchWindow::MakeColumns() {
  const HWND hwnd = Hwnd();
  const HWND tree = GetDlgItem(hwnd, IDC_ITEMTREE);
  // The header is a control of its own above the tree, which knows nothing of columns. DrawColumns
  // reads the cells' edges from it and paints the texts.
  m_hHeader =
      CreateWindowExW(0, WC_HEADERW, L"",
                      WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_BUTTONS | HDS_FULLDRAG | HDS_HOTTRACK,
                      0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(IDC_COLUMNS), m_hInst, nullptr);
  Send(m_hHeader, WM_SETFONT, static_cast<WPARAM>(Send(hwnd, WM_GETFONT)), FALSE);
  // Below the filter, over the tree's top: the tree gives up the header's height.
  RECT rect;
  GetWindowRect(tree, &rect);
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
  const int border = GetSystemMetrics(SM_CXBORDER);
  HDLAYOUT layout{};
  RECT area{rect.left + border, rect.top, rect.right - border, rect.bottom};
  WINDOWPOS position{};
  layout.prc = &area;
  layout.pwpos = &position;
  // HDM_LAYOUT only computes: position.cy is the height the header wants for its font. With a tree
  // from 40 to 240 and a height of 24, the header takes 40 to 64 and the tree goes from 64 to 240.
  Send(m_hHeader, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  const int height = position.cy;
  SetWindowPos(m_hHeader, HWND_TOP, rect.left, rect.top, rect.right - rect.left, height,
               SWP_NOACTIVATE);
  SetWindowPos(tree, nullptr, rect.left, rect.top + height, rect.right - rect.left,
               rect.bottom - rect.top - height, SWP_NOZORDER | SWP_NOACTIVATE);
  // The columns start wide enough for their longest usual texts in the window's font.
  const HDC dc = GetDC(m_hHeader);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(Send(hwnd, WM_GETFONT)));
  const auto width = [dc](const wchar_t* text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
    return size.cx;
  };
  const int margin = Scaled(16, m_nDpi);
  // The margin is 16 pixels at 96 dpi, and the status column has as much again for the warning
  // sign. Place starts at 220, or 330 at 144 dpi, and FitPlaceColumn widens it once there are
  // labels.
  m_vColumnWidths = {Scaled(220, m_nDpi), width(L"0x00000000") + margin,
                     width(L"0X00000000") + margin,
                     width(L"no usable value (2 remarks)") + Scaled(16, m_nDpi) + margin};
  SelectObject(dc, old);
  ReleaseDC(m_hHeader, dc);
  for (int i = 0; i < kWorkbenchColumnCount; ++i) {
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = const_cast<wchar_t*>(kColumnNames[static_cast<std::size_t>(i)]);
    item.cxy = m_vColumnWidths[static_cast<std::size_t>(i)];
    item.fmt = HDF_LEFT | HDF_STRING;
    Send(m_hHeader, HDM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

// Takes the stored widths over at this scale: 200 stored at 96 dpi become 300 at 144. Without a
// stored record the widths from MakeColumns stay, and the header is given the same ones again.
void WorkbenchWindow::RestoreColumns() {
  if (const std::optional<WorkbenchSettings::Columns> saved = m_oSettings.ReadColumns()) {
    for (std::size_t i = 0; i < kWorkbenchColumnCount; ++i) {
      if (saved->widths[i] > 0)
        m_vColumnWidths[i] =
            MulDiv(saved->widths[i], static_cast<int>(m_nDpi), static_cast<int>(saved->dpi));
      m_vColumnHidden[i] = saved->hidden[i];
    }
  }
  for (int i = 0; i < kWorkbenchColumnCount; ++i) {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    // A hidden column has the width 0 in the header only; m_vColumnWidths keeps its real width for
    // when it is shown again.
    item.cxy = m_vColumnHidden[static_cast<std::size_t>(i)]
                   ? 0
                   : m_vColumnWidths[static_cast<std::size_t>(i)];
    Send(m_hHeader, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

void WorkbenchWindow::PlaceInitially() {
  const HWND hwnd = Hwnd();
  // A remembered window keeps its top left corner and has its size converted: 800 wide at 96 dpi
  // become 1200 at 144. The size is then raised to the smallest one where it falls short.
  if (const std::optional<WorkbenchSettings::Placement> placed = m_oSettings.ReadPlacement()) {
    RECT normal = placed->normal;
    if (placed->dpi != m_nDpi) {
      normal.right = normal.left + MulDiv(normal.right - normal.left, static_cast<int>(m_nDpi),
                                          static_cast<int>(placed->dpi));
      normal.bottom = normal.top + MulDiv(normal.bottom - normal.top, static_cast<int>(m_nDpi),
                                          static_cast<int>(placed->dpi));
    }
    normal.right = std::max(normal.right, normal.left + m_oMinimum.cx);
    normal.bottom = std::max(normal.bottom, normal.top + m_oMinimum.cy);
    // Only where a monitor still shows it: a monitor unplugged since leaves it centred.
    if (MonitorFromRect(&normal, MONITOR_DEFAULTTONULL) != nullptr) {
      WINDOWPLACEMENT placement{};
      placement.length = sizeof placement;
      // Sets the normal rectangle without showing anything. Create shows the window afterwards,
      // maximised if it was so remembered.
      placement.showCmd = SW_HIDE;
      placement.rcNormalPosition = normal;
      SetWindowPlacement(hwnd, &placement);
      Layout();
      return;
    }
  }
  // The first run: centred on the monitor, wide enough for every column whole.
  int columns = 0;
  for (const int width : m_vColumnWidths)
    columns += width;
  RECT treeRect;
  GetClientRect(GetDlgItem(hwnd, IDC_ITEMTREE), &treeRect);
  // All columns, the vertical scroll bar and eight pixels of air at 96 dpi.
  const int wanted = columns + GetSystemMetrics(SM_CXVSCROLL) + Scaled(8, m_nDpi);
  const HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  const RECT work = info.rcWork;
  // The smallest width plus what the tree lacks for the columns, held within the work area. The
  // upper bound is itself raised to the smallest width, since std::clamp needs its bounds in order
  // even on a monitor smaller than the window.
  const int width =
      std::clamp<int>(m_oMinimum.cx + std::max<int>(0, wanted - treeRect.right), m_oMinimum.cx,
                      std::max<int>(m_oMinimum.cx, work.right - work.left));
  // Half as high again as the smallest size, within the same kind of bounds: 400 give 600.
  const int height = std::clamp<int>(m_oMinimum.cy * 3 / 2, m_oMinimum.cy,
                                     std::max<int>(m_oMinimum.cy, work.bottom - work.top));
  // Half of what is left goes before the window: a work area 1920 wide and a window of 1000 leave
  // 460 on each side.
  SetWindowPos(hwnd, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
  // Lets FitPlaceColumn widen the window for long labels until WM_EXITSIZEMOVE clears it. A
  // remembered place has returned above, so it does not set this.
  m_bSizedForLabels = true;
}

void WorkbenchWindow::GrowForLabels(int more) {
  // Only a first run's window grows, and only until the user sizes it: a size the user chose or
  // one remembered from before is kept.
  const HWND hwnd = Hwnd();
  if (!m_bSizedForLabels || more <= 0 || IsZoomed(hwnd))
    return;
  RECT frame;
  GetWindowRect(hwnd, &frame);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &info);
  const RECT work = info.rcWork;
  // A frame of 1000 with 200 more becomes 1200, but no wider than the work area. The window is
  // centred across again, while its top and height stay.
  const int width = std::min<int>(frame.right - frame.left + more, work.right - work.left);
  if (width <= frame.right - frame.left)
    return;
  SetWindowPos(hwnd, nullptr, work.left + (work.right - work.left - width) / 2, frame.top, width,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
}

// Places every control from its starting rectangle and the client area's growth since then, not
// from where it is now, so it can run any number of times without drift. With a client width of
// 600 at the start and 700 now, dx is 100: a kMoveX control shifts by 100 and a kGrowX one gets
// 100 wider.
void WorkbenchWindow::Layout() {
  const HWND hwnd = Hwnd();
  // WM_SIZE can come before OnInitDialog has made the status bar, and a minimised window has no
  // client area to lay out.
  if (hwnd == nullptr || m_hStatus == nullptr || IsIconic(hwnd))
    return;
  Send(m_hStatus, WM_SIZE);
  RECT client;
  GetClientRect(hwnd, &client);
  const int dx = client.right - m_oBaseClient.cx;
  const int dy = client.bottom - m_oBaseClient.cy;
  HDWP moves = BeginDeferWindowPos(static_cast<int>(m_vAnchored.size()));
  for (const Anchored& control : m_vAnchored) {
    RECT r = control.base;
    if (control.how & kMoveX)
      OffsetRect(&r, dx, 0);
    if (control.how & kCentreX)
      OffsetRect(&r, dx / 2, 0);
    if (control.how & kMoveY)
      OffsetRect(&r, 0, dy);
    if (control.how & kGrowX)
      r.right += dx;
    if (control.how & kGrowY)
      r.bottom += dy;
    // A failure makes the handle null. The moves that remain are then skipped, and
    // EndDeferWindowPos must not be called with it.
    if (moves != nullptr)
      moves = DeferWindowPos(moves, control.hwnd, nullptr, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (moves != nullptr)
    EndDeferWindowPos(moves);
  FitStatusParts();
  // Their place was computed from the search field, which may just have moved.
  HideSuggestions();
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Converts every stored measure from the old scale to the new one, so that 100 at 96 dpi become
// 150 at 144, then remakes font and pictures, and resizes the window last. The smallest size has
// to be converted before SetWindowPos, during which the system can ask for it through
// WM_GETMINMAXINFO. A zero or unchanged dpi does nothing.
void WorkbenchWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  const UINT old = m_nDpi;
  if (dpi == 0 || dpi == old)
    return;
  m_nDpi = dpi;
  const auto scale = [dpi, old](LONG v) {
    return static_cast<LONG>(MulDiv(v, static_cast<int>(dpi), static_cast<int>(old)));
  };
  for (Anchored& control : m_vAnchored)
    control.base = RECT{scale(control.base.left), scale(control.base.top),
                        scale(control.base.right), scale(control.base.bottom)};
  m_oBaseClient = SIZE{scale(m_oBaseClient.cx), scale(m_oBaseClient.cy)};
  m_oMinimum = SIZE{scale(m_oMinimum.cx), scale(m_oMinimum.cy)};
  for (std::size_t i = 0; i < kWorkbenchColumnCount; ++i) {
    m_vColumnWidths[i] = scale(m_vColumnWidths[i]);
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = m_vColumnHidden[i] ? 0 : m_vColumnWidths[i];
    Send(m_hHeader, HDM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  MakeFont();
  MakeImages();
  SetWindowPos(Hwnd(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // SetWindowPos sends no WM_SIZE when the size stays the same, but the controls must be placed
  // anew in either case.
  Layout();
}

void WorkbenchWindow::MakeFont() {
  // The template's font, at this monitor's scale: 8 points.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font = metrics.lfMessageFont;
  // A negative height means that of the characters, without the internal leading: 8 points are 11
  // pixels at 96 dpi and 16 at 144.
  font.lfHeight = -MulDiv(8, static_cast<int>(m_nDpi), 72);
  const HFONT made = CreateFontIndirectW(&font);
  if (made == nullptr)
    return;
  // Each child gets the new font before the old one is deleted, so none is left with a deleted
  // font. When no font could be made, the old one has stayed in use.
  for (HWND child = GetWindow(Hwnd(), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT))
    Send(child, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  if (m_hFont != nullptr)
    DeleteObject(m_hFont);
  m_hFont = made;
}

// Reads from the living window, so OnClose calls it before EndModal.
void WorkbenchWindow::SaveSettings() {
  const HWND hwnd = Hwnd();
  if (hwnd == nullptr)
    return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (GetWindowPlacement(hwnd, &placement)) {
    WorkbenchSettings::Placement saved;
    // The rectangle the window returns to, which stays the same while it is maximised.
    saved.normal = placement.rcNormalPosition;
    saved.maximised = placement.showCmd == SW_SHOWMAXIMIZED || IsZoomed(hwnd);
    saved.dpi = m_nDpi;
    m_oSettings.WritePlacement(saved);
  }
  WorkbenchSettings::Columns columns;
  columns.dpi = m_nDpi;
  columns.widths = m_vColumnWidths;
  columns.hidden = m_vColumnHidden;
  m_oSettings.WriteColumns(columns);
}

// Stored at once, so the list does not depend on how the program ends. An unchanged list is not
// written again.
void WorkbenchWindow::SetRecent(std::vector<std::string> recent) {
  if (recent == m_vRecent)
    return;
  m_vRecent = std::move(recent);
  m_oSettings.WriteRecent(m_vRecent);
}

void WorkbenchWindow::FillRecentMenu(HMENU menu) {
  // Takes the entry at position 0 each time, since the others move up after a removal.
  while (GetMenuItemCount(menu) > 0)
    DeleteMenu(menu, 0, MF_BYPOSITION);
  if (m_vRecent.empty()) {
    AppendMenuW(menu, MF_STRING | MF_GRAYED, ID_FILE_RECENT_NONE, L"(none)");
    return;
  }
  for (std::size_t i = 0; i < m_vRecent.size() && i < editor::kRecentMapsMax; ++i) {
    const std::wstring text = MessageText(editor::RecentMapLabel(i, m_vRecent[i]));
    // The index goes into the identifier, and OnCommand takes it out again to find the path in
    // m_vRecent.
    AppendMenuW(menu, MF_STRING, ID_FILE_RECENT_FIRST + i, text.c_str());
  }
}

// Called for each WM_INITMENUPOPUP, so labels, greying and ticks are worked out just before a menu
// is seen and nothing has to keep them current in between.
void WorkbenchWindow::UpdateMenus() {
  const HMENU bar = GetMenu(Hwnd());
  if (bar == nullptr || m_pDlg == nullptr)
    return;
  for (const MenuCommand& row : kMenuCommands) {
    const editor::CommandState state = editor::DescribeCommand(row.command, *m_pDlg);
    ModifyMenuW(bar, row.id, MF_BYCOMMAND | MF_STRING, row.id, MenuRow(state).c_str());
    EnableMenuItem(bar, row.id,
                   MF_BYCOMMAND | (state.enabled ? UINT{MF_ENABLED} : UINT{MF_GRAYED}));
  }
  for (std::size_t i = 0; i < kColumnCommands.size(); ++i)
    CheckMenuItem(bar, kColumnCommands[i],
                  MF_BYCOMMAND | (m_vColumnHidden[i + 1] ? UINT{MF_UNCHECKED} : UINT{MF_CHECKED}));
  // Found by position: File must stay the bar's first menu and Open Recent the second row in it.
  const HMENU file = GetSubMenu(bar, 0);
  if (file != nullptr)
    if (const HMENU recent = GetSubMenu(file, 1))
      FillRecentMenu(recent);
}

// Made anew for each use, with the menu bar's identifiers, so OnCommand serves both. The caller
// destroys it; null when it could not be made.
HMENU WorkbenchWindow::MakeContextMenu() {
  const HMENU menu = CreatePopupMenu();
  if (menu == nullptr)
    return nullptr;
  const auto add = [menu, this](UINT id, editor::CommandId command) {
    const editor::CommandState state = editor::DescribeCommand(command, *m_pDlg);
    AppendMenuW(menu, MF_STRING | (state.enabled ? UINT{MF_ENABLED} : UINT{MF_GRAYED}), id,
                MenuRow(state).c_str());
  };
  add(ID_EDIT_UNDO, editor::CommandId::Undo);
  add(ID_EDIT_REDO, editor::CommandId::Redo);
  add(ID_EDIT_REVERT, editor::CommandId::RevertPlace);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(ID_FILE_SAVE, editor::CommandId::Save);
  add(ID_FILE_SAVE_AS, editor::CommandId::SaveAs);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(ID_CATALOGUE_OPEN, editor::CommandId::OpenCatalogue);
  add(ID_CATALOGUE_RELOAD, editor::CommandId::ReloadCatalogue);
  return menu;
}

void WorkbenchWindow::OnContextMenu(HWND from, LPARAM position) {
  if (m_pTree == nullptr || from != m_pTree->Handle() || m_pPrompts->Busy())
    return;
  // Signed, since a monitor to the left of or above the main one has negative coordinates: a low
  // word of 0xFFF6 is -10.
  POINT at{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  // A position of -1 means that the keyboard asked. The menu then opens under the selected label,
  // or at the tree's lower left corner when nothing is selected or the row is out of view.
  if (position == -1) {
    RECT item{};
    const HTREEITEM handle = m_pTree->HandleOf(m_pTree->GetSelectedItem());
    std::memcpy(&item, &handle, sizeof handle);  // the message takes the item in the rectangle
    if (handle == nullptr || !Send(from, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item)))
      GetClientRect(from, &item);
    at = POINT{item.left, item.bottom};
    ClientToScreen(from, &at);
  } else {
    // A right click acts on the place under the pointer, as if it had been selected first.
    TVHITTESTINFO hit{};
    hit.pt = at;
    ScreenToClient(from, &hit.pt);
    Send(from, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    const editor::TreeItem item = m_pTree->ItemOf(hit.hItem);
    if (item != editor::kNoItem && item != m_pTree->GetSelectedItem())
      Command([&] { m_pDlg->SelectPlace(item); });
  }
  const HMENU menu = MakeContextMenu();
  if (menu == nullptr)
    return;
  // TPM_RETURNCMD gives the choice back instead of sending WM_COMMAND; 0 means that the menu was
  // left without one. The choice goes to OnCommand by hand below, once the menu is destroyed.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, Hwnd(), nullptr));
  DestroyMenu(menu);
  if (chosen != 0)
    OnCommand(MAKEWPARAM(chosen, 0), 0);
}

void WorkbenchWindow::OnDropFiles(HDROP drop) {
  std::wstring path;
  // The index 0xFFFFFFFF asks for the number of files. Several dropped at once leave the path
  // empty and nothing is opened.
  if (DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0) == 1) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    path.assign(length + 1, L'\0');
    DragQueryFileW(drop, 0, path.data(), length + 1);
    path.resize(length);
  }
  // Frees the drop's memory, so the path has been copied out before it.
  DragFinish(drop);
  if (!path.empty() && IsMapFileName(path))
    OpenMapPath(pw::Utf8FromWide(path));
}

// Once a close is under way, m_bEnding keeps a second one out. The settings are saved while the
// window still has a place to read, and the pending-changes window goes before the window that
// owns it.
void WorkbenchWindow::OnClose() {
  if (m_pDlg == nullptr || m_pPrompts->Busy() || m_bEnding)
    return;
  if (!m_pDlg->QueryClose())
    return;
  m_bEnding = true;
  SaveSettings();
  if (m_hPending != nullptr) {
    DestroyWindow(m_hPending);
    m_hPending = nullptr;
  }
  EndModal(IDCANCEL);
}

// Enters a suggestion, whether clicked or taken with Enter. A selection set by the program sends
// no CBN_SELCHANGE, so OnChangeTo has to be called here.
void WorkbenchWindow::PickEntry(int index) {
  if (index < 0 || index >= m_pList->Count() || !IsWindowEnabled(m_pList->Handle()))
    return;
  Command([&] {
    m_pList->SetCurSel(index);
    m_pDlg->OnChangeTo();
  });
}

// While the list is dropped nothing is written: the start row and the choice are noted, and
// kListClosed decides. Say it opens on row 3 and the user moves to row 7. Escape closes it without
// CBN_SELENDOK, and row 3 comes back; Enter sets m_bDropChosen, and row 7 is entered.
void WorkbenchWindow::OnListNotification(int code) {
  switch (code) {
    case CBN_DROPDOWN:
      m_bDropped = true;
      m_bDropChosen = false;
      m_nDropStart = m_pList->GetCurSel();
      HideSuggestions();
      break;
    case CBN_SELENDOK:
      if (m_bDropped)
        m_bDropChosen = true;
      break;
    case CBN_CLOSEUP:
      // The chosen row's ok and the close come in an order of the system's: both are in once
      // this posted message arrives.
      PostMessageW(Hwnd(), kListClosed, 0, 0);
      break;
    case CBN_SELCHANGE:
      if (m_bDropped) {
        // Moving in the dropped list writes nothing; what an entry's tooltip would say (its
        // note, why it cannot be written) shows in the status bar.
        const std::string tip = m_pList->EntryToolTip(m_pList->GetCurSel());
        if (!tip.empty())
          ShowStatusMessage(tip);
      }
      break;
    default:
      break;
  }
}

void WorkbenchWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Stands before the test for an open prompt, as OnClose makes that test itself.
  if (id == IDCANCEL) {  // Escape
    OnClose();
    return;
  }
  if (m_pPrompts->Busy())
    return;
  editor::COrvaneDlg& dlg = *m_pDlg;
  if (id >= ID_FILE_RECENT_FIRST && id < ID_FILE_RECENT_FIRST + 10) {
    const auto index = static_cast<std::size_t>(id - ID_FILE_RECENT_FIRST);
    // The path is copied, because OpenRecent can replace m_vRecent while it still uses its
    // argument.
    if (index < m_vRecent.size())
      OpenRecent(std::string(m_vRecent[index]));
    return;
  }
  switch (id) {
    case IDC_OPENMAP:
      if (code == BN_CLICKED)
        Command([&] { dlg.OnOpenMap(); });
      break;
    case IDC_SAVEMAP:
      if (code == BN_CLICKED)
        Command([&] { dlg.OnSaveMap(); });
      break;
    case IDC_COMPRESS:
      if (code == BN_CLICKED)
        Command([&] { dlg.OnCompress(); });
      break;
    case IDC_CHANGETO:
      // On the closed list an arrow key picks the next entry; the dropped list picks only
      // when a row is chosen (Enter or a click), and Escape leaves the place as it was.
      if (code == CBN_SELCHANGE && !m_bDropped && m_pList->IsUserPick(wParam, lParam))
        Command([&] { dlg.OnChangeTo(); });
      else
        OnListNotification(code);
      break;
    case IDC_FILTER:
      if (code == EN_CHANGE && !m_bSettingFilter)
        ApplyFilter();
      break;
    case IDC_ENTRYSEARCH:
      // A click on a suggestion takes the focus from the field. Hiding the list at that moment
      // would lose the click, so it stays when the focus went there.
      if (code == EN_CHANGE)
        UpdateSuggestions();
      else if (code == EN_KILLFOCUS && GetFocus() != m_hSuggestions)
        HideSuggestions();
      break;
    case IDC_SUGGESTIONS:
      if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
        const LRESULT row = Send(m_hSuggestions, LB_GETCURSEL);
        if (row >= 0 && static_cast<std::size_t>(row) < m_vSuggested.size()) {
          // Read before the field is emptied: that sends EN_CHANGE, upon which UpdateSuggestions
          // clears m_vSuggested.
          const int index = m_vSuggested[static_cast<std::size_t>(row)];
          HideSuggestions();
          SetWindowTextW(m_hSearch, L"");
          PickEntry(index);
          SetFocus(m_pList->Handle());
        }
      }
      break;
    case ID_FILE_OPEN:
      Command([&] { dlg.OnOpenMap(); });
      break;
    case ID_FILE_SAVE:
      Command([&] { dlg.OnSave(); });
      break;
    case ID_FILE_SAVE_AS:
      Command([&] { dlg.OnSaveAs(); });
      break;
    case ID_FILE_SAVE_PLAIN:
      Command([&] { dlg.OnSaveMap(); });
      break;
    case ID_FILE_COMPRESS:
      Command([&] { dlg.OnCompress(); });
      break;
    case ID_CATALOGUE_OPEN:
      Command([&] { dlg.OnOpenCatalogue(); });
      break;
    case ID_CATALOGUE_RELOAD:
      Command([&] { dlg.OnReloadCatalogue(); });
      break;
    case ID_FILE_EXPORT_PATCH:
      Command([&] { dlg.OnExportPatch(); });
      break;
    case ID_FILE_APPLY_PATCH:
      Command([&] { dlg.OnApplyPatch(); });
      break;
    case ID_FILE_QUIT:
      OnClose();
      break;
    case ID_EDIT_UNDO:
      Command([&] { dlg.OnUndo(); });
      break;
    case ID_EDIT_REDO:
      Command([&] { dlg.OnRedo(); });
      break;
    case ID_EDIT_REVERT:
      Command([&] { dlg.OnRevertPlace(); });
      break;
    case ID_EDIT_FIND:
      SetFocus(m_hFilter);
      // Selects the whole of the old filter, so that typing replaces it.
      Send(m_hFilter, EM_SETSEL, 0, -1);
      break;
    case ID_VIEW_PENDING:
      ShowPendingChanges();
      break;
    case ID_VIEW_COLUMN_OFFSET:
    case ID_VIEW_COLUMN_VALUE:
    case ID_VIEW_COLUMN_STATUS: {
      // ID_VIEW_COLUMN_VALUE is one past the first identifier and so gives kOffsetColumn + 1. The
      // hidden flag is then passed as the wanted shown state, which turns the column's state
      // round.
      const int column = id - ID_VIEW_COLUMN_OFFSET + kOffsetColumn;
      ShowColumn(column, m_vColumnHidden[static_cast<std::size_t>(column)]);
      break;
    }
    case ID_VIEW_EXPAND_ALL:
      for (editor::TreeItem r = m_pTree->GetRootItem(); r != editor::kNoItem;
           r = m_pTree->GetNextSibling(r))
        m_pTree->SetExpanded(r, true);
      break;
    case ID_VIEW_COLLAPSE_ALL:
      for (editor::TreeItem r = m_pTree->GetRootItem(); r != editor::kNoItem;
           r = m_pTree->GetNextSibling(r))
        m_pTree->SetExpanded(r, false);
      // The selected place may lie in a category that has just been closed. Expanding hides
      // nothing, so the case above needs no such call.
      Command([&] { dlg.OnShownPlacesChanged(); });
      break;
    case ID_VIEW_CATALOGUE_ORDER:
      m_pTree->SortByCatalogue();
      ShowSortMark();
      break;
    case ID_HELP_ABOUT:
      if (m_fnAboutBox)
        m_fnAboutBox(Hwnd(), MessageText(editor::AboutText(ModuleVersion(m_hInst))));
      break;
    default:
      break;
  }
}

// After a fill items is null and every place is measured; after a command that only changed labels
// it holds those places alone.
void WorkbenchWindow::FitPlaceColumn(const std::vector<editor::TreeItem>* items) {
  // Widened to the longest label, never narrowed, and never so far that the other columns
  // leave the tree.
  const HWND tree = m_pTree->Handle();
  const HDC dc = GetDC(tree);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(Send(tree, WM_GETFONT)));
  int widest = 0;
  const auto measure = [&](const std::string& bytes) {
    const std::wstring text = ShownText(bytes);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    widest = std::max<int>(widest, size.cx);
  };
  // A whole catalogue is measured from a table of each byte's width, made once, so a fill costs
  // one call to the system per byte value rather than one per place; the label the table finds
  // widest is then measured as the system draws it. A code page of more than a byte a character
  // has no such table: each label is measured.
  std::array<int, 256> widths{};
  CPINFO page{};
  const bool table = items == nullptr && GetCPInfo(CP_ACP, &page) && page.MaxCharSize == 1;
  if (table)
    for (std::size_t byte = 0; byte < widths.size(); ++byte) {
      const std::string one(1, static_cast<char>(byte));
      const std::wstring shown = ShownText(one);
      SIZE size{};
      if (!shown.empty() &&
          GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size))
        widths[byte] = size.cx;
    }
  std::string widestLabel;
  long widestEstimate = -1;
  const auto consider = [&](editor::TreeItem item) {
    std::string text = m_pTree->GetItemText(item).value_or(std::string());
    if (!table) {
      measure(text);
      return;
    }
    // The sum of the single bytes' widths is an estimate, as the system may set neighbouring
    // letters closer or wider. Bytes of 6 and 7 pixels give 13.
    long estimate = 0;
    for (const char c : text)
      estimate += widths[static_cast<unsigned char>(c)];
    if (estimate > widestEstimate) {
      widestEstimate = estimate;
      widestLabel = std::move(text);
    }
    // Capped at 1073741824, so that the width stays within an int and leaves room for the
    // additions below.
    widest = std::max<int>(widest, static_cast<int>(std::min<long>(estimate, 1L << 30)));
  };
  // Categories have no parent and are skipped, just as the other loop looks only at their
  // children: the columns are drawn for places.
  if (items != nullptr) {
    for (const editor::TreeItem item : *items)
      if (m_pTree->GetParentItem(item) != editor::kNoItem)
        consider(item);
  } else {
    for (editor::TreeItem r = m_pTree->GetRootItem(); r != editor::kNoItem;
         r = m_pTree->GetNextSibling(r))
      for (editor::TreeItem c = m_pTree->GetChildItem(r); c != editor::kNoItem;
           c = m_pTree->GetNextSibling(c))
        consider(c);
  }
  // The estimate is still -1 when no table was used or the tree holds no place; there is then no
  // label left to measure.
  if (widestEstimate >= 0)
    measure(widestLabel);
  SelectObject(dc, old);
  ReleaseDC(tree, dc);
  const auto indent = static_cast<int>(Send(tree, TVM_GETINDENT));
  // Room for the label, two levels of indent, the picture and a margin: at 96 dpi a text of 200
  // with an indent of 19 wants 200 + 38 + 28 = 266.
  const int wanted = widest + 2 * indent + Scaled(16 + 12, m_nDpi);
  int others = 0;
  for (std::size_t i = 1; i < kWorkbenchColumnCount; ++i)
    others += m_vColumnHidden[i] ? 0 : m_vColumnWidths[i];
  RECT client;
  GetClientRect(tree, &client);
  // Passes on what is missing after the other columns and a little air; zero or less changes
  // nothing. The client area is read again afterwards, since the window may have grown.
  GrowForLabels(wanted - (client.right - others - Scaled(8, m_nDpi)));
  GetClientRect(tree, &client);
  // At least the present width, which keeps the clamp's bounds in order and the column from
  // narrowing. At 96 dpi a client width of 700 with 350 for the others leaves 342: from a present
  // 220, a wanted 266 is granted, and a wanted 400 gets 342.
  const int room =
      std::max<int>(m_vColumnWidths[kPlaceColumn], client.right - others - Scaled(8, m_nDpi));
  const int width = std::clamp(wanted, m_vColumnWidths[kPlaceColumn], room);
  if (width == m_vColumnWidths[kPlaceColumn])
    return;
  m_vColumnWidths[kPlaceColumn] = width;
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  item.cxy = width;
  Send(m_hHeader, HDM_SETITEMW, kPlaceColumn, reinterpret_cast<LPARAM>(&item));
}

void WorkbenchWindow::ShowColumn(int column, bool shown) {
  if (column <= kPlaceColumn || column >= kWorkbenchColumnCount)
    return;
  const auto i = static_cast<std::size_t>(column);
  // Set before the header is told. The header reports the new width to OnNotify, which passes over
  // a hidden column, so the 0 does not replace the real width in m_vColumnWidths.
  m_vColumnHidden[i] = !shown;
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  item.cxy = shown ? m_vColumnWidths[i] : 0;
  Send(m_hHeader, HDM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
  InvalidateRect(m_pTree->Handle(), nullptr, TRUE);
}

void WorkbenchWindow::SortBy(int column) {
  // A second click on the same column turns its order round.
  const bool ascending =
      m_pTree->InCatalogueOrder() || m_pTree->SortColumn() != column || !m_pTree->SortAscending();
  // From the catalogue's order or from another column the first click sorts ascending, the next
  // descending, the third ascending again.
  m_pTree->Sort(column, ascending);
  ShowSortMark();
}

void WorkbenchWindow::ShowSortMark() {
  for (int i = 0; i < kWorkbenchColumnCount; ++i) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    // The format is read first, so that only the two arrow bits change and the rest of it stays.
    Send(m_hHeader, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (!m_pTree->InCatalogueOrder() && m_pTree->SortColumn() == i)
      item.fmt |= m_pTree->SortAscending() ? HDF_SORTUP : HDF_SORTDOWN;
    Send(m_hHeader, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

std::string WorkbenchWindow::ColumnText(editor::TreeItem item, int column) const {
  return m_pTree->ColumnText(item, column);
}

// The tree asks at each stage of its painting. For the whole, the answer is to ask again for each
// item; for an item, to ask again once it is painted; and only then are the columns drawn, over
// what the tree itself has drawn.
LRESULT WorkbenchWindow::DrawColumns(NMTVCUSTOMDRAW& draw) {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPOSTPAINT:
      break;
    default:
      return CDRF_DODEFAULT;
  }
  const auto handle = reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec);
  const editor::TreeItem item = m_pTree->ItemOf(handle);
  RECT place{};
  // The edges are taken from the header at each painting, so a dragged column needs no more than a
  // repaint.
  Send(m_hHeader, HDM_GETITEMRECT, kPlaceColumn, reinterpret_cast<LPARAM>(&place));
  RECT row = draw.nmcd.rc;
  RECT rest{place.right, row.top, row.right, row.bottom};
  // What of a long label runs past its column is covered: the columns are drawn over it.
  FillRect(draw.nmcd.hdc, &rest, GetSysColorBrush(COLOR_WINDOW));
  // A row without details keeps its cleared right part and gets no texts.
  const editor::PlaceDetails* details = m_pTree->DetailsOf(item);
  if (details == nullptr)
    return CDRF_DODEFAULT;
  SetBkMode(draw.nmcd.hdc, TRANSPARENT);
  SetTextColor(draw.nmcd.hdc, GetSysColor(COLOR_WINDOWTEXT));
  // The labels' font: the drawing context may hold another after the item's own painting.
  const HGDIOBJ font =
      SelectObject(draw.nmcd.hdc, reinterpret_cast<HGDIOBJ>(Send(m_pTree->Handle(), WM_GETFONT)));
  const int pad = Scaled(4, m_nDpi);
  for (int column = kOffsetColumn; column < kWorkbenchColumnCount; ++column) {
    if (m_vColumnHidden[static_cast<std::size_t>(column)])
      continue;
    RECT cell{};
    Send(m_hHeader, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&cell));
    // A column narrower than its two margins has no room left and draws nothing.
    RECT text{cell.left + pad, row.top, cell.right - pad, row.bottom};
    if (text.right <= text.left)
      continue;
    if (column == kStatusColumn && details->HasProblem() && m_hWarningIcon != nullptr) {
      // No higher than the row, and centred in it: a sign of 16 in a row of 20 starts 2 pixels
      // below the top.
      const int size = std::min<int>(Scaled(16, m_nDpi), row.bottom - row.top);
      DrawIconEx(draw.nmcd.hdc, text.left, row.top + (row.bottom - row.top - size) / 2,
                 m_hWarningIcon, size, size, 0, nullptr, DI_NORMAL);
      text.left += size + pad;
    }
    std::wstring shown = ShownText(ColumnText(item, column));
    DrawTextW(draw.nmcd.hdc, shown.c_str(), static_cast<int>(shown.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_LEFT);
  }
  // The device context belongs to the tree, so the font it came with is put back.
  SelectObject(draw.nmcd.hdc, font);
  return CDRF_DODEFAULT;
}

// Draws one row of the dropped list or the closed list's field. An itemID of -1 means that there
// is no entry, and only the background and, if asked for, the focus frame are drawn.
void WorkbenchWindow::DrawListEntry(const DRAWITEMSTRUCT& draw) {
  const HDC dc = draw.hDC;
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  const bool disabled = (draw.itemState & ODS_DISABLED) != 0;
  FillRect(dc, &draw.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (draw.itemID != static_cast<UINT>(-1)) {
    const int index = static_cast<int>(draw.itemID);
    std::wstring text = ShownText(m_pList->GetText(index));
    // Greyed but still selectable: the user may pick it and is told why it writes nothing.
    const bool unusable = !m_pList->UnusableReason(index).empty();
    // A disabled list is grey throughout. An unusable entry is grey only while it is not selected;
    // selected, it has the highlight's own text colour.
    int colour = selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    if (disabled || (unusable && !selected))
      colour = COLOR_GRAYTEXT;
    SetTextColor(dc, GetSysColor(colour));
    SetBkMode(dc, TRANSPARENT);
    RECT rect = draw.rcItem;
    rect.left += Scaled(2, m_nDpi);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (draw.itemState & ODS_FOCUS)
    DrawFocusRect(dc, &draw.rcItem);
}

INT_PTR WorkbenchWindow::OnNotify(NMHDR& header) {
  if (m_pTree == nullptr)
    return FALSE;
  // A dialog procedure's return value says only whether it dealt with the message; the answer for
  // the control goes through DWLP_MSGRESULT.
  const auto result = [this](LRESULT value) {
    SetWindowLongPtrW(Hwnd(), DWLP_MSGRESULT, value);
    return TRUE;
  };
  // Painting and tooltips come before any test for an open prompt, because the window behind it is
  // still drawn.
  if (header.hwndFrom == m_pTree->Handle() && header.code == NM_CUSTOMDRAW)
    return result(DrawColumns(reinterpret_cast<NMTVCUSTOMDRAW&>(header)));
  if (m_pTree->AnswerInfoTip(header)) {
    // A label the Place column cuts is given whole, first, in its tooltip.
    auto& request = reinterpret_cast<NMTVGETINFOTIPW&>(header);
    RECT label{};
    std::memcpy(&label, &request.hItem, sizeof request.hItem);
    RECT place{};
    Send(m_hHeader, HDM_GETITEMRECT, kPlaceColumn, reinterpret_cast<LPARAM>(&place));
    if (request.pszText != nullptr && request.cchTextMax > 0 &&
        Send(m_pTree->Handle(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)) &&
        label.right > place.right) {
      // Put together in full before the copy, since the buffer it goes into also holds the tooltip
      // text it ends with.
      const std::wstring whole =
          ShownText(m_pTree->GetItemText(m_pTree->ItemOf(request.hItem)).value_or(std::string())) +
          L"\n" + std::wstring(request.pszText);
      // One character is kept for the terminator: a buffer of 80 takes 79, and what goes beyond is
      // cut off.
      const std::size_t length =
          std::min(whole.size(), static_cast<std::size_t>(request.cchTextMax) - 1);
      std::copy_n(whole.data(), length, request.pszText);
      request.pszText[length] = L'\0';
    }
    return TRUE;
  }
  m_pTree->NoteExpanded(header);
  // Only a closing matters here, as an opening hides nothing. Both the wide and the narrow code
  // are accepted, since which of them a control sends depends on its parent.
  if (header.hwndFrom == m_pTree->Handle() &&
      (header.code == TVN_ITEMEXPANDEDW || header.code == TVN_ITEMEXPANDEDA) &&
      (reinterpret_cast<const NMTREEVIEWW&>(header).action & TVE_COLLAPSE) != 0 &&
      !m_pPrompts->Busy()) {
    // A category closed over the selected place leaves it out of sight.
    Command([this] { m_pDlg->OnShownPlacesChanged(); });
    return FALSE;
  }
  if (header.hwndFrom == m_hHeader) {
    switch (header.code) {
      case HDN_ITEMCHANGEDW:
      case HDN_ITEMCHANGEDA: {
        // A changed width arrives here whether the user dragged it or the program set it. Neither
        // a hidden column nor a width of 0 is noted, so the width to come back to is kept.
        const auto& change = reinterpret_cast<const NMHEADERW&>(header);
        if (change.pitem != nullptr && (change.pitem->mask & HDI_WIDTH) != 0 && change.iItem >= 0 &&
            change.iItem < kWorkbenchColumnCount) {
          const auto i = static_cast<std::size_t>(change.iItem);
          if (!m_vColumnHidden[i] && change.pitem->cxy > 0)
            m_vColumnWidths[i] = change.pitem->cxy;
        }
        InvalidateRect(m_pTree->Handle(), nullptr, TRUE);
        return FALSE;
      }
      case HDN_BEGINTRACKW:
      case HDN_BEGINTRACKA: {
        // A hidden column stays hidden until the View menu shows it.
        const auto& change = reinterpret_cast<const NMHEADERW&>(header);
        const bool hidden = change.iItem >= 0 && change.iItem < kWorkbenchColumnCount &&
                            m_vColumnHidden[static_cast<std::size_t>(change.iItem)];
        // TRUE refuses the drag, FALSE lets it begin.
        return result(hidden ? TRUE : FALSE);
      }
      case HDN_ITEMCLICKW:
      case HDN_ITEMCLICKA:
        if (!m_pPrompts->Busy())
          SortBy(reinterpret_cast<const NMHEADERW&>(header).iItem);
        return TRUE;
      default:
        return FALSE;
    }
  }
  // What follows would change the editor's selection, so an open prompt stops it.
  if (m_pPrompts->Busy())
    return FALSE;
  if (const std::optional<editor::TreeItem> item = m_pTree->UserSelection(header)) {
    Command([&] { m_pDlg->OnItemSelected(*item); });
    return result(0);
  }
  return FALSE;
}

// Runs on each change of the filter field and, out of Command, after a fresh fill. It calls the
// logic directly and not through Command, which may be the caller.
void WorkbenchWindow::ApplyFilter() {
  m_pTree->Filter(pw::AnsiFromWide(WindowString(m_hFilter)));
  // A selected place the filter now hides is selected no longer.
  if (!m_pPrompts->Busy())
    m_pDlg->OnShownPlacesChanged();
}

// Looks for the entries that match the search and lists them. For each row m_vSuggested holds the
// entry's index in the Change To list; the two are emptied and filled together, because OnCommand
// and FieldProc find the entry by its row. An empty field or a disabled list gives no suggestions.
void WorkbenchWindow::UpdateSuggestions() {
  const std::string needle = pw::AnsiFromWide(WindowString(m_hSearch));
  m_vSuggested.clear();
  // Drawing is off while the rows are added one by one, and on again before the list is placed.
  Send(m_hSuggestions, WM_SETREDRAW, FALSE);
  Send(m_hSuggestions, LB_RESETCONTENT);
  if (!needle.empty() && IsWindowEnabled(m_pList->Handle())) {
    const int count = m_pList->Count();
    for (int i = 0; i < count; ++i) {
      const std::string text = m_pList->GetText(i);
      if (!editor::ChoiceMatchesSearch(needle, text))
        continue;
      m_vSuggested.push_back(i);
      const std::wstring shown = ShownText(text);
      Send(m_hSuggestions, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
  }
  Send(m_hSuggestions, WM_SETREDRAW, TRUE);
  if (m_vSuggested.empty()) {
    HideSuggestions();
    return;
  }
  // Above the search field, as wide as the list and the field together, at most a dozen rows.
  RECT field;
  GetWindowRect(m_hSearch, &field);
  RECT list;
  GetWindowRect(m_pList->Handle(), &list);
  MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&field), 2);
  MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&list), 2);
  const auto rowHeight = static_cast<int>(Send(m_hSuggestions, LB_GETITEMHEIGHT));
  // All matches are in the list; the limit concerns its height only, and the others are reached by
  // scrolling. Five rows of 13 pixels and two borders of 1 make 67.
  const int rows = std::min<int>(kSuggestionsAtMost, static_cast<int>(m_vSuggested.size()));
  const int height = rows * rowHeight + 2 * GetSystemMetrics(SM_CYBORDER);
  // With too little room above the field, the list starts at the client area's top and reaches
  // down over the field.
  const int top = std::max<int>(0, field.top - height);
  SetWindowPos(m_hSuggestions, HWND_TOP, list.left, top, field.right - list.left, height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void WorkbenchWindow::HideSuggestions() {
  if (m_hSuggestions != nullptr && IsWindowVisible(m_hSuggestions))
    ShowWindow(m_hSuggestions, SW_HIDE);
}

void WorkbenchWindow::ShowStatus(const editor::StatusTexts& texts) {
  // Kept, since FitStatusParts measures these texts again on every resize and StatusText answers
  // from them.
  m_oStatusTexts = texts;
  const std::array<const std::string*, 3> parts = {&texts.catalogue, &texts.counts, &texts.form};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::wstring shown = MessageText(*parts[i]);
    Send(m_hStatus, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(shown.c_str()));
    if (i == 0)
      Send(m_hStatus, SB_SETTIPTEXTW, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  FitStatusParts();
}

void WorkbenchWindow::FitStatusParts() {
  if (m_hStatus == nullptr)
    return;
  RECT client;
  GetClientRect(m_hStatus, &client);
  const HDC dc = GetDC(m_hStatus);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(Send(m_hStatus, WM_GETFONT)));
  const auto width = [dc, this](const std::string& text) {
    const std::wstring shown = MessageText(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    // An empty text gets no room at all, not even the margin.
    return text.empty() ? 0 : size.cx + Scaled(16, m_nDpi);
  };
  // The last part also has the size grip in it, for which a scroll bar's width is allowed.
  const int grip = GetSystemMetrics(SM_CXVSCROLL);
  const int form = width(m_oStatusTexts.form) + grip;
  const int counts = width(m_oStatusTexts.counts);
  SelectObject(dc, old);
  ReleaseDC(m_hStatus, dc);
  // The catalogue's path yields its room first; the whole of it is in the tooltip.
  std::array<int, 3> edges = {std::max(0, static_cast<int>(client.right) - form - counts),
                              std::max(0, static_cast<int>(client.right) - form), -1};
  // Each part is given by its right edge, -1 being the end of the bar: a bar of 600 with 120 for
  // the form and 100 for the counts has the edges 380, 480 and -1. On a bar too narrow for them
  // the first two stop at 0, as -1 would mean the end.
  Send(m_hStatus, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void WorkbenchWindow::ShowStatusMessage(std::string_view text) {
  m_strStatusMessage = std::string(text);
  const std::wstring shown = MessageText(text);
  // Simple mode shows one text across the bar and leaves the parts as they are underneath, so they
  // are back as soon as it ends. Setting a timer that is already running starts it afresh: a
  // second message has its full eight seconds.
  Send(m_hStatus, SB_SIMPLE, TRUE);
  Send(m_hStatus, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(shown.c_str()));
  SetTimer(Hwnd(), kStatusTimer, kStatusMessageMs, nullptr);
}

// A negative part asks for the passing message, which is empty again once the timer has taken it
// off the bar.
std::string WorkbenchWindow::StatusText(int part) const {
  if (part < 0)
    return Send(m_hStatus, SB_ISSIMPLE) ? m_strStatusMessage : std::string();
  switch (part) {
    case 0:
      return m_oStatusTexts.catalogue;
    case 1:
      return m_oStatusTexts.counts;
    case 2:
      return m_oStatusTexts.form;
    default:
      return {};
  }
}

void WorkbenchWindow::ShowPendingChanges() {
  // Made on first use. Closing it only hides it, so later calls find it with its columns as they
  // were.
  if (m_hPending == nullptr) {
    m_hPending = CreateDialogParamW(m_hInst, MAKEINTRESOURCEW(IDD_PENDING_CHANGES), Hwnd(),
                                    PendingProc, reinterpret_cast<LPARAM>(this));
    if (m_hPending == nullptr)
      return;
    const HWND list = GetDlgItem(m_hPending, IDC_PENDING_LIST);
    Send(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const std::array<const wchar_t*, 4> names = {L"Place", L"Offset", L"From", L"To"};
    const std::array<int, 4> widths = {150, 80, 160, 160};
    for (std::size_t i = 0; i < names.size(); ++i) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = const_cast<wchar_t*>(names[i]);
      column.cx = Scaled(widths[i], m_nDpi);
      Send(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
  }
  // Filled before it shows, since Command leaves a hidden one out of date.
  FillPendingChanges();
  ShowWindow(m_hPending, SW_SHOW);
  SetActiveWindow(m_hPending);
}

void WorkbenchWindow::FillPendingChanges() {
  if (m_hPending == nullptr)
    return;
  const HWND list = GetDlgItem(m_hPending, IDC_PENDING_LIST);
  const std::vector<editor::COrvaneDlg::PendingChange> rows = m_pDlg->PendingChanges();
  Send(list, LVM_DELETEALLITEMS);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const editor::COrvaneDlg::PendingChange& change = rows[r];
    // The messages below hand the control pointers into these strings, so they must live until the
    // row is complete; the control makes its own copy of the text.
    const std::array<std::wstring, 4> cells = {ShownText(change.place),
                                               ShownText(editor::OffsetText(change.offset)),
                                               ShownText(change.from), ShownText(change.to)};
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = static_cast<int>(r);
    row.pszText = const_cast<wchar_t*>(cells[0].c_str());
    // The place travels with its row, so PendingProc can select it without looking at the texts.
    row.lParam = static_cast<LPARAM>(change.item);
    // The control reports where the row went. The other cells use that index and not r, as the two
    // need not agree.
    const auto at =
        static_cast<int>(Send(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)));
    for (int c = 1; c < 4; ++c) {
      LVITEMW cell{};
      cell.iSubItem = c;
      cell.pszText = const_cast<wchar_t*>(cells[static_cast<std::size_t>(c)].c_str());
      Send(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&cell));
    }
  }
  SetDlgItemTextW(m_hPending, IDC_PENDING_SUMMARY,
                  MessageText(editor::PendingChangesSummary(rows.size())).c_str());
}

// Being static, it gets the window's object through the lParam of WM_INITDIALOG and keeps it in
// DWLP_USER. Messages that arrive before that find null there and are left to the default
// handling.
INT_PTR CALLBACK WorkbenchWindow::PendingProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return TRUE;
  }
  auto* self = reinterpret_cast<WorkbenchWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (self == nullptr)
    return FALSE;
  switch (message) {
    case WM_COMMAND:
      // Escape arrives as IDCANCEL. Hiding the window instead of destroying it keeps m_hPending
      // valid for the next time.
      if (LOWORD(wParam) == IDCANCEL) {
        ShowWindow(hwnd, SW_HIDE);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);
      return TRUE;
    case WM_SIZE: {
      RECT client;
      GetClientRect(hwnd, &client);
      const HWND list = GetDlgItem(hwnd, IDC_PENDING_LIST);
      RECT rect;
      GetWindowRect(list, &rect);
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
      // The left margin is kept on the right and at the bottom as well: with the list at 7 and a
      // client width of 400, the list gets 386.
      SetWindowPos(list, nullptr, rect.left, rect.top, client.right - 2 * rect.left,
                   client.bottom - rect.top - rect.left, SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (header.idFrom != IDC_PENDING_LIST)
        return FALSE;
      // A row chosen (a click or Enter) selects its place, as a click in the tree would.
      if (header.code == NM_CLICK || header.code == LVN_ITEMACTIVATE) {
        const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
        LVITEMW row{};
        row.mask = LVIF_PARAM;
        row.iItem = activate.iItem;
        // When the notification names no row the selected one is taken, and without a selection
        // nothing happens.
        if (row.iItem < 0)
          row.iItem = static_cast<int>(
              Send(header.hwndFrom, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        if (row.iItem >= 0 &&
            Send(header.hwndFrom, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row))) {
          // Read out before Command runs, because Command fills this list again and the row may be
          // gone afterwards.
          const auto item = static_cast<editor::TreeItem>(row.lParam);
          self->Command([self, item] { self->m_pDlg->SelectPlace(item); });
        }
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Sees the messages of the two text fields, the Change To list and the tree before the controls
// do. hook.Next hands a message on; a return without it keeps the message from the control. It
// runs from the moment of attaching, before m_pList and m_pTree exist, so those are tested before
// use.
LRESULT WorkbenchWindow::FieldProc(const ControlHook& hook, HWND hwnd, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
  auto* self = static_cast<WorkbenchWindow*>(hook.Data());
  const bool field = hwnd == self->m_hFilter || hwnd == self->m_hSearch;
  // IsDialogMessageW asks this before it acts on a key. DLGC_WANTMESSAGE claims the key for the
  // field; without it Escape would become the window's Cancel and Enter the default button's, and
  // neither would reach the WM_KEYDOWN branch below.
  if (field && message == WM_GETDLGCODE && lParam != 0) {
    // Escape empties a field that holds text (elsewhere it is the window's Cancel); in the
    // search, Enter enters what it holds and the arrows work the suggestions.
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
      const bool hasText = GetWindowTextLengthW(hwnd) > 0;
      const bool suggesting = hwnd == self->m_hSearch && IsWindowVisible(self->m_hSuggestions);
      if ((msg->wParam == VK_ESCAPE && hasText) ||
          (hwnd == self->m_hSearch && msg->wParam == VK_RETURN && hasText) ||
          (suggesting &&
           (msg->wParam == VK_RETURN || msg->wParam == VK_DOWN || msg->wParam == VK_UP)))
        return hook.Next(hwnd, message, wParam, lParam) | DLGC_WANTMESSAGE;
    }
  }
  if (field && message == WM_KEYDOWN) {
    if (wParam == VK_ESCAPE && GetWindowTextLengthW(hwnd) > 0) {
      SetWindowTextW(hwnd, L"");
      return 0;
    }
    if (hwnd == self->m_hSearch && IsWindowVisible(self->m_hSuggestions)) {
      const auto rows = static_cast<int>(Send(self->m_hSuggestions, LB_GETCOUNT));
      const auto row = static_cast<int>(Send(self->m_hSuggestions, LB_GETCURSEL));
      if (wParam == VK_DOWN || wParam == VK_UP) {
        // Stays within the rows: of 5 rows, Down from row 4 stays on 4. With nothing selected row
        // is -1, and Down as well as Up goes to 0.
        const int next = wParam == VK_DOWN ? std::min(rows - 1, row + 1) : std::max(0, row - 1);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so moving by key picks nothing; a click does send
        // it, and OnCommand picks the entry.
        Send(self->m_hSuggestions, LB_SETCURSEL, static_cast<WPARAM>(next));
        return 0;
      }
      // Without a chosen row, Enter goes on to the test for an identifier below.
      if (wParam == VK_RETURN && row >= 0 &&
          static_cast<std::size_t>(row) < self->m_vSuggested.size()) {
        // Taken out first, as emptying the field clears m_vSuggested through EN_CHANGE.
        const int index = self->m_vSuggested[static_cast<std::size_t>(row)];
        self->HideSuggestions();
        SetWindowTextW(hwnd, L"");
        self->PickEntry(index);
        SetFocus(self->m_pList->Handle());
        return 0;
      }
    }
    if (hwnd == self->m_hSearch && wParam == VK_RETURN) {
      // A raw identifier entered there is written as such: a way to try an item no catalogue
      // names. Anything else entered is only a search.
      const std::optional<std::uint32_t> identifier =
          editor::ParseIdentifierEntry(pw::AnsiFromWide(WindowString(hwnd)));
      // A text that is no identifier stays in the field, so the search can go on.
      if (identifier) {
        self->HideSuggestions();
        self->Command([self, identifier] { self->m_pDlg->OnChangeToIdentifier(*identifier); });
        SetWindowTextW(hwnd, L"");
      }
      return 0;
    }
  }
  if (field && message == WM_PAINT && GetWindowTextLengthW(hwnd) == 0 && GetFocus() != hwnd) {
    // The cue: what the empty field is for, greyed, gone once it has the focus.
    const LRESULT painted = hook.Next(hwnd, message, wParam, lParam);
    const HDC dc = GetDC(hwnd);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(Send(hwnd, WM_GETFONT)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT client;
    GetClientRect(hwnd, &client);
    client.left += Scaled(2, self->m_nDpi);
    const wchar_t* cue = hwnd == self->m_hFilter ? L"Filter places (Ctrl+F)" : L"Search entries";
    DrawTextW(dc, cue, -1, &client, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return painted;
  }
  // Gaining or losing the focus decides whether the cue shows, so the field has to be painted
  // again.
  if (field && (message == WM_SETFOCUS || message == WM_KILLFOCUS))
    InvalidateRect(hwnd, nullptr, TRUE);
  if (field && message == WM_CHAR && (wParam == VK_ESCAPE || wParam == VK_RETURN))
    return 0;  // no beep for the keys taken above
  // Printable characters only: control characters, 0x7F and anything typed with Ctrl go on to the
  // list.
  if (self->m_pList != nullptr && hwnd == self->m_pList->Handle() && message == WM_CHAR &&
      wParam >= 0x20 && wParam != 0x7F && (GetKeyState(VK_CONTROL) & 0x8000) == 0) {
    // Typing on the list searches it instead of jumping to an entry, which would write.
    if (self->m_bDropped)
      Send(hwnd, CB_SHOWDROPDOWN, FALSE);
    const wchar_t typed[2] = {static_cast<wchar_t>(wParam), L'\0'};
    SetFocus(self->m_hSearch);
    // This sends EN_CHANGE, so the suggestions for the first letter appear at once.
    SetWindowTextW(self->m_hSearch, typed);
    // Puts the caret behind the letter, so that the next one is added to it.
    Send(self->m_hSearch, EM_SETSEL, 1, 1);
    return 0;
  }
  if (self->m_pTree != nullptr && hwnd == self->m_pTree->Handle() && message == WM_PAINT &&
      self->m_pTree->Empty() && !self->m_pTree->EmptyText().empty()) {
    // The empty tree says why it is empty: no catalogue, and where it was looked for.
    const LRESULT painted = hook.Next(hwnd, message, wParam, lParam);
    const HDC dc = GetDC(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    InflateRect(&client, -Scaled(12, self->m_nDpi), -Scaled(12, self->m_nDpi));
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(Send(hwnd, WM_GETFONT)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    const std::wstring text = MessageText(self->m_pTree->EmptyText());
    // DT_VCENTER works for a single line only, so the wrapped text is measured on a copy and moved
    // down by half of what is left: 60 of text in a height of 300 starts 120 lower. A text higher
    // than the tree starts at the top.
    RECT measured = client;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
              DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    const int height = measured.bottom - measured.top;
    client.top += std::max(0, static_cast<int>(client.bottom - client.top - height) / 2);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
              DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return painted;
  }
  return hook.Next(hwnd, message, wParam, lParam);
}

// TRUE means that the message is dealt with. Messages already come while the template's controls
// are being made, so those that need the editor's logic test m_pDlg first.
INT_PTR WorkbenchWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;  // the focus goes to the first tab stop, "Open Map"
    case WM_QUERYDRAGICON:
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
      OnClose();
      return TRUE;
    case WM_SIZE:
      Layout();
      return TRUE;
    case WM_EXITSIZEMOVE:
      m_bSizedForLabels = false;  // the user sized or moved it: it stays as they left it
      return TRUE;
    case WM_GETMINMAXINFO:
      // Zero until OnInitDialog has measured it; until then the system's own limits apply.
      if (m_oMinimum.cx > 0) {
        auto& info = *reinterpret_cast<MINMAXINFO*>(lParam);
        info.ptMinTrackSize = POINT{m_oMinimum.cx, m_oMinimum.cy};
      }
      return TRUE;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return TRUE;
    case WM_INITMENUPOPUP:
      UpdateMenus();
      return TRUE;
    case WM_TIMER:
      if (wParam == kStatusTimer) {
        // A timer goes on repeating, so it is stopped the first time it fires.
        KillTimer(Hwnd(), kStatusTimer);
        Send(m_hStatus, SB_SIMPLE, FALSE);
      }
      return TRUE;
    case kListClosed:
      // The flag is cleared first, so that anything handled while OnChangeTo runs sees the list as
      // closed. A close without a choice puts the row from CBN_DROPDOWN back.
      if (m_bDropped) {
        m_bDropped = false;
        if (m_bDropChosen)
          Command([this] { m_pDlg->OnChangeTo(); });
        else if (m_pList->GetCurSel() != m_nDropStart)
          m_pList->SetCurSel(m_nDropStart);
      }
      return TRUE;
    case WM_MEASUREITEM: {
      auto& measure = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (measure.CtlID != IDC_CHANGETO)
        return FALSE;
      // Asked while the template makes the list; OnInitDialog sets the heights from the font
      // afterwards.
      measure.itemHeight = static_cast<UINT>(Scaled(16, m_nDpi));
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto& draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (draw.CtlID != IDC_CHANGETO || m_pList == nullptr)
        return FALSE;
      DrawListEntry(draw);
      return TRUE;
    }
    // wParam is false when the session goes on after all. When it does end, the process may be
    // stopped without a WM_CLOSE, so the settings are saved here.
    case WM_ENDSESSION:
      if (wParam)
        SaveSettings();
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- The program ----------------------------------------------------------------------------

int RunWorkbench(HINSTANCE instance) {
  // Before anything can change it.
  const std::string startDir = platform::Os().CurrentDirectory();

  // Registers the window classes of the tree, the header, the status bar and the lists. This has
  // to come first, as a dialog with a control of an unknown class cannot be created.
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                   ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES;
  InitCommonControlsEx(&controls);

  // Declared before the window, which keeps a reference to it, and so destroyed after it.
  SystemDialogs dialogs;
  const StartRequest request = ReadCommandLine(GetCommandLineW());
  if (request.kind == StartRequest::Kind::TooMany) {
    dialogs.Message(nullptr, "Name at most one map file to open.");
    return 2;
  }
  WorkbenchWindow window(instance, startDir, dialogs);
  if (!window.Create())
    return 1;
  if (startDir.empty())
    dialogs.Message(window.Hwnd(),
                    "The working directory cannot be read; catalogues are looked for beside the "
                    "maps only.");
  // Opened only after the window is shown, so any prompt about the map has a visible window behind
  // it.
  if (request.kind == StartRequest::Kind::Open)
    window.OpenMapPath(request.path);
  return window.Run();
}

}  // namespace orvane::ui::win32
