// nork lsp spoken to over pipes, as an editor speaks to it: a table of
// requests and their answers on the C example, the diagnostics of a document
// with every finding (the same as nork check's lines), unsaved edits, renames,
// completion, and bad input that must leave the server answering.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/engine_run.h"
#include "tests/support/faults_document.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::kFaults;
using testing::ProgramOptions;
using testing::RunProgram;
using testing::SettingsFileText;
using testing::TempDir;

const std::string kEngine = NORK_2_PATH;
const std::string kNork = NORK_PATH;
const std::string kExamples = NORK_EXAMPLES_DIR;
constexpr auto kPatience = std::chrono::seconds(20);

std::string Uri(const TempDir& dir, const std::string& name) {
  return "file://" + (fs::canonical(dir.path()) / name).string();
}

std::string Frame(const json& message) {
  const std::string text = message.dump();
  return "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
}

// The server as a child process with its standard input and output on pipes.
class Client {
 public:
  explicit Client(const TempDir& dir, std::vector<std::string> args = {"lsp"}) : dir_(dir) {
    int to[2];
    int from[2];
    if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to[0], 0);
      ::dup2(from[1], 1);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      ::setenv("NORK_DIR", fs::path(kEngine).parent_path().c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(kNork.c_str())};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(kNork.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(to[0]);
    ::close(from[1]);
    in_ = to[1];
    out_ = from[0];
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~Client() {
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0 && Wait() < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }

  void SendRaw(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(in_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  void Notify(const std::string& method, const json& params) {
    SendRaw(Frame(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}));
  }
  // The whole response to a request (result or error); null after the
  // patience ran out.
  json Call(const std::string& method, const json& params) {
    const int id = ++last_id_;
    SendRaw(Frame(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}));
    return Response(id);
  }
  json Response(const json& id) {
    for (;;) {
      const json message = Next();
      if (message.is_null()) return nullptr;
      if (message.contains("id") && message["id"] == id && !message.contains("method")) {
        return message;
      }
    }
  }
  void Start() {
    Call("initialize", {{"rootUri", Uri(dir_, "")}, {"capabilities", json::object()}});
    Notify("initialized", json::object());
  }
  // Shuts the server down; its exit status.
  int Finish() {
    Call("shutdown", nullptr);
    Notify("exit", nullptr);
    ::close(in_);
    in_ = -1;
    return Wait();
  }
  // The diagnostics published last for a document.
  std::map<std::string, json> diagnostics;
  // The codes of the errors answered, in order.
  std::vector<int> errors;
  // The exit status after the input ends without a shutdown.
  int Abandon() {
    ::close(in_);
    in_ = -1;
    return Wait();
  }
  // Waits for the next message.
  json Await() { return Next(); }
  // The exit status once the server ended by itself; -1 when it did not.
  int Ended() { return Wait(); }

  json Position(const std::string& name, int line, int character = 4) const {
    return {{"textDocument", {{"uri", Uri(dir_, name)}}},
            {"position", {{"line", line - 1}, {"character", character}}}};
  }

 private:
  // The next message, notifications recorded; null at the end or timeout.
  json Next() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      const size_t header_end = buffer_.find("\r\n\r\n");
      if (header_end != std::string::npos) {
        const size_t length = std::stoul(buffer_.substr(buffer_.find(':') + 1));
        if (buffer_.size() >= header_end + 4 + length) {
          json message = json::parse(buffer_.substr(header_end + 4, length));
          buffer_.erase(0, header_end + 4 + length);
          if (message.contains("error")) errors.push_back(message["error"]["code"]);
          if (message.value("method", "") == "textDocument/publishDiagnostics") {
            diagnostics[message["params"]["uri"]] = message["params"]["diagnostics"];
          }
          return message;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
        ADD_FAILURE() << "no answer from the server in time";
        return nullptr;
      }
      char chunk[65536];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return nullptr;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  // The exit status, or -1 when the server did not end in time.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ::usleep(10'000);
    }
    return -1;
  }

