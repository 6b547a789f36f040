/*
 * Drives a terminal program by building tmux command lines and running them through the shell, all
 * addressed to one private server. The constructor starts the session, the input methods send keys
 * to it, and the waits look again at the screen or at the status file until a condition holds or
 * the time is up. The status file is written by a shell wrapped around the program once that
 * program ends.
 */
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace nork::testing {

namespace {

// A single quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote
// and reopens them: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  pclose(pipe);
  return out;
}

// The condition is tested before the clock, so it is tried at least once even with a timeout of 0.
template <class Done>
bool Poll(int timeout_ms, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling interval
  }
}

}  // namespace

TmuxSession::TmuxSession(const std::string& directory, const std::string& command,
                         const std::string& status_dir, int width, int height) {
  static std::atomic<int> counter{0};
  // Process id and counter keep sessions apart, in one process and between parallel ones.
  socket_ = "nork-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  status_file_ = status_dir + "/status";
  // Each Quote is undone by one shell level, so $? reaches the innermost shell unexpanded and
  // gives the command's own status.
  const std::string shell = "sh -c " + Quote(command + "; echo $? > " + Quote(status_file_));
  Tmux(
      "start-server \\; set -g status off \\; set -g default-terminal xterm-256color"
      " \\; new-session -d -x " +
      std::to_string(width) + " -y " + std::to_string(height) + " -c " + Quote(directory) + " " +
      Quote("TERM=xterm-256color exec " + shell));
  started_ = Tmux("has-session 2>&1").find("no server") == std::string::npos;
  // Asked while the server is running, because the destructor needs the path after the server has
  // ended.
  socket_path_ = Tmux("display-message -p '#{socket_path}' 2>/dev/null");
  while (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server 2>/dev/null");
  // The server leaves its socket file behind.
  std::error_code ignored;
  if (!socket_path_.empty()) std::filesystem::remove(socket_path_, ignored);
}

std::string TmuxSession::Tmux(const std::string& args) const {
  // The empty configuration file keeps the user's own tmux settings out.
  return Run("tmux -L " + socket_ + " -f /dev/null " + args);
}

void TmuxSession::Resize(int width, int height) {
  Tmux("resize-window -t 0 -x " + std::to_string(width) + " -y " + std::to_string(height));
}

void TmuxSession::Keys(const std::vector<std::string>& keys) {
  std::string args = "send-keys -t 0";
  for (const auto& k : keys) args += " " + Quote(k);
  Tmux(args);
}

void TmuxSession::Type(const std::string& text) {
  // With -l the text is not looked up as key names: "Enter" arrives as five letters.
  Tmux("send-keys -t 0 -l " + Quote(text));
}

void TmuxSession::Hex(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string args = "send-keys -t 0 -H", b;
  while (in >> b) args += " " + b;
  Tmux(args);
}

// The reports count from 1, so Click(14, 24) sends position 15;25, ending in M for the press and m
// for the release.
void TmuxSession::Click(int x, int y) {
  // An SGR mouse report of a left press and its release.
  const std::string at = std::to_string(x + 1) + ";" + std::to_string(y + 1);
  std::string bytes;
  for (const std::string& seq : {"\x1b[<0;" + at + "M", "\x1b[<0;" + at + "m"})
    for (unsigned char c : seq) {
      // Room for two digits, the space that Hex splits on, and the terminating null.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x ", c);
      bytes += hex;
    }
  Hex(bytes);
}

std::string TmuxSession::Screen() const {
  return Tmux("capture-pane -p -t 0");
}

bool TmuxSession::WaitFor(const std::string& text, int timeout_ms) const {
  return Poll(timeout_ms, [&] { return Screen().find(text) != std::string::npos; });
}

bool TmuxSession::WaitForGone(const std::string& text, int timeout_ms) const {
  return Poll(timeout_ms, [&] { return Screen().find(text) == std::string::npos; });
}

// A file that is missing or still empty fails the extraction, so polling goes on and status keeps
// its -1.
int TmuxSession::WaitForExit(int timeout_ms) const {
  int status = -1;
  Poll(timeout_ms, [&] {
    std::ifstream in(status_file_);
    return static_cast<bool>(in >> status);
  });
  return status;
}

}  // namespace nork::testing
