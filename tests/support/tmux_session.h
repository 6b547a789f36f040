// A program running in its own tmux server (private socket, 80 x 25, no
// status row, TERM=xterm-256color), for end-to-end tests of full-screen
// programs. Waiting is done by polling the screen or the exit status file
// with a timeout, never by fixed sleeps.
#pragma once

#include <string>
#include <vector>

namespace nork::testing {

class TmuxSession {
 public:
  // Runs `command` (a shell command line) in `directory`, on a screen of
  // width x height; its exit status goes to the file "status" in status_dir.
  TmuxSession(const std::string& directory, const std::string& command,
              const std::string& status_dir, int width = 80, int height = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const { return started_; }
  // tmux key names ("F2", "Enter", "M-x", "Tab"), one send-keys call.
  void Keys(const std::vector<std::string>& keys);
  // Text typed literally.
  void Type(const std::string& text);
  // Raw bytes given in hex ("1b 4f 46").
  void Hex(const std::string& bytes);
  // A left click at screen column x, row y (from 0).
  void Click(int x, int y);
  std::string Screen() const;
  // Gives the window a new size; the program gets the terminal's resize.
  void Resize(int width, int height);
  // Polls the screen until it contains text; false after the timeout.
  bool WaitFor(const std::string& text, int timeout_ms = 10000) const;
  // Polls until the screen no longer contains text.
  bool WaitForGone(const std::string& text, int timeout_ms = 10000) const;
  // Polls for the exit status; -1 after the timeout.
  int WaitForExit(int timeout_ms = 10000) const;

 private:
  std::string Tmux(const std::string& args) const;  // runs tmux, returns its output
  std::string socket_;
  std::string socket_path_;
  std::string status_file_;
  bool started_ = false;
};

}  // namespace nork::testing