  const TempDir& dir_;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int last_id_ = 0;
  std::string buffer_;
};

void CopyExample(const TempDir& dir, const std::string& name) {
  for (const auto& entry : fs::directory_iterator(fs::path(kExamples) / name)) {
    const fs::path file = entry.path().filename();
    if (file == "NORK.INI" || file.extension() == ".txt") fs::copy(entry.path(), dir.path() / file);
  }
}

// "NAME:LINE" (lines from 1) of every location in an answer.
std::vector<std::string> Places(const json& locations) {
  std::vector<std::string> places;
  if (!locations.is_array()) return places;
  for (const json& l : locations) {
    places.push_back(fs::path(l["uri"].get<std::string>()).filename().string() + ":" +
                     std::to_string(l["range"]["start"]["line"].get<int>() + 1));
  }
  return places;
}

TEST(LspRunTest, AnswersOnTheCExample) {
  TempDir dir;
  CopyExample(dir, "c");
  Client client(dir);
  client.Start();
  const std::string doc = "fibonacci.txt";
  struct Case {
    std::string method;
    int line;
    std::vector<std::string> places;  // definition and references
  };
  const Case cases[] = {
      // A slot: the stubs that fill it in twin order.
      {"textDocument/definition", 18, {"fibonacci.txt:32", "fibonacci.txt:39"}},
      {"textDocument/definition", 24, {"fibonacci.txt:70"}},
      // An END line: its stub.
      {"textDocument/definition", 56, {"fibonacci.txt:44"}},
      {"textDocument/definition", 27, {"fibonacci.txt:17"}},
      // Prose: nothing.
      {"textDocument/definition", 5, {}},
      // A stub: the slots it fills, then its twins.
      {"textDocument/references", 32, {"fibonacci.txt:18", "fibonacci.txt:32", "fibonacci.txt:39"}},
      {"textDocument/references", 62, {"fibonacci.txt:48", "fibonacci.txt:62"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " at line " + std::to_string(c.line));
    json params = client.Position(doc, c.line);
    params["context"] = {{"includeDeclaration", true}};
    const json answer = client.Call(c.method, params);
    EXPECT_EQ(Places(answer["result"]), c.places);
  }

  // Hover on a slot: its expansion as the module holds it, and its module.
  const json slot = client.Call("textDocument/hover", client.Position(doc, 20));
  const std::string expansion = slot["result"]["contents"]["value"];
  EXPECT_NE(
      expansion.find("```\nstatic unsigned long fib(int n)\n{\n    unsigned long a = 0, b = 1;\n"
                     "#ifdef TRACE\n"),
      std::string::npos)
      << expansion;
  EXPECT_NE(expansion.find("modules: fib.c"), std::string::npos) << expansion;
  // Hover on a stub: options, twin place, modules.
  const std::string twin =
      client.Call("textDocument/hover", client.Position(doc, 39))["result"]["contents"]["value"];
  EXPECT_NE(twin.find("options: QUICK"), std::string::npos) << twin;
  EXPECT_NE(twin.find("twin 2 of 2 in the final order"), std::string::npos) << twin;

  const json symbols = client.Call("textDocument/documentSymbol",
                                   {{"textDocument", {{"uri", Uri(dir, doc)}}}})["result"];
  ASSERT_TRUE(symbols.is_array());
  ASSERT_EQ(symbols.size(), 6u);
  EXPECT_EQ(symbols[0]["name"], "Program");
  EXPECT_EQ(symbols[0]["detail"], "module fib.c");
  EXPECT_EQ(symbols[0]["range"]["end"]["line"], 26);  // to its END line
  const json names = client.Call("workspace/symbol", {{"query", "print"}})["result"];
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0]["name"], "Print the table");

  // The example has no finding: every document gets an empty list.
  EXPECT_EQ(client.diagnostics[Uri(dir, doc)], json::array());
  EXPECT_EQ(client.Finish(), 0);
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
  EXPECT_FALSE(dir.Exists("fib.c"));
}

