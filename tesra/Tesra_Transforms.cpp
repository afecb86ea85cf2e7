#include "tesra/Tesra_Transforms.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_LowLevel.h"
#include "tesra/Tesra_System.h"
#include "tesra/Tesra_Target.h"
#include "tesra/Tesra_Transforms_Routines.h"
#include "tesra/Tesra_Transforms_Shared.h"

namespace tesra {

// ===========================================================================
// Helpers
// ===========================================================================

namespace {

// (Lo + Hi - 1) div 2 with the division truncating towards zero.
std::int32_t MiddleOf(std::int32_t Lo, std::int32_t Hi) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(Lo) + Hi - 1) / 2);
}

} // namespace

// ===========================================================================
// The routine table
// ===========================================================================

namespace transforms {

namespace {
void BlendRowMasterPlain(const TColor32* Row, TColor32* D, int Count, TColor32 M) {
  for (int i = 0; i < Count; ++i) BlendColorMasterTo(Row[i], D[i], M);
}
// The row fill, one pixel at a time; SSE2 has no permutation that would
// beat it, AVX2 has (FillNearestBlocks).
void FillNearestPlain(const TColor32* SrcRow, const std::int32_t* Map, TColor32* D, int Count) {
  for (int i = 0; i < Count; ++i) D[i] = SrcRow[Map[i]];
}
} // namespace

// Every vector form null. Constant-initialised, so that a transfer made
// before the dispatch has run (from another unit's start-up) still finds
// routines.
constexpr TTransformRoutines MakePlainRoutines() {
  TTransformRoutines R{};
  R.BlendRowMaster = BlendRowMasterPlain;
  R.FillNearest = FillNearestPlain;
  return R;
}
constexpr TTransformRoutines PlainRoutines = MakePlainRoutines();
constinit const TTransformRoutines PlainTransformRoutines = PlainRoutines;
constinit TTransformRoutines TransformRoutines = PlainRoutines;

TPixelBlendRule ActivePixelBlendRule() {
  switch (ActiveBlendSet().Kind) {
  case bkPlain: return pbPlain;
  case bkMmx: return pbMmx;
  case bkCustom: break;
  }
  return pbOther;
}

} // namespace transforms

void SelectTransformRoutines(TSimdLevel Level) {
  transforms::TTransformRoutines R = transforms::PlainTransformRoutines;
#if defined(TESRA_X86)
  if (Level >= slSse2) transforms::UpgradeTransformRoutinesSse2(R);
  if (Level >= slAvx2) transforms::UpgradeTransformRoutinesAvx2(R);
  if (Level >= slAvx512) transforms::UpgradeTransformRoutinesAvx512(R);
#else
  (void)Level;
#endif
  transforms::TransformRoutines = R;
}

// ===========================================================================
// Argument checks and the 1:1 block path
// ===========================================================================

namespace {

// SrcEmpty: Src is not null and empty, as the caller has found.
void CheckBitmaps(const TBitmap32* Dst, const TBitmap32* Src, bool SrcEmpty) {
  if (Dst == nullptr || Dst->IsEmpty()) throw ETransformError("Destination bitmap is nil or empty");
  if (Src == nullptr || SrcEmpty) throw ETransformError("Source bitmap is nil or empty");
}

// False for an empty rectangle, which transfers nothing.
bool CheckSrcRect(const TBitmap32* Src, const TRect& SrcRect) {
  if (RectIsEmpty(SrcRect)) return false;
  if (SrcRect.Left < 0 || SrcRect.Right > Src->Width || SrcRect.Top < 0 || SrcRect.Bottom > Src->Height)
    throw ETransformError("Source rectangle is invalid");
  return true;
}

void TransferBlock(TBitmap32* Dst, const TRect& DstClip, TBitmap32* Src, std::int32_t X0, std::int32_t Y0,
                   const TCombine& C) {
  const int Width = DstClip.Right - DstClip.Left;
  const int Height = DstClip.Bottom - DstClip.Top;
  // Inside one bitmap a row may overlap itself; it is then read whole into
  // a buffer first, so that every mode (and every span routine, whatever
  // its access order) sees the row as it was when its turn came.
  const bool SelfOverlap = Src == Dst && Y0 == DstClip.Top && X0 != DstClip.Left;
  // Whole rows of two bitmaps lie end to end: the block is one span, which
  // spares a call per row (every rule treats each pixel on its own, in the
  // same order).
  if (Src != Dst && Width == Src->Width && Width == Dst->Width &&
      static_cast<std::int64_t>(Width) * Height <= INT32_MAX) {
    CombineRow(C, Src->RowPtr(Y0), Dst->RowPtr(DstClip.Top), Width * Height);
    return;
  }
  std::vector<TColor32> Snapshot(SelfOverlap ? static_cast<std::size_t>(Width) : 0);
  for (int Row = 0; Row < Height; ++Row) {
    const TColor32* S = Src->RowPtr(Y0 + Row) + X0;
    TColor32* D = Dst->RowPtr(DstClip.Top + Row) + DstClip.Left;
    if (SelfOverlap) {
      std::copy(S, S + Width, Snapshot.data());
      S = Snapshot.data();
    }
    CombineRow(C, S, D, Width);
  }
}

} // namespace

