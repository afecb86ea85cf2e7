#include "tesra/Tesra.h"

#include "tesra/Tesra_DrawingEx.h"
#include "tesra/Tesra_LineWalk.h"
#include "tesra/Tesra_Target.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <utility>

#if defined(TESRA_X86_64)
#include <emmintrin.h>
#endif

namespace tesra {

// ===========================================================================
// Colours, fixed point, rectangles and the gamma table
// ===========================================================================

namespace {
// Round to nearest, ties to even, of a double whose rounded value fits in
// 64 bits: the SSE2 conversion, which rounds by MXCSR, to nearest-even
// unless changed, as the x87 rounding of the extended forms does. It keeps
// the x87 state (which nearbyintl saves and restores) out of the lines.
inline std::int64_t RoundToInt64(double X) {
#if defined(TESRA_X86_64)
  return _mm_cvtsd_si64(_mm_set_sd(X));
#else
  return std::llrint(X);
#endif
}
} // namespace

TFixed16 ToFixed16(float X) {
  // X x 65536 is exact in double as in extended precision (a single's 24
  // bits, scaled by a power of two well inside double's range), so the
  // rounding of the product is the one of the extended form.
  const double scaled = static_cast<double>(X) * 65536.0;
  // A single of magnitude 2^39 or more times 65536 is a multiple of 2^32,
  // whose low 32 bits are 0 (so are infinities and NaN); anything smaller
  // fits in 64 bits, before and after the rounding.
  if (!(std::fabs(scaled) < 9223372036854775808.0)) return 0;
  return static_cast<TFixed16>(static_cast<std::uint32_t>(RoundToInt64(scaled)));
}

bool IntersectRects(TRect& Dst, const TRect& R1, const TRect& R2) {
  // Each field is written after both sources' field of that name is read,
  // so Dst may alias R1 or R2.
  Dst.Left = R1.Left > R2.Left ? R1.Left : R2.Left;
  Dst.Right = R1.Right < R2.Right ? R1.Right : R2.Right;
  Dst.Top = R1.Top > R2.Top ? R1.Top : R2.Top;
  Dst.Bottom = R1.Bottom < R2.Bottom ? R1.Bottom : R2.Bottom;
  if (Dst.Right >= Dst.Left && Dst.Bottom >= Dst.Top) return true;
  Dst = TRect{0, 0, 0, 0};
  return false;
}

std::uint8_t GammaTable[256];

void BuildGammaTable(float Gamma) {
  const long double g = Gamma;
  for (int i = 0; i < 256; ++i) {
    const long double base = static_cast<long double>(i) / 255.0L;
    long double power;
    if (g == 0.0L)
      power = 1.0L;
    else if (i == 0)
      power = 0.0L;
    else
      power = std::pow(base, g);
    const long double entry = std::nearbyintl(power * 255.0L);
    // Only a negative or non-numeric exponent leaves 0..255; the entry then
    // saturates rather than converting out of range.
    GammaTable[i] = !(entry > 0.0L) ? 0 : entry >= 255.0L ? 255 : static_cast<std::uint8_t>(entry);
  }
}

// ===========================================================================
// Change notification
// ===========================================================================

HFONT StockFont = nullptr;

std::recursive_mutex& LockCountGuard() {
  static std::recursive_mutex guard;
  return guard;
}

void TThreadPersistent::Lock() {
  {
    std::lock_guard<std::recursive_mutex> guard(LockCountGuard());
    ++LockCount;
  }
  FLock.lock();
}

void TThreadPersistent::Unlock() {
  FLock.unlock();
  std::lock_guard<std::recursive_mutex> guard(LockCountGuard());
  --LockCount;
}

void TThreadPersistent::WaitForUnlocks() {
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> guard(LockCountGuard());
      if (LockCount == 0) return;
    }
    std::this_thread::yield();
  }
}

void TThreadPersistent::EndUpdate() {
  if (UpdateCount <= 0) throw EAssertionFailed("Unpaired TThreadPersistent.EndUpdate");
  --UpdateCount;
}

void TThreadPersistent::Changed() {
  if (UpdateCount == 0 && OnChange) OnChange(this);
}

bool TCustomMap::SetSize(std::int32_t NewWidth, std::int32_t NewHeight) {
  const bool changed = NewWidth != Width || NewHeight != Height;
  Width = NewWidth;
  Height = NewHeight;
  return changed;
}

// ===========================================================================
// The scope guard of the destructor, the lines and the whole-bitmap operations
// ===========================================================================

namespace {

// Runs Action when the enclosing operation ends, also when an exception
// ends it. An Action that fails while another exception is already on its
// way is silenced: the first error is the one the caller has to see.
template <typename TAction>
class TAtExit {
public:
  explicit TAtExit(TAction Action) : FAction(std::move(Action)), FExceptions(std::uncaught_exceptions()) {}
  TAtExit(const TAtExit&) = delete;
  TAtExit& operator=(const TAtExit&) = delete;
  ~TAtExit() noexcept(false) {
    if (std::uncaught_exceptions() > FExceptions) {
      try {
        FAction();
      } catch (...) {}
    } else {
      FAction();
    }
  }

private:
  TAction FAction;
  int FExceptions;
};

} // namespace

// ===========================================================================
// Bitmap storage
// ===========================================================================

