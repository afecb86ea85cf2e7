// The library's vocabulary (points, rectangles, the gamma table) and its
// bitmap classes: change notification, storage, pixel access, lines and
// whole-bitmap operations. The colour word is in Tesra_Types.h, the class
// library's root classes, streams and exceptions in Tesra_Classes.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Classes.h"
#include "tesra/Tesra_LowLevel.h"
#include "tesra/Tesra_System.h"
#include "tesra/Tesra_Types.h"

namespace tesra {

inline constexpr const char* LibraryVersion = "1.5";

// ---------------------------------------------------------------------------
// Colours, fixed point, points and rectangles
// ---------------------------------------------------------------------------

struct TPoint {
  std::int32_t X;
  std::int32_t Y;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSinglePoint {
  float X;
  float Y;
  friend bool operator==(const TSinglePoint&, const TSinglePoint&) = default;
};

// Right and Bottom are exclusive.
struct TRect {
  std::int32_t Left;
  std::int32_t Top;
  std::int32_t Right;
  std::int32_t Bottom;
  friend bool operator==(const TRect&, const TRect&) = default;
};

enum TDrawMode : std::uint8_t { dmOpaque, dmBlend, dmCustom };
enum TStretchFilter : std::uint8_t { sfNearest, sfLinear, sfSpline, sfLanczos, sfMitchell };
// One of the five named filters: anything else (a value cast from a
// number, or read from a stream) must never index the kernel tables.
inline constexpr bool StretchFilterValid(TStretchFilter Filter) { return Filter <= sfMitchell; }
inline constexpr const char* InvalidStretchFilterText = "Stretch filter is invalid";

inline constexpr TColor32 MakeColor32(unsigned R, unsigned G, unsigned B, unsigned A) {
  return ((A & 0xFFu) << 24) | ((R & 0xFFu) << 16) | ((G & 0xFFu) << 8) | (B & 0xFFu);
}

// Round(X x 65536) in extended precision, ties to even; the low 32 bits of
// the rounded integer (0 for infinities and NaN).
TFixed16 ToFixed16(float X);

inline constexpr TPoint MakePoint(std::int32_t X, std::int32_t Y) { return {X, Y}; }
inline constexpr TSinglePoint MakeFloatPoint(float X, float Y) { return {X, Y}; }
inline constexpr TRect MakeRect(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
  return {Left, Top, Right, Bottom};
}

// Dst may be R1 or R2. A zero-width or zero-height overlap counts as an
// intersection; otherwise Dst becomes (0, 0, 0, 0) and the result is false.
bool IntersectRects(TRect& Dst, const TRect& R1, const TRect& R2);

inline constexpr bool RectIsEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Entry i = Round(255 x (i / 255) ^ Gamma); filled at start-up with 0.7.
extern std::uint8_t GammaTable[256];
void BuildGammaTable(float Gamma);

// Platform handles: placeholders, non-null while the storage they stand for exists.
using HBITMAP = void*;
using HDC = void*;
using HFONT = void*;

// The stock system font that DeselectFont puts back into a device context.
extern HFONT StockFont;

// The process-wide guard of every change of any object's LockCount.
std::recursive_mutex& LockCountGuard();

// ---------------------------------------------------------------------------
// Change notification
// ---------------------------------------------------------------------------

class TThreadPersistent : public TPersistent {
public:
  TThreadPersistent() = default;
  ~TThreadPersistent() override = default;
  TThreadPersistent(const TThreadPersistent&) = delete;
  TThreadPersistent& operator=(const TThreadPersistent&) = delete;

  void Lock();
  void Unlock();
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate();
  // Fires OnChange unless an update bracket is open.
  virtual void Changed();

  std::int32_t LockCount = 0;
  std::int32_t UpdateCount = 0;
  TNotifyEvent OnChange;
  const char* ClassName() const override { return "TThreadPersistent"; }

protected:
  // Returns once every Lock of another thread has been matched by the end
  // of its Unlock, which releases the lock before it takes its count back.
  // For destructors, after their own Unlock.
  void WaitForUnlocks();

  std::recursive_mutex FLock;
};

class TCustomMap : public TThreadPersistent {
public:
  virtual void Discard() { SetSize(0, 0); }
  virtual bool IsEmpty() const { return Width == 0 || Height == 0; }
  virtual void Resized() {
    if (OnResize) OnResize(this);
  }
  // Stores both values unchanged; true when either differs.
  virtual bool SetSize(std::int32_t NewWidth, std::int32_t NewHeight);