// ===========================================================================
// Nearest-neighbour stretching
// ===========================================================================

namespace {

// Round(M x Scale + Lo), which must lie in Lo..Hi - 1. Extended precision
// holds M x Scale + Lo exactly for every argument a transfer can have, so
// the value is that of the exact sum: with Scale = S / 2^Shift (S the 24-bit
// significand) it is M x S + Lo x 2^Shift over 2^Shift, rounded half to even
// in integers, without a trip through the floating-point stack per pixel.
// Arguments whose products could leave 63 bits take the extended path.
struct TNearestScale {
  std::int64_t S = 0;
  int Shift = -1; // -1: use extended precision
  explicit TNearestScale(float Scale) {
    int E = 0;
    const float M = std::frexp(Scale, &E); // Scale = M x 2^E, M in [0.5, 1)
    const int Sh = 24 - E;
    if (Scale > 0.0f && Sh >= 0 && Sh <= 30) {
      S = static_cast<std::int64_t>(std::ldexp(M, 24));
      Shift = Sh;
    }
  }
};

std::int64_t RoundScaled(std::int64_t M, float Scale, const TNearestScale& N, std::int32_t Lo) {
  if (N.Shift < 0 || M < 0 || M > INT32_MAX) return RoundInt(static_cast<long double>(M) * Scale + Lo);
  const std::int64_t V = M * N.S + (static_cast<std::int64_t>(Lo) << N.Shift);
  if (N.Shift == 0) return V;
  const std::int64_t Q = V >> N.Shift; // floor
  const std::int64_t R = V - (Q << N.Shift);
  const std::int64_t Half = std::int64_t{1} << (N.Shift - 1);
  return R > Half || (R == Half && (Q & 1) != 0) ? Q + 1 : Q;
}

std::int32_t NearestIndex(std::int64_t M, float Scale, const TNearestScale& N, std::int32_t Lo, std::int32_t Hi) {
  const std::int64_t V = RoundScaled(M, Scale, N, Lo);
  if (V < Lo) AssertionFailure();
  if (V >= Hi) AssertionFailure();
  return static_cast<std::int32_t>(V);
}

// NearestIndex for M = M0 .. M0 + Count - 1, into Out. The values never
// decrease (Scale >= 0), so checking the two ends checks them all; on the
// exact path each next value comes from the last by one addition.
void NearestIndices(std::int64_t M0, int Count, float Scale, const TNearestScale& N, std::int32_t Lo, std::int32_t Hi,
                    std::int32_t* Out) {
  if (Count <= 0) return;
  const std::int64_t MLast = M0 + Count - 1;
  if (N.Shift <= 0 || M0 < 0 || MLast > INT32_MAX) {
    for (int i = 0; i < Count; ++i) Out[i] = NearestIndex(M0 + i, Scale, N, Lo, Hi);
    return;
  }
  const int Shift = N.Shift;
  const std::int64_t Half = std::int64_t{1} << (Shift - 1);
  const std::int64_t Mask = (std::int64_t{1} << Shift) - 1;
  std::int64_t V = M0 * N.S + (static_cast<std::int64_t>(Lo) << Shift);
  for (int i = 0; i < Count; ++i, V += N.S) {
    const std::int64_t Q = V >> Shift;
    const std::int64_t R = V & Mask;
    Out[i] = static_cast<std::int32_t>(Q + (R > Half || (R == Half && (Q & 1) != 0)));
  }
  if (Out[0] < Lo || Out[Count - 1] >= Hi) AssertionFailure();
}

// Storage for the tables of one call, left uninitialised (each entry is
// written before it is read): in place for the sizes of most transfers, on
// the heap beyond them. A small nearest stretch made about seven
// allocations, as costly as a quarter of its pixels.
template <typename T, std::size_t InPlace>
class TScratch {
public:
  explicit TScratch(std::size_t Count)
      : FHeap(Count > InPlace ? std::make_unique_for_overwrite<T[]>(Count) : nullptr) {}
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  T* Data() { return FHeap ? FHeap.get() : FInPlace; }

private:
  T FInPlace[InPlace];
  std::unique_ptr<T[]> FHeap;
};

[[gnu::noinline]] void StretchNearest(TBitmap32* Dst, const TRect& DstRect, const TRect& DstClip, TBitmap32* Src,
                                      const TRect& SrcRect, const TCombine& C) {
  const int ClipW = DstClip.Right - DstClip.Left;
  const int ClipH = DstClip.Bottom - DstClip.Top;
  const std::int64_t SrcW = static_cast<std::int64_t>(SrcRect.Right) - SrcRect.Left;
  const std::int64_t SrcH = static_cast<std::int64_t>(SrcRect.Bottom) - SrcRect.Top;
  const std::int64_t DstW = static_cast<std::int64_t>(DstRect.Right) - DstRect.Left;
  const std::int64_t DstH = static_cast<std::int64_t>(DstRect.Bottom) - DstRect.Top;

  const bool UseBlocks = C.R->FillNearestBlocks != nullptr && SrcW >= 2 * transforms::NearestBlock;
  const int Blocks = UseBlocks ? ClipW / transforms::NearestBlock : 0;
  // One block of tables: the column map, the rows' (unless the axes are
  // alike and share the columns'), and the blocks' bases and controls.
  const bool Alike = AxesAlike(DstRect, DstClip, SrcRect);
  const std::size_t MapSize = static_cast<std::size_t>(ClipW);
  const std::size_t RowsSize = Alike ? 0 : static_cast<std::size_t>(ClipH);
  const std::size_t BlocksSize = static_cast<std::size_t>(Blocks);
  TScratch<std::int32_t, 1024> Tables(MapSize + RowsSize + BlocksSize * (1 + transforms::NearestBlock));
  std::int32_t* const Map = Tables.Data();
  std::int32_t* const Rows = Alike ? Map : Map + MapSize;
  std::int32_t* const Base = Map + MapSize + RowsSize;
  std::int32_t* const Control = Base + BlocksSize;
  TScratch<std::uint8_t, 256> Kinds(BlocksSize);
  std::uint8_t* const Kind = Kinds.Data();

  if (DstW < 2) {
    Map[0] = MiddleOf(SrcRect.Left, SrcRect.Right);
  } else {
    const float ScaleX = SingleRatio(SrcW - 1, DstW - 1);
    const TNearestScale NX(ScaleX);
    const std::int64_t M0 = static_cast<std::int64_t>(DstClip.Left) - DstRect.Left;
    NearestIndices(M0, ClipW, ScaleX, NX, SrcRect.Left, SrcRect.Right, Map);
  }

  // Every row's source row before the first is written, so that no check
  // can fail after rows were written. Alike axes have the columns' map.
  if (!Alike && DstH < 2) {
    Rows[0] = MiddleOf(SrcRect.Top, SrcRect.Bottom);
  } else if (!Alike) {
    const float ScaleY = SingleRatio(SrcH - 1, DstH - 1);
    const TNearestScale NY(ScaleY);
    const std::int64_t N0 = static_cast<std::int64_t>(DstClip.Top) - DstRect.Top;
    NearestIndices(N0, ClipH, ScaleY, NY, SrcRect.Top, SrcRect.Bottom, Rows);
  }

  // The column map never decreases (Scale >= 0), so a block's first and last
  // entries bound the source pixels it needs.
  for (int b = 0; b < Blocks; ++b) {
    const std::int32_t* M = Map + transforms::NearestBlock * b;
    const std::int32_t Span = M[transforms::NearestBlock - 1] - M[0];
    const int Width = Span < transforms::NearestBlock ? 1 : Span < 2 * transforms::NearestBlock ? 2 : 0;
    Kind[b] = static_cast<std::uint8_t>(Width);
    if (Width == 0) continue;
    Base[b] = std::min(M[0], SrcRect.Right - Width * transforms::NearestBlock);
    for (int k = 0; k < transforms::NearestBlock; ++k) Control[transforms::NearestBlock * b + k] = M[k] - Base[b];
  }
  int Uniform = Blocks > 0 ? Kind[0] : -1;
  for (int b = 1; b < Blocks; ++b)
    if (Kind[b] != Uniform) Uniform = -1;
  const transforms::TNearestBlocks BlockView{Base, Control, Kind, Blocks, Uniform};
  if (UseBlocks) {
    if (C.Op == dmOpaque) {
      // Every row in one call: the rows are written in order, each from its
      // source row or as a copy of the row before.
      C.R->FillNearestBlocks({Src->Bits, Src->Width, Rows, Dst->RowPtr(DstClip.Top) + DstClip.Left, Dst->Width, ClipH},
                             BlockView, Map, ClipW);
      return;
    }
    // Combining: a band of rows at a time (about 8 KB) is filled in one
    // call, then combined row by row in order.
    const int BandRows = std::clamp(2048 / ClipW, 1, ClipH);
    // Left uninitialised: every band is filled before it is read, and
    // clearing 8 KB per call cost as many instructions as the fill.
    TScratch<TColor32, 2048> BandStore(static_cast<std::size_t>(BandRows) * static_cast<std::size_t>(ClipW));
    TColor32* const Band = BandStore.Data();
    for (int Top = 0; Top < ClipH; Top += BandRows) {
      const int Count = std::min(BandRows, ClipH - Top);
      C.R->FillNearestBlocks({Src->Bits, Src->Width, Rows + Top, Band, ClipW, Count}, BlockView, Map, ClipW);
      TColor32* const D = Dst->RowPtr(DstClip.Top + Top) + DstClip.Left;
      // Whole destination rows lie end to end, as the band's do: one span
      // (every rule treats each pixel on its own, in the same order).
      if (ClipW == Dst->Width) {
        CombineRow(C, Band, D, Count * ClipW);
        continue;
      }
      for (int j = 0; j < Count; ++j)
        CombineRow(C, Band + static_cast<std::ptrdiff_t>(j) * ClipW, D + static_cast<std::ptrdiff_t>(j) * Dst->Width,
                   ClipW);
    }
    return;
  }
  // The plain fill, one row at a time.
  std::vector<TColor32> Buffer(C.Op == dmOpaque ? 0 : static_cast<std::size_t>(ClipW));
  std::int32_t PrevY = 0;
  const TColor32* PrevRow = nullptr;
  for (int j = 0; j < ClipH; ++j) {
    const std::int32_t SY = Rows[j];
    const TColor32* S = Src->RowPtr(SY);
    TColor32* D = Dst->RowPtr(DstClip.Top + j) + DstClip.Left;
    const bool SameRow = j > 0 && SY == PrevY;
    if (C.Op == dmOpaque) {
      if (SameRow)
        MoveColors(PrevRow, D, ClipW);
      else
        C.R->FillNearest(S, Map, D, ClipW);
    } else {
      if (!SameRow) C.R->FillNearest(S, Map, Buffer.data(), ClipW);
      CombineRow(C, Buffer.data(), D, ClipW);
    }
    PrevY = SY;
    PrevRow = D;
  }
}

} // namespace