namespace {

// The largest pixel count a bitmap may have: pixel addresses are computed
// as X + Y x Width in 32-bit signed arithmetic, so every index must fit. The
// byte count is checked against it before any memory is asked for, since
// some allocators (AddressSanitizer's among them) abort on a huge request
// instead of failing.
constexpr std::uint64_t MaxPixels =
    std::min<std::uint64_t>(std::numeric_limits<std::int32_t>::max(),
                            (std::numeric_limits<std::size_t>::max() - detail::PixelAlignment) / sizeof(TColor32));

} // namespace

bool BitmapSizeAllowed(std::int32_t Width, std::int32_t Height) {
  if (Width <= 0 || Height <= 0) return true;
  return static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(Height) <= MaxPixels;
}

namespace {

// The stand-in of the device-independent section. calloc hands out large
// blocks as fresh zero pages without writing them, so a big bitmap costs
// no fill; the pixels start at the first aligned address inside the block.
struct DibSection {
  void* Block;
  TColor32* Bits;
};

// The memory device context: only the object selected into it, which starts
// as a default bitmap of its own, as a fresh context's does.
struct MemoryDC {
  void* Selected;
};
int defaultBitmapTag;

HBITMAP StandInCreateDIBSection(const TBitmapInfo& Info, TColor32*& Bits) {
  Bits = nullptr;
  const std::size_t bytes = static_cast<std::size_t>(Info.biWidth) *
                            static_cast<std::size_t>(-static_cast<std::int64_t>(Info.biHeight)) * sizeof(TColor32);
  void* block = std::calloc(1, bytes + detail::PixelAlignment - 1);
  if (block == nullptr) return nullptr;
  auto* section = new (std::nothrow) DibSection{block, nullptr};
  if (section == nullptr) {
    std::free(block);
    return nullptr;
  }
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
  section->Bits =
      reinterpret_cast<TColor32*>((address + detail::PixelAlignment - 1) & ~std::uintptr_t{detail::PixelAlignment - 1});
  Bits = section->Bits;
  return section;
}

HDC StandInCreateCompatibleDC() { return new (std::nothrow) MemoryDC{&defaultBitmapTag}; }

void* StandInSelectObject(HDC DC, void* Object) {
  auto* dc = static_cast<MemoryDC*>(DC);
  void* previous = dc->Selected;
  dc->Selected = Object;
  return previous;
}

void StandInDeleteDC(HDC DC) { delete static_cast<MemoryDC*>(DC); }

void StandInDeleteObject(HBITMAP Object) {
  auto* section = static_cast<DibSection*>(Object);
  std::free(section->Block);
  delete section;
}

constexpr detail::TStoragePlatform StandIns = {StandInCreateDIBSection, StandInCreateCompatibleDC, StandInSelectObject,
                                               StandInDeleteDC, StandInDeleteObject};

} // namespace

namespace detail {
// Constant-initialised: a bitmap made by another unit's start-up may come first.
constinit TStoragePlatform StoragePlatform = StandIns;
TStoragePlatform DefaultStoragePlatform() { return StandIns; }
} // namespace detail

TBitmap32::TBitmap32() {
  BitmapInfo.biSize = 40;
  BitmapInfo.biPlanes = 1;
  BitmapInfo.biBitCount = 32;
  BitmapInfo.biCompression = 0; // uncompressed
  Font.OnChange = [this](TObject*) { DeselectFont(); };
  Font.OwnerLock = &FLock;
}

TBitmap32::~TBitmap32() {
  {
    // The bracket keeps the resize below from firing OnChange.
    BeginUpdate();
    Lock();
    TAtExit unlocker{[this] { Unlock(); }};
    // The font object dies with the bitmap's members; from here on it is as
    // good as freed, so its change event no longer reaches the bitmap.
    Font.OnChange = nullptr;
    SetSize(0, 0);
  }
  // A thread that held the lock while we waited for it has released the
  // lock but may not yet have taken its count back: the object must
  // outlive that last step of its Unlock.
  WaitForUnlocks();
}

void TBitmap32::DeselectFont() {
  if (FontSelected) {
    if (DeviceContext != nullptr) detail::StoragePlatform.SelectObject(DeviceContext, StockFont);
    FontSelected = false;
  }
}

void TBitmap32::ReleaseStorage() {
  if (DeviceContext != nullptr) {
    detail::StoragePlatform.DeleteDC(DeviceContext);
    DeviceContext = nullptr;
  }
  if (DibHandle != nullptr) {
    detail::StoragePlatform.DeleteObject(DibHandle);
    DibHandle = nullptr;
  }
  Bits = nullptr;
}

namespace {

// Writes into every page of fresh storage, so that the system maps
// the pages now rather than at the first drawing into them: otherwise the
// first test after a resize pays a page fault per page it reaches (a fan of
// lines on 256 x 256 pixels touches 64 pages), and reads far lower than the
// same test run again. Each pixel written is written back unchanged.
void CommitStorage(TColor32* Bits, std::uint64_t Pixels) {
  // Smaller than any page size the system uses, so no page is skipped.
  constexpr std::uint64_t PixelsPerPage = 4096 / sizeof(TColor32);
  volatile TColor32* pixels = Bits;
  for (std::uint64_t i = 0; i < Pixels; i += PixelsPerPage) pixels[i] = pixels[i];
}

} // namespace

