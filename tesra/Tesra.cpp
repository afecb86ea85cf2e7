#include "tesra/Tesra.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <typeinfo>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace tesra {

// ===========================================================================
// Colours, fixed point, rectangles and the gamma table
// ===========================================================================

TFixed16 ToFixed16(float X) {
  // X x 65536 is exact in extended precision; only the rounding remains.
  const long double r = std::nearbyintl(static_cast<long double>(X) * 65536.0L);
  // A single of magnitude 2^39 or more times 65536 is a multiple of 2^32,
  // whose low 32 bits are 0; anything smaller fits in 64 bits.
  if (!(std::fabs(r) < 9223372036854775808.0L)) return 0;
  return static_cast<TFixed16>(static_cast<std::uint32_t>(static_cast<std::int64_t>(r)));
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
// Root classes and streams
// ===========================================================================

void TStream::ReadBuffer(void* Buffer, std::size_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, std::size_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

std::size_t TMemoryStream::Read(void* Buffer, std::size_t Count) {
  const std::size_t left = Position < Data.size() ? Data.size() - Position : 0;
  const std::size_t n = Count < left ? Count : left;
  if (n != 0) std::memcpy(Buffer, Data.data() + Position, n);
  Position += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* Buffer, std::size_t Count) {
  if (Count == 0) return 0;
  if (Position + Count > Data.size()) Data.resize(Position + Count);
  std::memcpy(Data.data() + Position, Buffer, Count);
  Position += Count;
  return Count;
}

std::int64_t TMemoryStream::Remaining() const {
  return Position < Data.size() ? static_cast<std::int64_t>(Data.size() - Position) : 0;
}

void TPersistent::Assign(TPersistent* Source) {
  if (Source != nullptr) {
    Source->AssignTo(this);
    return;
  }
  throw EConvertError(std::string("Cannot assign a nil to a ") + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) {
  throw EConvertError(std::string("Cannot assign a ") + ClassName() + " to a " +
                      (Dest != nullptr ? Dest->ClassName() : "nil"));
}

void TPersistent::DefineProperties(TFiler&) {}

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
// Bitmap storage
// ===========================================================================

namespace {

// The largest pixel count a bitmap may have: pixel addresses are computed
// as X + Y x Width in 32-bit signed arithmetic, so every index must fit. The
// byte count is checked against it before any memory is asked for, since
// some allocators (AddressSanitizer's among them) abort on a huge request
// instead of failing.
constexpr std::uint64_t MaxPixels = std::min<std::uint64_t>(
    std::numeric_limits<std::int32_t>::max(),
    (std::numeric_limits<std::size_t>::max() - detail::PixelAlignment) / sizeof(TColor32));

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
                            static_cast<std::size_t>(-static_cast<std::int64_t>(Info.biHeight)) *
                            sizeof(TColor32);
  void* block = std::calloc(1, bytes + detail::PixelAlignment - 1);
  if (block == nullptr) return nullptr;
  auto* section = new (std::nothrow) DibSection{block, nullptr};
  if (section == nullptr) {
    std::free(block);
    return nullptr;
  }
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
  section->Bits = reinterpret_cast<TColor32*>((address + detail::PixelAlignment - 1) &
                                              ~std::uintptr_t{detail::PixelAlignment - 1});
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

constexpr detail::TStoragePlatform StandIns = {StandInCreateDIBSection, StandInCreateCompatibleDC,
                                               StandInSelectObject, StandInDeleteDC, StandInDeleteObject};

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
  // The bracket keeps the resize below from firing OnChange.
  BeginUpdate();
  Lock();
  struct Unlocker {
    TBitmap32& Bitmap;
    ~Unlocker() { Bitmap.Unlock(); }
  } unlocker{*this};
  // The font object dies with the bitmap's members; from here on it is as
  // good as freed, so its change event no longer reaches the bitmap.
  Font.OnChange = nullptr;
  SetSize(0, 0);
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
      const std::uint64_t pixels = static_cast<std::uint64_t>(NewWidth) * static_cast<std::uint64_t>(NewHeight);
      if (pixels <= MaxPixels) DibHandle = detail::StoragePlatform.CreateDIBSection(BitmapInfo, Bits);
      if (Bits == nullptr) {
        ReleaseStorage();
        throw Exception("Can't allocate the DIB handle");
      }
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
  if (Value != FStretchFilter) {
    FStretchFilter = Value;
    Changed();
  }
}

// ===========================================================================
// Whole-bitmap operations: assignment and streaming
// ===========================================================================

void TBitmap32::Assign(TPersistent* Source) {
  BeginUpdate();
  struct Bracket {
    TBitmap32& Bitmap;
    ~Bracket() noexcept(false) {
      Bitmap.EndUpdate();
      Bitmap.Changed();
    }
  } bracket{*this};
  if (Source == nullptr) {
    SetSize(0, 0);
  } else if (auto* src = dynamic_cast<TBitmap32*>(Source)) {
    SetSize(src->Width, src->Height);
    if (IsEmpty()) return;
    std::memcpy(Bits, src->Bits, static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4);
    FDrawMode = src->FDrawMode;
    FMasterAlpha = src->FMasterAlpha;
    FOuterColor = src->FOuterColor;
    FStretchFilter = src->FStretchFilter;
  } else {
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
  struct ChangedAtEnd {
    TBitmap32& Bitmap;
    ~ChangedAtEnd() noexcept(false) { Bitmap.Changed(); }
  } changed{*this};
  std::uint8_t header[8];
  Stream.ReadBuffer(header, sizeof header);
  std::int32_t w = GetInt32(header), h = GetInt32(header + 4);
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  const std::uint64_t bytes = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4;
  // A header that claims more pixels than the stream holds is refused before
  // any storage is allocated for it.
  const std::int64_t left = Stream.Remaining();
  if (left >= 0 && bytes > static_cast<std::uint64_t>(left)) {
    SetSize(0, 0);
    throw EReadError("Stream read error");
  }
  SetSize(w, h);
  if (IsEmpty()) return;
  try {
    // Little-endian in the stream and in memory on the machines we build
    // for, so the rows are read as they stand.
    static_assert(std::endian::native == std::endian::little);
    Stream.ReadBuffer(Bits, static_cast<std::size_t>(bytes));
  } catch (...) {
    // A short stream leaves no half-read image behind.
    std::memset(Bits, 0, static_cast<std::size_t>(bytes));
    throw;
  }
}

void TBitmap32::WriteData(TStream& Stream) const {
  std::uint8_t header[8];
  PutInt32(header, Width);
  PutInt32(header + 4, Height);
  Stream.WriteBuffer(header, sizeof header);
  if (Bits != nullptr)
    Stream.WriteBuffer(Bits, static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4);
}

void TBitmap32::ResetAlpha() {
  TColor32* p = Bits;
  if (p != nullptr) {
    const std::size_t n = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
    for (std::size_t i = 0; i < n; ++i) p[i] |= 0xFF000000u;
  }
  Changed();
}

bool TBitmap32::EqualTo(const TBitmap32& Other) const {
  if (IsEmpty() || Other.IsEmpty()) return IsEmpty() && Other.IsEmpty();
  if (typeid(*this) != typeid(Other)) return false;
  return Width == Other.Width && Height == Other.Height &&
         std::memcmp(Bits, Other.Bits, static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4) == 0;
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
