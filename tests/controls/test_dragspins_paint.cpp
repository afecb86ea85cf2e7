// Pixel-exact looks of the spin button and the popup, against images this
// test builds pixel by pixel from the face geometry, under a fixed palette.
#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>

#include <string>

#include "controls/DragSpins.h"
#include "test_dragspins_support.h"

using namespace controls;
using namespace dragspins_test;
using platform::TColor;

namespace {

// System colour numbers the looks use.
enum : int {
  SysWindow = 5,
  SysWindowFrame = 6,
  SysBtnFace = 15,
  SysBtnShadow = 16,
  SysBtnText = 18,
  SysBtnHighlight = 20,
  Sys3DDkShadow = 21,
  Sys3DLight = 22,
};

// Sets the top bit to mark a system colour: Sys(15) is 0x8000000F. Rgb() later resolves such a
// value to real channels, while a plain 0x00BBGGRR value keeps its top bit clear.
TColor Sys(int Index) { return static_cast<TColor>(0x80000000u | unsigned(Index)); }

// Every role its own colour, so that a wrong system colour shows.
void PinPalette() {
  // App() dereferences qApp, so the application object has to exist before this is called.
  App();
  QPalette P;
  const QPalette::ColorRole Roles[] = {QPalette::Window,
                                       QPalette::WindowText,
                                       QPalette::Base,
                                       QPalette::AlternateBase,
                                       QPalette::ToolTipBase,
                                       QPalette::ToolTipText,
                                       QPalette::PlaceholderText,
                                       QPalette::Text,
                                       QPalette::Button,
                                       QPalette::ButtonText,
                                       QPalette::BrightText,
                                       QPalette::Light,
                                       QPalette::Midlight,
                                       QPalette::Dark,
                                       QPalette::Mid,
                                       QPalette::Shadow,
                                       QPalette::Highlight,
                                       QPalette::HighlightedText,
                                       QPalette::Link,
                                       QPalette::LinkVisited};
  int N = 0;
  for (QPalette::ColorRole R : Roles) {
    ++N;
    // The multipliers are odd, so modulo 256 no channel value repeats over the 20 roles. N = 1
    // gives (53, 137, 241), and for N = 5 red wraps from 265 to 9.
    const QColor C((N * 53) % 256, (N * 97 + 40) % 256, (N * 151 + 90) % 256);
    // The three groups share one colour per role. A disabled or unfocused button therefore
    // resolves the same system colours, and any difference in its look must come from the drawing
    // rules.
    for (QPalette::ColorGroup G : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) P.setColor(G, R, C);
  }
  QApplication::setPalette(P);
}

// 0x00BBGGRR of a colour, system colours resolved.
std::uint32_t Rgb(TColor C) { return platform::ColorToRGB(C) & 0xFFFFFF; }

// Adds Delta to each of the three channels and clamps it to 0..255 before it is put back, so no
// channel carries into its neighbour. 0x3080C0 with -64 gives 0x004080: the top channel would be
// 48 - 64 = -16 and stops at 0. With +48 it gives 0x60B0F0.
TColor Shade(TColor C, int Delta) {
  const std::uint32_t V = Rgb(C);
  std::uint32_t R = 0;
  for (int Shift = 0; Shift < 24; Shift += 8) {
    int Channel = int((V >> Shift) & 0xFF) + Delta;
    Channel = Channel < 0 ? 0 : Channel > 255 ? 255 : Channel;
    R |= std::uint32_t(Channel) << Shift;
  }
  return TColor(R);
}

// The expected picture, drawn with the primitives' pixel rules.
struct Picture {
  // QImage leaves new pixels unset, so a picture must be painted over its whole area before it is
  // compared.
  Picture(int W, int H) : Image(W, H, QImage::Format_RGB32) {}
  void Set(int X, int Y, TColor C) {
    // Clipping lets shapes run over the edge. The pressed popup face at 9x9 needs it: its triangle
    // is centred on row 5 with a half width of 4 and so reaches row 9, one past the last.
    if (X < 0 || Y < 0 || X >= Image.width() || Y >= Image.height()) return;
    const std::uint32_t V = Rgb(C);
    // A TColor holds red in its low byte, whereas qRgb takes red as its first argument, hence the
    // unpacking from the bottom up.
    Image.setPixel(X, Y, qRgb(V & 0xFF, (V >> 8) & 0xFF, (V >> 16) & 0xFF));
  }
  // Right and Bottom are exclusive, so an empty or inverted rectangle paints nothing.
  void Fill(TRect R, TColor C) {
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X) Set(X, Y, C);
  }
  // Takes R by value, unlike Bevel: a caller that wants to go on inside the frame has to shrink
  // its own rectangle.
  void Frame(TRect R, TColor C) {
    for (int X = R.Left; X < R.Right; ++X) Set(X, R.Top, C), Set(X, R.Bottom - 1, C);
    for (int Y = R.Top; Y < R.Bottom; ++Y) Set(R.Left, Y, C), Set(R.Right - 1, Y, C);
  }
  // Left and top in Top, right and bottom in Bottom (the top-right and
  // bottom-left corners belong to the bottom colour); R shrinks by one.
  void Bevel(TRect& R, TColor Top, TColor Bottom) {
    const int L = R.Left, T = R.Top, Rt = R.Right - 1, B = R.Bottom - 1;
    for (int Y = T; Y <= B; ++Y) Set(L, Y, Top);
    for (int X = L; X < Rt; ++X) Set(X, T, Top);
    // The order of the four loops settles the corners. The top row stops before the last column,
    // and the bottom row comes last and overwrites the bottom-left pixel that the first loop set.
    for (int Y = T; Y <= B; ++Y) Set(Rt, Y, Bottom);
    for (int X = L; X <= Rt; ++X) Set(X, B, Bottom);
    // Shrinking the caller's rectangle lets successive calls nest, and leaves R as exactly the
    // area still to be filled.
    R = tesra::MakeRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  }
  // A filled triangle with a tip at (X, Y) and a 45-degree half width
  // growing by one per row (Dir +1: downwards, -1: upwards) for Rows rows.
  void TriangleV(int X, int Y, int Rows, int Dir, TColor C) {
    // K runs up to Rows inclusive, so the triangle covers Rows + 1 rows: Rows = 2 paints rows of
    // 1, 3 and 5 pixels.
    for (int K = 0; K <= Rows; ++K)
      for (int I = -K; I <= K; ++I) Set(X + I, Y + Dir * K, C);
  }
  // The same, sideways (Dir +1: widening to the right, -1: to the left).
  void TriangleH(int X, int Y, int Columns, int Dir, TColor C) {
    for (int K = 0; K <= Columns; ++K)
      for (int I = -K; I <= K; ++I) Set(X + Dir * K, Y + I, C);
  }
  QImage Image;
};