// Each line of nork check is a diagnostic at its line, with its words, on
// the document with every finding and on each example.
TEST(LspRunTest, DiagnosticsAreTheFindingsOfNorkCheck) {
  for (const std::string project : {"faults", "c", "pascal", "make", "tutorial"}) {
    SCOPED_TRACE(project);
    TempDir dir;
    if (project == "faults") {
      dir.Write("faults.txt", kFaults);
      dir.Write("NORK.INI", SettingsFileText(testing::ReportingSettings({"faults.txt"})));
    } else {
      CopyExample(dir, project);
    }
    ProgramOptions options;
    options.args = {"check"};
    options.env = {{"NORK_DIR", fs::path(kEngine).parent_path().string()}};
    const std::string check = RunProgram(kNork, dir.path().string(), options).out;
    if (project == "faults") {
      ASSERT_FALSE(check.empty());
    }

    Client client(dir);
    client.Start();
    client.Call("workspace/symbol", {{"query", ""}});
    std::vector<std::string> told;
    for (const auto& [uri, published] : client.diagnostics) {
      for (const json& d : published) {
        const int severity = d["severity"];
        told.push_back(fs::path(uri).filename().string() + ":" +
                       std::to_string(d["range"]["start"]["line"].get<int>() + 1) + ": " +
                       (severity == 1   ? "error"
                        : severity == 2 ? "warning"
                                        : "note") +
                       ": " + d["message"].get<std::string>());
      }
    }
    std::vector<std::string> lines;
    std::istringstream in(check);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // One document per project: the order within it is nork check's.
    EXPECT_EQ(told, lines);
    EXPECT_EQ(client.Finish(), 0);
  }
}

// Open documents are analysed from the editor's text, whole or in pieces;
// the file on disk is not touched; closing goes back to the disk's text.
TEST(LspRunTest, UnsavedEditsAreAnalysed) {
  TempDir dir;
  CopyExample(dir, "c");
  const std::string doc = "fibonacci.txt";
  const std::string original = dir.Read(doc);
  Client client(dir);
  client.Start();
  const std::string uri = Uri(dir, doc);
  client.Notify("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "nork"}, {"version", 1}, {"text", original}}}});
  // Line 70 "/*** Print the table ***/" renamed: the slot at line 24 is open.
  client.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                           {"contentChanges",
                                            {{{"range",
                                               {{"start", {{"line", 69}, {"character", 5}}},
                                                {"end", {{"line", 69}, {"character", 10}}}}},
                                              {"text", "Show"}}}}});
  client.Call("workspace/symbol", {{"query", ""}});
  json diagnostics = client.diagnostics[uri];
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], 23);
  EXPECT_EQ(diagnostics[0]["message"], "open slot: no stub fills 'Print the table'");
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  EXPECT_EQ(dir.Read(doc), original);
  // The whole text again: no finding.
  client.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3}}},
                                           {"contentChanges", {{{"text", original}}}}});
  client.Call("workspace/symbol", {{"query", ""}});
  EXPECT_EQ(client.diagnostics[uri], json::array());
  EXPECT_EQ(client.Finish(), 0);
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
}

// A document that is not open is read again when it changed on disk, even
// when the editor did not tell.
TEST(LspRunTest, DocumentsChangedOnDiskAreReadAgain) {
  TempDir dir;
  CopyExample(dir, "c");
  Client client(dir);
  client.Start();
  const std::string uri = Uri(dir, "fibonacci.txt");
  client.Call("workspace/symbol", {{"query", ""}});
  EXPECT_EQ(client.diagnostics[uri], json::array());
  std::string text = dir.Read("fibonacci.txt");
  text.replace(text.find("/*** Print the table ***/\nint rows"), 10, "/*** Show");
  dir.Write("fibonacci.txt", text);
  const json answer = client.Call("workspace/symbol", {{"query", "show"}});
  EXPECT_EQ(answer["result"].size(), 1u);
  ASSERT_FALSE(client.diagnostics[uri].empty());
  EXPECT_EQ(client.diagnostics[uri][0]["message"], "open slot: no stub fills 'Print the table'");
  EXPECT_EQ(client.Finish(), 0);
}