bool TBitmap32::SetSize(std::int32_t NewWidth, std::int32_t NewHeight) {
  if (NewWidth < 0) NewWidth = 0;
  if (NewHeight < 0) NewHeight = 0;
  if (NewWidth == Width && NewHeight == Height) return false;

  // The three notifications run whatever happens from here on, also when
  // the storage cannot be had; the exception then reaches the caller.
  auto notify = [this] {
    HandleChanged();
    Changed();
    Resized();
  };

  try {
    DeselectFont();
    ReleaseStorage();
    Width = 0;
    Height = 0;
    if (NewWidth > 0 && NewHeight > 0) {
      BitmapInfo.biWidth = NewWidth;
      BitmapInfo.biHeight = -NewHeight;
      if (BitmapSizeAllowed(NewWidth, NewHeight))
        DibHandle = detail::StoragePlatform.CreateDIBSection(BitmapInfo, Bits);
      if (Bits == nullptr) {
        ReleaseStorage();
        throw Exception("Can't allocate the DIB handle");
      }
      CommitStorage(Bits, static_cast<std::uint64_t>(NewWidth) * static_cast<std::uint64_t>(NewHeight));
      DeviceContext = detail::StoragePlatform.CreateCompatibleDC();
      if (DeviceContext == nullptr) {
        ReleaseStorage();
        throw Exception("Can't create compatible DC");
      }
      if (detail::StoragePlatform.SelectObject(DeviceContext, DibHandle) == nullptr) {
        ReleaseStorage();
        throw Exception("Can't select an object into DC");
      }
    }
    Width = NewWidth;
    Height = NewHeight;
  } catch (...) {
    try {
      notify();
    } catch (...) {
      // The storage failure is the error the caller has to see.
    }
    throw;
  }
  notify();
  return true;
}

void TBitmap32::SetDrawMode(TDrawMode Value) {
  if (Value != FDrawMode) {
    FDrawMode = Value;
    Changed();
  }
}

void TBitmap32::SetMasterAlpha(std::uint32_t Value) {
  if (Value != FMasterAlpha) {
    FMasterAlpha = Value;
    Changed();
  }
}

void TBitmap32::SetStretchFilter(TStretchFilter Value) {
  if (!StretchFilterValid(Value)) throw Exception(InvalidStretchFilterText);
  if (Value != FStretchFilter) {
    FStretchFilter = Value;
    Changed();
  }
}

// ===========================================================================
// Runs
// ===========================================================================

namespace {

// Count pixels from P on, Stride pixels apart. Indices rather than a moving
// pointer: no address beyond the last pixel is ever formed.
void StoreRun(TColor32* P, std::ptrdiff_t Stride, int Count, TColor32 Value) {
  std::ptrdiff_t i = 0;
  for (; Count >= 4; Count -= 4, i += 4 * Stride) {
    P[i] = Value;
    P[i + Stride] = Value;
    P[i + 2 * Stride] = Value;
    P[i + 3 * Stride] = Value;
  }
  for (; Count > 0; --Count, i += Stride) P[i] = Value;
}

// The blend of one colour into many pixels by the routine variables: the
// set's rules inline where the variables hold one of the two sets, the
// variables themselves where a caller has pointed them elsewhere.
struct TCallingBlender {
  TColor32 F;
  TBlendColorToProc OverProc;
  TBlendColorMasterToProc MasterProc;
  void Over(TColor32& B) const { OverProc(F, B); }
  void Master(TColor32& B, TColor32 M) const { MasterProc(F, B, M); }
};

// The walks take their blender by value: a copy of their own, which no
// store into a pixel can alias, stays in registers.
template <typename TDraw>
void WithBlender(TColor32 Value, TDraw Draw) {
  const TBlendSetKind set = ActiveBlendSet().Kind;
  if (set == bkPlain) {
    Draw(plain::TColorBlender(Value));
#if defined(TESRA_X86)
  } else if (set == bkMmx) {
    Draw(lanes::TColorBlender(Value));
#endif
  } else {
    Draw(TCallingBlender{Value, BlendColorTo, BlendColorMasterTo});
  }
}

// Value blended over the run in ascending order; the caller ends the
// series with BlendFinish.
template <typename TBlender>
void BlendRun(TColor32* P, std::ptrdiff_t Stride, int Count, const TBlender Blender) {
  std::ptrdiff_t i = 0;
  for (; Count >= 4; Count -= 4, i += 4 * Stride) {
    Blender.Over(P[i]);
    Blender.Over(P[i + Stride]);
    Blender.Over(P[i + 2 * Stride]);
    Blender.Over(P[i + 3 * Stride]);
  }
  for (; Count > 0; --Count, i += Stride) Blender.Over(P[i]);
}

void BlendRun(TColor32* P, std::ptrdiff_t Stride, int Count, TColor32 Value) {
  WithBlender(Value, [&](const auto& Blender) { BlendRun(P, Stride, Count, Blender); });
}

} // namespace

void TBitmap32::HorzLine(int X1, int Y, int X2, TColor32 Value) {
  if (X2 >= X1) FillColors(PixelPtr(X1, Y), X2 - X1 + 1, Value);
}

void TBitmap32::HorzLineT(int X1, int Y, int X2, TColor32 Value) {
  if (X1 > X2) return;
  BlendRun(PixelPtr(X1, Y), 1, X2 - X1 + 1, Value);
  BlendFinish();
}