  std::int32_t Height = 0;
  std::int32_t Width = 0;
  TNotifyEvent OnResize;
  const char* ClassName() const override { return "TCustomMap"; }
};

// Whether TBitmap32::SetSize can hold Width x Height pixels at all (every
// pixel index fits 32 bits); a size beyond it raises "Can't allocate the
// DIB handle" without asking for memory.
bool BitmapSizeAllowed(std::int32_t Width, std::int32_t Height);

// F is the computed source colour, B the destination pixel (updated in
// place), M the source bitmap's MasterAlpha. An empty callback counts as not assigned.
using TPixelCombineEvent = std::function<void(TColor32 F, TColor32& B, TColor32 M)>;

// The 40-byte header of a device-independent bitmap and one colour entry.
struct TBitmapInfo {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
  std::uint32_t bmiColors[1];
};
static_assert(sizeof(TBitmapInfo) == 44, "a 40-byte header and one colour entry");

namespace detail {
// The platform calls behind a bitmap's storage. Each starts as the library's
// own stand-in (zero-filled memory aligned for SIMD, handles that only need
// to be non-null); a test may replace one to make that step fail.
struct TStoragePlatform {
  // The section's handle, with its pixels through Bits; a null Bits is failure.
  HBITMAP (*CreateDIBSection)(const TBitmapInfo& Info, TColor32*& Bits);
  // A memory device context, null on failure.
  HDC (*CreateCompatibleDC)();
  // Selects Object into DC; returns the object it replaces, null on failure.
  void* (*SelectObject)(HDC DC, void* Object);
  void (*DeleteDC)(HDC DC);
  void (*DeleteObject)(HBITMAP Object);
};
extern TStoragePlatform StoragePlatform;
// The stand-ins StoragePlatform starts with.
TStoragePlatform DefaultStoragePlatform();
// The rows of every buffer start on a multiple of this many bytes.
inline constexpr std::size_t PixelAlignment = 64;
} // namespace detail

// ---------------------------------------------------------------------------
// The 32-bit bitmap
// ---------------------------------------------------------------------------

class TBitmap32 : public TCustomMap {
public:
  TBitmap32();
  ~TBitmap32() override;

  // -- Storage ---------------------------------------------------------------
  bool SetSize(std::int32_t NewWidth, std::int32_t NewHeight) override;
  void Discard() override { SetSize(0, 0); }
  bool IsEmpty() const override { return DibHandle == nullptr || Width == 0 || Height == 0; }
  virtual void HandleChanged() {
    if (OnHandleChanged) OnHandleChanged(this);
  }
  void DeselectFont();

  // -- Published properties --------------------------------------------------
  TDrawMode DrawMode() const { return FDrawMode; }
  void SetDrawMode(TDrawMode Value);
  std::uint32_t MasterAlpha() const { return FMasterAlpha; }
  void SetMasterAlpha(std::uint32_t Value);
  TColor32 OuterColor() const { return FOuterColor; }
  void SetOuterColor(TColor32 Value) { FOuterColor = Value; }
  TStretchFilter StretchFilter() const { return FStretchFilter; }
  void SetStretchFilter(TStretchFilter Value);

  // -- Pixel access (no checks unless the name ends in S) ---------------------
  TColor32 GetPixel(int X, int Y) const { return Bits[X + Y * Width]; }
  TColor32* PixelPtr(int X, int Y) const { return Bits + (X + Y * Width); }
  TColor32* RowPtr(int Y) const { return Bits + Y * Width; }
  void SetPixel(int X, int Y, TColor32 Value) { Bits[X + Y * Width] = Value; }
  void SetPixelS(int X, int Y, TColor32 Value) {
    if (Inside(X, Y)) Bits[X + Y * Width] = Value;
  }
  void SetPixelT(int X, int Y, TColor32 Value) {
    BlendColorTo(Value, Bits[X + Y * Width]);
    BlendFinish();
  }
  void SetPixelTS(int X, int Y, TColor32 Value) {
    if (Inside(X, Y)) SetPixelT(X, Y, Value);
  }
  // Sub-pixel splat over the four pixels around (X, Y), 24.8 fixed point.
  void SetPixelFixed(int X, int Y, TColor32 Value);
  void SetPixelFixedS(int X, int Y, TColor32 Value);
  void SetPixelF(float X, float Y, TColor32 Value) {
    SetPixelFixed(RoundSingle(X * 256.0f), RoundSingle(Y * 256.0f), Value);
    BlendFinish();
  }
  void SetPixelFS(float X, float Y, TColor32 Value) {
    SetPixelFixedS(RoundSingleSaturated(X * 256.0f), RoundSingleSaturated(Y * 256.0f), Value);
    BlendFinish();
  }

