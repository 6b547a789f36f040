// nork lsp on the 28,000-line benchmark document (bench/peers/make_documents.py),
// timed as an editor sees it, over pipes: a one-line edit until its
// diagnostics are published, and the answers to definition, references,
// hover on a slot (the same one again and again, and one slot after another)
// and document symbols; then the server's peak memory. A plain program: it prints
// the median and the slowest of each, and asserts nothing.
//
//     lsp_bench [NORK] [LINES]
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Runs the tool as a child process and speaks JSON-RPC with it over two pipes. Send frames and
// writes one message; Next takes the next whole message off the other pipe. Call and Diagnostics
// loop on Next until the message they want arrives and drop the others, so requests go out one at
// a time.
class Server {
 public:
  Server(const std::string& tool, const std::string& settings) {
    int to[2];
    int from[2];
    // The close-on-exec flag keeps the original pipe ends out of the executed tool, while the
    // copies dup2 puts on 0 and 1 stay open. So the tool holds no write end of its own input and
    // sees end of input once in_ is closed.
    if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) std::exit(1);
    pid_ = ::fork();
    // If execl fails, the child leaves by _exit without running the parent's exit handlers or
    // flushing its copied buffers; the parent then finds the pipe closed in Next.
    if (pid_ == 0) {
      ::dup2(to[0], 0);
      ::dup2(from[1], 1);
      ::execl(tool.c_str(), tool.c_str(), "lsp", "--settings", settings.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(to[0]);
    ::close(from[1]);
    in_ = to[1];
    out_ = from[0];
  }
  // Both ends are closed before the wait, so the child is blocked neither on reading more input
  // nor on a full output pipe.
  ~Server() {
    ::close(in_);
    ::close(out_);
    ::waitpid(pid_, nullptr, 0);
  }
  void Send(const json& message) {
    const std::string text = message.dump();
    const std::string bytes = "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
    // A pipe may take only part of a long message, such as the whole document in didOpen, so the
    // rest is sent in further writes.
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::exit(1);
      done += static_cast<size_t>(n);
    }
  }
  json Call(const std::string& method, const json& params) {
    const int id = ++id_;
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    for (;;) {
      json message = Next();
      // Notifications carry no id and are skipped here, so diagnostics that arrive during a call
      // are lost to a later Diagnostics.
      if (message.contains("id") && message["id"] == id) return message;
    }
  }
  void Notify(const std::string& method, const json& params) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  // Waits for the diagnostics of `uri`.
  json Diagnostics(const std::string& uri) {
    // The first publication for the uri is taken whatever its version, so each open or edit is
    // paired with one wait.
    for (;;) {
      json message = Next();
      if (message.value("method", "") == "textDocument/publishDiagnostics" &&
          message["params"]["uri"] == uri) {
        return message["params"]["diagnostics"];
      }
    }
  }
  // The peak resident set size in kB (VmHWM).
  long PeakKb() const {
    // The entry in /proc has these figures only while the child runs, so this is asked before
    // shutdown.
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
  }