void TBitmap32::VertLine(int X, int Y1, int Y2, TColor32 Value) {
  if (Y1 <= Y2) StoreRun(PixelPtr(X, Y1), Width, Y2 - Y1 + 1, Value);
}

void TBitmap32::VertLineT(int X, int Y1, int Y2, TColor32 Value) {
  if (Y1 <= Y2) BlendRun(PixelPtr(X, Y1), Width, Y2 - Y1 + 1, Value);
  BlendFinish();
}

// ===========================================================================
// Bresenham lines
// ===========================================================================

namespace {

// Stores Value: the blender of Line.
struct TStorer {
  TColor32 F;
  void Over(TColor32& B) const { B = F; }
};

// A set's blender with its alpha known to lie within 1..254.
template <typename TBlender>
struct TMixer {
  TBlender Blender;
  void Over(TColor32& B) const { Blender.Mixed(B); }
};

// The MMX set's mix of one colour at alpha 1..254 with the colour's terms
// taken once per line. Per pair of channels the set computes
// ((b << 8) + (f - b) x A + $00800080), modulo 2^32 with the lanes
// borrowing from each other as they may; that is the same number as
// b x (256 - A) + (f x A + $00800080), whose second term is the line's.
struct TMmxLineMixer {
  TColor32 RestWeight, RedBlueTerm, AlphaGreenTerm;
  explicit TMmxLineMixer(TColor32 F)
      : RestWeight(256 - (F >> 24)),
        RedBlueTerm((F & 0x00FF00FFu) * (F >> 24) + 0x00800080u),
        AlphaGreenTerm(((F >> 8) & 0x00FF00FFu) * (F >> 24) + 0x00800080u) {}
  void Over(TColor32& B) const {
    const TColor32 redBlue = B & 0x00FF00FFu, alphaGreen = (B >> 8) & 0x00FF00FFu;
    B = (((redBlue * RestWeight + RedBlueTerm) >> 8) & 0x00FF00FFu) |
        ((alphaGreen * RestWeight + AlphaGreenTerm) & 0xFF00FF00u);
  }
};

// Line (Blended false, a TStorer) and LineT (true, a blender of Value),
// without the notification.
template <bool Blended, typename TBlender>
void DrawBresenham(TBitmap32& B, int X1, int Y1, int X2, int Y2, TColor32 Value, bool L, const TBlender Blender) {
  auto run = [&](TColor32* P, std::ptrdiff_t Stride, int Count) {
    if (Count <= 0) return;
    if constexpr (Blended)
      BlendRun(P, Stride, Count, Blender);
    else if (Stride == 1)
      FillColors(P, Count, Value);
    else
      StoreRun(P, Stride, Count, Value);
  };
  auto plot = [&](TColor32& Pixel) { Blender.Over(Pixel); };

  // An axis-parallel line is one run; taking the end point into it when L
  // asks for it sets the same pixels as a run and a separate end pixel.
  const int last = L ? 0 : 1;
  int Dx = X2 - X1, Dy = Y2 - Y1;
  if (Dx == 0) {
    if (Dy >= 0)
      run(B.PixelPtr(X1, Y1), B.Width, Dy + 1 - last);
    else
      run(B.PixelPtr(X1, Y2 + last), B.Width, Y1 - Y2 + 1 - last);
    return;
  }
  const std::ptrdiff_t Sx = Dx > 0 ? 1 : -1;
  if (Dx < 0) Dx = -Dx;
  if (Dy == 0) {
    if (X1 < X2)
      run(B.PixelPtr(X1, Y1), 1, Dx + 1 - last);
    else
      run(B.PixelPtr(X2 + last, Y1), 1, Dx + 1 - last);
    return;
  }
  const std::ptrdiff_t Sy = Dy > 0 ? B.Width : -static_cast<std::ptrdiff_t>(B.Width);
  if (Dy < 0) Dy = -Dy;

  TColor32* P = B.PixelPtr(X1, Y1);
  TBresenhamWalk Walk{P, Dx, Dy, Sx, Sy, Value};
  if (Dx <= Dy) Walk = {P, Dy, Dx, Sy, Sx, Value};
  bool Walked = false;
  if constexpr (std::is_same_v<TBlender, TMmxLineMixer>) {
    if (const TBresenhamWalkProc Routine = BlendedWalkRoutine()) {
      Routine(Walk);
      Walked = true;
    }
  }
  if (!Walked) WalkBresenham(Walk.P, Walk.DMajor, Walk.DMinor, Walk.StepMajor, Walk.StepMinor, plot);
  // The walk ends on (X2, Y2) for every line but the one-pixel diagonal,
  // which it leaves at (X1, Y2): address the end point directly.
  if (L) plot(*B.PixelPtr(X2, Y2));
}

} // namespace

void TBitmap32::Line(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
  TAtExit changed{[this] { Changed(); }};
  DrawBresenham<false>(*this, X1, Y1, X2, Y2, Value, L, TStorer{Value});
}

