// The window system's metrics the controls size themselves by.
#pragma once

namespace platform {

enum TSystemMetric : int {
  SM_CXVSCROLL = 2, // width of a vertical scroll bar's arrow
  SM_CYHSCROLL = 3, // height of a horizontal scroll bar's arrow
  SM_CXBORDER = 5,
  SM_CYBORDER = 6,
  SM_CXEDGE = 45, // a three-dimensional edge
  SM_CYEDGE = 46,
};

// The metric from the application's style where it has one, else the
// classic value; 0 for a metric not listed above.
int GetSystemMetrics(int Index);

} // namespace platform
