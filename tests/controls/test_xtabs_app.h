// The application object of the tab strip's tests, made by the shared test main.
#pragma once

#include <QApplication>

inline QApplication& XTabsTestApp() { return *qApp; }
