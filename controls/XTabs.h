// The tab strip: a row of slanted tabs on a sunken strip that reports which
// tab the user picked. It shows no pages itself; its owner switches them in
// OnChange.
//
// The layout and hit testing are plain functions at the head of this file,
// so they can be checked without a window; the control caches their result
// and recomputes it only after a change.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "platform/Graphics.h"

namespace controls {

using platform::TCanvas;
using platform::TColor;
using tesra::TRect;

class TXTabControl;
class TXTabs;

enum TXTabPosition { tpTop, tpBottom };

// ===========================================================================
// Layout
// ===========================================================================

// Below this width a caption no longer shows a single letter between the
// slants, so no tab is squeezed narrower.
inline constexpr int TabMinWidth = 18;
// The room a tab takes beside its caption: the content starts 6 pixels
// inside the left edge and ends 6 before the right one (the slants and the
// outline), plus a pixel of air after the text.
inline constexpr int TabPadding = 13;
// Space between a tab's bitmap and its caption.
inline constexpr int TabBitmapGap = 3;

// The width of a tab before fitting. TextWidth measures a string in the
// font the caption will be drawn in; "&&" is measured as the one "&" it
// shows, while a lone "&" is measured like any other character.
int TabWidth(const QString& Caption, int BitmapWidth, const std::function<int(const QString&)>& TextWidth);

// What the layout depends on besides the tabs' natural widths.
struct TTabLayoutParams {
  int Width = 200;
  int Height = 20;
  int TabHeight = 0;
  TXTabPosition TabPosition = tpTop;
  // Summed width of the visible children aligned to the right.
  int RightAlignedWidth = 0;
  int BorderWidth = 0;
  int MarginLeft = 3;
  int MarginRight = 3;
  bool StretchTabs = false;
  int TabIndex = 0;
};

struct TTabLayout {
  TRect TabArea{0, 0, 0, 0};
  std::vector<TRect> TabRects;
};

// Fits the tabs into the row: natural widths when they fit (stretched to
// fill it with StretchTabs), otherwise shrunk towards 18 pixels each, the
// selected tab last. Widths are singles accumulated in single precision, so
// the rounded edges come out as the same integers on every machine.
TTabLayout ComputeTabRects(const TTabLayoutParams& Params, const std::vector<int>& NaturalWidths);

// The first tab whose rectangle holds (X, Y), right and bottom exclusive; -1
// for none.
int HitTestTab(const std::vector<TRect>& TabRects, int X, int Y);

// ===========================================================================
// Tabs and their collection
// ===========================================================================

// One tab: caption, optional bitmap, face colour, enabled flag and tag. Each
// change is reported to the collection, which re-lays-out its control.
class TXTab {
public:
  explicit TXTab(TXTabs* Collection);
  TXTab(const TXTab&) = delete;
  TXTab& operator=(const TXTab&) = delete;

  // "&" marks a mnemonic, "&&" shows one "&".
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  // The owned bitmap, drawn transparently left of the caption.
  const platform::TBitmap& Bitmap() const { return *FBitmap; }
  // Copies Value into the owned bitmap; null empties it.
  void SetBitmap(platform::TBitmap* Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }

  int Index() const;
  TXTabs* Collection() const { return FCollection; }
  // The caption, or the class name for a tab without one (for design tools).
  QString DisplayName() const;
  void Assign(const TXTab& Source);

private:
  void Changed();

  TXTabs* FCollection;
  QString FCaption;
  std::unique_ptr<platform::TBitmap> FBitmap;
  TColor FColor;
  bool FEnabled = true;
  int FTag = 0;
};

// The control's owned list of tabs. Every change (an item changed, added,
// removed or moved) marks the owner's layout invalid and repaints it, once
// per update bracket.
class TXTabs {
public:
  explicit TXTabs(TXTabControl* Owner);
  TXTabs(const TXTabs&) = delete;
  TXTabs& operator=(const TXTabs&) = delete;
  virtual ~TXTabs();

  int Count() const { return static_cast<int>(FItems.size()); }
  TXTab& Items(int Index) const { return *FItems.at(static_cast<std::size_t>(Index)); }
  TXTab& operator[](int Index) const { return Items(Index); }
  int IndexOf(const TXTab* Item) const;

  // A new tab takes the owner's Color of this moment.
  TXTab& Add();
  TXTab& Add(const QString& Caption);
  TXTab& Insert(int Index);
  void Delete(int Index);
  void Clear();
  void Move(int FromIndex, int ToIndex);
  void Assign(const TXTabs& Source);

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  TXTabControl* Owner() const { return FOwner; }

protected:
  // The collection's change report; Item is null when the list itself changed.
  virtual void Update(TXTab* Item);

private:
  friend class TXTab;
  void Changed(TXTab* Item);

