// Reads the json reports back (for --baseline): a small reader of the
// whole json grammar into a tree of values.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesrabench {

class EJsonError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TJsonValue {
  enum TKind { jkNull, jkBool, jkNumber, jkString, jkArray, jkObject } Kind = jkNull;
  bool Bool = false;
  long double Number = 0;
  std::string String;
  std::vector<TJsonValue> Items;
  std::map<std::string, TJsonValue> Members;

  // The member Name, or a null value where there is none.
  const TJsonValue& operator[](const std::string& Name) const;
};

// Raises EJsonError naming the offset of the first fault.
TJsonValue ParseJson(const std::string& Text);

} // namespace tesrabench
