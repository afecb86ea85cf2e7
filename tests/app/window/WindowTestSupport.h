// The application object the window's tests share, with the form's font.
#pragma once

#include <QApplication>
#include <QRect>

#include <ostream>

#include "app/window/AppFont.h"

namespace tesrabench::testing {

inline QApplication& WindowApp() {
  static int argc = 1;
  static char name[] = "tesrabench_window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tesra Bench"));
    a->setFont(LoadFormFont(TahomaCandidates(), nullptr));
    return a;
  }();
  return *app;
}

} // namespace tesrabench::testing

// Rectangles in failure messages as left, top, width, height.
inline void PrintTo(const QRect& R, std::ostream* Out) {
  *Out << "(" << R.x() << ", " << R.y() << ", " << R.width() << ", " << R.height() << ")";
}
