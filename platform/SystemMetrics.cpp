/*
 * Answers metric queries from fixed classic values, except the scroll bar extent, which comes from
 * the widget style when there is one.
 */
#include "platform/SystemMetrics.h"

#include <QApplication>
#include <QStyle>

namespace platform {

namespace {

// The classic desktop's values, used without an application object.
constexpr int ClassicScrollArrow = 16;
constexpr int ClassicBorder = 1;
constexpr int ClassicEdge = 2;

int ScrollBarExtent() {
  // The cast also fails for an application object that is not a QApplication, which has no widget
  // style to ask.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return ClassicScrollArrow;
  const int extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // A style may report zero or less; the classic size replaces it.
  return extent > 0 ? extent : ClassicScrollArrow;
}

} // namespace

int GetSystemMetrics(int Index) {
  switch (Index) {
  case SM_CXVSCROLL:
  case SM_CYHSCROLL:
    return ScrollBarExtent();
  case SM_CXBORDER:
  case SM_CYBORDER:
    return ClassicBorder;
  case SM_CXEDGE:
  case SM_CYEDGE:
    return ClassicEdge;
  default:
    return 0;
  }
}

} // namespace platform
