/*
 * Parses a json text into a tree of TJsonValue by recursive descent. ParseJson runs a TReader over
 * the text; a single offset, FAt, moves forward through it, and each step leaves it just behind
 * what it consumed. Value picks the kind from the first character and calls itself for array items
 * and object members. The first fault raises EJsonError, so the caller gets a complete tree or
 * none.
 */
#include "app/cli/JsonReader.h"

#include <charconv>
#include <cstring>

namespace tesrabench {

// A missing name gives one shared null value whose own Members is empty, so chained lookups such
// as a["x"]["y"] need no check in between.
const TJsonValue& TJsonValue::operator[](const std::string& Name) const {
  static const TJsonValue none;
  const auto found = Members.find(Name);
  return found == Members.end() ? none : found->second;
}

namespace {

// Deep enough for any report; a bound keeps a hostile file off the stack.
constexpr int MaxDepth = 64;

class TReader {
public:
  explicit TReader(const std::string& Text) : FText(Text) {}

  TJsonValue Document() {
    TJsonValue value = Value(0);
    Blanks();
    if (FAt != FText.size()) Fail("text after the value");
    return value;
  }

private:
  [[noreturn]] void Fail(const std::string& What) const {
    throw EJsonError("json: " + What + " at offset " + std::to_string(FAt));
  }
  void Blanks() {
    while (FAt < FText.size() && std::strchr(" \t\r\n", FText[FAt]) != nullptr && FText[FAt] != '\0') ++FAt;
  }
  bool Take(char C) {
    Blanks();
    if (FAt < FText.size() && FText[FAt] == C) {
      ++FAt;
      return true;
    }
    return false;
  }
  void Expect(char C) {
    if (!Take(C)) Fail(std::string("'") + C + "' expected");
  }
  bool Word(const char* W) {
    const std::size_t n = std::strlen(W);
    // FAt moves only on a full match, so after a failed word the next alternative starts from the
    // same place.
    if (FText.compare(FAt, n, W) != 0) return false;
    FAt += n;
    return true;
  }

  TJsonValue Value(int Depth) {
    // The outermost value has depth 0: a value at depth 64 is still read, one at depth 65 fails.
    if (Depth > MaxDepth) Fail("nesting too deep");
    Blanks();
    if (FAt >= FText.size()) Fail("value expected");
    TJsonValue value;
    const char c = FText[FAt];
    if (c == '{') {
      ++FAt;
      value.Kind = TJsonValue::jkObject;
      if (Take('}')) return value;
      do {
        Blanks();
        if (FAt >= FText.size() || FText[FAt] != '"') Fail("member name expected");
        const std::string name = String();
        Expect(':');
        // A repeated name overwrites the earlier value, so the last one wins.
        value.Members[name] = Value(Depth + 1);
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++FAt;
      value.Kind = TJsonValue::jkArray;
      if (Take(']')) return value;
      do value.Items.push_back(Value(Depth + 1));
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.Kind = TJsonValue::jkString;
      value.String = String();
    } else if (Word("true") || Word("false")) {
      value.Kind = TJsonValue::jkBool;
      // c still holds the character read before Word moved FAt on.
      value.Bool = c == 't';
    } else if (Word("null")) {
      value.Kind = TJsonValue::jkNull;
    } else {
      value.Kind = TJsonValue::jkNumber;
      const char* first = FText.data() + FAt;
      const char* last = FText.data() + FText.size();
      double number = 0;
      const auto [end, error] = std::from_chars(first, last, number);
      if (error != std::errc() || end == first) Fail("value expected");
      value.Number = number;
      FAt += static_cast<std::size_t>(end - first);
    }
    return value;
  }

  // The reports escape only what they must; \u sequences are kept to one
  // byte where they name one, which is all the reports write.
  std::string String() {
    // Steps over the opening quote, which the caller has checked but not consumed.
    ++FAt;
    std::string out;
    while (true) {
      if (FAt >= FText.size()) Fail("unterminated string");
      const char c = FText[FAt++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (FAt >= FText.size()) Fail("unterminated string");
      const char e = FText[FAt++];
      switch (e) {
      case '"':
      case '\\':
      case '/': out += e; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        unsigned code = 0;
        if (FAt + 4 > FText.size()) Fail("bad escape");
        const auto [end, error] = std::from_chars(FText.data() + FAt, FText.data() + FAt + 4, code, 16);
        // All four characters must be hex digits: in "00g1" the conversion stops after two, and
        // the escape is refused.
        if (error != std::errc() || end != FText.data() + FAt + 4) Fail("bad escape");
        FAt += 4;
        out += code < 0x80 ? static_cast<char>(code) : '?';
        break;
      }
      default: Fail("bad escape");
      }
    }
  }

  const std::string& FText;
  std::size_t FAt = 0;
};

} // namespace

TJsonValue ParseJson(const std::string& Text) { return TReader(Text).Document(); }

} // namespace tesrabench