TEST(LspRunTest, RenamesEveryStubSlotAndEndLineOrRefuses) {
  TempDir dir;
  CopyExample(dir, "c");
  Client client(dir);
  client.Start();
  json params = client.Position("fibonacci.txt", 44);
  params["newName"] = "Helpers";
  const json edit = client.Call("textDocument/rename", params)["result"];
  std::vector<std::string> edited;
  for (const json& e : edit["changes"][Uri(dir, "fibonacci.txt")]) {
    edited.push_back(std::to_string(e["range"]["start"]["line"].get<int>() + 1) + ":" +
                     std::to_string(e["range"]["start"]["character"].get<int>()) + "-" +
                     std::to_string(e["range"]["end"]["character"].get<int>()) + " " +
                     e["newText"].get<std::string>());
  }
  // The stub at 44 and the slot at 20; its END line at 56 names no stub.
  EXPECT_EQ(edited, (std::vector<std::string>{"44:5-14 Helpers", "20:5-14 Helpers"}));
  params["newName"] = "print-the-TABLE";
  const json refused = client.Call("textDocument/rename", params);
  ASSERT_TRUE(refused.contains("error"));
  EXPECT_EQ(refused["error"]["message"],
            "'print-the-TABLE' would be one name with 'Print the table' (both are PRINTTHETABLE to "
            "the engine)");
  EXPECT_EQ(client.Finish(), 0);
}

// A name that goes on in a continuation line, on a slot, a stub and its
// END line; the filler's code holds a run of backticks.
constexpr const char* kContinued =
    "(*** Main #FILE \"m.c\" ***)\n"
    "int main(void) {\n"
    "  (*** Print the ***)\n"
    "  (**   table **)\n"
    "}\n"
    "(*** ENDOF Main ***)\n"
    "\n"
    "(*** Print ***)\n"
    "(** the table **)\n"
    "puts(\"```\");\n"
    "(*** ENDOF Print the table ***)\n";

void WriteContinued(const TempDir& dir) {
  dir.Write("doc.txt", kContinued);
  dir.Write("NORK.INI", SettingsFileText(testing::ReportingSettings({"doc.txt"})));
}

// "L:C-L:C" of a range (lines from 1, characters from 0).
std::string Span(const json& range) {
  const auto at = [](const json& p) {
    return std::to_string(p["line"].get<int>() + 1) + ":" +
           std::to_string(p["character"].get<int>());
  };
  return at(range["start"]) + "-" + at(range["end"]);
}

