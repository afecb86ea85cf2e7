// The application object of the tab strip's tests, made by their main.
#pragma once

#include <QApplication>

inline QApplication& XTabsTestApp() { return *qApp; }