void TBitmap32::LineT(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
  TAtExit finished{[this] {
    BlendFinish();
    Changed();
  }};
  WithBlender(Value, [&](const auto& Blender) {
    using TBlender = std::decay_t<decltype(Blender)>;
    if constexpr (std::is_same_v<TBlender, TCallingBlender>) {
      DrawBresenham<true>(*this, X1, Y1, X2, Y2, Value, L, Blender);
    } else {
      // Both sets leave a pixel as it is at alpha 0 and store the colour at
      // 255, so such a line is no blend at all.
      if (Blender.Alpha() == 0) return;
      if (Blender.Alpha() == 255)
        DrawBresenham<false>(*this, X1, Y1, X2, Y2, Value, L, TStorer{Value});
#if defined(TESRA_X86)
      else if constexpr (std::is_same_v<TBlender, lanes::TColorBlender>)
        DrawBresenham<true>(*this, X1, Y1, X2, Y2, Value, L, TMmxLineMixer(Value));
#endif
      else
        DrawBresenham<true>(*this, X1, Y1, X2, Y2, Value, L, TMixer<TBlender>{Blender});
    }
  });
}

// ===========================================================================
// Anti-aliased lines between integer points
// ===========================================================================

namespace {

// A scalar blender's two pixels of a step, one after the other.
template <typename TBlender>
struct TPairByPixels {
  TBlender Blender;
  void Master(TColor32& B, TColor32 M) const { Blender.Master(B, M); }
  void MasterPair(TColor32& B0, TColor32 M0, TColor32& B1, TColor32 M1) const {
    Blender.Master(B0, M0);
    Blender.Master(B1, M1);
  }
};

} // namespace

void TBitmap32::LineA(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
  if (X1 == X2 || Y1 == Y2) {
    LineT(X1, Y1, X2, Y2, Value, L);
    return;
  }
  TAtExit finished{[this] {
    BlendFinish();
    Changed();
  }};
  int Dx = X2 - X1, Dy = Y2 - Y1;
  const std::ptrdiff_t Sx = Dx > 0 ? 1 : -1;
  const std::ptrdiff_t Sy = Dy > 0 ? Width : -static_cast<std::ptrdiff_t>(Width);
  if (Dx < 0) Dx = -Dx;
  if (Dy < 0) Dy = -Dy;

  TColor32* P = PixelPtr(X1, Y1);
  const bool yMajor = Dy > Dx;
  const int DMajor = yMajor ? Dy : Dx;
  const int DMinor = yMajor ? Dx : Dy;
  const std::uint64_t Q32 = (static_cast<std::uint64_t>(DMinor) << 32) / static_cast<std::uint64_t>(DMajor);
  const std::ptrdiff_t StepMajor = yMajor ? Sy : Sx;
  const std::ptrdiff_t StepMinor = yMajor ? Sx : Sy;
  WithBlender(Value, [&](const auto& Blender) {
    Blender.Over(*P);
    // The walk in one vector routine where the level has one for the set
    // the variables hold.
    TAntialiasedWalkProc walk = nullptr;
    const TBlendSetKind set = ActiveBlendSet().Kind;
    if (set == bkPlain)
      walk = AntialiasedWalkRoutine(false);
#if defined(TESRA_X86)
    else if (set == bkMmx)
      walk = AntialiasedWalkRoutine(true);
#endif
    if (walk != nullptr)
      walk({P, DMajor, Q32, StepMajor, StepMinor, Value, L, GammaTable});
    else
      WalkAntialiased(P, DMajor, Q32, StepMajor, StepMinor, TPairByPixels<decltype(Blender)>{Blender}, L, GammaTable);
  });
}

// ===========================================================================
// Lines of sub-pixel splats
// ===========================================================================

namespace detail {

// Round(Sqrt(Dx^2 + Dy^2)) for differences below ShortDifference, exactly:
// the nearest integer N has (2N - 1)^2 < 4 S < (2N + 1)^2 (4 S is even, the
// squares odd, so there is no tie). The extended form hypotl is within an
// ulp (2^-36 here) of the root, which lies at least 1 / (8 Sqrt(S)) (above
// 2^-30) from any half, so its rounding is this one.
std::int64_t RoundedHypot(std::int64_t Dx, std::int64_t Dy) {
  const auto ax = static_cast<std::uint64_t>(Dx < 0 ? -Dx : Dx);
  const auto ay = static_cast<std::uint64_t>(Dy < 0 ? -Dy : Dy);
  const std::uint64_t s4 = 4 * (ax * ax + ay * ay); // below 2^55
  auto n = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(s4 / 4)));
  while ((2 * n + 1) * (2 * n + 1) < s4) ++n;
  while (n > 0 && (2 * n - 1) * (2 * n - 1) > s4) --n;
  return static_cast<std::int64_t>(n);
}

} // namespace detail