TEST(LspRunTest, PrepareRenameAnswersTheWholeNameOnItsPiecesAndNullElsewhere) {
  TempDir dir;
  WriteContinued(dir);
  Client client(dir);
  const json init =
      client.Call("initialize", {{"rootUri", Uri(dir, "")}, {"capabilities", json::object()}});
  EXPECT_EQ(init["result"]["capabilities"]["renameProvider"], json({{"prepareProvider", true}}));
  client.Notify("initialized", json::object());
  struct Case {
    int line;
    int character;
    std::string range;  // empty: null
    std::string placeholder;
  };
  const Case cases[] = {
      {3, 7, "3:7-4:13", "Print the table"},   // a slot, at its first character
      {4, 11, "3:7-4:13", "Print the table"},  // its continuation line, at its end
      {4, 2, "", ""},                          // the bracket
      {8, 7, "8:5-9:13", "Print the table"},   // a stub
      {9, 5, "8:5-9:13", "Print the table"},
      {11, 20, "11:11-11:26", "Print the table"},  // its END line, past the END string
      {11, 7, "", ""},                             // on the END string
      {6, 12, "6:11-6:15", "Main"},
      {1, 6, "1:5-1:9", "Main"},
      {1, 12, "", ""},  // the options
      {2, 4, "", ""},   // code
      {7, 0, "", ""},   // prose
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.character));
    const json result = client.Call("textDocument/prepareRename",
                                    client.Position("doc.txt", c.line, c.character))["result"];
    if (c.range.empty()) {
      EXPECT_TRUE(result.is_null()) << result;
    } else {
      ASSERT_TRUE(result.is_object()) << result;
      EXPECT_EQ(Span(result["range"]), c.range);
      EXPECT_EQ(result["placeholder"], c.placeholder);
    }
  }
  // An END line that names another stub than its own is no place to rename.
  dir.Write("doc.txt",
            "(*** Main #FILE \"m.c\" ***)\n    (*** A ***)\n(*** ENDOF Other ***)\n"
            "(*** A ***)\nx;\n(*** ENDOF A ***)\n");
  EXPECT_TRUE(client.Call("textDocument/prepareRename", client.Position("doc.txt", 3, 12))["result"]
                  .is_null());
  EXPECT_EQ(Span(client.Call("textDocument/prepareRename",
                             client.Position("doc.txt", 6, 11))["result"]["range"]),
            "6:11-6:12");
  EXPECT_EQ(client.Finish(), 0);
}

// The edits of a rename, applied: the engine finds the same project under
// the new name, with nothing left of the old one.
TEST(LspRunTest, RenamesNamesThatGoOnInContinuationLines) {
  TempDir dir;
  WriteContinued(dir);
  Client client(dir);
  client.Start();
  for (const int line : {4, 9, 11}) {  // from a slot's, a stub's, an END line's pieces
    SCOPED_TRACE(line);
    json params = client.Position("doc.txt", line, 8);
    params["newName"] = "Show rows";
    const json edits =
        client.Call("textDocument/rename", params)["result"]["changes"][Uri(dir, "doc.txt")];
    std::vector<std::string> lines;
    std::istringstream in(kContinued);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::vector<std::string> told;
    // Applied from the last edit of a line to its first.
    std::vector<json> sorted(edits.begin(), edits.end());
    std::sort(sorted.begin(), sorted.end(), [](const json& a, const json& b) {
      return a["range"]["start"]["character"] > b["range"]["start"]["character"];
    });
    for (const json& e : sorted) {
      ASSERT_EQ(e["range"]["start"]["line"], e["range"]["end"]["line"]);
      const int l = e["range"]["start"]["line"];
      const int from = e["range"]["start"]["character"];
      const int to = e["range"]["end"]["character"];
      lines[static_cast<size_t>(l)].replace(static_cast<size_t>(from),
                                            static_cast<size_t>(to - from),
                                            e["newText"].get<std::string>());
      told.push_back(Span(e["range"]) + " " + e["newText"].get<std::string>());
    }
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::string>{"11:11-11:26 Show rows", "3:7-3:16 Show rows",
                                              "4:8-4:13 ", "8:5-8:10 Show rows", "9:4-9:13 "}));
    std::string renamed;
    for (const std::string& l : lines) renamed += l + "\n";
    EXPECT_EQ(
        renamed,
        "(*** Main #FILE \"m.c\" ***)\nint main(void) {\n  (*** Show rows ***)\n  (**    **)\n"
        "}\n(*** ENDOF Main ***)\n\n(*** Show rows ***)\n(**  **)\nputs(\"```\");\n"
        "(*** ENDOF Show rows ***)\n");
    TempDir check;
    check.Write("doc.txt", renamed);
    check.Write("NORK.INI", SettingsFileText(testing::ReportingSettings({"doc.txt"})));
    ProgramOptions options;
    options.args = {"check"};
    options.env = {{"NORK_DIR", fs::path(kEngine).parent_path().string()}};
    const testing::ProgramResult r = RunProgram(kNork, check.path().string(), options);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(client.Finish(), 0);
}

