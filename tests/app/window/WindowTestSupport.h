// What the window's tests share: the application (made by the test main)
// with the form's font and title.
#pragma once

#include <QApplication>
#include <QRect>

#include <ostream>

#include "app/window/AppFont.h"

namespace tesrabench::testing {

inline void UseFormFont() {
  static const bool done = [] {
    QApplication::setApplicationDisplayName(QStringLiteral("Tesra Bench"));
    QApplication::setFont(LoadFormFont(TahomaCandidates(), nullptr));
    return true;
  }();
  (void)done;
}

} // namespace tesrabench::testing

// Rectangles in failure messages as left, top, width, height.
inline void PrintTo(const QRect& R, std::ostream* Out) {
  *Out << "(" << R.x() << ", " << R.y() << ", " << R.width() << ", " << R.height() << ")";
}