namespace {

// Differences below this bound in both coordinates (lines shorter than 1024
// pixels along each axis) take the integer and double arithmetic below; it
// gives the values of the extended-precision forms there (see each step),
// and longer lines, where a per-line cost no longer counts, keep those.
constexpr std::int64_t ShortDifference = std::int64_t{1} << 26;

// Steps 1 to 6 of LineFixed, with SetPixelFixedS when Clipped. The
// coordinates are 16.16 values in 64 bits: the sums of two coordinates
// pass 2^31 beyond pixel 16384, and the clipped ones reach 2^31.
template <bool Clipped>
void WalkFixed(TBitmap32& B, std::int64_t X1, std::int64_t Y1, std::int64_t X2, std::int64_t Y2, TColor32 Value,
               bool L) {
  auto splat = [&B](std::int64_t X, std::int64_t Y, TColor32 Color) {
    if constexpr (Clipped)
      B.SetPixelFixedS(static_cast<int>(X), static_cast<int>(Y), Color);
    else
      B.SetPixelFixed(static_cast<int>(X), static_cast<int>(Y), Color);
  };
  const std::int64_t Dx = X2 - X1, Dy = Y2 - Y1;
  const bool isShort = Dx > -ShortDifference && Dx < ShortDifference && Dy > -ShortDifference && Dy < ShortDifference;
  // Just under half a 24.8 unit: the shifts to 24.8 below then round.
  constexpr std::int64_t Bias = 127;
  X1 += Bias;
  Y1 += Bias;
  X2 += Bias;
  Y2 += Bias;
  std::int64_t N = isShort ? detail::RoundedHypot(Dx, Dy)
                           : static_cast<std::int64_t>(std::nearbyintl(
                                 std::hypot(static_cast<long double>(Dx), static_cast<long double>(Dy))));
  if (L) N += 65536;
  // Shorter than 1/256 pixel.
  if (N < 256) return;
  const std::int64_t K = N >> 16;
  std::int64_t EX = Dx, EY = Dy;
  if (K > 0) {
    if (isShort) {
      // N is below 2^27 here, where the quotient rounded to double and then
      // to single is the quotient rounded to single, as it is through
      // extended precision; Dx x S has at most 26 + 24 bits, exact in double.
      const float S = static_cast<float>(65536.0 / static_cast<double>(N));
      EX = RoundToInt64(static_cast<double>(Dx) * S);
      EY = RoundToInt64(static_cast<double>(Dy) * S);
    } else {
      const float S = static_cast<float>(65536.0L / static_cast<long double>(N));
      EX = static_cast<std::int64_t>(std::nearbyintl(static_cast<long double>(Dx) * S));
      EY = static_cast<std::int64_t>(std::nearbyintl(static_cast<long double>(Dy) * S));
    }
    // The whole walk in one vector routine where the level has one for the
    // set the variables hold.
    TSplatWalkProc walk = nullptr;
    if constexpr (!Clipped) {
      if (B.Width >= 2) {
        const TBlendSetKind set = ActiveBlendSet().Kind;
        if (set == bkPlain) walk = SplatWalkRoutine(false);
#if defined(TESRA_X86)
        else if (set == bkMmx)
          walk = SplatWalkRoutine(true);
#endif
      }
    }
    if (walk != nullptr) {
      walk({B.Bits, B.Width, X1, Y1, EX, EY, K, Value, GammaTable});
      X1 += K * EX;
      Y1 += K * EY;
    } else {
      for (std::int64_t k = K; k > 0; --k) {
        splat(X1 >> 8, Y1 >> 8, Value);
        X1 += EX;
        Y1 += EY;
      }
    }
  }
  // Halfway between the last splat and the end point, faded by the part of
  // a pixel the whole steps left over.
  const TColor32 alpha = ((Value >> 24) * static_cast<TColor32>(N & 0xFFFF)) >> 16;
  splat((X2 + X1 - EX) >> 9, (Y2 + Y1 - EY) >> 9, (alpha << 24) | (Value & 0x00FFFFFFu));
}

// Where a bitmap's grown edge lies in 16.16: one pixel beyond the last, or
// the largest 16.16 value for bitmaps wider than 16.16 can address.
std::int32_t FixedEdge(std::int32_t Size) {
  const std::int64_t edge = static_cast<std::int64_t>(Size) * 65536;
  return edge < INT32_MAX ? static_cast<std::int32_t>(edge) : INT32_MAX;
}

// Clips a float segment in extended precision to MinX..MaxX x MinY..MaxY
// (Liang-Barsky); false when nothing of it is left.
bool ClipFloatSegment(long double& X1, long double& Y1, long double& X2, long double& Y2, long double MinX,
                      long double MinY, long double MaxX, long double MaxY) {
  const long double dx = X2 - X1, dy = Y2 - Y1;
  long double t0 = 0.0L, t1 = 1.0L;
  auto edge = [&](long double p, long double q) {
    if (p == 0.0L) return q >= 0.0L;
    const long double t = q / p;
    if (p < 0.0L) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
    return true;
  };
  if (!edge(-dx, X1 - MinX) || !edge(dx, MaxX - X1) || !edge(-dy, Y1 - MinY) || !edge(dy, MaxY - Y1)) return false;
  const long double x1 = X1, y1 = Y1;
  if (t1 < 1.0L) {
    X2 = x1 + t1 * dx;
    Y2 = y1 + t1 * dy;
  }
  if (t0 > 0.0L) {
    X1 = x1 + t0 * dx;
    Y1 = y1 + t0 * dy;
  }
  return true;
}

} // namespace

void TBitmap32::LineFixed(TFixed16 X1, TFixed16 Y1, TFixed16 X2, TFixed16 Y2, TColor32 Value, bool L) {
  TAtExit finished{[this] {
    BlendFinish();
    Changed();
  }};
  WalkFixed<false>(*this, X1, Y1, X2, Y2, Value, L);
}