// The hover of a slot comes from the run the last analysis kept, which holds
// no lock: a run in the same directory goes on meanwhile, and the expansion
// is fenced longer than the backticks in the code.
TEST(LspRunTest, HoversExpandWithoutHoldingUpARunInTheDirectory) {
  TempDir dir;
  WriteContinued(dir);
  Client client(dir);
  client.Start();
  const std::string expansion = client.Call(
      "textDocument/hover", client.Position("doc.txt", 3, 8))["result"]["contents"]["value"];
  EXPECT_NE(expansion.find("\n\n````\n  puts(\"```\");\n````\n"), std::string::npos) << expansion;
  ProgramOptions options;
  options.args = {"20", kEngine};
  options.env = {{"NORK_DIR", fs::path(kEngine).parent_path().string()}};
  const testing::ProgramResult run = RunProgram("/usr/bin/timeout", dir.path().string(), options);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(dir.Read("m.c").find("  puts(\"```\");\n"), std::string::npos);
  // The server's store is not the run's: it reads the names as before.
  const json name =
      client.Call("textDocument/prepareRename", client.Position("doc.txt", 9, 5))["result"];
  EXPECT_EQ(name["placeholder"], "Print the table");
  const json again = client.Call("textDocument/hover", client.Position("doc.txt", 4, 8));
  EXPECT_EQ(again["result"]["contents"]["value"], expansion);
  EXPECT_EQ(client.Finish(), 0);
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
}

// An expansion passes options down into the stubs it reaches; the next
// hover starts from the options of the analysis again. F is reached from A,
// which says INDENT OFF, and from B, which does not.
TEST(LspRunTest, HoversDoNotDependOnTheHoversBefore) {
  TempDir dir;
  dir.Write("doc.txt",
            "(*** Main #FILE \"m.c\" ***)\n"
            "    (*** A #INDENT OFF ***)\n"
            "    (*** B ***)\n"
            "(*** ENDOF ***)\n"
            "(*** A ***)\n    (*** F ***)\n(*** ENDOF ***)\n"
            "(*** B ***)\n    (*** F ***)\n(*** ENDOF ***)\n"
            "(*** F ***)\nx;\n(*** ENDOF ***)\n");
  dir.Write("NORK.INI", SettingsFileText(testing::ReportingSettings({"doc.txt"})));
  Client client(dir);
  client.Start();
  const auto code = [&client](int line) {
    const std::string value = client.Call(
        "textDocument/hover", client.Position("doc.txt", line))["result"]["contents"]["value"];
    const size_t start = value.find("```\n") + 4;
    return value.substr(start, value.find("```", start) - start);
  };
  EXPECT_EQ(code(2), "x;\n");
  EXPECT_EQ(code(3), "        x;\n");
  EXPECT_EQ(client.Finish(), 0);
}

TEST(LspRunTest, CompletesNamesAndOptionKeywordsInCommandLines) {
  TempDir dir;
  CopyExample(dir, "c");
  Client client(dir);
  client.Start();
  struct Case {
    int line;
    int character;
    std::string label;   // one of the items; empty: no item
    std::string detail;  // that item's detail; empty: none
  };
  const Case cases[] = {
      {20, 6, "Print the table", ""},                        // in a command line's name
      {18, 19, "MULTIPLE", "the slot takes several stubs"},  // after the option marker
      {22, 3, "", ""},                                       // a code line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const json result = client.Call(
        "textDocument/completion", client.Position("fibonacci.txt", c.line, c.character))["result"];
    const json items = result.is_object() ? result["items"] : json::array();
    if (c.label.empty()) {
      EXPECT_TRUE(items.empty());
      continue;
    }
    const auto item = std::find_if(items.begin(), items.end(),
                                   [&](const json& i) { return i["label"] == c.label; });
    ASSERT_NE(item, items.end());
    EXPECT_EQ(item->value("detail", ""), c.detail);
  }
  EXPECT_EQ(client.Finish(), 0);
}

