// A private X server for the tests that need real pointer motion, grabs or
// a real program's window: Xvfb on a free display, started once per test
// program and stopped at exit. Where it cannot start, Why() says so and the
// tests skip with that message.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesratest {

inline bool HaveProgram(const char* Program) {
  return std::system((std::string("command -v ") + Program + " >/dev/null 2>&1").c_str()) == 0;
}

class XvfbServer {
public:
  static XvfbServer& Get() {
    static XvfbServer server;
    return server;
  }
  bool Ready() const { return FPid > 0; }
  const std::string& Why() const { return FWhy; }
  // ":N".
  const std::string& Display() const { return FDisplay; }

  ~XvfbServer() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

private:
  XvfbServer() {
    if (!HaveProgram("Xvfb")) {
      FWhy = "Xvfb is not installed (apt-get install xvfb)";
      return;
    }
    // Spread the test programs that run side by side over the numbers.
    for (int n = 100 + getpid() % 300; n < 700 && FPid <= 0; n += 11) {
      if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
          std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        continue;
      Start(n);
    }
    if (FPid <= 0 && FWhy.empty()) FWhy = "no Xvfb display could be started";
  }

  // Whether the server's socket accepts a connection.
  static bool Answers(int N) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(N);
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return up;
  }

  void Start(int N) {
    const std::string display = ":" + std::to_string(N);
    const pid_t pid = fork();
    if (pid == 0) {
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) return;
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) return; // it died: the display was taken
      if (Answers(N)) {
        FPid = pid;
        FDisplay = display;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FWhy = "Xvfb did not answer on " + display;
  }

  pid_t FPid = 0;
  std::string FDisplay;
  std::string FWhy;
};

} // namespace tesratest
