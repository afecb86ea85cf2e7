/*
 * Turns exceptions from a handler into a message through one replaceable function.
 */
#include "app/window/ErrorDialog.h"

#include <QApplication>
#include <QMessageBox>

namespace tesrabench {

namespace {
void ShowInMessageBox(const QString& Text) {
  QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), Text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}
} // namespace

std::function<void(const QString&)>& ExceptionDialog() {
  // Handed out by reference, so assigning to it changes what later ShowException calls run.
  static std::function<void(const QString&)> dialog = ShowInMessageBox;
  return dialog;
}

void ShowException(const QString& Text) { ExceptionDialog()(Text); }

void RunGuarded(const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (const std::exception& e) {
    // Only std::exception and its descendants stop here; anything else thrown passes on to the
    // caller.
    ShowException(QString::fromUtf8(e.what()));
  }
}

} // namespace tesrabench