// Bad input gets an error or an empty answer, and the server answers the
// next request.
TEST(LspRunTest, BadInputLeavesTheServerAnswering) {
  TempDir dir;
  CopyExample(dir, "c");
  Client client(dir);
  client.Start();
  const std::string huge_text(10 << 20, 'x');
  struct Case {
    std::string name;
    std::string bytes;
    int error;           // the error code answered first; 0: none
    size_t symbols = 1;  // the answer to the request that follows
  };
  const Case cases[] = {
      {"no length", "Content-Type: x\r\n\r\n{}", -32700},
      {"a length that is no number", "Content-Length: 12a\r\n\r\n", -32700},
      {"not JSON", "Content-Length: 5\r\n\r\n{,,,}", -32700},
      {"not UTF-8", "Content-Length: 10\r\n\r\n{\"x\":\"\xff\xfe\"}", -32700},
      {"unknown method",
       Frame(json{{"jsonrpc", "2.0"}, {"id", "u"}, {"method", "nork/unknown"}, {"params", {}}}),
       -32601},
      {"a document outside the project",
       Frame(json{{"jsonrpc", "2.0"},
                  {"method", "textDocument/didOpen"},
                  {"params", {{"textDocument", {{"uri", "file:///etc/passwd"}, {"text", "x"}}}}}}),
       0},
      {"a method that is no string",
       Frame(json{{"jsonrpc", "2.0"}, {"id", "m"}, {"method", 5}, {"params", {}}}), -32600},
      {"a position far beyond the document",
       Frame(json{{"jsonrpc", "2.0"},
                  {"id", "f"},
                  {"method", "textDocument/definition"},
                  {"params",
                   {{"textDocument", {{"uri", Uri(dir, "fibonacci.txt")}}},
                    {"position", {{"line", 2147483647}, {"character", -5}}}}}}),
       0},
      {"a position that is no whole number",
       Frame(json{{"jsonrpc", "2.0"},
                  {"id", "g"},
                  {"method", "textDocument/hover"},
                  {"params",
                   {{"textDocument", {{"uri", Uri(dir, "fibonacci.txt")}}},
                    {"position", {{"line", 1e30}, {"character", 0}}}}}}),
       -32602},
      {"params of the wrong type",
       Frame(
           json{{"jsonrpc", "2.0"}, {"id", "p"}, {"method", "textDocument/hover"}, {"params", 7}}),
       -32602},
      {"a 10 MB document",
       Frame(json{{"jsonrpc", "2.0"},
                  {"method", "textDocument/didOpen"},
                  {"params",
                   {{"textDocument", {{"uri", Uri(dir, "fibonacci.txt")}, {"text", huge_text}}}}}}),
       0, 0},  // one line without a command line: no names
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client.errors.clear();
    client.SendRaw(c.bytes);
    const json answer = client.Call("workspace/symbol", {{"query", "print"}});
    ASSERT_TRUE(answer.contains("result")) << answer;
    EXPECT_EQ(answer["result"].size(), c.symbols);
    EXPECT_EQ(client.errors, c.error == 0 ? std::vector<int>{} : std::vector<int>{c.error});
  }
  // A message longer than the bound is passed over as it comes, to the end
  // of the input here: its error comes at once, and the server ends with the
  // input.
  client.errors.clear();
  client.SendRaw("Content-Length: 99999999999\r\n\r\n" + std::string(1000, '{'));
  client.Await();
  EXPECT_EQ(client.errors, std::vector<int>{-32600});
  EXPECT_EQ(client.Abandon(), 1);
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
}

// An exit without a shutdown ends the server at once, with status 1.
TEST(LspRunTest, ExitWithoutShutdownEndsWithStatusOne) {
  TempDir dir;
  CopyExample(dir, "c");
  Client client(dir);
  client.Start();
  client.Notify("exit", nullptr);
  EXPECT_EQ(client.Ended(), 1);
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
}

}  // namespace
}  // namespace nork
