// JSON written with its members in the order they were added, for the
// reports: QJsonObject sorts its keys, and a report reads best (and diffs
// best) with the facts first and each record's fields in a fixed order.
// Qt encodes every name and value; this only lays them out.
#pragma once

#include <QJsonValue>

#include <string>
#include <utility>
#include <vector>

namespace tesrabench {

class TOrderedJson {
public:
  // A string, number, boolean or null.
  TOrderedJson(QJsonValue Scalar);
  // Text in UTF-8.
  TOrderedJson(const std::string& Text);
  TOrderedJson(const char* Text) : TOrderedJson(std::string(Text)) {}
  TOrderedJson(bool Value) : TOrderedJson(QJsonValue(Value)) {}
  TOrderedJson(int Value) : TOrderedJson(QJsonValue(Value)) {}

  // Lines: one member or item a line, indented by depth (the document, the
  // results); otherwise all on one line.
  static TOrderedJson Object(bool Lines = false);
  static TOrderedJson Array(bool Lines = false);

  // Adds a member to an object or an item to an array; returns *this.
  TOrderedJson& Add(const std::string& Name, TOrderedJson Value);
  TOrderedJson& Add(TOrderedJson Value);

  // The text, ending in a newline.
  std::string Document() const;

private:
  enum TKind { okScalar, okObject, okArray };
  TOrderedJson(TKind Kind, bool Lines) : FKind(Kind), FLines(Lines) {}
  std::string Text(int Depth) const;

  TKind FKind = okScalar;
  bool FLines = false;
  QJsonValue FScalar;
  // Name and value; names are empty in an array.
  std::vector<std::pair<std::string, TOrderedJson>> FItems;
};

} // namespace tesrabench