  TXTabControl* FOwner;
  std::vector<std::unique_ptr<TXTab>> FItems;
  int FUpdateCount = 0;
};

// ===========================================================================
// The control
// ===========================================================================

class TXTabControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
  Q_PROPERTY(int BgColor READ BgColor WRITE SetBgColor)
  Q_PROPERTY(bool BoldSelection READ BoldSelection WRITE SetBoldSelection)
  Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
  Q_PROPERTY(int LineColor READ LineColor WRITE SetLineColor)
  Q_PROPERTY(int MarginLeft READ MarginLeft WRITE SetMarginLeft)
  Q_PROPERTY(int MarginRight READ MarginRight WRITE SetMarginRight)
  Q_PROPERTY(bool StretchTabs READ StretchTabs WRITE SetStretchTabs)
  Q_PROPERTY(int TabHeight READ TabHeight WRITE SetTabHeight)
  Q_PROPERTY(int TabIndex READ TabIndex WRITE SetTabIndex)
  Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
  Q_PROPERTY(int TabPosition READ TabPositionValue WRITE SetTabPositionValue)
  // The form sets the tabs as a list of captions; each new tab takes the
  // control's Color of that moment.
  Q_PROPERTY(QStringList Tabs READ TabCaptions WRITE SetTabCaptions)

public:
  explicit TXTabControl(QWidget* Parent = nullptr);
  ~TXTabControl() override;

  // With ParentColor the colour follows the parent's Color property, or the
  // button face of a plain parent; setting Color turns ParentColor off.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TColor BgColor() const { return FBgColor; }
  void SetBgColor(TColor Value);
  bool BoldSelection() const { return FBoldSelection; }
  void SetBoldSelection(bool Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);
  // Kept for the form; the painting does not use it.
  TColor LineColor() const { return FLineColor; }
  void SetLineColor(TColor Value);
  int MarginLeft() const { return FMarginLeft; }
  void SetMarginLeft(int Value);
  int MarginRight() const { return FMarginRight; }
  void SetMarginRight(int Value);
  bool StretchTabs() const { return FStretchTabs; }
  void SetStretchTabs(bool Value);
  // 0 gives the control's height minus 2; negative values become 0.
  int TabHeight() const { return FTabHeight; }
  void SetTabHeight(int Value);
  // Not range-checked: an index outside the tabs selects none.
  int TabIndex() const { return FTabIndex; }
  // Asks OnChanging, never fires OnChange.
  void SetTabIndex(int Value);
  TXTabPosition TabPosition() const { return FTabPosition; }
  void SetTabPosition(TXTabPosition Value);

  // The colour of the captions (the widget's font carries none).
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor Value);

  TXTabs& Tabs() { return *FTabs; }
  const TXTabs& Tabs() const { return *FTabs; }
  // Copies the items.
  void SetTabs(const TXTabs& Value);
  QStringList TabCaptions() const;
  void SetTabCaptions(const QStringList& Captions);

  // Picks tab Index as a press on it does: an enabled tab other than the
  // selected one is offered to OnChanging, then OnChange fires.
  void PickTab(int Index);
  // Picks the next enabled tab after the selected one (Direction 1) or
  // before it (-1), round from the last to the first: the keyboard's pick.
  void PickNeighbour(int Direction);

  // The tab under (X, Y), -1 for none.
  int HitTestTab(int X, int Y);
  // The laid-out rectangle of tab Index.
  TRect TabRect(int Index);
  TRect TabArea();
  // The enabled tab under the mouse, -1 for none.
  int HotTab() const { return FHotTab; }
  // The 100 ms poll that clears the hover highlight once the pointer has left.
  QTimer& TabHoverTimer() { return FTabHoverTimer; }
  void TabHoverCheck();
  // Marks the cached layout stale and repaints.
  void InvalidateLayout();

  QSize sizeHint() const override;

  std::function<void(QObject* Sender, int NewTab, bool& AllowChange)> OnChanging;
  std::function<void(QObject* Sender)> OnChange;

protected:
  virtual void NotifyChange();
  virtual void PaintTabStrip(platform::TCanvas& Canvas);
  virtual void PaintTab(TXTab& Tab, platform::TCanvas& Canvas, const TRect& Rect);
  // Whether the widget under the pointer is this control itself.
  virtual bool UnderCursor() const;

  bool CanChangeTab(int NewTab);
  // Recomputes the layout when it is stale.
  void ComputeTabRects();
  // The tab's width before fitting, in the control's font (bold for the
  // selected tab with BoldSelection).
  int TabWidth(const TXTab& Tab);

  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void childEvent(QChildEvent* Event) override;

private:
  int TabPositionValue() const { return FTabPosition; }
  // A form may store any number; only the two positions are taken.
  void SetTabPositionValue(int Value) {
    if (Value == tpTop || Value == tpBottom) SetTabPosition(static_cast<TXTabPosition>(Value));
  }
  // The control's font on the canvas, bold for the tab at TabIndex with
  // BoldSelection.
  platform::TFont CanvasFont(int Index) const;
  TColor InheritedColor() const;
  // Lays the children inside the border: those whose "Align" property is
  // "alRight" stack from the right edge; the others keep their geometry.
  void AlignControls();
  int RightAlignedWidth() const;

  TColor FColor = platform::clWindow;
  bool FParentColor = true;
  TColor FBgColor = platform::clBtnShadow;
  bool FBoldSelection = false;
  int FBorderWidth = 0;
  TColor FLineColor = platform::clNone;
  int FMarginLeft = 3;
  int FMarginRight = 3;
  bool FStretchTabs = false;
  int FTabHeight = 0;
  int FTabIndex = 0;
  TXTabPosition FTabPosition = tpTop;
  TColor FFontColor = platform::clWindowText;
  std::unique_ptr<TXTabs> FTabs;

  bool FLayoutValid = false;
  TTabLayout FLayout;
  int FHotTab = -1;
  QTimer FTabHoverTimer;
  platform::TBitmap FBackBuffer;
};

} // namespace controls
