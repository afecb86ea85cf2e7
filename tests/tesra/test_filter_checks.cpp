// A stretch filter outside the five named ones is refused wherever it
// could come in, and never indexes the kernel tables (it called through a
// garbage pointer before).
#include <gtest/gtest.h>

#include "tesra/Tesra.h"
#include "tesra/Tesra_Transforms.h"

namespace tesra {
namespace {

const TStretchFilter Invalid[] = {static_cast<TStretchFilter>(5), static_cast<TStretchFilter>(7),
                                  static_cast<TStretchFilter>(255)};

TEST(StretchFilterChecks, TheSetterRefusesAnUnnamedFilter) {
  TBitmap32 b;
  b.SetStretchFilter(sfLanczos);
  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  for (TStretchFilter f : Invalid) {
    try {
      b.SetStretchFilter(f);
      ADD_FAILURE() << "no error for " << int(f);
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Stretch filter is invalid");
    }
  }
  EXPECT_EQ(b.StretchFilter(), sfLanczos);
  EXPECT_EQ(changes, 0);
}

TEST(StretchFilterChecks, TransfersAndTablesRefuseAnUnnamedFilter) {
  TBitmap32 src, dst;
  src.SetSize(8, 8);
  dst.SetSize(16, 16);
  for (int i = 0; i < 16 * 16; ++i) dst.Bits[i] = 0x12345678u;
  for (TStretchFilter f : Invalid) {
    for (TDrawMode mode : {dmOpaque, dmBlend}) {
      try {
        StretchTransfer(&dst, MakeRect(0, 0, 16, 16), MakeRect(0, 0, 16, 16), &src, MakeRect(0, 0, 8, 8), f, mode, {});
        ADD_FAILURE() << "no error for " << int(f);
      } catch (const ETransformError& e) {
        EXPECT_STREQ(e.what(), "Stretch filter is invalid");
      }
    }
    EXPECT_THROW(BuildMappingTable(0, 16, 0, 16, 0, 8, f), ETransformError);
  }
  for (int i = 0; i < 16 * 16; ++i) ASSERT_EQ(dst.Bits[i], 0x12345678u);
}

} // namespace
} // namespace tesra
