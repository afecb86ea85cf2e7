// A private X server for the tests that need real pointer motion, grabs or
// a real program's window: Xvfb on a free display, started once per test
// program and stopped at exit. Where it cannot start, Why() says so and the
// tests skip with that message.
#pragma once

#include <csignal>
#include <cstdlib>
#include <string>

#include <poll.h>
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
    Start();
  }

  // The server picks a free display itself and writes its number to a pipe
  // (-displayfd): test programs that start side by side can never take one
  // display twice, nor mistake another's server for their own.
  void Start() {
    int fds[2];
    if (::pipe(fds) != 0) {
      FWhy = "no pipe for Xvfb";
      return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      FWhy = "Xvfb could not be started";
      return;
    }
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    // A loaded machine may take a while; the number ends with a line feed.
    while (number.find('\n') == std::string::npos && ::poll(&wait, 1, 20000) > 0) {
      char buffer[16];
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      FWhy = "Xvfb did not report a display";
      return;
    }
    FPid = pid;
    FDisplay = ":" + number.substr(0, number.find('\n'));
  }

  pid_t FPid = 0;
  std::string FDisplay;
  std::string FWhy;
};

} // namespace tesratest
