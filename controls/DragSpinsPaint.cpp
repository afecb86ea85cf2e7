// The looks of the spin button and of the position popup, drawn through the
// platform canvas with the GDI pixel rules (lines omit their end point).
#include "controls/DragSpins.h"
#include "controls/GDIEx.h"
#include "controls/WinXPThemes.h"

namespace controls {

namespace {

TRect Shrunk(const TRect& R, int By) { return tesra::MakeRect(R.Left + By, R.Top + By, R.Right - By, R.Bottom - By); }

void Ink(TCanvas& Canvas, TColor Color) {
  Canvas.Pen().SetColor(Color);
  Canvas.Brush().SetColor(Color);
}

void Line(TCanvas& Canvas, int X1, int Y1, int X2, int Y2) {
  Canvas.MoveTo(X1, Y1);
  Canvas.LineTo(X2, Y2);
}

// Theme part numbers of the spin class and the states of a part.
enum : int { SpinPartUp = 1, SpinPartDown = 2 };
enum : int { SpinStateNormal = 1, SpinStatePressed = 3, SpinStateDisabled = 4 };

} // namespace

// ---------------------------------------------------------------------------
// TDragSpinButton
// ---------------------------------------------------------------------------

void TDragSpinButton::PaintFace(TCanvas& Canvas) {
  const int W = width(), H = height();
  TDragBtnKind Look = FKind;
  if (Look == bkNative) {
    Look = bkUpDown;
    if (AppThemesActive()) {
      // The window of the button's parent stands for the theme's owner.
      HTHEME Theme = OpenThemeData(parentWidget(), u"SPIN");
      if (Theme) {
        auto State = [this](TDragArea Own) {
          if (!isEnabled()) return SpinStateDisabled;
          return PressedArea == Own ? SpinStatePressed : SpinStateNormal;
        };
        const TRect Up = tesra::MakeRect(0, 0, W, H / 2);
        const TRect Down = tesra::MakeRect(0, H - H / 2, W, H);
        DrawThemeBackground(Theme, Canvas.Handle(), SpinPartUp, State(daUp), &Up, nullptr);
        DrawThemeBackground(Theme, Canvas.Handle(), SpinPartDown, State(daDown), &Down, nullptr);
        CloseThemeData(Theme);
        return;
      }
    }
  }

  const bool Enabled = isEnabled();
  const TColor Face = Color();
  const TColor Light = ShadeColor(Face, Enabled ? 48 : 32);
  const TColor Dark = ShadeColor(Face, Enabled ? -64 : -48);
  TRect Rect = tesra::MakeRect(0, 0, W, H);
  // Span and Band: the room across and along the arrows.
  int Span = W, Band = H;
  if (Look == bkUpDown) Band = (H - 2) / 2;
  if (Look == bkCenter) Band = H * 3 / 8;
  if (Look == bkLeftRight) Span = (W - 1) / 2;
  // The popup's single arrow is drawn larger; small buttons shrink the
  // arrows to leave two pixels of air on each side.
  int Q = Look == bkPopup ? 4 : 2;
  const int M = Span < Band ? Span : Band;
  if (M < Q + 4) Q = M - 4;
  if (Q < 1) Q = 1;

  Canvas.Brush().SetStyle(platform::bsSolid);
  Canvas.Pen().SetStyle(platform::psSolid);
  Canvas.Pen().SetWidth(1);
  Canvas.Brush().SetColor(Face);
  Canvas.FillRect(Rect);

  if (Enabled) {
    if (Look == bkUpDown || Look == bkCenter) {
      TRect Groove = tesra::MakeRect(0, Band, W, H - Band);
      DrawBevelFrame(Canvas, Groove, ShadeColor(Face, -48), ShadeColor(Face, 48));
      if (Look == bkCenter)
        // A checkered grip in the groove.
        for (int Y = Groove.Top; Y < Groove.Bottom; ++Y)
          for (int X = Groove.Left; X < Groove.Right; ++X)
            if ((X + Y) % 2 == 0) Canvas.SetPixel(X, Y, platform::clBtnShadow);
    }
    if (FCtl3D) {
      DrawBevelFrame(Canvas, Rect, platform::cl3DLight, platform::cl3DDkShadow);
    } else {
      Canvas.Brush().SetColor(platform::clWindowFrame);
      Canvas.FrameRect(Rect);
      Rect = Shrunk(Rect, 1);
    }
    // With the 3D look the pressed zone covers the outer bevel too.
    TRect Pressed = FCtl3D ? Shrunk(Rect, -1) : Rect;
    DrawBevelFrame(Canvas, Rect, Light, Dark);
    switch (PressedArea) {
    case daNone: Pressed = tesra::MakeRect(0, 0, 0, 0); break;
    case daCenter:
      if (Look == bkCenter) {
        Pressed.Top = Band + 1;
        Pressed.Bottom = H - Band - 1;
      }
      break;
    case daUp:
      if (Look == bkUpDown || Look == bkCenter) Pressed.Bottom = Band + 2;
      break;
    case daDown:
      if (Look == bkUpDown || Look == bkCenter) Pressed.Top = H - Band - 2;
      break;
    }
    if (Pressed.Right > Pressed.Left) {
      DrawBevelFrame(Canvas, Pressed, platform::clBtnShadow, platform::clBtnHighlight);
      Canvas.Brush().SetColor(ShadeColor(Face, -24));
      Canvas.FillRect(Pressed);
    }
    Ink(Canvas, platform::clBtnText);
    DrawArrows(Canvas, PressedArea, 0, Span, Band, Q);
  } else {
    // Disabled: no pressed zone, and the arrows embossed.
    if (!FCtl3D) {
      Canvas.Brush().SetColor(platform::clWindowFrame);
      Canvas.FrameRect(Rect);
      Rect = Shrunk(Rect, 1);
    }
    DrawBevelFrame(Canvas, Rect, Light, Dark);
    Ink(Canvas, Light);
    DrawArrows(Canvas, daNone, 1, Span, Band, Q);
    Ink(Canvas, Dark);
    DrawArrows(Canvas, daNone, 0, Span, Band, Q);
  }
}

void TDragSpinButton::DrawArrows(TCanvas& Canvas, TDragArea Area, int Offset, int Span, int Band, int Q) {
  const int W = width(), H = height();
  switch (FKind) {
  case bkNative:
  case bkUpDown:
  case bkCenter: {
    const int G = (Band - Q) / 2;
    int UX = (W - 1) / 2 + Offset, UY = G + Offset;
    int DX = UX, DY = H - 1 - G + Offset;
    // The pressed arrow of the up-down look moves down and right with its zone.
    if (FKind != bkCenter) {
      if (Area == daUp || Area == daCenter) ++UX, ++UY;
      if (Area == daDown || Area == daCenter) ++DX, ++DY;
    }
    Canvas.Polygon({{UX, UY}, {UX + Q, UY + Q}, {UX - Q, UY + Q}});
    Canvas.Polygon({{DX, DY}, {DX + Q, DY - Q}, {DX - Q, DY - Q}});
    break;
  }
  case bkLeftRight: {
    const int K = (Span + 1) / 4 + 1;
    int LX = K + Offset, LY = H / 2 + Offset;
    int RX = W - K - 1 + Offset, RY = H / 2 + Offset;
    if (Area == daDown || Area == daCenter) ++LX, ++LY;
    if (Area == daUp || Area == daCenter) ++RX, ++RY;
    Canvas.Polygon({{LX, LY}, {LX + Q, LY - Q}, {LX + Q, LY + Q}});
    // One pixel larger than the left one, so both look alike at the tip.
    Canvas.Polygon({{RX, RY}, {RX - Q - 1, RY - Q - 1}, {RX - Q - 1, RY + Q + 1}});
    Line(Canvas, RX, RY, LX, LY);
    break;
  }
  case bkPopup: {
    int PX = (W + Q) / 2, PY = H / 2;
    if (Area == daCenter) ++PX, ++PY;
    Canvas.Polygon({{PX, PY}, {PX - Q, PY - Q}, {PX - Q, PY + Q}});
    break;
  }
  }
}

// ---------------------------------------------------------------------------
// TPositionPopup
// ---------------------------------------------------------------------------

void TPositionPopup::PaintPopup(TCanvas& Canvas) {
  Canvas.Pen().SetStyle(platform::psSolid);
  Canvas.Pen().SetWidth(1);
  Canvas.Brush().SetStyle(platform::bsSolid);
  TRect R = tesra::MakeRect(0, 0, width(), height());
  Canvas.Brush().SetColor(platform::clWindowFrame);
  Canvas.FrameRect(R);
  R = Shrunk(R, 1);
  DrawBevelFrame(Canvas, R, platform::clBtnHighlight, platform::clBtnShadow);
  Canvas.Brush().SetColor(platform::clBtnFace);
  Canvas.FillRect(R);
  PaintScale(Canvas);
  PaintThumb(Canvas);
}

void TPositionPopup::PaintScale(TCanvas& Canvas) {
  const int L = FTrackRect.Left, T = FTrackRect.Top, R = FTrackRect.Right, A = PopupThumbSize;
  Canvas.Pen().SetColor(platform::clBtnShadow);
  Line(Canvas, L + A - 1, T, R - A + 1, T);
  Canvas.Pen().SetColor(platform::clBtnText);
  Line(Canvas, L + A, T + 1, R - A, T + 1);
  Canvas.Pen().SetColor(platform::clBtnShadow);
  // Ticks at both ends, the middle and the quarters.
  const int Ticks[] = {L + A, (R - A) * 3 / 4 + (L + A) / 4, (L + R) / 2, (R - A) / 4 + (L + A) * 3 / 4, R - A - 1};
  for (int X : Ticks) Line(Canvas, X, T + 3, X, T + 8);
}

void TPositionPopup::PaintThumb(TCanvas& Canvas) {
  const int A = PopupThumbSize;
  // The tip sits just under the scale line.
  const int X = PopupThumbX(FTrackRect, A, FPosition, FMaxPosition), Y = FTrackRect.Top + 2;
  Canvas.Pen().SetColor(platform::clBtnText);
  Canvas.Brush().SetColor(platform::clBtnFace);
  Canvas.Polygon({{X, Y}, {X + A, Y + A}, {X - A, Y + A}});
  Canvas.Pen().SetColor(platform::clBtnHighlight);
  Line(Canvas, X - A + 2, Y + A - 1, X + 1, Y);
  Canvas.Pen().SetColor(platform::clBtnShadow);
  Line(Canvas, X - A + 1, Y + A + 1, X + A + 1, Y + A + 1);
}

} // namespace controls