// ===========================================================================
// Bilinear magnification
// ===========================================================================

namespace {

// One destination column (or row): source position Pos with weight W (of
// 256), Pos + 1 with 256 - W. Read0 and Read1 are the positions actually
// fetched: a neighbour outside the source rectangle always has weight 0
// and is replaced by the other one, so it is never read.
struct TLinearTap {
  std::int32_t Pos;
  std::int32_t W;
  std::int32_t Read0;
  std::int32_t Read1;
};

std::vector<TLinearTap> BuildLinearTaps(std::int64_t M0, int Count, std::int64_t DstW, std::int32_t SrcLo,
                                        std::int32_t SrcHi) {
  const float Scale = SingleRatio(static_cast<std::int64_t>(SrcHi) - SrcLo - 1, DstW - 1);
  std::vector<TLinearTap> Taps(static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    const float P = static_cast<float>(static_cast<long double>(M0 + i) * Scale + SrcLo);
    const float Frac = P - std::trunc(P);
    // Within the 32-bit range the floor is a truncation and a step down, and
    // Frac x 256 is exact in any precision: the same values as the extended
    // path, without its round trips.
    if (std::fabs(P) < 2147483648.0f) {
      const std::int64_t T = static_cast<std::int64_t>(P);
      Taps[i].Pos = static_cast<std::int32_t>(static_cast<float>(T) > P ? T - 1 : T);
      Taps[i].W = 256 - RoundSmall(static_cast<double>(Frac) * 256.0);
    } else {
      Taps[i].Pos = static_cast<std::int32_t>(FloorInt(P));
      Taps[i].W = 256 - static_cast<std::int32_t>(RoundInt(Frac * 256.0L));
    }
  }
  // The last column may sit exactly on the last source pixel; it takes the
  // same colour from the pair to its left, without reading past the rectangle.
  if (Taps.back().Pos == SrcHi - 1) {
    Taps.back().Pos -= 1;
    Taps.back().W = 0;
  }
  for (TLinearTap& T : Taps) {
    T.Read0 = T.Pos < SrcLo ? T.Pos + 1 : T.Pos;
    T.Read1 = T.Pos + 1 >= SrcHi ? T.Pos : T.Pos + 1;
    // Only a rectangle wider than single precision resolves could get here.
    if ((T.Read0 != T.Pos && T.W != 0) || (T.Read1 != T.Pos + 1 && T.W != 256) || T.Read0 < SrcLo || T.Read1 >= SrcHi)
      AssertionFailure();
  }
  return Taps;
}

// The two 8-bit weights of a neighbour pair, on two lanes of two channels:
// red and blue, then alpha and green shifted down. The shifts truncate.
inline TColor32 LerpRedBlue(TColor32 C0, TColor32 C1, TColor32 W) {
  return (((C0 & 0x00FF00FFu) * W + (C1 & 0x00FF00FFu) * (256 - W)) >> 8) & 0x00FF00FFu;
}
inline TColor32 LerpAlphaGreen(TColor32 C0, TColor32 C1, TColor32 W) {
  return ((((C0 >> 8) & 0x00FF00FFu) * W + ((C1 >> 8) & 0x00FF00FFu) * (256 - W)) >> 8) & 0x00FF00FFu;
}
// The horizontal step from the four vertically blended lanes.
inline TColor32 LerpLanes(TColor32 RBL, TColor32 AGL, TColor32 RBR, TColor32 AGR, TColor32 WX) {
  return ((WX * AGL + (256 - WX) * AGR) & 0xFF00FF00u) | (((WX * RBL + (256 - WX) * RBR) >> 8) & 0x00FF00FFu);
}

struct TLinearJob {
  TBitmap32* Dst;
  const TRect* DstClip;
  TBitmap32* Src;
  const TRect* SrcRect;
  const std::vector<TLinearTap>* Cols;
  const std::vector<TLinearTap>* Rows;
  const TCombine* C;
};

// The plain routine: a 2 x 2 block is blended vertically only when the
// source column changes, and every pixel is combined as soon as it is made.
// When source and destination are one bitmap, this reading order is the
// one that counts.
void StretchLinearScalar(const TLinearJob& Job) {
  const std::vector<TLinearTap>& Cols = *Job.Cols;
  const std::vector<TLinearTap>& Rows = *Job.Rows;
  const int ClipW = static_cast<int>(Cols.size());
  for (std::size_t j = 0; j < Rows.size(); ++j) {
    const TLinearTap& RY = Rows[j];
    const TColor32* Row0 = Job.Src->RowPtr(RY.Read0);
    const TColor32* Row1 = Job.Src->RowPtr(RY.Read1);
    const TColor32 WY = static_cast<TColor32>(RY.W);
    TColor32* D = Job.Dst->RowPtr(Job.DstClip->Top + static_cast<int>(j)) + Job.DstClip->Left;
    std::int32_t PrevX = INT32_MIN;
    TColor32 RBL = 0, AGL = 0, RBR = 0, AGR = 0;
    for (int i = 0; i < ClipW; ++i) {
      const TLinearTap& TX = Cols[i];
      if (TX.Pos != PrevX) {
        const TColor32 C00 = Row0[TX.Read0], C10 = Row0[TX.Read1];
        const TColor32 C01 = Row1[TX.Read0], C11 = Row1[TX.Read1];
        RBL = LerpRedBlue(C00, C01, WY);
        AGL = LerpAlphaGreen(C00, C01, WY);
        RBR = LerpRedBlue(C10, C11, WY);
        AGR = LerpAlphaGreen(C10, C11, WY);
        PrevX = TX.Pos;
      }
      CombinePixel(*Job.C, LerpLanes(RBL, AGL, RBR, AGR, static_cast<TColor32>(TX.W)), D[i]);
    }
  }
}

} // namespace

