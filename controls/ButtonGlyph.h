// The picture side of the glyph buttons: one TButtonGlyph per button turns
// the button's picture source (a strip of state cells with an optional mask,
// or an entry of an image list) into one ready-to-draw image per visual
// state, keeps those images in lists shared by every button whose picture
// has the same size, and paints the button's content (picture, caption and
// drop-down arrow) where the layout puts it. The button decides the state
// and the colours; this unit decides where things go and how they look.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/MonoBitmap.h"

namespace controls {

using platform::TBitmap;
using platform::TCanvas;
using platform::TColor;
using platform::TCustomImageList;
using platform::TMonoBitmap;
using tesra::TObject;
using tesra::TPoint;
using tesra::TRect;

// The visual states; the number is also the state's cell in a glyph strip.
enum TXBtnState { xsNormal, xsDisabled, xsPressed, xsLatched, xsHot };
inline constexpr int XBtnStateCount = 5;

// Where the picture sits beside the caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Horizontal placement of a caption inside its text rectangle.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// The number of state cells in a glyph strip, 1..5.
using TNumGlyphs = int;
inline constexpr TNumGlyphs MaxNumGlyphs = 5;

// The drop-down arrow's box: nine pixels wide (the disabled arrow's
// highlight copy reaches one pixel further right than the five-pixel top
// row at x + 4..8) and three high.
inline constexpr int DropArrowWidth = 9;
inline constexpr int DropArrowHeight = 3;

// ---------------------------------------------------------------------------
// Shared image lists
// ---------------------------------------------------------------------------

// An image list whose cells are handed out as slots: a freed slot is reused
// before the list grows, so buttons that come and go do not grow it.
class TGlyphList : public platform::TImageList {
public:
  TGlyphList(int Width, int Height);

  // The lowest free slot, marked used; a blank cell is appended when none is free.
  int ReserveSlot();
  // A slot holding Image with Mask.
  int AddWithMask(const QImage& Image, const TMonoBitmap& Mask);
  // A slot holding Image, transparent where its pixel equals Color
  // (clDefault: the image's own bottom-left pixel). An image smaller than
  // the cell fails with "Invalid image size" and takes no slot.
  int AddWithMaskColor(const QImage& Image, TColor Color);
  // Frees a used slot; its cell stays for reuse. Other values do nothing.
  void ReleaseSlot(int Slot);

  int UsedCount() const { return FUsedCount; }
  bool SlotUsed(int Slot) const;
  const char* ClassName() const override { return "TGlyphList"; }

private:
  std::vector<bool> FUsedSlots;
  int FUsedCount = 0;
};

// The lists of all buttons, one per cell size.
class TGlyphCache {
public:
  TGlyphCache();
  ~TGlyphCache();
  TGlyphCache(const TGlyphCache&) = delete;
  TGlyphCache& operator=(const TGlyphCache&) = delete;

  // The list of that cell size (the newest first), created when there is none.
  TGlyphList* AcquireList(int Width, int Height);
  // Frees List once no slot of it is used; null does nothing.
  void ReleaseList(TGlyphList* List);
  bool HasNoLists() const { return FGlyphLists.empty(); }
  int ListCount() const { return static_cast<int>(FGlyphLists.size()); }

private:
  std::vector<std::unique_ptr<TGlyphList>> FGlyphLists;
};

// The one cache of the process; it exists while some TButtonGlyph may hold
// a list, and the last glyph to go frees it. GUI thread only.
extern TGlyphCache* GlyphCache;

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

// Where PaintContent puts things, in the canvas's coordinates.
struct TGlyphLayout {
  TPoint GlyphPos;
  TPoint ArrowPos;
  TRect TextRect;
};

// The window-free core of the layout. GlyphWidth/GlyphHeight are the
// picture size already zeroed when no picture is shown; MeasureText, called
// only when the caption is shown and not empty, measures it into a
// rectangle at (0, 0) and returns its width and height. Margin and Spacing
// of -1 are automatic.
TGlyphLayout ComputeGlyphLayout(const TRect& Client, TPoint Offset, int GlyphWidth, int GlyphHeight, bool ShowText,
                                const std::function<TPoint(const TRect& Bounds)>& MeasureText, TButtonLayout Layout,
                                int Margin, int Spacing, bool ShowArrow);

// ---------------------------------------------------------------------------
// The glyph of one button
// ---------------------------------------------------------------------------

// Which shared list (0: the disabled image, a pixel wider and higher; 1: all
// other states) and which slot of it hold a state's image; Slot -1: nothing to draw.
struct TStateImage {
  int List = 1;
  int Slot = -1;
};

class TButtonGlyph : public TObject {
public:
  TButtonGlyph();
  ~TButtonGlyph() override;
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  // The strip of NumGlyphs equal cells, cell i for state i. Whoever draws
  // into it directly calls GlyphChanged(&Glyph()) afterwards.
  TBitmap& Glyph() { return FGlyph; }
  // Copies Value (null: an empty glyph) and derives NumGlyphs from its shape.
  void SetGlyph(const TBitmap* Value);
  // Same layout as Glyph, white transparent, black opaque; in use only
  // when neither side is 0.
  TBitmap& GlyphMask() { return FGlyphMask; }
  void SetGlyphMask(const TBitmap* Value);
  // Not owned. While set, every state shows entry ImageIndex and NumGlyphs
  // is 1. A list destroyed while set is dropped as if set to null.
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  // 1..5 while Images is unset, else 1; always releases the images and notifies.
  void SetNumGlyphs(TNumGlyphs Value);
  // The glyph's bottom-left pixel as of its last change (0x00BBGGRR).
  TColor TransparentColor() const { return FTransparentColor; }

