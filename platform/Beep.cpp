/*
 * Sends a beep to the installed handler, or to QApplication when none is set; both functions share
 * one function-local static made on first use.
 */
#include "platform/Beep.h"

#include <QApplication>

namespace platform {

namespace {
std::function<void()>& BeepHandler() {
  static std::function<void()> handler;
  return handler;
}
} // namespace

void Beep() {
  if (BeepHandler()) {
    BeepHandler()();
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) QApplication::beep();
}

void SetBeepHandler(std::function<void()> Handler) { BeepHandler() = std::move(Handler); }

} // namespace platform