void TBitmap32::LineFixedS(TFixed16 X1, TFixed16 Y1, TFixed16 X2, TFixed16 Y2, TColor32 Value, bool L) {
  if (Bits == nullptr) return;
  // The bitmap grown by one pixel on every side: a splat reaches one pixel
  // beyond its position.
  const TFixed16 endX = X2, endY = Y2;
  if (!ClipLine(X1, Y1, X2, Y2, -65536, -65536, FixedEdge(Width), FixedEdge(Height))) return;
  if (X2 != endX || Y2 != endY) L = true;

  // Well inside, every splat lands on the bitmap: the unclipped walk skips
  // the per-pixel tests.
  const std::int64_t limitX = static_cast<std::int64_t>(Width) * 65536 - 131072;
  const std::int64_t limitY = static_cast<std::int64_t>(Height) * 65536 - 131072;
  auto inside = [&](std::int64_t X, std::int64_t Y) { return X > 0 && X < limitX && Y > 0 && Y < limitY; };
  if (inside(X1, Y1) && inside(X2, Y2)) {
    LineFixed(X1, Y1, X2, Y2, Value, L);
    return;
  }
  TAtExit finished{[this] {
    BlendFinish();
    Changed();
  }};
  WalkFixed<true>(*this, X1, Y1, X2, Y2, Value, L);
}

void TBitmap32::LineF(float X1, float Y1, float X2, float Y2, TColor32 Value, bool L) {
  LineFixed(ToFixed16(X1), ToFixed16(Y1), ToFixed16(X2), ToFixed16(Y2), Value, L);
}

void TBitmap32::LineFS(float X1, float Y1, float X2, float Y2, TColor32 Value, bool L) {
  // 16.16 ends at 32768 pixels, past which ToFixed16 wraps around and would
  // turn a point far outside into another line; such a segment is first
  // clipped in extended precision to the grown bitmap (a NaN is left to
  // ToFixed16, which makes it 0).
  auto unreachable = [](float V) { return std::fabs(V) >= 32768.0f; };
  if (Bits != nullptr && (unreachable(X1) || unreachable(Y1) || unreachable(X2) || unreachable(Y2)) &&
      !(std::isnan(X1) || std::isnan(Y1) || std::isnan(X2) || std::isnan(Y2))) {
    auto finite = [](float V) -> long double {
      if (std::isinf(V)) return V > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
      return V;
    };
    long double x1 = finite(X1), y1 = finite(Y1), x2 = finite(X2), y2 = finite(Y2);
    const long double endX = x2, endY = y2;
    const long double maxX = Width < 32767 ? Width : 32767, maxY = Height < 32767 ? Height : 32767;
    if (!ClipFloatSegment(x1, y1, x2, y2, -1.0L, -1.0L, maxX, maxY)) return;
    if (x2 != endX || y2 != endY) L = true;
    // A crossing taken from points beyond 2^40 pixels carries their rounding
    // error, which can put it off the grown bitmap: the clamp keeps it there.
    auto fixed = [](long double V, long double Max) {
      return static_cast<TFixed16>(std::nearbyintl(std::clamp(V, -1.0L, Max) * 65536.0L));
    };
    LineFixedS(fixed(x1, maxX), fixed(y1, maxY), fixed(x2, maxX), fixed(y2, maxY), Value, L);
    return;
  }
  LineFixedS(ToFixed16(X1), ToFixed16(Y1), ToFixed16(X2), ToFixed16(Y2), Value, L);
}

// ===========================================================================
// Clipped integer lines and the pen
// ===========================================================================

void TBitmap32::LineS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
  if (Bits != nullptr && ClipLine(X1, Y1, X2, Y2, 0, 0, Width - 1, Height - 1)) Line(X1, Y1, X2, Y2, Value, L);
}

void TBitmap32::LineTS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
  const int endX = X2, endY = Y2;
  if (Bits == nullptr || !ClipLine(X1, Y1, X2, Y2, 0, 0, Width - 1, Height - 1)) return;
  // A clipped end lies on the edge and belongs to the visible part.
  if (X2 != endX || Y2 != endY) L = true;
  LineT(X1, Y1, X2, Y2, Value, L);
}

void TBitmap32::LineAS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
  if (Bits != nullptr && ClipLine(X1, Y1, X2, Y2, 0, 0, Width - 1, Height - 1)) LineA(X1, Y1, X2, Y2, Value, L);
}

void TBitmap32::LineToS(int X, int Y) {
  LineS(PenPos.X, PenPos.Y, X, Y, PenColor, false);
  PenPos = {X, Y};
}

// ===========================================================================
// Whole-bitmap operations: mirroring and alpha
// ===========================================================================

void TBitmap32::FlipHorz(TBitmap32* Dst) {
  if (Dst == nullptr || Dst == this) {
    TAtExit changed{[this] { Changed(); }};
    if (Bits == nullptr) return;
    const TReverseColorsProc reverse = ReverseColorsRoutine();
    for (int y = 0; y < Height; ++y) reverse(RowPtr(y), Width);
    return;
  }
  Dst->BeginUpdate();
  TAtExit bracket{[Dst] {
    Dst->EndUpdate();
    Dst->Changed();
  }};
  Dst->SetSize(Width, Height);
  if (Bits == nullptr) return;
  const TReverseCopyColorsProc reverseCopy = ReverseCopyColorsRoutine();
  for (int y = 0; y < Height; ++y) reverseCopy(RowPtr(y), Dst->RowPtr(y), Width);
}

