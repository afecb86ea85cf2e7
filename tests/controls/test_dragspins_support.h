// Shared pieces of the drag spin tests: one application object for the
// whole program and mouse events sent the way the window system's grab
// delivers them.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace dragspins_test {

// The program's main has made it before any test runs.
inline QApplication& App() { return *qApp; }
// Sends one mouse event to Target at P (Target's coordinates) with Held the
// buttons down after the event.
inline void SendMouse(QWidget* Target, QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Held) {
  QMouseEvent Event(Type, QPointF(P), QPointF(Target->mapToGlobal(P)), Button, Held, Qt::NoModifier);
  QApplication::sendEvent(Target, &Event);
}

inline void Press(QWidget* Target, QPoint P, Qt::MouseButton Button = Qt::LeftButton,
                  Qt::MouseButtons Held = Qt::LeftButton) {
  SendMouse(Target, QEvent::MouseButtonPress, P, Button, Held | Button);
}
inline void Move(QWidget* Target, QPoint P, Qt::MouseButtons Held = Qt::LeftButton) {
  SendMouse(Target, QEvent::MouseMove, P, Qt::NoButton, Held);
}
inline void Release(QWidget* Target, QPoint P, Qt::MouseButton Button = Qt::LeftButton) {
  SendMouse(Target, QEvent::MouseButtonRelease, P, Button, Qt::NoButton);
}

} // namespace dragspins_test
