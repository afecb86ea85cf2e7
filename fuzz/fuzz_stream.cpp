// The bitmap's "Data" reader on arbitrary bytes. Input layout: one byte of
// settings, then the stream.
//   bit 0: the stream hides its length (Remaining() is -1), as a pipe would
//   bits 1-2: the bitmap's size before reading (empty, 1 x 1, 3 x 2, 2 x 3)
// Reading fails only with the stream's read error or the storage's own
// errors, and leaves the bitmap as it was (no header) or empty. A stream it accepts gives a
// bitmap that writes back exactly the bytes it consumed (a negative width or
// height is read as 0, so it comes back as 0) and reads back as an equal
// bitmap of the same size.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/GuardedStorage.h"
#include "tesra/Tesra.h"

using namespace tesra;

namespace {

// A stream that cannot tell how much it holds, so the reader learns of a
// short stream only when a read comes back short.
class TUnsizedStream : public TMemoryStream {
public:
  std::int64_t Remaining() const override { return -1; }
};

// Without a known length the reader takes the header's word and allocates
// before it learns the stream is short; the fuzzer's memory limit is not
// the reader's, and every such claim costs its whole allocation, so these
// headers are only tried up to this many bytes.
constexpr std::uint64_t UnsizedClaimLimit = 1u << 20;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "fuzz_stream: %s\n", What);
  std::abort();
}

std::int32_t HeaderField(const std::uint8_t* P) {
  std::int32_t v;
  std::memcpy(&v, P, sizeof v);
  return v;
}

struct TImage {
  std::int32_t Width, Height;
  std::vector<TColor32> Pixels;
};

std::vector<TColor32> PixelsOf(const TBitmap32& Bitmap) {
  if (Bitmap.Bits == nullptr) return {};
  return {Bitmap.Bits, Bitmap.Bits + static_cast<std::size_t>(Bitmap.Width) * Bitmap.Height};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  fuzzing::UseGuardedStorage();
  const std::uint8_t settings = Data[0];
  ++Data;
  --Size;
  const bool unsized = settings & 1;
  if (unsized && Size >= 8) {
    const std::int64_t w = std::max(HeaderField(Data), 0), h = std::max(HeaderField(Data + 4), 0);
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4 > UnsizedClaimLimit) return 0;
  }

  TUnsizedStream unsizedStream;
  TMemoryStream sizedStream;
  TMemoryStream& stream = unsized ? unsizedStream : sizedStream;
  stream.Data.assign(Data, Data + Size);

  static const std::int32_t StartSizes[4][2] = {{0, 0}, {1, 1}, {3, 2}, {2, 3}};
  TBitmap32 bitmap;
  bitmap.SetSize(StartSizes[(settings >> 1) & 3][0], StartSizes[(settings >> 1) & 3][1]);
  for (int i = 0; i < bitmap.Width * bitmap.Height; ++i) bitmap.Bits[i] = 0xFF000000u | static_cast<TColor32>(i);
  const TImage before{bitmap.Width, bitmap.Height, PixelsOf(bitmap)};
  int changes = 0;
  bitmap.OnChange = [&changes](TObject*) { ++changes; };

  bool accepted = true;
  try {
    bitmap.ReadData(stream);
  } catch (const EReadError&) {
    accepted = false;
  } catch (const Exception& e) {
    // Only the storage may refuse a size; anything else is a fault.
    if (std::strcmp(e.what(), "Can't allocate the DIB handle") != 0) Fail(e.what());
    accepted = false;
  }
  fuzzing::CheckGuards(bitmap, "ReadData");
  if (changes == 0) Fail("ReadData fired no OnChange");
  if (!accepted) {
    // A stream too short for the header leaves the bitmap as it was; once
    // the header is read the old image is gone, and a failure leaves none.
    if (Size < 8) {
      if (bitmap.Width != before.Width || bitmap.Height != before.Height || PixelsOf(bitmap) != before.Pixels)
        Fail("a stream without a header changed the bitmap");
    } else if (bitmap.Width != 0 || bitmap.Height != 0 || bitmap.Bits != nullptr) {
      Fail("a failed read left an image behind");
    }
    return 0;
  }

  // What it consumed, with the header as the bitmap stores it.
  const std::size_t consumed = stream.Position;
  if (consumed < 8) Fail("accepted a stream without its header");
  std::vector<std::uint8_t> expected(Data, Data + consumed);
  const std::int32_t w = std::max(HeaderField(Data), 0), h = std::max(HeaderField(Data + 4), 0);
  std::memcpy(expected.data(), &w, 4);
  std::memcpy(expected.data() + 4, &h, 4);
  if (bitmap.Width != w || bitmap.Height != h) Fail("the bitmap's size is not the header's");

  TMemoryStream written;
  bitmap.WriteData(written);
  if (written.Data != expected) Fail("WriteData does not give back the bytes ReadData consumed");

  TBitmap32 copy;
  written.Position = 0;
  copy.ReadData(written);
  if (written.Position != written.Data.size()) Fail("reading back left bytes unread");
  if (copy.Width != bitmap.Width || copy.Height != bitmap.Height || !copy.EqualTo(bitmap))
    Fail("the written bitmap reads back as another");
  return 0;
}
