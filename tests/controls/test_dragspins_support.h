// Shared pieces of the drag spin tests: one application object for the
// whole program and mouse events sent the way the window system's grab
// delivers them.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace dragspins_test {

// Never destroyed: tearing it down among the other statics at exit would
// run after parts of Qt it needs are already gone.
inline QApplication& App() {
  static int Argc = 1;
  static char Name[] = "controls_dragspins_tests";
  static char* Argv[] = {Name, nullptr};
  static QApplication* Application = new QApplication(Argc, Argv);
  return *Application;
}

// Sends one mouse event to Target at P (Target's coordinates) with Held the
// buttons down after the event.
inline void SendMouse(QWidget* Target, QEvent::Type Type, QPoint P, Qt::MouseButton Button,
                      Qt::MouseButtons Held) {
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
