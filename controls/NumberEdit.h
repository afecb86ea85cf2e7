// TNumberEdit: a one-line text box that holds one number. It reads its text
// only when asked for Value, falls back to the last value written when the
// text cannot be read, and writes values back clamped, rounded and formatted.
// The reading and writing rules live in NumberFormat; this class adds the
// edit control's side: the typed-character filter, the commit by Enter, the
// select-all on focus and the text area.
#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>
#include <string>

#include "controls/NumberFormat.h"
#include "tesra/Tesra.h"

class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QResizeEvent;

namespace controls {

// Fired when a value is read with a unit text other than the edit's own:
// AValue is the value read so far and may be replaced, AUnits the unit text
// upper-cased; setting Valid accepts the conversion.
using TDSConvert = std::function<void(QObject* Sender, long double& AValue, const std::string& AUnits, bool& Valid)>;

class TNumberEdit : public QLineEdit {
  Q_OBJECT
  // A form sets these by name (stdset="0"), in this order: the bounds and
  // the format settings first, so that Value is clamped and formatted with
  // them.
  Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
  Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
  Q_PROPERTY(bool ParseMath READ ParseMath WRITE SetParseMath)
  Q_PROPERTY(bool ParseUnits READ ParseUnits WRITE SetParseUnits)
  Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
  Q_PROPERTY(bool SpaceBeforeUnits READ SpaceBeforeUnits WRITE SetSpaceBeforeUnits)
  Q_PROPERTY(QString Units READ Units WRITE SetUnits)
  Q_PROPERTY(int ValueType READ ValueType WRITE SetValueTypeNumber)
  Q_PROPERTY(double Value READ Value WRITE SetValue)
  Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)

public:
  enum TAlignment { taLeftJustify, taRightJustify, taCenter };
  Q_ENUM(TAlignment)

  using TNotifyEvent = std::function<void(QObject* Sender)>;

  explicit TNumberEdit(QWidget* Parent = nullptr);
  ~TNumberEdit() override;

  // Reading parses the text and never fails: unreadable text gives the
  // fallback and calls TriggerError once. Writing clamps, rounds, formats
  // and replaces the text only when it differs; a vtInteger or vtHex value
  // beyond 64 bits, or a value that is not finite, throws EInvalidOp and
  // leaves the text and LastValue alone.
  long double Value();
  void SetValue(long double V);

  // Plain fields: writing them reformats nothing.
  long double MinValue() const { return FFormat.MinValue; }
  void SetMinValue(long double V) { FFormat.MinValue = V; }
  long double MaxValue() const { return FFormat.MaxValue; }
  void SetMaxValue(long double V) { FFormat.MaxValue = V; }
  bool ParseMath() const { return FFormat.ParseMath; }
  void SetParseMath(bool V) { FFormat.ParseMath = V; }
  bool ParseUnits() const { return FFormat.ParseUnits; }
  void SetParseUnits(bool V) { FFormat.ParseUnits = V; }
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool V) { FAutoSelect = V; }

  // A different value rewrites the current value (Value := Value).
  TPrecision Precision() const { return static_cast<TPrecision>(FFormat.Precision); }
  void SetPrecision(int V); // held to -14..14
  bool SpaceBeforeUnits() const { return FFormat.SpaceBeforeUnits; }
  void SetSpaceBeforeUnits(bool V);
  QString Units() const { return FUnits; }
  void SetUnits(const QString& V);

  // A different type reads the value under the old type, writes it under
  // the new one, then calls ValueTypeChanged.
  TValueType ValueType() const { return FFormat.ValueType; }
  void SetValueType(TValueType V);
  // The same for a form, which hands the type over as its number.
  void SetValueTypeNumber(int V);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);

  // The value most recently written through Value, as shown.
  long double LastValue() const { return FLastValue; }
  // The settings reading and writing use, separators included.
  const TNumberFormat& NumberFormat() const { return FFormat; }

  long double ClampValue(long double X) const;
  // The text's value; throws EConvertError or EMathError.
  long double ParseText();
  std::string ExtractNumber(std::string& Rest, TValueType AValueType) const;
  long double ConvertNumber(const std::string& Token) const;
  // Offers the value and the unit text to OnConvert; false without a handler.
  bool TriggerConvert(long double& AValue, const std::string& AUnits);

  // Value := Value, as Enter does. A value that cannot be written leaves the
  // text and LastValue as they were and calls TriggerError; returns whether
  // the value was written.
  bool CommitValue();

  // The typed-character filter.
  virtual bool CharAllowed(unsigned char Key);

  // The client area is the box inside its frame; the text area is the
  // rectangle in it (client coordinates, right and bottom exclusive) in
  // which the text is laid out.
  QRect ClientRect() const;
  int ClientWidth() const { return ClientRect().width(); }
  int ClientHeight() const { return ClientRect().height(); }
  tesra::TRect TextArea() const { return FTextArea; }

  TDSConvert OnConvert;
  TNotifyEvent OnError;
  // Every change of the text, typed or written.
  TNotifyEvent OnChange;

protected:
  // OnError when assigned, the default beep otherwise.
  virtual void TriggerError();
  // Called after ValueType changed; nothing to do here.
  virtual void ValueTypeChanged();
  // Text area (1, 0, client width - 2, client height + 1); runs when the
  // edit is created and after every size or frame change.
  virtual void UpdateTextArea();
  // The platform's default beep.
  virtual void Beep();
  // Lays the text out in R, given in client coordinates.
  void SetTextArea(const tesra::TRect& R);

  void keyPressEvent(QKeyEvent* Event) override;
  void inputMethodEvent(QInputMethodEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  // The text as the byte string the number rules read.
  std::string TextBytes() const;
  TConvertHandler ConvertHandler();
  // Filters typed text; false (after a beep) when a character is refused.
  bool TypedTextAllowed(const QString& Typed, Qt::KeyboardModifiers Modifiers);

  TNumberFormat FFormat;
  QString FUnits;
  long double FLastValue = 0;
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSelect = true;
  tesra::TRect FTextArea{0, 0, 0, 0};
  // Set between the mouse press that brought the focus and its release, so
  // that the press keeps the whole text selected.
  bool FSelectOnClick = false;
};

} // namespace controls
