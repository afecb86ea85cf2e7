// A palette with a distinct colour in every role, so that pixel tests do not
// depend on the desktop they run on and each system colour can be told apart.
#pragma once

#include <QApplication>
#include <QPalette>

#include "platform/Graphics.h"

namespace testsupport {

// The colour of Role in the fixed palette: 0x00BBGGRR, one value per role
// and group, none of them grey, black or white.
inline platform::COLORREF FixedRoleColor(QPalette::ColorGroup Group, QPalette::ColorRole Role) {
  const unsigned r = 16u + 7u * static_cast<unsigned>(Role);
  const unsigned g = 200u - 9u * static_cast<unsigned>(Role);
  const unsigned b = 30u + 60u * static_cast<unsigned>(Group) + static_cast<unsigned>(Role);
  return (r & 0xFFu) | (g & 0xFFu) << 8 | (b & 0xFFu) << 16;
}

inline QPalette FixedPalette() {
  QPalette palette;
  for (int group = QPalette::Active; group <= QPalette::Inactive; ++group)
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      if (role == QPalette::NoRole) continue;
      const auto g = static_cast<QPalette::ColorGroup>(group);
      const auto r = static_cast<QPalette::ColorRole>(role);
      const platform::COLORREF c = FixedRoleColor(g, r);
      palette.setColor(g, r, QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)));
    }
  return palette;
}

// Pins the fixed palette while it lives, then gives the previous one back.
class TPinnedPalette {
public:
  TPinnedPalette() : FPrevious(QApplication::palette()) { QApplication::setPalette(FixedPalette()); }
  ~TPinnedPalette() { QApplication::setPalette(FPrevious); }
  TPinnedPalette(const TPinnedPalette&) = delete;
  TPinnedPalette& operator=(const TPinnedPalette&) = delete;

private:
  QPalette FPrevious;
};

} // namespace testsupport
