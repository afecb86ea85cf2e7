/*
 * Builds a tree of values and writes it as JSON in insertion order. Object and Array start an
 * empty container, Add appends to it, and Document runs the recursive Text from depth 0. Text
 * writes brackets, separators and indentation itself and leaves names and scalars to Qt for
 * escaping.
 */
#include "app/cli/OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tesrabench {

namespace {

// Qt writes a value only inside an array or object: "[v]" less its brackets.
std::string Encoded(const QJsonValue& Value) {
  const QByteArray text = QJsonDocument(QJsonArray{Value}).toJson(QJsonDocument::Compact);
  return text.mid(1, text.size() - 2).toStdString();
}

} // namespace

TOrderedJson::TOrderedJson(QJsonValue Scalar) : FScalar(std::move(Scalar)) {}

TOrderedJson::TOrderedJson(const std::string& Text) : FScalar(QString::fromStdString(Text)) {}

TOrderedJson TOrderedJson::Object(bool Lines) { return TOrderedJson(okObject, Lines); }

TOrderedJson TOrderedJson::Array(bool Lines) { return TOrderedJson(okArray, Lines); }

// Does not look for an equal name, so a name added twice is written twice.
TOrderedJson& TOrderedJson::Add(const std::string& Name, TOrderedJson Value) {
  FItems.emplace_back(Name, std::move(Value));
  return *this;
}

TOrderedJson& TOrderedJson::Add(TOrderedJson Value) { return Add(std::string(), std::move(Value)); }

std::string TOrderedJson::Document() const { return Text(0) + "\n"; }

std::string TOrderedJson::Text(int Depth) const {
  if (FKind == okScalar) return Encoded(FScalar);
  const char* brackets = FKind == okObject ? "{}" : "[]";
  std::string out(1, brackets[0]);
  const std::string indent(static_cast<std::size_t>(Depth + 1) * 2, ' ');
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) out += FLines ? "," : ", ";
    if (FLines) out += "\n" + indent;
    if (FKind == okObject) out += Encoded(QString::fromStdString(FItems[i].first)) + ": ";
    out += FItems[i].second.Text(Depth + 1);
  }
  // The closing bracket stands one level left of the items: at depth 1 they have four spaces and
  // it has two. An empty container stays "{}" or "[]".
  if (FLines && !FItems.empty()) out += "\n" + std::string(static_cast<std::size_t>(Depth) * 2, ' ');
  return out + brackets[1];
}

} // namespace tesrabench
