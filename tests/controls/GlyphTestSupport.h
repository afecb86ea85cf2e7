// The application and the fixed system colours the glyph tests paint with:
// the face, shadow and highlight are chosen apart from the white, grey and
// silver the pictures treat specially, so every colour mapping shows.
#pragma once

#include <QGuiApplication>
#include <QPalette>

namespace glyphtest {

inline void UseFixedPalette() {
  if (QGuiApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "controls_glyph_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
  }
  QPalette palette;
  palette.setColor(QPalette::Button, QColor(212, 208, 200));     // clBtnFace
  palette.setColor(QPalette::Dark, QColor(100, 110, 120));       // clBtnShadow
  palette.setColor(QPalette::Light, QColor(250, 245, 235));      // clBtnHighlight
  palette.setColor(QPalette::Text, QColor(10, 20, 30));          // clWindowText
  palette.setColor(QPalette::ButtonText, QColor(30, 20, 10));    // clBtnText
  QGuiApplication::setPalette(palette);
}

} // namespace glyphtest
