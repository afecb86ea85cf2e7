// What the line and whole-bitmap suites share: a patterned background and
// listeners of a bitmap's notifications.
#pragma once

#include <cstdint>
#include <string>

#include "tesra/Tesra.h"

namespace linetest {

using tesra::TBitmap32;
using tesra::TColor32;

// A colour per pixel that differs from its neighbours in every channel,
// alpha included, so that any blend or store shows.
inline TColor32 Background(int X, int Y) {
  const std::uint32_t h = static_cast<std::uint32_t>(X) * 0x9E3779B1u ^ static_cast<std::uint32_t>(Y) * 0x85EBCA77u;
  return (h ^ (h >> 15)) * 0x2C1B3C6Du;
}

// Fills B with Background shifted by (OffsetX, OffsetY): pixel (X, Y) of B
// gets Background(X - OffsetX, Y - OffsetY).
inline void FillBackground(TBitmap32& B, int OffsetX = 0, int OffsetY = 0) {
  for (int y = 0; y < B.Height; ++y)
    for (int x = 0; x < B.Width; ++x) B.SetPixel(x, y, Background(x - OffsetX, y - OffsetY));
}

// Counts the bitmap's OnChange calls while it lives.
struct ChangeCounter {
  explicit ChangeCounter(TBitmap32& B) : Bitmap(B) {
    B.OnChange = [this](tesra::TObject*) { ++Count; };
  }
  ~ChangeCounter() { Bitmap.OnChange = nullptr; }
  ChangeCounter(const ChangeCounter&) = delete;
  ChangeCounter& operator=(const ChangeCounter&) = delete;
  TBitmap32& Bitmap;
  int Count = 0;
};

// Records the order of a bitmap's notifications while it lives (C for
// OnChange, H for OnHandleChanged, R for OnResize); the bitmap's
// destruction, which resizes it, is not heard.
struct NotificationLog {
  explicit NotificationLog(TBitmap32& B) : Bitmap(B) {
    B.OnChange = [this](tesra::TObject*) { Log += 'C'; };
    B.OnHandleChanged = [this](tesra::TObject*) { Log += 'H'; };
    B.OnResize = [this](tesra::TObject*) { Log += 'R'; };
  }
  ~NotificationLog() {
    Bitmap.OnChange = nullptr;
    Bitmap.OnHandleChanged = nullptr;
    Bitmap.OnResize = nullptr;
  }
  NotificationLog(const NotificationLog&) = delete;
  NotificationLog& operator=(const NotificationLog&) = delete;
  TBitmap32& Bitmap;
  std::string Log;
};

} // namespace linetest