// One look to paint and compare. Area is the zone shown as pressed, with daNone for a button at
// rest.
struct FaceCase {
  TDragBtnKind Kind;
  int W, H;
  bool Ctl3D;
  bool Enabled;
  TDragArea Area;
};

std::string Name(const FaceCase& C) {
  return "kind " + std::to_string(C.Kind) + " " + std::to_string(C.W) + "x" + std::to_string(C.H) +
         (C.Ctl3D ? " 3D" : "") + (C.Enabled ? "" : " disabled") + " area " + std::to_string(C.Area);
}

// Draws the arrows of one face in a single ink. Offset moves them all diagonally, which the
// disabled look uses for its light copy, and a pressed Area moves the arrow belonging to it one
// pixel right and down on top of that.
void ExpectArrows(Picture& P, const FaceCase& C, TDragArea Area, int Offset, int Span, int Band, int Q, TColor Ink) {
  const int W = C.W, H = C.H;
  switch (C.Kind == bkNative ? bkUpDown : C.Kind) {
  case bkUpDown:
  case bkCenter: {
    // Centres the arrow in its band. At 16x21 Band is 9 and Q is 2, so G is 3: the up arrow takes
    // rows 3 to 5 and the down arrow, mirrored from the bottom edge, rows 17 back to 15.
    const int G = (Band - Q) / 2;
    int UX = (W - 1) / 2 + Offset, UY = G + Offset;
    int DX = UX, DY = H - 1 - G + Offset;
    // The arrows of bkCenter stay where they are whichever zone is pressed; on the up-down look
    // they follow the press.
    if (C.Kind != bkCenter) {
      if (Area == daUp || Area == daCenter) ++UX, ++UY;
      if (Area == daDown || Area == daCenter) ++DX, ++DY;
    }
    P.TriangleV(UX, UY, Q, +1, Ink);
    P.TriangleV(DX, DY, Q, -1, Ink);
    break;
  }
  case bkLeftRight: {
    // The distance of each tip from its side. At 16 wide Span is 7, so K is 3 and the tips lie in
    // columns 3 and 12.
    const int K = (Span + 1) / 4 + 1;
    int LX = K + Offset, LY = H / 2 + Offset;
    int RX = W - K - 1 + Offset, RY = H / 2 + Offset;
    if (Area == daDown || Area == daCenter) ++LX, ++LY;
    if (Area == daUp || Area == daCenter) ++RX, ++RY;
    P.TriangleH(LX, LY, Q, +1, Ink);
    // The right arrow is one column longer than the left, so the two are not mirror images.
    P.TriangleH(RX, RY, Q + 1, -1, Ink);
    for (int X = LX + 1; X <= RX; ++X) P.Set(X, RY, Ink); // the tips share a row here
    break;
  }
  case bkPopup: {
    // Centres the Q + 1 columns across the face: with W = 16 and Q = 4 the tip is in column 10 and
    // the base in column 6.
    int PX = (W + Q) / 2, PY = H / 2;
    if (Area == daCenter) ++PX, ++PY;
    P.TriangleH(PX, PY, Q, -1, Ink);
    break;
  }
  default: break;
  }
}

