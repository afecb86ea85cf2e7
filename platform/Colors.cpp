#include "platform/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform {

namespace {

// A light desktop scheme, 0x00BBGGRR, by system colour number.
constexpr COLORREF SystemColors[SysColorCount] = {
    0x00C8C8C8, // 0 scroll bar
    0x00A56E3A, // 1 background
    0x00D1B499, // 2 active caption
    0x00DBCDBF, // 3 inactive caption
    0x00F0F0F0, // 4 menu
    0x00FFFFFF, // 5 window
    0x00646464, // 6 window frame
    0x00000000, // 7 menu text
    0x00000000, // 8 window text
    0x00000000, // 9 caption text
    0x00B4B4B4, // 10 active border
    0x00FCF7F4, // 11 inactive border
    0x00ABABAB, // 12 application workspace
    0x00D77800, // 13 highlight
    0x00FFFFFF, // 14 highlight text
    0x00F0F0F0, // 15 button face
    0x00A0A0A0, // 16 button shadow
    0x006D6D6D, // 17 grey text
    0x00000000, // 18 button text
    0x00000000, // 19 inactive caption text
    0x00FFFFFF, // 20 button highlight
    0x00696969, // 21 3-D dark shadow
    0x00E3E3E3, // 22 3-D light
    0x00000000, // 23 tooltip text
    0x00E1FFFF, // 24 tooltip background
    0x00B5B5B5, // 25 (unused)
    0x00CC6600, // 26 hot-tracked item
    0x00EAD1B9, // 27 gradient of the active caption
    0x00F2E4D7, // 28 gradient of the inactive caption
    0x00D77800, // 29 highlighted menu
    0x00F0F0F0, // 30 menu bar
};

// Where each system colour comes from in the application's palette: a
// colour role of a group, or none (the fixed scheme's value stays). The one
// table every lookup goes through.
struct TSysColorSource {
  bool FromPalette;
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

constexpr TSysColorSource Fixed{false, QPalette::Active, QPalette::NoRole};
constexpr TSysColorSource Active(QPalette::ColorRole Role) { return {true, QPalette::Active, Role}; }
constexpr TSysColorSource Inactive(QPalette::ColorRole Role) { return {true, QPalette::Inactive, Role}; }
constexpr TSysColorSource Disabled(QPalette::ColorRole Role) { return {true, QPalette::Disabled, Role}; }

constexpr TSysColorSource SystemColorSources[SysColorCount] = {
    Active(QPalette::Mid),               // 0 scroll bar
    Fixed,                               // 1 background (the desktop)
    Active(QPalette::Highlight),         // 2 active caption
    Inactive(QPalette::Highlight),       // 3 inactive caption
    Active(QPalette::Window),            // 4 menu
    Active(QPalette::Base),              // 5 window
    Active(QPalette::Shadow),            // 6 window frame
    Active(QPalette::WindowText),        // 7 menu text
    Active(QPalette::Text),              // 8 window text
    Active(QPalette::HighlightedText),   // 9 caption text
    Active(QPalette::Mid),               // 10 active border
    Inactive(QPalette::Mid),             // 11 inactive border
    Active(QPalette::Dark),              // 12 application workspace
    Active(QPalette::Highlight),         // 13 highlight
    Active(QPalette::HighlightedText),   // 14 highlight text
    Active(QPalette::Button),            // 15 button face
    Active(QPalette::Dark),              // 16 button shadow
    Disabled(QPalette::Text),            // 17 grey text
    Active(QPalette::ButtonText),        // 18 button text
    Inactive(QPalette::HighlightedText), // 19 inactive caption text
    Active(QPalette::Light),             // 20 button highlight
    Active(QPalette::Shadow),            // 21 3-D dark shadow
    Active(QPalette::Midlight),          // 22 3-D light
    Active(QPalette::ToolTipText),       // 23 tooltip text
    Active(QPalette::ToolTipBase),       // 24 tooltip background
    Fixed,                               // 25 (unused)
    Active(QPalette::Link),              // 26 hot-tracked item
    Fixed,                               // 27 gradient of the active caption
    Fixed,                               // 28 gradient of the inactive caption
    Active(QPalette::Highlight),         // 29 highlighted menu
    Active(QPalette::Window),            // 30 menu bar
};

} // namespace

bool HasGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

COLORREF DefaultSysColor(int Index) { return Index >= 0 && Index < SysColorCount ? SystemColors[Index] : 0; }

COLORREF GetSysColor(int Index) {
  if (Index < 0 || Index >= SysColorCount) return 0;
  const TSysColorSource& source = SystemColorSources[Index];
  if (!source.FromPalette || !HasGuiApplication()) return SystemColors[Index];
  const QColor color = QGuiApplication::palette().color(source.Group, source.Role);
  return static_cast<COLORREF>(color.red()) | static_cast<COLORREF>(color.green()) << 8 |
         static_cast<COLORREF>(color.blue()) << 16;
}

QColor ColorToQColor(TColor Color) {
  const COLORREF rgb = ColorToRGB(Color);
  return QColor(static_cast<int>(rgb & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu),
                static_cast<int>((rgb >> 16) & 0xFFu));
}

TColor QColorToColor(const QColor& Color) {
  return static_cast<TColor>(static_cast<unsigned>(Color.red()) | static_cast<unsigned>(Color.green()) << 8 |
                             static_cast<unsigned>(Color.blue()) << 16);
}

COLORREF ColorToRGB(TColor Color) {
  if (Color < 0) return GetSysColor(Color & 0xFF);
  return static_cast<COLORREF>(Color) & 0x00FFFFFFu;
}

} // namespace platform