  // -- Runs and lines ----------------------------------------------------------
  void HorzLine(int X1, int Y, int X2, TColor32 Value);
  void HorzLineT(int X1, int Y, int X2, TColor32 Value);
  void VertLine(int X, int Y1, int Y2, TColor32 Value);
  void VertLineT(int X, int Y1, int Y2, TColor32 Value);
  void Line(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L);
  void LineS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L);
  void LineT(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L);
  void LineTS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L);
  void LineA(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L);
  void LineAS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L);
  void LineFixed(TFixed16 X1, TFixed16 Y1, TFixed16 X2, TFixed16 Y2, TColor32 Value, bool L);
  void LineFixedS(TFixed16 X1, TFixed16 Y1, TFixed16 X2, TFixed16 Y2, TColor32 Value, bool L);
  void LineF(float X1, float Y1, float X2, float Y2, TColor32 Value, bool L);
  void LineFS(float X1, float Y1, float X2, float Y2, TColor32 Value, bool L);
  void MoveTo(int X, int Y) { PenPos = {X, Y}; }
  void LineToS(int X, int Y);

  // -- Whole-bitmap operations -------------------------------------------------
  void FlipHorz(TBitmap32* Dst = nullptr);
  void FlipVert(TBitmap32* Dst = nullptr);
  void ResetAlpha();
  void Assign(TPersistent* Source) override;
  virtual void ReadData(TStream& Stream);
  virtual void WriteData(TStream& Stream) const;
  // Same class, same size and the same bytes in every pixel.
  bool EqualTo(const TBitmap32& Other) const;
  // Whether the streaming system stores the "Data" property, given the
  // inherited form's instance (or null).
  bool ShouldWriteData(const TPersistent* Ancestor) const;
  const char* ClassName() const override { return "TBitmap32"; }

  // -- Fields ------------------------------------------------------------------
  TBitmapInfo BitmapInfo{};
  TColor32* Bits = nullptr;
  TFont Font;
  HBITMAP DibHandle = nullptr;
  HDC DeviceContext = nullptr;
  TColor32 PenColor = 0xFFFFFFFF;
  TNotifyEvent OnHandleChanged;
  TPixelCombineEvent OnPixelCombine;
  bool FontSelected = false;
  TPoint PenPos{0, 0};

protected:
  void AssignTo(TPersistent* Dest) override;
  void DefineProperties(TFiler& Filer) override;

private:
  bool Inside(int X, int Y) const {
    return static_cast<unsigned>(X) < static_cast<unsigned>(Width) &&
           static_cast<unsigned>(Y) < static_cast<unsigned>(Height);
  }
  void ReleaseStorage();
  // Width x Height in size_t: the byte count of a large bitmap passes 32 bits.
  std::size_t PixelCount() const { return static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height); }

  TDrawMode FDrawMode = dmOpaque;
  std::uint32_t FMasterAlpha = 255;
  TColor32 FOuterColor = 0;
  TStretchFilter FStretchFilter = sfNearest;
};

// ---------------------------------------------------------------------------
// Sub-pixel splats (inline: the benchmark measures them one call at a time)
// ---------------------------------------------------------------------------

inline void TBitmap32::SetPixelFixed(int X, int Y, TColor32 Value) {
  const std::uint32_t A = Value >> 24;
  const unsigned fx = static_cast<unsigned>(X) & 255u;
  const unsigned fy = static_cast<unsigned>(Y) & 255u;
  const int ix = X >> 8;
  const int iy = Y >> 8;
  const std::uint32_t WX0 = GammaTable[255 - fx] * A;
  const std::uint32_t WX1 = GammaTable[fx] * A;
  const std::uint32_t WY0 = GammaTable[255 - fy];
  const std::uint32_t WY1 = GammaTable[fy];
  TColor32* P = Bits + (ix + iy * Width);
  CombineColorTo(Value, P[0], (WX0 * WY0) >> 16);
  CombineColorTo(Value, P[1], (WX1 * WY0) >> 16);
  CombineColorTo(Value, P[Width + 1], (WX1 * WY1) >> 16);
  CombineColorTo(Value, P[Width], (WX0 * WY1) >> 16);
}

inline void TBitmap32::SetPixelFixedS(int X, int Y, TColor32 Value) {
  // A splat reaches one pixel to the right and below its position, so a
  // pixel index of -1 still touches the bitmap; anything further out does not.
  if (X < -256 || Y < -256) return;
  const int ix = X >> 8;
  const int iy = Y >> 8;
  if (ix >= Width || iy >= Height) return;
  const std::uint32_t A = Value >> 24;
  const unsigned fx = static_cast<unsigned>(X) & 255u;
  const unsigned fy = static_cast<unsigned>(Y) & 255u;
  const std::uint32_t WX0 = GammaTable[255 - fx] * A;
  const std::uint32_t WX1 = GammaTable[fx] * A;
  const std::uint32_t WY0 = GammaTable[255 - fy];
  const std::uint32_t WY1 = GammaTable[fy];
  if (ix >= 0 && iy >= 0) CombineColorTo(Value, Bits[ix + iy * Width], (WX0 * WY0) >> 16);
  if (ix < Width - 1 && iy >= 0) CombineColorTo(Value, Bits[ix + 1 + iy * Width], (WX1 * WY0) >> 16);
  if (ix < Width - 1 && iy < Height - 1) CombineColorTo(Value, Bits[ix + 1 + (iy + 1) * Width], (WX1 * WY1) >> 16);
  if (ix >= 0 && iy < Height - 1) CombineColorTo(Value, Bits[ix + (iy + 1) * Width], (WX0 * WY1) >> 16);
}

namespace detail {
// Round(Sqrt(Dx^2 + Dy^2)), exact, for |Dx|, |Dy| below 2^26: the length
// of a splat line in 16.16 without extended precision.
std::int64_t RoundedHypot(std::int64_t Dx, std::int64_t Dy);
void StartTesraUnit();
void FinishTesraUnit();
} // namespace detail

} // namespace tesra
