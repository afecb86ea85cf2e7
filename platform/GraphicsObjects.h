// The canvas's drawing tools: pen, brush and font, each telling its owner
// about every change.
#pragma once

#include <QFont>

#include <cstdint>
#include <string>

#include "platform/Colors.h"
#include "tesra/Tesra.h"

namespace platform {

using tesra::TPersistent;
using tesra::TPoint;
using tesra::TRect;

enum TPenStyle : std::uint8_t { psSolid, psClear };
enum TBrushStyle : std::uint8_t { bsSolid, bsClear };

// Font styles, a set of bits.
using TFontStyles = unsigned;
inline constexpr TFontStyles fsBold = 1u;
inline constexpr TFontStyles fsItalic = 2u;
inline constexpr TFontStyles fsUnderline = 4u;
inline constexpr TFontStyles fsStrikeOut = 8u;

// A drawing tool of the canvas; every setter that changes a value fires
// OnChange, which the canvas passes on.
class TGraphicsObject : public TPersistent {
public:
  tesra::TNotifyEvent OnChange;
  const char* ClassName() const override { return "TGraphicsObject"; }

protected:
  void Changed() {
    if (OnChange) OnChange(this);
  }
};

// Starts black, one pixel wide, solid.
class TPen : public TGraphicsObject {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  void Assign(TPersistent* Source) override;
  const char* ClassName() const override { return "TPen"; }

private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
};

// Starts white and solid.
class TBrush : public TGraphicsObject {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  void Assign(TPersistent* Source) override;
  const char* ClassName() const override { return "TBrush"; }

private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

// The face every font starts with, and its height in pixels.
inline constexpr const char* DefaultFontName = "DejaVu Sans";
inline constexpr int DefaultFontPixelSize = 11;

// A font: face name, height in pixels (the em size), style and colour.
// Text is drawn without anti-aliasing, every glyph pixel in the font's
// colour, as the classic controls draw it.
class TFont : public TGraphicsObject {
public:
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  int PixelSize() const { return FPixelSize; }
  void SetPixelSize(int Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  void Assign(TPersistent* Source) override;
  // The same face as Qt draws it.
  QFont ToQFont() const;
  // Takes a widget's font: face, size (in pixels, as Qt resolves a point
  // size on this screen) and style; the colour stays.
  void AssignQFont(const QFont& Font);
  const char* ClassName() const override { return "TFont"; }

private:
  std::string FName = DefaultFontName;
  int FPixelSize = DefaultFontPixelSize;
  TFontStyles FStyle = 0;
  TColor FColor = clWindowText;
};

} // namespace platform