// The room across the arrows (Span), along them (Band) and the arrows'
// size (Q) of every look and size the tests paint, worked out by hand from
// the written rules: Span W and Band H, but (H - 2) div 2 for up-down, H x 3
// div 8 for centre and (W - 1) div 2 across for left-right; Q 4 for the
// popup and 2 for the rest, less where the smaller of Span and Band is under
// Q + 4 (then that less 4, and never under 1).
struct FaceGeometry {
  TDragBtnKind Look;
  int W, H;
  int Span, Band, Q;
};
// For example, bkCenter at 30x12 has Band 36 div 8 = 4, and Q = 4 - 4 = 0 is raised to 1. bkNative
// has no rows because ExpectedFace turns it into bkUpDown before looking here. A new size in the
// tests needs a row for each look it is painted in.
constexpr FaceGeometry Geometries[] = {
    {bkUpDown, 16, 21, 16, 9, 2},    {bkUpDown, 16, 20, 16, 9, 2},    {bkUpDown, 20, 20, 20, 9, 2},
    {bkUpDown, 9, 9, 9, 3, 1},       {bkUpDown, 30, 12, 30, 5, 1},    {bkCenter, 16, 21, 16, 7, 2},
    {bkCenter, 16, 20, 16, 7, 2},    {bkCenter, 20, 20, 20, 7, 2},    {bkCenter, 9, 9, 9, 3, 1},
    {bkCenter, 30, 12, 30, 4, 1},    {bkLeftRight, 16, 21, 7, 21, 2}, {bkLeftRight, 16, 20, 7, 20, 2},
    {bkLeftRight, 20, 20, 9, 20, 2}, {bkLeftRight, 9, 9, 4, 9, 1},    {bkLeftRight, 30, 12, 14, 12, 2},
    {bkPopup, 16, 21, 16, 21, 4},    {bkPopup, 16, 20, 16, 20, 4},    {bkPopup, 20, 20, 20, 20, 4},
    {bkPopup, 9, 9, 9, 9, 4},        {bkPopup, 30, 12, 30, 12, 4},
};

const FaceGeometry* GeometryOf(TDragBtnKind Look, int W, int H) {
  for (const FaceGeometry& G : Geometries)
    if (G.Look == Look && G.W == W && G.H == H) return &G;
  // The caller turns a null result into a test failure, so a missing row cannot pass unnoticed.
  return nullptr;
}

