// The window system's colours: plain and system colour values, the fixed
// light scheme and its lookup in the application's palette.
#pragma once

#include <QColor>

#include <cstdint>

namespace platform {

// The window system's colour: when non-negative, red in bits 0..7, green
// 8..15, blue 16..23 (the opposite channel order of TColor32); when
// negative, the system colour whose number is the low byte.
using TColor = std::int32_t;
// A resolved colour, 0x00BBGGRR.
using COLORREF = std::uint32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlack = 0;

// System colour numbers, the low byte of a negative TColor.
enum TSysColorIndex : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
};
inline constexpr int SysColorCount = 31;

// The TColor that names system colour Index.
constexpr TColor SysColor(int Index) { return static_cast<TColor>(0x80000000u | static_cast<unsigned>(Index)); }

inline constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR);
inline constexpr TColor clBackground = SysColor(COLOR_BACKGROUND);
inline constexpr TColor clActiveCaption = SysColor(COLOR_ACTIVECAPTION);
inline constexpr TColor clInactiveCaption = SysColor(COLOR_INACTIVECAPTION);
inline constexpr TColor clMenu = SysColor(COLOR_MENU);
inline constexpr TColor clWindow = SysColor(COLOR_WINDOW);
inline constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
inline constexpr TColor clMenuText = SysColor(COLOR_MENUTEXT);
inline constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
inline constexpr TColor clCaptionText = SysColor(COLOR_CAPTIONTEXT);
inline constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);
inline constexpr TColor clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
inline constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
inline constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
inline constexpr TColor clGrayText = SysColor(COLOR_GRAYTEXT);
inline constexpr TColor clBtnText = SysColor(COLOR_BTNTEXT);
inline constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
inline constexpr TColor cl3DDkShadow = SysColor(COLOR_3DDKSHADOW);
inline constexpr TColor cl3DLight = SysColor(COLOR_3DLIGHT);
inline constexpr TColor clInfoText = SysColor(COLOR_INFOTEXT);
inline constexpr TColor clInfoBk = SysColor(COLOR_INFOBK);
inline constexpr TColor clHotLight = SysColor(COLOR_HOTLIGHT);

// The colour of system colour Index (0..30; black for any other), read from
// the application's palette when a QGuiApplication exists, else from a fixed
// light scheme.
COLORREF GetSysColor(int Index);
// The fixed light scheme GetSysColor falls back on without an application.
COLORREF DefaultSysColor(int Index);
// A colour resolved to red, green and blue: system colours looked up, the
// top byte of a plain colour dropped.
COLORREF ColorToRGB(TColor Color);

// A resolved colour as Qt's opaque colour, and back.
QColor ColorToQColor(TColor Color);
TColor QColorToColor(const QColor& Color);

// Red and blue trade places and the top byte is dropped: 0x00BBGGRR to the
// 0xAARRGGBB of a pixel with alpha 0 (a 32-bit pixel set by the platform's
// drawing carries no alpha), and a pixel back to 0x00BBGGRR.
constexpr std::uint32_t SwapRedBlue(std::uint32_t C) {
  return ((C & 0xFFu) << 16) | (C & 0xFF00u) | ((C >> 16) & 0xFFu);
}

// The palette and the clipboard need a QGuiApplication; a plain
// QCoreApplication (the command-line program) has neither, and
// QGuiApplication::instance() would still return it.
bool HasGuiApplication();

} // namespace platform
