/*
 * Keeps the state of pen, brush and font and reports changes to it. Each setter returns early when
 * the value is already held; otherwise it stores the value first and then calls Changed, so a
 * handler reads the new state. Assign copies a source of the same type field by field and fires at
 * most once. The font also converts to and from QFont.
 */
#include "platform/GraphicsObjects.h"

#include <QFontInfo>

namespace platform {

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TPen::SetWidth(int Value) {
  // Clamping comes before the comparison, so SetWidth(0) on a pen of width 1 counts as no change
  // and fires nothing.
  if (Value < 1) Value = 1;
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TPen::Assign(TPersistent* Source) {
  if (auto* pen = dynamic_cast<TPen*>(Source)) {
    if (pen == this) return;
    // Compared before the copy, because afterwards the fields would always match.
    const bool differs = pen->FColor != FColor || pen->FWidth != FWidth || pen->FStyle != FStyle;
    FColor = pen->FColor;
    FWidth = pen->FWidth;
    FStyle = pen->FStyle;
    if (differs) Changed();
    return;
  }
  // A null source or one of another type fails the cast and is left to the base class.
  TPersistent::Assign(Source);
}

void TBrush::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TBrush::Assign(TPersistent* Source) {
  if (auto* brush = dynamic_cast<TBrush*>(Source)) {
    if (brush == this) return;
    const bool differs = brush->FColor != FColor || brush->FStyle != FStyle;
    FColor = brush->FColor;
    FStyle = brush->FStyle;
    if (differs) Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TFont::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetPixelSize(int Value) {
  // QFont::setPixelSize, which ToQFont calls with this value, rejects sizes of zero or less.
  if (Value < 1) Value = 1;
  if (Value == FPixelSize) return;
  FPixelSize = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TFont::Assign(TPersistent* Source) {
  if (auto* font = dynamic_cast<TFont*>(Source)) {
    if (font == this) return;
    const bool differs =
        font->FName != FName || font->FPixelSize != FPixelSize || font->FStyle != FStyle || font->FColor != FColor;
    FName = font->FName;
    FPixelSize = font->FPixelSize;
    FStyle = font->FStyle;
    FColor = font->FColor;
    if (differs) Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TFont::AssignQFont(const QFont& Font) {
  const QFontInfo info(Font);
  const std::string name = Font.family().toStdString();
  // QFont::pixelSize() is -1 for a font sized in points; the resolved height then comes from
  // QFontInfo.
  const int pixelSize = Font.pixelSize() > 0 ? Font.pixelSize() : info.pixelSize();
  // The bits add up: bold and underlined gives 1 | 4 = 5.
  const TFontStyles style = (Font.bold() ? fsBold : 0u) | (Font.italic() ? fsItalic : 0u) |
                            (Font.underline() ? fsUnderline : 0u) | (Font.strikeOut() ? fsStrikeOut : 0u);
  const bool differs = name != FName || pixelSize != FPixelSize || style != FStyle;
  FName = name;
  FPixelSize = std::max(1, pixelSize);
  FStyle = style;
  if (differs) Changed();
}

QFont TFont::ToQFont() const {
  QFont font(QString::fromStdString(FName));
  font.setPixelSize(FPixelSize);
  font.setBold((FStyle & fsBold) != 0);
  font.setItalic((FStyle & fsItalic) != 0);
  font.setUnderline((FStyle & fsUnderline) != 0);
  font.setStrikeOut((FStyle & fsStrikeOut) != 0);
  // Every glyph pixel in the font colour, the same on every machine: no
  // anti-aliasing, no hinting that depends on the screen's settings.
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  // Without kerning a glyph's advance does not depend on its neighbour.
  font.setKerning(false);
  return font;
}

} // namespace platform
