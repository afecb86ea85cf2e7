// The application's one error dialog: an exception that reaches a button's
// handler ends there, its text is shown, and the program goes on.
#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace tesrabench {

// Shows Text in a modal message box with the application's title and a
// stop icon, unless a test has replaced the dialog.
void ShowException(const QString& Text);
// What ShowException calls; replaceable so that tests see the text instead.
std::function<void(const QString& Text)>& ExceptionDialog();

// Runs Handler; an exception it raises is shown by ShowException.
void RunGuarded(const std::function<void()>& Handler);

} // namespace tesrabench