void TBitmap32::FlipVert(TBitmap32* Dst) {
  if (Dst == nullptr || Dst == this) {
    TAtExit changed{[this] { Changed(); }};
    if (Bits == nullptr || Height < 2) return;
    const TSwapColorsProc swap = SwapColorsRoutine();
    for (int top = 0, bottom = Height - 1; top < bottom; ++top, --bottom) swap(RowPtr(top), RowPtr(bottom), Width);
    return;
  }
  // No update bracket: a Dst of another size hears OnChange from SetSize
  // and once more at the end.
  TAtExit changed{[Dst] { Dst->Changed(); }};
  Dst->SetSize(Width, Height);
  if (Bits == nullptr) return;
  for (int y = 0; y < Height; ++y) MoveColors(RowPtr(y), Dst->RowPtr(Height - 1 - y), Width);
}

void TBitmap32::ResetAlpha() {
  TAtExit changed{[this] { Changed(); }};
  if (Bits == nullptr) return;
  constexpr TColor32 Opaque = 0xFF000000u;
  const std::size_t count = PixelCount();
  TColor32* P = Bits;
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    P[i] |= Opaque;
    P[i + 1] |= Opaque;
    P[i + 2] |= Opaque;
    P[i + 3] |= Opaque;
  }
  for (; i < count; ++i) P[i] |= Opaque;
}

// ===========================================================================
// Whole-bitmap operations: assignment and streaming
// ===========================================================================

void TBitmap32::Assign(TPersistent* Source) {
  BeginUpdate();
  TAtExit bracket{[this] {
    EndUpdate();
    Changed();
  }};
  if (Source == nullptr) {
    SetSize(0, 0);
  } else if (auto* src = dynamic_cast<TBitmap32*>(Source)) {
    if (src == this) return;
    SetSize(src->Width, src->Height);
    if (IsEmpty()) return;
    std::memcpy(Bits, src->Bits, PixelCount() * 4);
    FDrawMode = src->FDrawMode;
    FMasterAlpha = src->FMasterAlpha;
    FOuterColor = src->FOuterColor;
    FStretchFilter = src->FStretchFilter;
  } else {
    // The platform's image classes know the bitmap and convert from their side.
    TPersistent::Assign(Source);
  }
}

void TBitmap32::AssignTo(TPersistent* Dest) { TPersistent::AssignTo(Dest); }

bool TBitmap32::ShouldWriteData(const TPersistent* Ancestor) const {
  if (Ancestor != nullptr) {
    const auto* ancestor = dynamic_cast<const TBitmap32*>(Ancestor);
    return !(ancestor != nullptr && EqualTo(*ancestor));
  }
  return !IsEmpty();
}

void TBitmap32::DefineProperties(TFiler& Filer) {
  Filer.DefineBinaryProperty(
      "Data", [this](TStream& S) { ReadData(S); }, [this](TStream& S) { WriteData(S); },
      ShouldWriteData(Filer.Ancestor));
}

namespace {
void PutInt32(std::uint8_t* P, std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  P[0] = static_cast<std::uint8_t>(u);
  P[1] = static_cast<std::uint8_t>(u >> 8);
  P[2] = static_cast<std::uint8_t>(u >> 16);
  P[3] = static_cast<std::uint8_t>(u >> 24);
}
std::int32_t GetInt32(const std::uint8_t* P) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8 |
                                   static_cast<std::uint32_t>(P[2]) << 16 | static_cast<std::uint32_t>(P[3]) << 24);
}
} // namespace

void TBitmap32::ReadData(TStream& Stream) {
  TAtExit changed{[this] { Changed(); }};
  std::uint8_t header[8];
  Stream.ReadBuffer(header, sizeof header);
  std::int32_t w = GetInt32(header), h = GetInt32(header + 4);
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  const std::uint64_t bytes = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4;
  // A header that claims more pixels than the stream holds is refused
  // before any storage is allocated for it.
  const std::int64_t left = Stream.Remaining();
  if (left >= 0 && bytes > static_cast<std::uint64_t>(left)) {
    SetSize(0, 0);
    throw EReadError("Stream read error");
  }
  SetSize(w, h);
  if (Bits == nullptr) return;
  try {
    // Little-endian in the stream and in memory on the machines we build
    // for, so the rows are read as they stand.
    static_assert(std::endian::native == std::endian::little);
    Stream.ReadBuffer(Bits, static_cast<std::size_t>(bytes));
  } catch (...) {
    // A stream that ends early leaves no half-read image behind.
    try {
      SetSize(0, 0);
    } catch (...) {}
    throw;
  }
}

void TBitmap32::WriteData(TStream& Stream) const {
  std::uint8_t header[8];
  PutInt32(header, Width);
  PutInt32(header + 4, Height);
  Stream.WriteBuffer(header, sizeof header);
  if (Bits != nullptr) Stream.WriteBuffer(Bits, PixelCount() * 4);
}

bool TBitmap32::EqualTo(const TBitmap32& Other) const {
  if (IsEmpty() || Other.IsEmpty()) return IsEmpty() && Other.IsEmpty();
  if (typeid(*this) != typeid(Other)) return false;
  return Width == Other.Width && Height == Other.Height && std::memcmp(Bits, Other.Bits, PixelCount() * 4) == 0;
}

// ===========================================================================
// Unit start-up
// ===========================================================================

namespace detail {

namespace {
// A distinct non-null value standing for the platform's stock system font.
int stockFontTag;
} // namespace

void StartTesraUnit() {
  LockCountGuard();
  BuildGammaTable(0.7f);
  StockFont = &stockFontTag;
}

void FinishTesraUnit() { StockFont = nullptr; }

} // namespace detail

} // namespace tesra
