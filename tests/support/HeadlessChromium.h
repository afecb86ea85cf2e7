// Headless Chromium for tests that look at a page as a browser shows it:
// the DOM after the page has loaded (--dump-dom) and a screenshot. Each
// call gets a new empty profile, and every feature that would reach the
// network is switched off.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tesratest {

// The browser on PATH, or empty.
inline std::string FindChromium() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path candidate = std::filesystem::path(folder) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return "";
}

inline std::string Quote(const std::string& Text) {
  std::string out = "'";
  for (char c : Text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class HeadlessChromium {
public:
  // Work is a folder of the test's own for profiles and output.
  HeadlessChromium(std::string Browser, std::filesystem::path Work)
      : FBrowser(std::move(Browser)), FWork(std::move(Work)) {}

  // The DOM of Page once loaded in a window of Width x Height (the layout
  // a screenshot of the same size shows); empty where the browser failed.
  std::string DumpDom(const std::string& Page, int Width, int Height) {
    const std::string out = (FWork / ("dom" + std::to_string(++FCalls) + ".html")).string();
    if (!Run({"--dump-dom", WindowSize(Width, Height), "file://" + Page}, out)) return "";
    std::ifstream in(out);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // A PNG of the first Width x Height pixels of Page; false where the browser failed.
  bool Screenshot(const std::string& Page, const std::string& Png, int Width, int Height) {
    return Run({"--screenshot=" + Png, WindowSize(Width, Height), "--hide-scrollbars", "--force-device-scale-factor=1",
                "file://" + Page},
               (FWork / "screenshot.log").string()) &&
           std::filesystem::exists(Png);
  }

private:
  static std::string WindowSize(int Width, int Height) {
    return "--window-size=" + std::to_string(Width) + "," + std::to_string(Height);
  }

  bool Run(const std::vector<std::string>& Arguments, const std::string& Output) {
    const std::filesystem::path profile = FWork / ("profile" + std::to_string(++FCalls));
    std::filesystem::create_directories(profile);
    std::string command = "timeout 120 " + Quote(FBrowser) +
                          " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --user-data-dir=" +
                          Quote(profile.string());
    // The sandbox needs an unprivileged user; as root Chromium refuses to start without this.
    if (::geteuid() == 0) command += " --no-sandbox";
    for (const std::string& argument : Arguments) command += " " + Quote(argument);
    command += " >" + Quote(Output) + " 2>" + Quote((FWork / "chromium.err").string());
    return std::system(command.c_str()) == 0;
  }

  std::string FBrowser;
  std::filesystem::path FWork;
  int FCalls = 0;
};

} // namespace tesratest
