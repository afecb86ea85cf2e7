/*
 * Checks the monochrome mask, the image list that pairs each image with such a mask, and the
 * notices the list sends. Small pictures and masks are written as rows of letters, passed through
 * the code and compared whole with an expected picture, so one wrong pixel is enough to fail. The
 * mask tests come first because the list tests build on their rule that a set bit means
 * transparent. The last test is about lifetime: it destroys the link and the list in either order.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "platform/ImageList.h"
#include "platform/MonoBitmap.h"

namespace {

using namespace platform;

// A 0x00BBGGRR colour as an opaque RGB32 pixel.
constexpr std::uint32_t Px(COLORREF C) { return RGBToPixel(C); }

// A COLORREF has red in its lowest byte, so Red is 0x0000FF and Blue 0xFF0000. Px turns them into
// the pixel order of QImage.
constexpr COLORREF Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000, White = 0xFFFFFF;

// An image drawn from rows of letters: r, g, b, w for the colours above, k black.
QImage FromRows(const std::vector<std::string>& Rows) {
  // The first row sets the width, so there must be at least one row and no row may be shorter than
  // the first.
  QImage image(static_cast<int>(Rows[0].size()), static_cast<int>(Rows.size()), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      COLORREF c = 0;
      switch (Rows[y][x]) {
      case 'r': c = Red; break;
      case 'g': c = Green; break;
      case 'b': c = Blue; break;
      case 'w': c = White; break;
      default: c = 0;
      }
      image.setPixel(x, y, Px(c));
    }
  return image;
}

// A mask from rows: '1' set (transparent), anything else clear.
TMonoBitmap MaskRows(const std::vector<std::string>& Rows) {
  // As in FromRows, the first row gives the width and the others must be at least as long.
  TMonoBitmap mask(static_cast<int>(Rows[0].size()), static_cast<int>(Rows.size()));
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x) mask.SetBit(x, y, Rows[y][x] == '1');
  return mask;
}

// Only EInvalidOperation is caught; an exception of another type leaves the function and fails the
// calling test.
std::string ErrorOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const EInvalidOperation& e) {
    return e.what();
  }
  return "";
}

// ---------------------------------------------------------------------------
// Monochrome bitmaps
// ---------------------------------------------------------------------------

TEST(MonoBitmap, SetExactlyWhereThePixelEqualsTheBackground) {
  const QImage image = FromRows({"rgw", "wbr"});
  // White stands at (2, 0) and (0, 1), which gives 001 over 100.
  EXPECT_EQ(TMonoBitmap::FromImage(image, White), MaskRows({"001", "100"}));
  EXPECT_EQ(TMonoBitmap::FromImage(image, Red), MaskRows({"100", "001"}));
  // A block reaching past the image reads clear there.
  EXPECT_EQ(TMonoBitmap::FromImage(image, 1, 1, 3, 2, Red), MaskRows({"010", "000"}));
}

TEST(MonoBitmap, ResizeKeepsTheOverlapAndFillsTheRest) {
  TMonoBitmap mask = MaskRows({"10", "01"});
  // The old bits 10 over 01 stay in the top-left corner, and the new column and row take the fill
  // value true.
  mask.Resize(3, 3, true);
  EXPECT_EQ(mask, MaskRows({"101", "011", "111"}));
  // Shrinking keeps the left column, 1 over 0. No bit is new, so the fill value plays no part.
  mask.Resize(1, 2, false);
  EXPECT_EQ(mask, MaskRows({"1", "0"}));
  // The block starts at the clear bit (0, 1) and otherwise lies outside the 1 x 2 mask, where bits
  // read clear.
  EXPECT_EQ(mask.Copy(0, 1, 2, 2), MaskRows({"00", "00"}));
  EXPECT_TRUE(TMonoBitmap(0, 5).Empty());
}

TEST(MonoBitmap, ReadsRawBytesOfA32BitImageWhateverItsAlpha) {
  // The platform's own drawing leaves alpha 0; the colour is the same.
  QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  *reinterpret_cast<std::uint32_t*>(image.scanLine(0)) = 0x00123456u;
  // The stored 0x123456 has red 0x12 on top; as a COLORREF red goes to the bottom, giving
  // 0x563412.
  EXPECT_EQ(ImagePixelRGB(image, 0, 0), 0x563412u);
  EXPECT_EQ(CopyAsRGB32(image, 0, 0, 2, 1).pixel(0, 0), 0xFF123456u);
  // The block is two pixels wide but the image only one, so the second pixel comes out opaque
  // white.
  EXPECT_EQ(CopyAsRGB32(image, 0, 0, 2, 1).pixel(1, 0), 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// Image list cells
// ---------------------------------------------------------------------------

TEST(ImageList, CellsKeepImageAndMask) {
  TImageList list(3, 2);
  const QImage image = FromRows({"rgb", "bgr"});
  const TMonoBitmap mask = MaskRows({"100", "010"});
  // Each add returns the index of its new cell, so the four calls give 0 to 3.
  EXPECT_EQ(list.Add(image, &mask), 0);
  EXPECT_EQ(list.Add(image, nullptr), 1);
  EXPECT_EQ(list.AddMasked(image, static_cast<TColor>(Green)), 2);
  // clDefault: the image's bottom-left pixel, here blue.
  EXPECT_EQ(list.AddMasked(image, clDefault), 3);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetImage(0), image);
  EXPECT_EQ(list.GetMask(0), mask);
  EXPECT_EQ(list.GetMask(1), MaskRows({"000", "000"}));
  // Green fills the middle column of both rows, hence 010 twice.
  EXPECT_EQ(list.GetMask(2), MaskRows({"010", "010"}));
  EXPECT_EQ(list.GetMask(3), MaskRows({"001", "100"}));
  // Index 4 is one past the last cell and gives a null image, not an exception.
  EXPECT_TRUE(list.GetImage(4).isNull());
}

TEST(ImageList, ReplaceRefusesSmallImagesAndMissingCells) {
  TImageList list(2, 2);
  // With one blank cell, index 0 is valid and 1 is the first one missing.
  list.AddBlank();
  const QImage fits = FromRows({"rgb", "bgr"});
  struct Case {
    QImage Image;
    int Index;
    std::string Error;
  } cases[] = {
      {fits, 0, ""},
      {FromRows({"r", "g"}), 0, "Invalid image size"},
      {FromRows({"rg"}), 0, "Invalid image size"},
      {fits, 1, "Unable to Replace Image"},
      {fits, -1, "Unable to Replace Image"},
  };
  // Both ways of replacing run through the same cases, as they must refuse with the same messages.
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { list.Replace(c.Index, c.Image, nullptr); }), c.Error) << c.Index;
    EXPECT_EQ(ErrorOf([&] { list.ReplaceMasked(c.Index, c.Image, clDefault); }), c.Error) << c.Index;
  }
  // A larger image gives its top-left block.
  list.Replace(0, fits, nullptr);
  EXPECT_EQ(list.GetImage(0), FromRows({"rg", "bg"}));
}

TEST(ImageList, DrawLeavesMaskedPixelsAndCopiesTheRest) {
  TImageList list(3, 2);
  const TMonoBitmap mask = MaskRows({"101", "010"});
  list.Add(FromRows({"rgb", "bgr"}), &mask);
  QImage target = FromRows({"wwwww", "wwwww", "wwwww"});
  {
    TCanvas canvas(&target);
    // The units count OnChanging and the tens OnChange, so 11 means one of each: the draw of the
    // missing cell 7 sends neither.
    int notices = 0;
    canvas.OnChanging = [&](tesra::TObject*) { notices += 1; };
    canvas.OnChange = [&](tesra::TObject*) { notices += 10; };
    list.Draw(canvas, 1, 1, 0);
    list.Draw(canvas, 0, 0, 7); // no such cell: nothing
    EXPECT_EQ(notices, 11);
    // A canvas on a null image has no pixels to draw to; the call must simply return.
    QImage none;
    TCanvas empty(&none);
    list.Draw(empty, 0, 0, 0);
  }
  // The clear mask bits are (1, 0) g, (0, 1) b and (2, 1) r. Drawn at (1, 1) they land on (2, 1),
  // (1, 2) and (3, 2).
  EXPECT_EQ(target, FromRows({"wwwww", "wwgww", "wbwrw"}));
  // Partly outside: clipped, no fault.
  {
    TCanvas canvas(&target);
    list.Draw(canvas, 4, 2, 0);
    list.Draw(canvas, -2, -1, 0);
  }
  // At (4, 2) only the masked cell pixel (0, 0) is inside the target, so nothing changes. At (-2,
  // -1) only cell pixel (2, 1) is inside, and its red lands on (0, 0).
  EXPECT_EQ(target, FromRows({"rwwww", "wwgww", "wbwrw"}));
}

// ---------------------------------------------------------------------------
// Notices
// ---------------------------------------------------------------------------

TEST(ImageList, ChangeLinksHearEveryChangeUntilEitherSideGoes) {
  std::vector<std::string> log;
  auto list = std::make_unique<TImageList>(2, 2);
  auto link = std::make_unique<TChangeLink>();
  link->OnChange = [&](tesra::TObject* Sender) { log.push_back(Sender == list.get() ? "list" : "other"); };
  list->RegisterChanges(link.get());
  EXPECT_EQ(link->Sender(), list.get());
  list->AddBlank();
  list->Replace(0, FromRows({"rr", "rr"}), nullptr);
  list->Delete(0);
  list->Clear(); // already empty: no change
  EXPECT_EQ(log, (std::vector<std::string>{"list", "list", "list"}));

  // The link goes first: the list forgets it.
  link.reset();
  // This would reach a destroyed link if the list still held it.
  list->AddBlank();
  EXPECT_EQ(log.size(), 3u);

  // The list goes first: the link is told by its Sender, and free notices run once.
  auto second = std::make_unique<TChangeLink>();
  list->RegisterChanges(second.get());
  int freed = 0;
  int kept = 0;
  // The address passed first is the key of the handler: &freed and &kept differ, so removing &kept
  // leaves the other one in place.
  list->FreeNotification(&freed, [&](TCustomImageList* L) { freed += L != nullptr; });
  list->FreeNotification(&kept, [&](TCustomImageList*) { ++kept; });
  list->RemoveFreeNotification(&kept);
  list.reset();
  // The link outlives the list here, so its Sender must not keep pointing to the destroyed list.
  EXPECT_EQ(second->Sender(), nullptr);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(kept, 0);
}

} // namespace