// Builds the face in layers, each over the last: plain fill, groove, outer edge, bevel, pressed
// zone, arrows. The order matters because later layers cover the ends of the groove and part of
// its rows.
QImage ExpectedFace(const FaceCase& C, TColor Color) {
  const int W = C.W, H = C.H;
  Picture P(W, H);
  const TDragBtnKind Kind = C.Kind == bkNative ? bkUpDown : C.Kind;
  // Both shades are weaker on a disabled button, and they also serve as the two inks of its
  // arrows.
  const TColor Light = Shade(Color, C.Enabled ? 48 : 32);
  const TColor Dark = Shade(Color, C.Enabled ? -64 : -48);
  TRect R = tesra::MakeRect(0, 0, W, H);
  const FaceGeometry* Geometry = GeometryOf(Kind, W, H);
  if (Geometry == nullptr) {
    ADD_FAILURE() << "no geometry worked out for " << Name(C);
    return P.Image;
  }
  const int Span = Geometry->Span, Band = Geometry->Band, Q = Geometry->Q;
  P.Fill(R, Color);
  if (C.Enabled) {
    if (Kind == bkUpDown || Kind == bkCenter) {
      // The strip between the two bands. At 16x21 the up-down look has Band 9 and a groove in rows
      // 9 to 11; the centre look has Band 7 and rows 7 to 13, of which the bevel leaves 8 to 12
      // for the dither.
      TRect Groove = tesra::MakeRect(0, Band, W, H - Band);
      P.Bevel(Groove, Shade(Color, -48), Shade(Color, 48));
      if (Kind == bkCenter)
        for (int Y = Groove.Top; Y < Groove.Bottom; ++Y)
          for (int X = Groove.Left; X < Groove.Right; ++X)
            if ((X + Y) % 2 == 0) P.Set(X, Y, Sys(SysBtnShadow));
    }
    if (C.Ctl3D) {
      P.Bevel(R, Sys(Sys3DLight), Sys(Sys3DDkShadow));
    } else {
      P.Frame(R, Sys(SysWindowFrame));
      R = tesra::MakeRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    }
    TRect Pressed = R;
    // Grows the rectangle back over the 3D edge just drawn, so a pressed zone replaces that edge.
    // Without Ctl3D the window frame stays visible around the zone. Pressed has to be taken before
    // the next Bevel shrinks R.
    if (C.Ctl3D) Pressed = tesra::MakeRect(R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1);
    P.Bevel(R, Light, Dark);
    switch (C.Area) {
    case daNone: Pressed = tesra::MakeRect(0, 0, 0, 0); break;
    case daCenter:
      // Keeps the pressed zone inside the groove's own bevel: rows 8 to 12 at 16x21, just where
      // the dither was. Other kinds press the whole face.
      if (Kind == bkCenter) Pressed.Top = Band + 1, Pressed.Bottom = H - Band - 1;
      break;
    case daUp:
      // The zone reaches two rows past its band into the groove; at 16x21 the up-down look has it
      // end with row 10. The lower zone starts at row H - Band - 2, which is row 10 too.
      if (Kind == bkUpDown || Kind == bkCenter) Pressed.Bottom = Band + 2;
      break;
    case daDown:
      if (Kind == bkUpDown || Kind == bkCenter) Pressed.Top = H - Band - 2;
      break;
    }
    // False for the empty rectangle of daNone, which Bevel would otherwise still draw as stray
    // pixels.
    if (Pressed.Right > Pressed.Left) {
      P.Bevel(Pressed, Sys(SysBtnShadow), Sys(SysBtnHighlight));
      P.Fill(Pressed, Shade(Color, -24));
    }
    ExpectArrows(P, C, C.Area, 0, Span, Band, Q, Sys(SysBtnText));
  } else {
    // A disabled 3D button gets no outer edge at all, and neither groove nor pressed zone is drawn
    // in this branch.
    if (!C.Ctl3D) {
      P.Frame(R, Sys(SysWindowFrame));
      R = tesra::MakeRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    }
    P.Bevel(R, Light, Dark);
    // The light copy, one pixel right and down, goes first so that the dark arrows cover it where
    // they overlap. Both pass daNone, so a pressed Area does not move the arrows of a disabled
    // button.
    ExpectArrows(P, C, daNone, 1, Span, Band, Q, Light);
    ExpectArrows(P, C, daNone, 0, Span, Band, Q, Dark);
  }
  return P.Image;
}