 private:
  json Next() {
    for (;;) {
      const size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        // The number after the first colon is the body's length in bytes. With "Content-Length:
        // 52", end is 18, the body starts at 22, and 74 bytes must be buffered before it is
        // parsed.
        const size_t length = std::stoul(buffer_.substr(buffer_.find(':') + 1));
        if (buffer_.size() >= end + 4 + length) {
          json message = json::parse(buffer_.substr(end + 4, length));
          // One read can bring several messages; what follows this one stays buffered for the next
          // call.
          buffer_.erase(0, end + 4 + length);
          return message;
        }
      }
      pollfd ready{out_, POLLIN, 0};
      char chunk[65536];
      // The limit applies to each wait for more bytes, not to the whole message.
      if (::poll(&ready, 1, 60'000) <= 0) {
        std::cerr << "lsp_bench: no answer in 60 s\n";
        std::exit(1);
      }
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) {
        std::cerr << "lsp_bench: the server ended\n";
        std::exit(1);
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  pid_t pid_;
  int in_;
  int out_;
  int id_ = 0;
  std::string buffer_;
};

// Passes f the run's index from 0 and returns the times in ascending order, which Print relies on
// for its median and slowest.
template <typename F>
std::vector<double> Times(int runs, F&& f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f(i);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

// Needs at least one time. For an even count the median is the upper middle one: index 10 of 20.
void Print(const std::string& what, const std::vector<double>& ms) {
  std::printf("%-44s median %8.2f ms   slowest %8.2f ms   (%zu runs)\n", what.c_str(),
              ms[ms.size() / 2], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tool = argc > 1 ? argv[1] : NORK_PATH;
  const std::string lines = argc > 2 ? argv[2] : "28000";
  std::string pattern = (fs::temp_directory_path() / "nork-lsp-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const std::string make = std::string("python3 ") + NORK_SOURCE_DIR +
                           "/bench/peers/make_documents.py " + lines + " " + dir.string() +
                           " > /dev/null";
  if (std::system(make.c_str()) != 0) {
    std::cerr << "lsp_bench: cannot make the document\n";
    return 1;
  }
  ::setenv("NORK_DIR", fs::path(tool).parent_path().c_str(), 1);
  // Diagnostics compares uris as plain strings, so the path is given with its links resolved.
  const fs::path doc = fs::canonical(dir / "doc.txt");
  const std::string uri = "file://" + doc.string();
  std::ifstream in(doc);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  // The slots: the indented command lines; the first is asked about again
  // and again.
  std::vector<int> slot_lines;
  {
    std::istringstream scan(text);
    // Counted from 0, as the protocol counts lines.
    int k = 0;
    for (std::string line; std::getline(scan, line); ++k) {
      if (line.rfind("    (***", 0) == 0) slot_lines.push_back(k);
    }
  }
  // The first slot plus the 20 others that the last hover test visits, one per run.
  if (slot_lines.size() < 21) {
    std::cerr << "lsp_bench: the document has too few slots\n";
    return 1;
  }
  const int slot_line = slot_lines[0];
  const int code_line = slot_line + 1;

  {
    // The block ends the server before its settings and document are removed with the directory.
    Server server(tool, (dir / "nork" / "NORK.INI").string());
    server.Call("initialize", {{"capabilities", json::object()}});
    server.Notify("initialized", json::object());
    server.Notify(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "nork"}, {"version", 1}, {"text", text}}}});
    // Waiting here keeps the work of opening the document out of the first edit's time.
    server.Diagnostics(uri);

    std::printf("nork lsp on %s lines (%zu bytes)\n", lines.c_str(), text.size());
    Print("one-line edit -> diagnostics published", Times(20, [&](int i) {
            // Replaces the single character at column 2, as the end is exclusive. The line keeps
            // its length, so the same range fits every run.
            const json range = {{"start", {{"line", code_line}, {"character", 2}}},
                                {"end", {{"line", code_line}, {"character", 3}}}};
            // The letters alternate, w in run 0 and v in run 1, so each edit after the first
            // changes the text again.
            const json change = {{"range", range}, {"text", i % 2 ? "v" : "w"}};
            // didOpen sent version 1, so the edits carry 2 to 21.
            const json params = {{"textDocument", {{"uri", uri}, {"version", i + 2}}},
                                 {"contentChanges", json::array({change})}};
            server.Notify("textDocument/didChange", params);
            server.Diagnostics(uri);
          }));
    const json at = {{"textDocument", {{"uri", uri}}},
                     {"position", {{"line", slot_line}, {"character", 8}}},
                     {"context", {{"includeDeclaration", true}}}};
    Print("definition", Times(50, [&](int) { server.Call("textDocument/definition", at); }));
    Print("references", Times(50, [&](int) { server.Call("textDocument/references", at); }));
    Print("hover (slot, with its expansion)",
          Times(20, [&](int) { server.Call("textDocument/hover", at); }));
    Print("hover (each on a slot not hovered before)", Times(20, [&](int i) {
            json other = at;
            // Index 0 was hovered in the test before, so run 0 starts at index 1.
            other["position"]["line"] = slot_lines[static_cast<size_t>(i) + 1];
            server.Call("textDocument/hover", other);
          }));
    Print("document symbols", Times(10, [&](int) {
            server.Call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
          }));
    std::printf("peak memory of the server: %.1f MB\n",
                static_cast<double>(server.PeakKb()) / 1024);
    // The answer to shutdown is awaited before exit, which is a notification and gets none.
    server.Call("shutdown", nullptr);
    server.Notify("exit", nullptr);
  }
  fs::remove_all(dir);
  return 0;
}
