// The window's resources as the program carries them: the dialog template read back from the
// resource section field by field (size, styles, font, and each control's class, text,
// identifier, place and styles in Tab order), the icon's sizes and the bitmaps' sizes and depth.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/text_win32.h"
#include "ui/win32/resource.h"

namespace orvane::ui::win32 {
namespace {

// Reads a dialog template in its extended form.
class TemplateReader {
 public:
  TemplateReader(const std::uint8_t* data, std::size_t size) : m_pData(data), m_nSize(size) {}

  std::uint16_t Word() { return Read<std::uint16_t>(); }
  std::uint32_t Dword() { return Read<std::uint32_t>(); }
  std::int16_t Short() { return Read<std::int16_t>(); }
  std::uint8_t Byte() { return Read<std::uint8_t>(); }
  std::string Text() {
    std::wstring text;
    for (wchar_t c = static_cast<wchar_t>(Word()); c != L'\0' && m_nAt < m_nSize;
         c = static_cast<wchar_t>(Word()))
      text += c;
    return platform::win32::Utf8FromWide(text);
  }
  // A name or an ordinal: an ordinal as "#<n>", none as "".
  std::string NameOrOrdinal() {
    const std::uint16_t first = Peek();
    if (first == 0x0000) {
      Word();
      return {};
    }
    if (first == 0xFFFF) {
      Word();
      return "#" + std::to_string(Word());
    }
    return Text();
  }
  void AlignDword() { m_nAt = (m_nAt + 3) & ~std::size_t{3}; }
  void Skip(std::size_t bytes) { m_nAt += bytes; }
  bool Overrun() const { return m_nAt > m_nSize; }

