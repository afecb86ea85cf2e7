// StretchTransfer with arbitrary rectangles, filters (also values outside
// the five named ones), combine modes, master alpha and bitmaps of up to
// 64 x 64 pixels, run once per instruction set. The parameters are taken
// from the end of the input, the pixels from what is left at its front.
// Every run must:
//  - fail only with the transfer's own errors, and leave Dst as it was then;
//  - let an exception of the combine callback through;
//  - refuse a filter outside the five with "Stretch filter is invalid"
//    whenever both bitmaps hold pixels;
//  - change nothing outside DstClip, DstRect and Dst's bounds;
//  - copy a uniform source rectangle as that colour everywhere it writes,
//    when the colour replaces the destination;
//  - give the same pixels, or the same error, with every instruction set.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/GuardedStorage.h"
#include "tesra/Tesra.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_Transforms.h"

using namespace tesra;

namespace {

// The one place that switches between the plain and the vector transfer
// loops: levels 0, 1, 2, 3 are scalar, SSE2, AVX2, AVX-512. Returns the level in force,
// lower than asked where the processor lacks the set.
int SelectLevel(int Level) { return SelectSimdLevel(static_cast<TSimdLevel>(Level)); }
constexpr int LevelCount = slAvx512 + 1;

constexpr int MaxSide = 64;
// Rectangle corners within this many pixels of a bitmap's edges, unless
// the input asks for any 32-bit value.
constexpr int Margin = 8;

const char* const TransferErrors[] = {"Destination bitmap is nil or empty", "Source bitmap is nil or empty",
                                      "Source rectangle is invalid", InvalidStretchFilterText};

[[noreturn]] void Fail(const char* What, const std::string& Detail = {}) {
  std::fprintf(stderr, "fuzz_stretch: %s %s\n", What, Detail.c_str());
  std::abort();
}

std::int32_t Coordinate(FuzzedDataProvider& In, bool Any, int Side) {
  if (Any) return In.ConsumeIntegral<std::int32_t>();
  return In.ConsumeIntegralInRange<std::int32_t>(-Margin, Side + Margin);
}

TRect Rectangle(FuzzedDataProvider& In, int Width, int Height) {
  const std::uint8_t any = In.ConsumeIntegral<std::uint8_t>();
  // Most rectangles lie near the bitmap; a quarter of each corner's
  // coordinates may be anything.
  TRect r;
  r.Left = Coordinate(In, (any & 3) == 3, Width);
  r.Top = Coordinate(In, (any & 12) == 12, Height);
  r.Right = Coordinate(In, (any & 48) == 48, Width);
  r.Bottom = Coordinate(In, (any & 192) == 192, Height);
  return r;
}

// The part of Dst a transfer may write, in 64 bits so that no corner overflows.
struct TArea {
  std::int64_t Left, Top, Right, Bottom;
  bool Contains(std::int64_t X, std::int64_t Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
};
TArea Writable(const TRect& DstRect, const TRect& DstClip, int Width, int Height) {
  return {std::max<std::int64_t>({0, DstRect.Left, DstClip.Left}),
          std::max<std::int64_t>({0, DstRect.Top, DstClip.Top}),
          std::min<std::int64_t>({Width, DstRect.Right, DstClip.Right}),
          std::min<std::int64_t>({Height, DstRect.Bottom, DstClip.Bottom})};
}

// Null, or what is wrong with Dst's pixels after a transfer: a change
// outside Area, or inside it a colour other than Uniform when ExpectUniform.
TESRA_NO_COVERAGE const char* CheckArea(const std::vector<TColor32>& After, const std::vector<TColor32>& Before,
                                        int Width, const TArea& Area, bool ExpectUniform, TColor32 Uniform) {
  for (std::size_t i = 0; i < After.size(); ++i) {
    const bool inside = Area.Contains(static_cast<std::int64_t>(i % Width), static_cast<std::int64_t>(i / Width));
    if (!inside && After[i] != Before[i]) return "wrote outside the clipped destination";
    if (inside && ExpectUniform && After[i] != Uniform) return "a uniform source did not stay uniform";
  }
  return nullptr;
}

void CombineByCallback(TColor32 F, TColor32& B, TColor32 M) { B = (F ^ (B << 3 | B >> 29)) + M; }

// Thrown by a callback: the transfer must let it through unchanged.
struct TCallbackStop {};

struct TOutcome {
  bool Failed = false;
  bool Stopped = false;
  std::string Error;
  std::vector<TColor32> Pixels;
};

std::vector<TColor32> PixelsOf(const TBitmap32& Bitmap) {
  if (Bitmap.Bits == nullptr) return {};
  return {Bitmap.Bits, Bitmap.Bits + static_cast<std::size_t>(Bitmap.Width) * Bitmap.Height};
}

void Restore(TBitmap32& Bitmap, const std::vector<TColor32>& Pixels) {
  if (!Pixels.empty()) std::memcpy(Bitmap.Bits, Pixels.data(), Pixels.size() * sizeof(TColor32));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzzing::UseGuardedStorage();
  FuzzedDataProvider in(Data, Size);

  const std::uint8_t flags = in.ConsumeIntegral<std::uint8_t>();
  const bool srcNil = (flags & 7) == 0, dstNil = (flags & 7) == 1, sameBitmap = (flags & 7) == 2;
  const bool uniform = flags & 8, anyMaster = (flags & 48) == 48;
  const int srcW = in.ConsumeIntegralInRange(0, MaxSide), srcH = in.ConsumeIntegralInRange(0, MaxSide);
  const int dstW = in.ConsumeIntegralInRange(0, MaxSide), dstH = in.ConsumeIntegralInRange(0, MaxSide);

  TBitmap32 dstBitmap, srcBitmap;
  dstBitmap.SetSize(dstW, dstH);
  TBitmap32* dst = dstNil ? nullptr : &dstBitmap;
  TBitmap32* src = srcNil ? nullptr : sameBitmap ? &dstBitmap : &srcBitmap;
  if (src == &srcBitmap) srcBitmap.SetSize(srcW, srcH);
  const int sourceW = src ? src->Width : 0, sourceH = src ? src->Height : 0;

  const TRect dstRect = Rectangle(in, dstW, dstH);
  const TRect dstClip = Rectangle(in, dstW, dstH);
  const TRect srcRect = Rectangle(in, sourceW, sourceH);
  const std::uint8_t filterByte = in.ConsumeIntegral<std::uint8_t>();
  // Mostly the named filters; the top of the byte's range is kept for the
  // values the transfer must refuse.
  constexpr std::uint8_t FirstInvalidByte = 240;
  const auto filter =
      static_cast<TStretchFilter>(filterByte < FirstInvalidByte ? filterByte % (sfMitchell + 1) : filterByte);
  // 0 dmOpaque, 1 dmBlend, 2 dmCustom, 3 dmCustom without a callback, 4
  // dmCustom with a callback that throws at its StopAt-th call.
  const int modeIndex = in.ConsumeIntegralInRange(0, 4);
  const TDrawMode mode = modeIndex >= 2 ? dmCustom : static_cast<TDrawMode>(modeIndex);
  const int stopAt = modeIndex == 4 ? in.ConsumeIntegralInRange(1, MaxSide * MaxSide) : 0;
  int calls = 0;
  TPixelCombineEvent callback;
  if (modeIndex == 2) callback = CombineByCallback;
  if (modeIndex == 4)
    callback = [&calls, stopAt](TColor32 F, TColor32& B, TColor32 M) {
      if (++calls == stopAt) throw TCallbackStop();
      CombineByCallback(F, B, M);
    };
  const std::uint32_t master = anyMaster ? in.ConsumeIntegral<std::uint32_t>() : in.ConsumeIntegral<std::uint8_t>();
  const TColor32 uniformColour = in.ConsumeIntegral<std::uint32_t>();
  if (src != nullptr) src->SetMasterAlpha(master);

  // The pixels: what is left of the input, repeated, or a fixed pattern.
  const std::vector<std::uint8_t> pixelBytes = in.ConsumeRemainingBytes<std::uint8_t>();
  std::uint32_t pattern = 0x9E3779B9u;
  std::size_t next = 0;
  auto nextPixel = [&]() -> TColor32 {
    if (pixelBytes.size() < 4) return pattern = pattern * 1664525u + 1013904223u;
    TColor32 c = 0;
    for (int b = 0; b < 4; ++b, next = (next + 1) % pixelBytes.size()) c = c << 8 | pixelBytes[next];
    return c;
  };
  for (TBitmap32* b : {&dstBitmap, &srcBitmap})
    if (b->Bits != nullptr) std::generate(b->Bits, b->Bits + b->Width * b->Height, nextPixel);
  const bool sourceUniform = uniform && src == &srcBitmap && !RectIsEmpty(srcRect) && srcRect.Left >= 0 &&
                             srcRect.Top >= 0 && srcRect.Right <= sourceW && srcRect.Bottom <= sourceH;
  if (sourceUniform)
    for (int y = srcRect.Top; y < srcRect.Bottom; ++y)
      for (int x = srcRect.Left; x < srcRect.Right; ++x) srcBitmap.SetPixel(x, y, uniformColour);

  const std::vector<TColor32> dstBefore = PixelsOf(dstBitmap);
  const bool mustRefuseFilter =
      !StretchFilterValid(filter) && dst != nullptr && !dst->IsEmpty() && src != nullptr && !src->IsEmpty();
  const TArea area = Writable(dstRect, dstClip, dstBitmap.Width, dstBitmap.Height);

  std::vector<TOutcome> outcomes;
  const int savedLevel = SelectLevel(LevelCount - 1);
  for (int level = 0; level < LevelCount; ++level) {
    if (SelectLevel(level) != level) continue;
    Restore(dstBitmap, dstBefore);
    TOutcome outcome;
    calls = 0;
    try {
      StretchTransfer(dst, dstRect, dstClip, src, srcRect, filter, mode, callback);
    } catch (const TCallbackStop&) {
      // The pixels combined before the stop stay, the same with every set:
      // each path hands the pixels to the callback in the same order.
      outcome.Stopped = true;
    } catch (const ETransformError& e) {
      outcome.Failed = true;
      outcome.Error = e.what();
      if (std::find_if(std::begin(TransferErrors), std::end(TransferErrors),
                       [&](const char* Text) { return outcome.Error == Text; }) == std::end(TransferErrors))
        Fail("unknown transfer error:", outcome.Error);
    } catch (const std::exception& e) {
      Fail("StretchTransfer raised", e.what());
    }
    fuzzing::CheckGuards(dstBitmap, "StretchTransfer");
    fuzzing::CheckGuards(srcBitmap, "StretchTransfer");
    outcome.Pixels = PixelsOf(dstBitmap);

    if (mustRefuseFilter && outcome.Error != InvalidStretchFilterText) Fail("an invalid filter was not refused");
    if (outcome.Failed && outcome.Pixels != dstBefore) Fail("a refused transfer changed Dst");
    const bool replaces = mode == dmOpaque || (mode == dmCustom && !callback);
    const bool expectUniform = sourceUniform && replaces && !outcome.Failed && !outcome.Stopped;
    if (const char* fault = CheckArea(outcome.Pixels, dstBefore, dstBitmap.Width, area, expectUniform, uniformColour))
      Fail(fault);
    if (!outcomes.empty() && (outcome.Failed != outcomes[0].Failed || outcome.Stopped != outcomes[0].Stopped ||
                              outcome.Error != outcomes[0].Error || outcome.Pixels != outcomes[0].Pixels))
      Fail("instruction sets differ at level", std::to_string(level));
    outcomes.push_back(std::move(outcome));
  }
  SelectLevel(savedLevel);
  return 0;
}
