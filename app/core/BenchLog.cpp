/*
 * Keeps the log's lines in order, reports additions and clearing through optional events, and
 * joins the lines into one text for copying or saving. Saving ends lines with CR LF, converts the
 * UTF-8 text through iconv and hands it to the file writer. Both public conversions share one
 * routine and differ in what a bad character does: outgoing text gets a question mark, incoming
 * text makes the conversion fail.
 */
#include "app/core/BenchLog.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <strings.h>

#include "app/core/BenchErrors.h"
#include "app/core/BenchFiles.h"

namespace tesrabench {

std::string LocaleCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && *codeset != '\0' ? codeset : "UTF-8";
}

void TBenchLog::Add(const std::string& Line) {
  FLines.push_back(Line);
  // The line is stored before the event fires, so a handler that reads Lines() already finds it
  // there.
  if (OnLineAdded) OnLineAdded(FLines.back());
}

void TBenchLog::Clear() {
  FLines.clear();
  if (OnCleared) OnCleared();
}

namespace {

// Every line followed by End.
std::string Joined(const std::vector<std::string>& Lines, const char* End) {
  std::string text;
  for (const std::string& line : Lines) {
    text += line;
    text += End;
  }
  return text;
}

bool IsUtf8(const std::string& Codeset) {
  return strcasecmp(Codeset.c_str(), "UTF-8") == 0 || strcasecmp(Codeset.c_str(), "UTF8") == 0;
}

// Length of the UTF-8 sequence that starts with Lead (1 for a stray byte).
std::size_t SequenceLength(unsigned char Lead) {
  // 0xE2 gives 3, for example, while a continuation byte such as 0x82 falls through to 1, and so
  // does 0xF8 or above.
  if (Lead >= 0xF0 && Lead < 0xF8) return 4;
  if (Lead >= 0xE0) return Lead < 0xF0 ? 3 : 1;
  if (Lead >= 0xC0) return 2;
  return 1;
}

} // namespace

std::string TBenchLog::Text() const { return Joined(FLines, "\n"); }

namespace {

// Text from the encoding From to To. A sequence To lacks, or a broken one,
// becomes Replacement; without one (0) the conversion fails instead.
std::optional<std::string> ConvertText(const std::string& Text, const std::string& From, const std::string& To,
                                       char Replacement) {
  if ((IsUtf8(From) && IsUtf8(To)) || Text.empty()) return Text;
  iconv_t cd = iconv_open(To.c_str(), From.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return Text;
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(Text.data());
  std::size_t inLeft = Text.size();
  bool failed = false;
  while (inLeft > 0 && !failed) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    // E2BIG only means that the 256-byte buffer is full: its bytes are already in out and iconv
    // has advanced in, so the loop simply goes on.
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      failed = Replacement == '\0';
      // Skip one character: a UTF-8 sequence, or a byte of another encoding.
      const std::size_t length = IsUtf8(From) ? SequenceLength(static_cast<unsigned char>(*in)) : 1;
      // A sequence cut off at the end has fewer bytes left than its lead byte announces: 0xE2 with
      // 2 bytes left skips 2, where 3 would wrap the unsigned inLeft.
      const std::size_t skip = std::min(length, inLeft);
      if (!failed) out += Replacement;
      in += skip;
      inLeft -= skip;
    }
  }
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  // A call without input writes the closing shift sequence that a stateful encoding may need.
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
  iconv_close(cd);
  if (failed) return std::nullopt;
  return out;
}

} // namespace

std::string ConvertFromUtf8(const std::string& Text, const std::string& Codeset) {
  // The result always holds a value here, because failed is never set when there is a replacement
  // character.
  return *ConvertText(Text, "UTF-8", Codeset, '?');
}

std::optional<std::string> ConvertToUtf8(const std::string& Text, const std::string& Codeset) {
  return ConvertText(Text, Codeset, "UTF-8", '\0');
}

void TBenchLog::SaveToFile(const std::string& FileName, const std::string& Codeset) const {
  try {
    WriteFileSafely(FileName, ConvertFromUtf8(Joined(FLines, "\r\n"), Codeset));
  } catch (const EFileError& e) {
    throw EFCreateError(FileName, e.what());
  }
}

} // namespace tesrabench