 private:
  std::uint16_t Peek() {
    std::uint16_t value = 0;
    if (m_nAt + 2 <= m_nSize)
      std::memcpy(&value, m_pData + m_nAt, 2);
    return value;
  }
  template <typename T>
  T Read() {
    T value{};
    if (m_nAt + sizeof(T) <= m_nSize)
      std::memcpy(&value, m_pData + m_nAt, sizeof(T));
    m_nAt += sizeof(T);
    return value;
  }
  const std::uint8_t* m_pData;
  std::size_t m_nSize;
  std::size_t m_nAt = 0;
};

std::vector<std::uint8_t> Resource(int id, LPCWSTR type) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (found == nullptr)
    return {};
  const HGLOBAL loaded = LoadResource(module, found);
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
  return std::vector<std::uint8_t>(bytes, bytes + SizeofResource(module, found));
}

// Class names compare without letter case; predefined classes may be stored by their ordinal.
std::string ClassName(const std::string& stored) {
  if (stored == "#128")
    return "button";
  if (stored == "#129")
    return "edit";
  if (stored == "#130")
    return "static";
  if (stored == "#133")
    return "combobox";
  std::string name = stored;
  for (char& c : name)
    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return name;
}

struct ControlRow {
  int id;
  std::string className;
  std::string text;
  short x, y, cx, cy;
  DWORD style;  // besides WS_CHILD | WS_VISIBLE
};

TEST(WindowResources, DialogTemplateIsTheEditorsLayout) {
  const std::vector<std::uint8_t> data = Resource(IDD_EDITOR_DIALOG, MAKEINTRESOURCEW(5));
  ASSERT_FALSE(data.empty());
  TemplateReader in(data.data(), data.size());
  EXPECT_EQ(in.Word(), 1);             // version
  EXPECT_EQ(in.Word(), 0xFFFF);        // the extended form
  EXPECT_EQ(in.Dword(), 0u);           // help identifier
  EXPECT_EQ(in.Dword(), 0x00040000u);  // WS_EX_APPWINDOW
  EXPECT_EQ(in.Dword(), 0x90CA00C8u);
  const std::uint16_t count = in.Word();
  EXPECT_EQ(in.Short(), 0);
  EXPECT_EQ(in.Short(), 0);
  EXPECT_EQ(in.Short(), 363);
  EXPECT_EQ(in.Short(), 231);
  EXPECT_EQ(in.NameOrOrdinal(), "");  // no menu
  EXPECT_EQ(in.NameOrOrdinal(), "");  // no class of its own
  EXPECT_EQ(in.Text(), "Orvane");
  EXPECT_EQ(in.Word(), 8);  // points
  EXPECT_EQ(in.Word(), 0);  // weight
  EXPECT_EQ(in.Byte(), 0);  // not italic
  EXPECT_EQ(in.Byte(), 1);  // DEFAULT_CHARSET
  EXPECT_EQ(in.Text(), "MS Shell Dlg");

  const DWORD bs = BS_PUSHBUTTON | WS_TABSTOP;
  const DWORD label = SS_CENTER | SS_CENTERIMAGE | WS_BORDER | WS_GROUP;
  const std::vector<ControlRow> rows = {
      {IDC_OPENMAP, "button", "Open Map", 306, 7, 50, 16, bs},
      {IDC_SAVEMAP, "button", "Save Map", 306, 26, 50, 16, bs},
      {-1, "static", "Map Name:", 7, 7, 58, 12, label},
      {IDC_MAPNAME, "edit", "", 67, 7, 233, 12,
       ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP},
      {-1, "static", "#129", 47, 198, 268, 26, SS_BITMAP | WS_BORDER},
      {IDC_COMPRESS, "button", "Compress", 306, 45, 50, 16, bs},
      {IDC_ITEMTREE, "systreeview32", "", 7, 24, 293, 150,
       TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER |
           WS_TABSTOP},
      {-1, "static", "Change To:", 7, 178, 58, 13, label},
      {IDC_CHANGETO, "combobox", "", 67, 178, 233, 83,
       CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
  };
  ASSERT_EQ(count, rows.size());
  for (const ControlRow& row : rows) {
    SCOPED_TRACE(row.id);
    in.AlignDword();
    EXPECT_EQ(in.Dword(), 0u);  // help identifier
    EXPECT_EQ(in.Dword(), 0u);  // extended style
    EXPECT_EQ(in.Dword(), row.style | WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(in.Short(), row.x);
    EXPECT_EQ(in.Short(), row.y);
    EXPECT_EQ(in.Short(), row.cx);
    EXPECT_EQ(in.Short(), row.cy);
    EXPECT_EQ(static_cast<int>(in.Dword()), row.id);
    EXPECT_EQ(ClassName(in.NameOrOrdinal()), row.className);
    EXPECT_EQ(in.NameOrOrdinal(), row.text);
    in.Skip(in.Word());  // creation data
  }
  EXPECT_FALSE(in.Overrun());
}

struct IconImage {
  int size;
  int depth;
  int colours;  // as the group counts them: 16, or 0 for 256 and more
};

TEST(WindowResources, IconHasItsNineImages) {
  const std::vector<std::uint8_t> group = Resource(IDI_APPICON, MAKEINTRESOURCEW(14));
  ASSERT_GE(group.size(), 6u);
  TemplateReader in(group.data(), group.size());
  EXPECT_EQ(in.Word(), 0);
  EXPECT_EQ(in.Word(), 1);  // icons
  const std::uint16_t count = in.Word();
  const std::vector<IconImage> expected = {{16, 4, 16}, {16, 8, 0}, {16, 24, 0},
                                           {32, 4, 16}, {32, 8, 0}, {32, 24, 0},
                                           {48, 4, 16}, {48, 8, 0}, {48, 24, 0}};
  ASSERT_EQ(count, expected.size());
  for (const IconImage& want : expected) {
    SCOPED_TRACE(std::to_string(want.size) + " pixels, " + std::to_string(want.depth) + " bits");
    EXPECT_EQ(in.Byte(), want.size);
    EXPECT_EQ(in.Byte(), want.size);
    EXPECT_EQ(in.Byte(), want.colours);
    in.Byte();                // reserved
    EXPECT_EQ(in.Word(), 1);  // planes
    EXPECT_EQ(in.Word(), want.depth);
    const std::uint32_t bytes = in.Dword();
    const std::uint16_t id = in.Word();
    // The image itself: its header agrees, and it holds colour rows, palette and mask whole.
    const std::vector<std::uint8_t> image = Resource(id, MAKEINTRESOURCEW(3));
    ASSERT_EQ(image.size(), bytes);
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER info;
    std::memcpy(&info, image.data(), sizeof info);
    EXPECT_EQ(info.biWidth, want.size);
    EXPECT_EQ(info.biHeight, 2 * want.size);
    EXPECT_EQ(info.biBitCount, want.depth);
    const std::size_t palette = want.depth <= 8 ? (std::size_t{1} << want.depth) * 4 : 0;
    const auto rowBytes = [&](int bits) {
      return ((static_cast<std::size_t>(want.size) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
    };
    EXPECT_EQ(image.size(),
              sizeof info + palette +
                  static_cast<std::size_t>(want.size) * (rowBytes(want.depth) + rowBytes(1)));
    // Loaded as the system loads it at that size.
    const auto icon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPICON),
                                      IMAGE_ICON, want.size, want.size, 0));
    EXPECT_NE(icon, nullptr);
    if (icon != nullptr)
      DestroyIcon(icon);
  }
  EXPECT_FALSE(in.Overrun());
  EXPECT_NE(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPICON)), nullptr);
}

