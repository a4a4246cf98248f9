// The patch dialogs over Win32 (see win32_patch_dialogs.h).
#include "ui/win32/win32_patch_dialogs.h"

#include <commctrl.h>

#include <string_view>

#include "editor/window_texts.h"
#include "platform/win32/text_win32.h"
#include "ui/win32/win32_prompts.h"

namespace orvane::ui::win32 {
namespace {

namespace pw = orvane::platform::win32;

// Builds two dialogs in memory and runs them: one takes a patch's title and notes, the other shows
// a patch's changes row by row and offers to apply them. A template function fills a
// DialogTemplate, Run or Create hands it to the system with the box object as parameter, and the
// dialog procedure keeps that pointer in the window's DWLP_USER slot. The OK or Cancel command
// then reaches End, which stores the answer in the object before it closes the window. Run returns
// that answer itself; after Create the caller reads it through Answer. A box must outlive its
// window, which holds a plain pointer to it.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;

// A dialog template in memory: the header, the font, then each control, every part on the
// DWORD boundaries the system reads them at.
class DialogTemplate {
 public:
  // Writes the parts in the fixed order of a DLGTEMPLATE, which has no field names or offsets to
  // correct a slip: style, extended style, control count, four coordinates, menu, class, title,
  // font. The class adds DS_SETFONT itself because the constructor always writes the point size
  // and face name; without the flag those words would be read as the first control.
  DialogTemplate(DWORD style, short cx, short cy, std::wstring_view title) {
    Dword(style | DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    Dword(0);
    m_vWords.push_back(0);  // the number of controls, counted as they are added
    for (const short n : {short{0}, short{0}, cx, cy})
      m_vWords.push_back(static_cast<WORD>(n));
    m_vWords.push_back(0);  // no menu
    m_vWords.push_back(0);  // the standard dialog class
    String(title);
    m_vWords.push_back(8);
    String(L"MS Shell Dlg");
  }
  // Appends one control. A class is given either as a system atom or, when className is set, by
  // name, in which case atom is ignored. The order of calls is the order of the controls in the
  // dialog, and so the tab order too.
  void Control(DWORD style, short x, short y, short cx, short cy, int id, WORD atom,
               std::wstring_view text, const wchar_t* className = nullptr) {
    // Each control has to start on a DWORD boundary, which is an even index in a vector of WORDs.
    // The details dialog's header takes 47 words (9 fixed, 2 for menu and class, 22 for the title,
    // 1 for the size, 13 for the font), so one zero is added and its first control starts at word
    // 48.
    if (m_vWords.size() % 2 != 0)
      m_vWords.push_back(0);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    for (const short n : {x, y, cx, cy})
      m_vWords.push_back(static_cast<WORD>(n));
    // The labels' id of -1 is stored as 0xFFFF.
    m_vWords.push_back(static_cast<WORD>(id));
    if (className != nullptr) {
      String(className);
    } else {
      // 0xFFFF tells the system that a class atom follows rather than the letters of a class name.
      m_vWords.push_back(0xFFFF);
      m_vWords.push_back(atom);
    }
    String(text);
    m_vWords.push_back(0);  // no creation data
    // Word 4 is the control count: the style and the extended style take two words each before it.
    // The constructor left it at zero.
    ++m_vWords[4];
  }
  // The pointer leads into the vector, so it holds only while this object lives and no further
  // control is added.
  const DLGTEMPLATE* Get() const {
    return static_cast<const DLGTEMPLATE*>(static_cast<const void*>(m_vWords.data()));
  }

 private:
  void Dword(DWORD value) {
    // Low word first, as a little-endian DWORD lies in memory.
    m_vWords.push_back(LOWORD(value));
    m_vWords.push_back(HIWORD(value));
  }
  void String(std::wstring_view text) {
    for (const wchar_t c : text)
      m_vWords.push_back(static_cast<WORD>(c));
    m_vWords.push_back(0);
  }
  std::vector<WORD> m_vWords;
};

// Each label stands directly before its edit field, because a label's access key moves the focus
// to the next control that can take it: Alt+T reaches the title, Alt+N the notes. ES_WANTRETURN
// makes Enter start a new line in the notes instead of pressing OK.
DialogTemplate DetailsTemplate() {
  DialogTemplate t(DS_CENTER, 260, 150, L"Export Edits as Patch");
  t.Control(SS_LEFT, 7, 9, 40, 10, -1, kStaticAtom, L"&Title:");
  t.Control(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 7, 203, 13, kPatchTitleEdit, kEditAtom,
            L"");
  t.Control(SS_LEFT, 7, 27, 40, 10, -1, kStaticAtom, L"&Notes:");
  t.Control(ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 50,
            25, 203, 96, kPatchNotesEdit, kEditAtom, L"");
  t.Control(BS_DEFPUSHBUTTON | WS_TABSTOP, 149, 128, 50, 15, IDOK, kButtonAtom, L"OK");
  t.Control(BS_PUSHBUTTON | WS_TABSTOP, 203, 128, 50, 15, IDCANCEL, kButtonAtom, L"Cancel");
  return t;
}

// The default button follows canApply: with nothing to apply, Enter presses the cancelling button,
// which is then labelled Close. The list has no system atom, so it is given by its class name and
// the atom argument stays 0.
DialogTemplate PreviewTemplate(const std::wstring& title, bool canApply) {
  DialogTemplate t(DS_CENTER, 380, 200, title);
  t.Control(SS_LEFT, 7, 7, 366, 26, kPatchPreviewSummary, kStaticAtom, L"");
  t.Control(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 36, 366,
            138, kPatchPreviewList, 0, L"", WC_LISTVIEWW);
  t.Control((canApply ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP, 269, 179, 50, 15, IDOK,
            kButtonAtom, L"&Apply");
  t.Control((canApply ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON) | WS_TABSTOP, 323, 179, 50, 15, IDCANCEL,
            kButtonAtom, canApply ? L"Cancel" : L"Close");
  return t;
}

std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  // One character more than the length, for the NUL that GetWindowTextW writes. The resize below
  // cuts the text back to the count really copied, which may be smaller than the length announced,
  // and gives an empty string when nothing was copied.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

// Column 0 inserts the row and the other columns set text in a row that exists, so a row's cells
// must be added with column 0 first.
void AddCell(HWND list, int row, int column, const std::wstring& text) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  if (column == 0)
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  else
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// The list view's class, registered once before the first preview (orvane.exe registers only
// the classes of its own dialog at start).
void RegisterListClass() {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  classes.dwICC = ICC_LISTVIEW_CLASSES;
  InitCommonControlsEx(&classes);
}

std::wstring PreviewTitle(const editor::PatchPreview& preview) {
  const std::string name =
      preview.title.empty() ? editor::PathFileName(preview.path) : preview.title;
  return L"Apply Patch - " + MessageText(name);
}

}  // namespace

// Reads at most 1023 characters and the NUL; a longer cell comes back cut short. The buffer starts
// zeroed, so a cell that yields nothing gives an empty string.
std::wstring ListCellText(HWND list, int row, int column) {
  std::vector<wchar_t> buffer(1024, L'\0');
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer.data();
  item.cchTextMax = static_cast<int>(buffer.size());
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer.data();
}

// ---- Details ----------------------------------------------------------------------------------

std::optional<editor::PatchDetails> PatchDetailsBox::Run(HWND owner) {
  // Set before the dialog exists, because End chooses by it how to close the window.
  m_bModal = true;
  const DialogTemplate t = DetailsTemplate();
  // Returns only when the dialog has ended, so the local template and this object both last long
  // enough. If no dialog could be made, the answer stays as it was: empty in a new box.
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.Get(), owner, &PatchDetailsBox::Proc,
                          reinterpret_cast<LPARAM>(this));
  return m_oAnswer;
}

HWND PatchDetailsBox::Create(HWND owner) {
  m_bModal = false;
  const DialogTemplate t = DetailsTemplate();
  // The template has no WS_VISIBLE, so a modeless dialog stays hidden until it is shown by a call
  // such as ShowWindow.
  return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t.Get(), owner,
                                    &PatchDetailsBox::Proc, reinterpret_cast<LPARAM>(this));
}

void PatchDetailsBox::End(HWND hwnd, int id) {
  if (id == IDOK) {
    std::wstring title = WindowText(GetDlgItem(hwnd, kPatchTitleEdit));
    // A title is one line: control characters pasted into the field become blanks.
    for (wchar_t& c : title)
      if (c < 0x20 || c == 0x7F)
        c = L' ';
    std::string notes = pw::Utf8FromWide(WindowText(GetDlgItem(hwnd, kPatchNotesEdit)));
    // The edit control's line breaks are "\r\n"; a patch's notes hold "\n".
    std::string lines;
    // Drops a '\r' only when '\n' follows: "a\r\nb" becomes "a\nb", while a lone '\r' stays.
    // Working on UTF-8 bytes is sound here, as neither value occurs inside a longer sequence.
    for (std::size_t i = 0; i < notes.size(); ++i)
      if (!(notes[i] == '\r' && i + 1 < notes.size() && notes[i + 1] == '\n'))
        lines += notes[i];
    m_oAnswer = editor::PatchDetails{pw::Utf8FromWide(title), lines};
  } else {
    m_oAnswer.reset();
  }
  // EndDialog is what lets DialogBoxIndirectParamW return; a modeless window has no such loop and
  // is destroyed directly.
  if (m_bModal)
    EndDialog(hwnd, id);
  else
    DestroyWindow(hwnd);
}

INT_PTR CALLBACK PatchDetailsBox::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* box = reinterpret_cast<PatchDetailsBox*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    SetDlgItemTextW(hwnd, kPatchTitleEdit, MessageText(box->m_oSuggested.title).c_str());
    SetDlgItemTextW(hwnd, kPatchNotesEdit, MessageText(box->m_oSuggested.notes).c_str());
    return TRUE;
  }
  // Messages such as WM_SETFONT come before WM_INITDIALOG has stored the pointer, hence the null
  // test below.
  auto* box = reinterpret_cast<PatchDetailsBox*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (box != nullptr && message == WM_COMMAND &&
      (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    box->End(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// ---- Preview ----------------------------------------------------------------------------------

editor::PreviewChoice PatchPreviewBox::Run(HWND owner) {
  m_bModal = true;
  // The class must be registered before the dialog is made: creation fails if one of its controls
  // has an unknown class.
  RegisterListClass();
  const DialogTemplate t = PreviewTemplate(PreviewTitle(m_oPreview), m_oPreview.CanApply());
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.Get(), owner, &PatchPreviewBox::Proc,
                          reinterpret_cast<LPARAM>(this));
  return m_eAnswer;
}

HWND PatchPreviewBox::Create(HWND owner) {
  m_bModal = false;
  RegisterListClass();
  const DialogTemplate t = PreviewTemplate(PreviewTitle(m_oPreview), m_oPreview.CanApply());
  return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t.Get(), owner,
                                    &PatchPreviewBox::Proc, reinterpret_cast<LPARAM>(this));
}

// Runs from WM_INITDIALOG, when the controls exist but are still empty. The numbers passed to
// AddCell follow the order of the headers, so a new column needs a header, a width, a higher loop
// limit and a cell.
void PatchPreviewBox::Fill(HWND hwnd) {
  SetDlgItemTextW(hwnd, kPatchPreviewSummary, MessageText(m_oPreview.summary).c_str());
  const HWND list = GetDlgItem(hwnd, kPatchPreviewList);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  const wchar_t* headers[] = {L"Place", L"Offset", L"Now", L"After", L"State"};
  // Pixels, unlike the template's sizes, which are dialog units.
  const int widths[] = {150, 80, 130, 130, 100};
  for (int column = 0; column < 5; ++column) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = const_cast<wchar_t*>(headers[column]);
    col.cx = widths[column];
    col.iSubItem = column;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&col));
  }
  int row = 0;
  for (const editor::PatchPreviewRow& change : m_oPreview.rows) {
    AddCell(list, row, 0, MessageText(change.place));
    AddCell(list, row, 1, MessageText(change.offset));
    AddCell(list, row, 2, MessageText(change.now));
    AddCell(list, row, 3, MessageText(change.after));
    AddCell(list, row, 4, MessageText(editor::PatchRowStateText(change.state)));
    ++row;
  }
  EnableWindow(GetDlgItem(hwnd, IDOK), m_oPreview.CanApply() ? TRUE : FALSE);
}

// Apply needs both the button and a preview that allows it; any other ending counts as Cancel.
void PatchPreviewBox::End(HWND hwnd, int id) {
  m_eAnswer = id == IDOK && m_oPreview.CanApply() ? editor::PreviewChoice::Apply
                                                  : editor::PreviewChoice::Cancel;
  if (m_bModal)
    EndDialog(hwnd, id);
  else
    DestroyWindow(hwnd);
}

INT_PTR CALLBACK PatchPreviewBox::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    reinterpret_cast<PatchPreviewBox*>(lParam)->Fill(hwnd);
    return TRUE;
  }
  auto* box = reinterpret_cast<PatchPreviewBox*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (box == nullptr || message != WM_COMMAND)
    return FALSE;
  const int id = LOWORD(wParam);
  // Apply is refused while the preview offers none, whatever sent the command.
  if (id == IDCANCEL || (id == IDOK && box->m_oPreview.CanApply())) {
    box->End(hwnd, id);
    return TRUE;
  }
  return FALSE;
}

}  // namespace orvane::ui::win32