// The button's face as painted, the alpha byte dropped.
QImage PaintedFace(TDragSpinButton& B) {
  // The bitmap must have the button's size before PaintFace draws on it, or the comparison would
  // stop at the size check.
  B.FaceBitmap().SetWidth(B.width());
  B.FaceBitmap().SetHeight(B.height());
  B.PaintFace(*B.FaceBitmap().Canvas());
  B.FaceBitmap().Canvas()->Release();
  return B.FaceBitmap().Image().convertToFormat(QImage::Format_RGB32);
}

void ExpectSameImage(const QImage& Actual, const QImage& Expected, const std::string& What) {
  // Ends only this helper, not the calling test, and keeps pixel() from being asked for points
  // outside the smaller image.
  ASSERT_EQ(Actual.size(), Expected.size()) << What;
  int Wrong = 0;
  for (int Y = 0; Y < Expected.height(); ++Y)
    for (int X = 0; X < Expected.width(); ++X) {
      const QRgb A = Actual.pixel(X, Y) & 0xFFFFFF, E = Expected.pixel(X, Y) & 0xFFFFFF;
      // Counts each mismatch but reports only the first five, so a face that is wrong all over
      // does not flood the log.
      if (A != E && ++Wrong <= 5)
        ADD_FAILURE() << What << ": pixel (" << X << ", " << Y << ") is " << std::hex << A << ", expected " << E;
    }
  EXPECT_EQ(Wrong, 0) << What;
}

TEST(DragSpinButtonPaint, EveryKindSizeAndStateIsPixelExact) {
  PinPalette();
  const TDragArea Areas[] = {daNone, daCenter, daUp, daDown};
  const struct { int W, H; } Sizes[] = {{16, 21}, {16, 20}, {20, 20}, {9, 9}, {30, 12}};
  // Walks the kinds by number, so it relies on bkNative being the lowest and bkPopup the highest
  // of them.
  for (int K = bkNative; K <= bkPopup; ++K)
    for (const auto& S : Sizes)
      for (bool Ctl3D : {false, true})
        for (bool Enabled : {true, false})
          for (TDragArea Area : Areas) {
            // Only the zones a press of that kind can give.
            const TDragArea Reachable = K == bkLeftRight || K == bkPopup ? daCenter : Area;
            if (Area != Reachable && Area != daNone) continue;
            // Together with the check above this leaves none, up and down for the native and
            // up-down kinds, all four areas for bkCenter, and none and centre for left-right and
            // popup.
            if (Area == daCenter && (K == bkNative || K == bkUpDown)) continue;
            const FaceCase C{TDragBtnKind(K), S.W, S.H, Ctl3D, Enabled, Area};
            TDragSpinButton B;
            B.resize(S.W, S.H);
            B.SetKind(C.Kind);
            B.SetCtl3D(Ctl3D);
            B.SetColor(platform::clBtnFace);
            B.setEnabled(Enabled);
            // Set directly instead of through a mouse press, so that disabled buttons can be
            // painted with a pressed area as well.
            B.PressedArea = Area;
            ExpectSameImage(PaintedFace(B), ExpectedFace(C, platform::clBtnFace), Name(C));
          }
}

TEST(DragSpinButtonPaint, PlainColourAndNativeFallback) {
  PinPalette();
  // A literal colour instead of a system one. Its top channel is only 48, so the dark shade of the
  // enabled face also exercises the clamp at 0.
  const TColor Plain = 0x3080C0;
  for (TDragArea Area : {daNone, daUp, daDown}) {
    // Native keeps the kind it was constructed with; only UpDown is given one below.
    TDragSpinButton Native, UpDown;
    for (TDragSpinButton* B : {&Native, &UpDown}) {
      B->resize(16, 21);
      B->SetColor(Plain);
      B->PressedArea = Area;
    }
    UpDown.SetKind(bkUpDown);
    // Visual styles are never active here, so the native kind looks classic.
    ExpectSameImage(PaintedFace(Native), PaintedFace(UpDown), "native against up-down");
    // Ties the pair to the hand-built picture, so the two cannot agree on a wrong look. Ctl3D is
    // never set here, so the false in the case also pins the constructor's default.
    ExpectSameImage(PaintedFace(UpDown), ExpectedFace({bkUpDown, 16, 21, false, true, Area}, Plain), "plain colour");
  }
}

