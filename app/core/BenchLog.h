// The results log: an ordered list of text lines that the harness appends
// to. The window mirrors it in its text box; the terminal runner prints it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesrabench {

// The character encoding of the C library's current locale (LC_CTYPE), as
// iconv names it: "UTF-8" on today's systems.
std::string LocaleCodeset();

class TBenchLog {
public:
  const std::vector<std::string>& Lines() const { return FLines; }
  void Add(const std::string& Line);
  void Clear();
  // The whole log, each line ended by a line feed: what Copy puts on the clipboard.
  std::string Text() const;

  // Writes every line ended by carriage return and line feed, converted from
  // UTF-8 to Codeset (characters it lacks become '?'), replacing FileName
  // so that a failure leaves the old file (or none) in place (see
  // WriteFileSafely); it raises EFCreateError with the system's reason.
  void SaveToFile(const std::string& FileName, const std::string& Codeset = LocaleCodeset()) const;

  std::function<void(const std::string& Line)> OnLineAdded;
  std::function<void()> OnCleared;

private:
  std::vector<std::string> FLines;
};

// Text (UTF-8) in Codeset; characters Codeset cannot hold become '?'.
std::string ConvertFromUtf8(const std::string& Text, const std::string& Codeset);
// Text (in Codeset) as UTF-8; nothing where it is not valid in Codeset.
std::optional<std::string> ConvertToUtf8(const std::string& Text, const std::string& Codeset);

} // namespace tesrabench