// The vector routines split the work differently: each destination row first
// blends the two source rows over every source column it needs (V), then
// each pixel blends two neighbours of V. Per channel both are
// (W x a + (256 - W) x b) >> 8, which is what the lane arithmetic above
// computes, since no lane sum exceeds 16 bits. Columns of V outside the
// source rectangle stay 0: they only ever meet weight 0.

TColor32 transforms::LinearVerticalPixel(TColor32 C0, TColor32 C1, TColor32 W) {
  return (LerpAlphaGreen(C0, C1, W) << 8) | LerpRedBlue(C0, C1, W);
}
TColor32 transforms::LinearHorizontalPixel(TColor32 L, TColor32 R, TColor32 W) {
  return LerpLanes(L & 0x00FF00FFu, (L >> 8) & 0x00FF00FFu, R & 0x00FF00FFu, (R >> 8) & 0x00FF00FFu, W);
}

namespace {

void StretchLinearVector(const TLinearJob& Job) {
  const std::vector<TLinearTap>& Cols = *Job.Cols;
  const std::vector<TLinearTap>& Rows = *Job.Rows;
  const TCombine& C = *Job.C;
  const int ClipW = static_cast<int>(Cols.size());

  std::int32_t VLo = INT32_MAX, VHi = INT32_MIN;
  for (const TLinearTap& T : Cols) {
    VLo = std::min(VLo, T.Pos);
    VHi = std::max(VHi, T.Pos + 1);
  }
  const std::int32_t InLo = std::max(VLo, Job.SrcRect->Left);
  const std::int32_t InHi = std::min(VHi, Job.SrcRect->Right - 1);

  std::vector<TColor32> V(static_cast<std::size_t>(VHi - VLo + 1), 0);
  std::vector<std::int32_t> Offset(static_cast<std::size_t>(ClipW));
  std::vector<std::int32_t> W(static_cast<std::size_t>(ClipW));
  std::vector<std::int16_t> Weights(static_cast<std::size_t>(ClipW) * 8);
  for (int i = 0; i < ClipW; ++i) {
    Offset[i] = Cols[i].Pos - VLo;
    W[i] = Cols[i].W;
    for (int k = 0; k < 4; ++k) {
      Weights[8 * i + k] = static_cast<std::int16_t>(Cols[i].W);
      Weights[8 * i + 4 + k] = static_cast<std::int16_t>(256 - Cols[i].W);
    }
  }
  std::vector<TColor32> Line(C.Op == dmOpaque ? 0 : static_cast<std::size_t>(ClipW));
  const TTransformRoutines& R = *C.R;
  const transforms::TLinearColumns Columns{Offset.data(), W.data(), Weights.data()};

  // Blocks where every block's neighbours fit one window of V.
  constexpr int Block = 8;
  const int VSize = static_cast<int>(V.size());
  bool UseBlocks = R.LinearHorizontalBlocks != nullptr && VSize >= Block;
  const int Blocks = UseBlocks ? ClipW / Block : 0;
  std::vector<std::int32_t> BlockBase(static_cast<std::size_t>(Blocks));
  std::vector<std::int32_t> BlockControl(static_cast<std::size_t>(Blocks) * Block);
  std::vector<std::int16_t> BlockWeights(static_cast<std::size_t>(Blocks) * 64);
  for (int b = 0; b < Blocks && UseBlocks; ++b) {
    const std::int32_t* O = Offset.data() + Block * b;
    const std::int32_t Lo = *std::min_element(O, O + Block);
    const std::int32_t Hi = *std::max_element(O, O + Block) + 1;
    if (Hi - Lo >= Block) {
      UseBlocks = false;
      break;
    }
    BlockBase[b] = std::min(Lo, VSize - Block);
    std::int16_t* BW = BlockWeights.data() + 64 * b;
    for (int k = 0; k < Block; ++k) {
      BlockControl[Block * b + k] = O[k] - BlockBase[b];
      // Pixel k's lanes: the low unpack takes pixels 0, 1 | 4, 5, the high 2, 3 | 6, 7.
      const int Half = k / 4, InHalf = k % 4;
      const int Lane = 16 * (InHalf / 2) + 8 * Half + 4 * (InHalf % 2);
      for (int c = 0; c < 4; ++c) {
        BW[Lane + c] = static_cast<std::int16_t>(W[Block * b + k]);
        BW[32 + Lane + c] = static_cast<std::int16_t>(256 - W[Block * b + k]);
      }
    }
  }
  const transforms::TLinearBlocks BlockView{BlockBase.data(), BlockControl.data(), BlockWeights.data(), Blocks};
  auto Horizontal = [&](TColor32* Out) {
    if (UseBlocks)
      R.LinearHorizontalBlocks(V.data(), BlockView, Columns, Out, ClipW);
    else
      R.LinearHorizontal(V.data(), Columns, Out, ClipW);
  };

  TColor32* VIn = V.data() + (InLo - VLo);
  const TLinearTap* Prev = nullptr;
  for (std::size_t j = 0; j < Rows.size(); ++j) {
    const TLinearTap& RY = Rows[j];
    // Rows with the same source pair and weight share their V.
    if (Prev == nullptr || Prev->Read0 != RY.Read0 || Prev->Read1 != RY.Read1 || Prev->W != RY.W)
      R.LinearVertical(Job.Src->RowPtr(RY.Read0) + InLo, Job.Src->RowPtr(RY.Read1) + InLo, VIn, InHi - InLo + 1,
                       static_cast<TColor32>(RY.W));
    Prev = &RY;
    TColor32* D = Job.Dst->RowPtr(Job.DstClip->Top + static_cast<int>(j)) + Job.DstClip->Left;
    if (C.Op == dmOpaque) {
      Horizontal(D);
    } else {
      Horizontal(Line.data());
      CombinePixels(C, Line.data(), D, ClipW);
    }
  }
}

[[gnu::noinline]] void StretchLinear(TBitmap32* Dst, const TRect& DstRect, const TRect& DstClip, TBitmap32* Src,
                                     const TRect& SrcRect, const TCombine& C) {
  const std::int64_t SrcW = static_cast<std::int64_t>(SrcRect.Right) - SrcRect.Left;
  const std::int64_t SrcH = static_cast<std::int64_t>(SrcRect.Bottom) - SrcRect.Top;
  const std::int64_t DstW = static_cast<std::int64_t>(DstRect.Right) - DstRect.Left;
  const std::int64_t DstH = static_cast<std::int64_t>(DstRect.Bottom) - DstRect.Top;
  if (!(DstW > SrcW && DstH > SrcH)) AssertionFailure();

  const std::vector<TLinearTap> Cols = BuildLinearTaps(static_cast<std::int64_t>(DstClip.Left) - DstRect.Left,
                                                       DstClip.Right - DstClip.Left, DstW, SrcRect.Left, SrcRect.Right);
  const bool Alike = AxesAlike(DstRect, DstClip, SrcRect);
  const std::vector<TLinearTap> RowTaps =
      Alike ? std::vector<TLinearTap>{}
            : BuildLinearTaps(static_cast<std::int64_t>(DstClip.Top) - DstRect.Top, DstClip.Bottom - DstClip.Top, DstH,
                              SrcRect.Top, SrcRect.Bottom);
  const std::vector<TLinearTap>& Rows = Alike ? Cols : RowTaps;
  const TLinearJob Job{Dst, &DstClip, Src, &SrcRect, &Cols, &Rows, &C};
  if (C.R->LinearVertical != nullptr) {
    StretchLinearVector(Job);
    return;
  }
  StretchLinearScalar(Job);
}

} // namespace

