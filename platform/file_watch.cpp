#include "platform/file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <tuple>

namespace nork::platform {
namespace {

// Everything by which a file's contents or presence can change; a plain
// write shows when the writer closes the file.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                             IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// "dir/name" -> {"dir", "name"}; a name without a directory is in ".".
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  if (slash == 0) return {"/", path.substr(1)};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// Waits for `fd` or `stop` to become readable, at most timeout_ms (-1 for no
// limit). Returns 1 for fd, 2 for stop, 0 when the time ran out.
int PollTwo(int fd, int stop, int timeout_ms) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
  const nfds_t count = stop >= 0 ? 2 : 1;
  for (;;) {
    const int ready = ::poll(fds, count, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    if (count == 2 && fds[1].revents != 0) return 2;
    return 1;
  }
}

}  // namespace

FileWatch::FileWatch() {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) error_ = std::strerror(errno);
}

FileWatch::~FileWatch() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> FileWatch::Watch(const std::vector<std::string>& files) {
  std::vector<std::string> failed;
  if (fd_ < 0) return failed;
  // The new watches come before the old go, so that no change in a
  // directory watched before and after is missed; the kernel gives a
  // directory watched twice its old number.
  std::vector<Directory> directories;
  for (size_t i = 0; i < files.size(); ++i) {
    auto [dir, name] = SplitPath(files[i]);
    const std::string file_dir = dir;
    // A directory that is not there is waited for in the nearest one above
    // it that is: its making is a change of the file.
    int watch = ::inotify_add_watch(fd_, dir.c_str(), kEvents);
    while (watch < 0 && errno == ENOENT && dir != "." && dir != "/") {
      std::tie(dir, name) = SplitPath(dir);
      watch = ::inotify_add_watch(fd_, dir.c_str(), kEvents);
    }
    if (watch < 0) {
      const std::string line = file_dir + ": " + std::strerror(errno);
      if (std::find(failed.begin(), failed.end(), line) == failed.end()) failed.push_back(line);
      continue;
    }
    auto same = std::find_if(directories.begin(), directories.end(),
                             [watch](const Directory& d) { return d.watch == watch; });
    if (same == directories.end()) same = directories.insert(directories.end(), {watch, {}});
    same->names.emplace_back(std::move(name), i);
  }
  for (const Directory& old : directories_) {
    const bool kept = std::any_of(directories.begin(), directories.end(),
                                  [&old](const Directory& d) { return d.watch == old.watch; });
    if (!kept) ::inotify_rm_watch(fd_, old.watch);
  }
  directories_ = std::move(directories);
  files_ = files;
  return failed;
}

bool FileWatch::TakeEvents(std::vector<bool>& changed) {
  bool any = false;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return any;  // none wait (EAGAIN)
    for (size_t at = 0; at + sizeof(inotify_event) <= static_cast<size_t>(got);) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += sizeof event + event.len;
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        // Events were lost: any file may have changed.
        std::fill(changed.begin(), changed.end(), true);
        any = any || !changed.empty();
        continue;
      }
      const int wd = event.wd;
      auto dir = std::find_if(directories_.begin(), directories_.end(),
                              [wd](const Directory& d) { return d.watch == wd; });
      if (dir == directories_.end()) continue;
      // The directory itself went (or was renamed): every file in it is gone.
      const bool whole = (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
      const std::string_view event_name =
          event.len > 0 ? std::string_view(name, ::strnlen(name, event.len)) : "";
      for (const auto& [watched, index] : dir->names) {
        if (whole || watched == event_name) {
          changed[index] = true;
          any = true;
        }
      }
    }
  }
}

FileWatch::Changes FileWatch::Wait(int quiet_ms, int stop) {
  Changes changes;
  if (fd_ < 0) {
    changes.stopped = PollTwo(stop, -1, -1) != 0;
    return changes;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<bool> changed(files_.size(), false);
  bool quiet = false;  // a watched file changed: waiting for quiet
  Clock::time_point quiet_until;
  for (;;) {
    int timeout = -1;
    if (quiet) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(quiet_until - Clock::now()).count();
      timeout = static_cast<int>(std::max<decltype(left)>(left, 0));
    }
    const int ready = PollTwo(fd_, stop, timeout);
    if (ready == 2) {
      changes.stopped = true;
      break;
    }
    if (ready == 0) break;  // quiet since the last change
    // Only a change of a watched file starts the quiet time again.
    if (TakeEvents(changed)) {
      quiet = true;
      quiet_until = Clock::now() + std::chrono::milliseconds(quiet_ms);
    }
  }
  for (size_t i = 0; i < files_.size(); ++i) {
    if (changed[i]) changes.files.push_back(files_[i]);
  }
  return changes;
}

}  // namespace nork::platform