TEST(WindowResources, ManifestAsksForWhatTheWindowNeeds) {
  const std::vector<std::uint8_t> data = Resource(1, MAKEINTRESOURCEW(24));
  ASSERT_FALSE(data.empty());
  // What the system reads: the comments left out.
  std::string manifest(data.begin(), data.end());
  for (std::size_t open = manifest.find("<!--"); open != std::string::npos;
       open = manifest.find("<!--", open)) {
    const std::size_t close = manifest.find("-->", open);
    manifest.erase(open, close == std::string::npos ? std::string::npos : close + 3 - open);
  }
  // Present: common controls 6 for this build's processor, DPI awareness per monitor, long paths.
  for (const char* wanted :
       {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "processorArchitecture=\"amd64\" publicKeyToken=\"6595b64144ccf1df\"",
        "<dpiAwareness "
        "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2",
        ">true/pm</dpiAware>", ">true</longPathAware>"})
    EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
  // Absent: a code page of its own (UTF-8 would change how stored names read) and any other
  // processor.
  for (const char* unwanted : {"activeCodePage", "x86\"", "\"*\" publicKeyToken"})
    EXPECT_EQ(manifest.find(unwanted), std::string::npos) << unwanted;
}

TEST(WindowResources, BitmapsHaveTheirSizesAndDepth) {
  const std::vector<std::tuple<int, int, int>> bitmaps = {
      {IDB_BANNER, 400, 40}, {IDB_PROJ, 16, 16},  {IDB_EQUI, 16, 16}, {IDB_WEAP, 16, 16},
      {IDB_VEHI, 16, 16},    {IDB_OTHER, 16, 16}, {IDB_ARROW, 16, 16}};
  std::vector<std::vector<std::uint8_t>> seen;
  for (const auto& [id, width, height] : bitmaps) {
    SCOPED_TRACE(id);
    const std::vector<std::uint8_t> data = Resource(id, MAKEINTRESOURCEW(2));
    ASSERT_GE(data.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER info;
    std::memcpy(&info, data.data(), sizeof info);
    EXPECT_EQ(info.biWidth, width);
    EXPECT_EQ(info.biHeight, height);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
    // White ground with black corners for the tree images.
    if (width == 16) {
      const std::uint8_t* pixels = data.data() + info.biSize;
      const std::size_t stride = 48;
      EXPECT_EQ(pixels[0] + pixels[1] + pixels[2], 0);                           // a corner: black
      EXPECT_EQ(pixels[3 * 8] + pixels[3 * 8 + 1] + pixels[3 * 8 + 2], 3 * 255)  // edge: white
          << "bottom row, middle";
      EXPECT_EQ(pixels[15 * stride + 45], 0);  // the opposite corner
    }
    for (const auto& other : seen)
      EXPECT_NE(other, data);  // six different drawings
    seen.push_back(data);
  }
}

}  // namespace
}  // namespace orvane::ui::win32