// ---------------------------------------------------------------------------
// The popup
// ---------------------------------------------------------------------------

QImage ExpectedPopup(int Position, int MaxPosition) {
  Picture P(PopupWidth, PopupHeight);
  TRect R = tesra::MakeRect(0, 0, PopupWidth, PopupHeight);
  P.Frame(R, Sys(SysWindowFrame));
  R = tesra::MakeRect(1, 1, PopupWidth - 1, PopupHeight - 1);
  P.Bevel(R, Sys(SysBtnHighlight), Sys(SysBtnShadow));
  P.Fill(R, Sys(SysBtnFace));
  const int L = 2, T = 5, Rt = 113, A = PopupThumbSize;
  for (int X = L + A - 1; X < Rt - A + 1; ++X) P.Set(X, T, Sys(SysBtnShadow));
  for (int X = L + A; X < Rt - A; ++X) P.Set(X, T + 1, Sys(SysBtnText));
  // Ends, middle and quarter points of the scale. Each quotient is truncated on its own, so
  // rewriting these sums in a neater form could move a tick by a pixel.
  const int Ticks[] = {L + A, (Rt - A) * 3 / 4 + (L + A) / 4, (L + Rt) / 2, (Rt - A) / 4 + (L + A) * 3 / 4, Rt - A - 1};
  for (int X : Ticks)
    for (int Y = T + 3; Y < T + 8; ++Y) P.Set(X, Y, Sys(SysBtnShadow));
  // Multiplies before dividing to keep the fraction until the end. Position 0 puts the tip on the
  // first tick, L + A, and MaxPosition on the last, Rt - A - 1. MaxPosition must not be zero.
  const int X = (Rt - L - 2 * A - 1) * Position / MaxPosition + L + A, Y = T + 2;
  P.TriangleV(X, Y, A, +1, Sys(SysBtnText));
  // Starting one row lower and ending one row earlier leaves a single pixel of the dark triangle
  // on both slopes and its whole bottom row.
  P.TriangleV(X, Y + 1, A - 2, +1, Sys(SysBtnFace)); // the inside of the outline
  // Runs up the left inner slope, from the row above the base to the pixel just under the tip.
  for (int K = 0; K < A - 1; ++K) P.Set(X - A + 2 + K, Y + A - 1 - K, Sys(SysBtnHighlight));
  // The shadow lies below the base, starting one pixel further right and ending level with it.
  for (int I = X - A + 1; I < X + A + 1; ++I) P.Set(I, Y + A + 1, Sys(SysBtnShadow));
  return P.Image;
}

TEST(PositionPopupPaint, ScaleAndThumbArePixelExact) {
  PinPalette();
  TDragSpinButton Button;
  Button.SetKind(bkPopup);
  TPositionPopup Popup(&Button);
  // The same popup serves all cases, so its range also drops from 100 to 3 while it stands at the
  // far end.
  const struct { int Position, Max; } Cases[] = {{0, 100}, {50, 100}, {100, 100}, {1, 3}, {7, 20}};
  for (const auto& C : Cases) {
    Popup.SetMaxPosition(C.Max);
    Popup.SetPosition(C.Position);
    QImage Surface(PopupWidth, PopupHeight, QImage::Format_RGB32);
    {
      // The inner scope ends the canvas before Surface is read, so nothing is still painting on
      // the image.
      platform::TCanvas Canvas(&Surface);
      Popup.PaintPopup(Canvas);
    }
    ExpectSameImage(Surface, ExpectedPopup(C.Position, C.Max),
                    "popup at " + std::to_string(C.Position) + " of " + std::to_string(C.Max));
  }
}

} // namespace