// ===========================================================================
// StretchTransfer
// ===========================================================================

void StretchTransfer(TBitmap32* Dst, TRect DstRect, TRect DstClip, TBitmap32* Src, TRect SrcRect,
                     TStretchFilter StretchFilter, TDrawMode CombineOp, const TPixelCombineEvent& CombineCallBack) {
  // Also when a check or a callback throws: the caller's floating-point
  // work must not find the blend routines' state behind.
  struct TFinish {
    ~TFinish() { BlendFinish(); }
  } Finish;
  // The tables are floating-point work too; a caller that blended and did
  // not finish would turn them into garbage.
  BlendFinish();

  // Each bitmap's emptiness is asked once: the question is a virtual call,
  // and a 1:1 copy of a small bitmap is little more than these checks.
  const bool SrcEmpty = Src != nullptr && Src->IsEmpty();
  if (SrcEmpty) return;
  CheckBitmaps(Dst, Src, SrcEmpty);
  if (!StretchFilterValid(StretchFilter)) throw ETransformError(InvalidStretchFilterText);
  if (!CheckSrcRect(Src, SrcRect)) return;

  // DstClip within Dst's bounds and DstRect in one step: the same rectangle
  // as two IntersectRects whenever it is not empty, and empty whenever
  // either of them would leave it so.
  DstClip = MakeRect(std::max(std::max(DstClip.Left, DstRect.Left), 0), std::max(std::max(DstClip.Top, DstRect.Top), 0),
                     std::min(std::min(DstClip.Right, DstRect.Right), Dst->Width),
                     std::min(std::min(DstClip.Bottom, DstRect.Bottom), Dst->Height));
  if (RectIsEmpty(DstClip)) return;

  if (CombineOp == dmCustom && !CombineCallBack) CombineOp = dmOpaque;
  const TColor32 Master = Src->MasterAlpha();
  if (CombineOp == dmBlend && Master == 0) return;
  // Within one bitmap only the plain routines' reading order is defined;
  // the vector ones read ahead of what they write.
  const TTransformRoutines& R = Src == Dst ? transforms::PlainTransformRoutines : transforms::TransformRoutines;
  const TCombine C{CombineOp, Master, std::min<TColor32>(Master, 255), &CombineCallBack, &R};

  const std::int64_t SrcW = static_cast<std::int64_t>(SrcRect.Right) - SrcRect.Left;
  const std::int64_t SrcH = static_cast<std::int64_t>(SrcRect.Bottom) - SrcRect.Top;
  const std::int64_t DstW = static_cast<std::int64_t>(DstRect.Right) - DstRect.Left;
  const std::int64_t DstH = static_cast<std::int64_t>(DstRect.Bottom) - DstRect.Top;

  if (DstW == SrcW && DstH == SrcH) {
    // DstClip lies inside DstRect, so the shifted position lies inside SrcRect.
    TransferBlock(Dst, DstClip, Src, SrcRect.Left + (DstClip.Left - DstRect.Left),
                  SrcRect.Top + (DstClip.Top - DstRect.Top), C);
    return;
  }
  switch (StretchFilter) {
  case sfNearest: StretchNearest(Dst, DstRect, DstClip, Src, SrcRect, C); break;
  case sfLinear:
    if (DstW > SrcW && DstH > SrcH)
      StretchLinear(Dst, DstRect, DstClip, Src, SrcRect, C);
    else
      ResampleKernel(Dst, DstRect, DstClip, Src, SrcRect, sfLinear, C);
    break;
  default: ResampleKernel(Dst, DstRect, DstClip, Src, SrcRect, StretchFilter, C); break;
  }
}

} // namespace tesra