  // The picture size W x H: a cell of the strip, or the image list's cell.
  int PictureWidth() const;
  int PictureHeight() const;

  // Any change of the picture source ends here: the images go, the owner hears.
  void GlyphChanged(TObject* Sender);
  void ReleaseStateImages();
  // The state's image, built on first use.
  TStateImage PrepareStateImage(TXBtnState State);
  // The list and slot recorded for a state; for tests and the owner's checks.
  TGlyphList* StateList(int List) const { return FStateLists[List]; }
  int StateSlot(int List, TXBtnState State) const { return FStateSlots[List][State]; }

  // The state's image at Position at its natural size, transparent where masked.
  void DrawGlyphImage(TCanvas& Canvas, TPoint Position, TXBtnState State);
  // The caption into TextRect, vertically centred; disabled: an embossed
  // pair (Light one pixel down and right, Dark on top); otherwise once in
  // the canvas font's colour. The background is left as it is.
  void DrawCaptionText(TCanvas& Canvas, std::string_view Caption, const TRect& TextRect, bool WordWrap,
                       TAlignment Alignment, TXBtnState State, TColor LightColor, TColor DarkColor);
  // The small drop-down triangle with its top row at y, x + 4..x + 8.
  void DrawDropArrow(TCanvas& Canvas, int X, int Y, TXBtnState State);
  TGlyphLayout ComputeLayout(TCanvas& Canvas, const TRect& Client, TPoint Offset, bool ShowGlyph, bool ShowText,
                             std::string_view Caption, bool WordWrap, TButtonLayout Layout, int Margin, int Spacing,
                             bool ShowArrow);
  // Lays out, then draws picture, caption and arrow in that order; returns
  // the text rectangle.
  TRect PaintContent(TCanvas& Canvas, const TRect& Client, TPoint Offset, bool ShowGlyph, bool ShowText,
                     std::string_view Caption, bool WordWrap, TAlignment Alignment, TButtonLayout Layout, int Margin,
                     int Spacing, bool ShowArrow, TXBtnState State, TColor LightColor, TColor DarkColor);

  // The owner repaints.
  tesra::TNotifyEvent OnGlyphChange;
  const char* ClassName() const override { return "TButtonGlyph"; }

private:
  bool HasGlyphMask() const;
  void DeriveNumGlyphs();
  void ImagesDestroyed();
  // The work image and mask of one state, W (+1) x H (+1).
  TStateImage BuildStateImage(TXBtnState State);
  // The source cell c as Format_RGB32 and, where the source has one, its mask.
  QImage SourceCell(int Cell, TMonoBitmap* Mask, bool* HasMask) const;

  TBitmap FGlyph;
  TBitmap FGlyphMask;
  TCustomImageList* FImages = nullptr;
  int FImageIndex = -1;
  std::unique_ptr<platform::TChangeLink> FImageChangeLink;
  TNumGlyphs FNumGlyphs = 1;
  TColor FTransparentColor = 0;
  TGlyphList* FStateLists[2] = {nullptr, nullptr};
  int FStateSlots[2][XBtnStateCount] = {{-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}};
};

} // namespace controls
