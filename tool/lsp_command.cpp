// nork lsp: a language server for the documents of a settings file, on
// standard input and output (JSON-RPC 2.0, Language Server Protocol 3.17).
// The project (tool/lsp_project.*) is analysed again after every change; the
// answers come from its picture and its kept run: diagnostics, definitions,
// references, hovers, symbols, completion in command lines and renames.
//
// Positions: lines are the documents' lines; columns are UTF-16 code units
// of the line read as UTF-8, where a byte that begins no UTF-8 character (a
// Latin-1 document) counts as one character. Ranges of findings, stubs and
// slots cover their whole line; a name's range, its characters.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scan/name_spelling.h"
#include "engine/scan/option_table.h"
#include "engine/text/source_file_table.h"
#include "engine/text/utf8_text.h"
#include "settings/arguments.h"
#include "settings/text_types.h"
#include "tool/analysed_run.h"
#include "tool/lsp_message.h"
#include "tool/lsp_project.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
// For a well-formed request that cannot be carried out, such as a refused rename; malformed
// parameters get kInvalidParams.
constexpr int kRequestFailed = -32803;

// Expansion gets this as its limit and reports the lines beyond it through its last parameter.
constexpr size_t kHoverLines = 40;

// "file:///a%20b" <-> "/a b".
std::string PathOfUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return {};
  uri.remove_prefix(kScheme.size());
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    // A percent sign without two hex digits behind it stays as it is: "%20" becomes a blank, "%4"
    // at the end remains "%4".
    if (uri[i] == '%' && i + 2 < uri.size() &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      path += static_cast<char>(std::stoi(std::string(uri.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return path.starts_with('/') ? path : std::string();
}

// Escapes byte by byte, so the UTF-8 letter é becomes "%C3%A9". An editor may escape other
// characters than this does, which is why documents are looked up by path and not by comparing
// URIs.
std::string UriOfPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || std::string_view("/-._~").find(c) != std::string_view::npos) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[u >> 4];
      uri += kHex[u & 15];
    }
  }
  return uri;
}

// The path as the file it stands for, so that two spellings of one file meet.
std::string SameFile(const fs::path& path) {
  std::error_code error;
  // weakly_canonical resolves links and dots in the part that exists and accepts a tail that does
  // not, so a document not yet on disk still gets a usable key.
  const fs::path canonical = fs::weakly_canonical(path, error);
  return (error ? path.lexically_normal() : canonical).string();
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // With <= a final line break yields one more, empty line: "a\n" gives "a" and "", and an empty
  // text gives one empty line. A cursor can stand on that last line, so positions need it.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A carriage return belongs to the line ending, so it must not count in the columns.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Quote(std::string_view name) {
  return "'" + std::string(name) + "'";
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// Holds one editor session on a single thread. Run takes messages in and Handle answers them;
// Analyse brings the project up to date and rebuilds the maps that the answers use. Until
// Initialize has run there is no project_, and the handlers then find no document or name.
class Server {
 public:
  Server(int out, std::string settings_option)
      : out_(out), settings_option_(std::move(settings_option)) {}
  int Run(int in);

 private:
  void Handle(const json& message);
  json Dispatch(const std::string& method, const json& params);
  void Notify(const std::string& method, const json& params);
  void Answer(const json& id, const json& result);
  void Fail(const json& id, int code, const std::string& text);
  void Send(const json& message);

  void Initialize(const json& params);
  void Analyse();
  // Before an answer: analyses again when an open document changed, or a
  // file on disk (the settings file, a document not open) since the last
  // analysis, also when the editor did not tell.
  void AnalyseIfChanged() {
    if (changed_ || DiskChanged()) Analyse();
  }
  bool DiskChanged() const;
  void Publish();

  // The document of the project at `uri`, as the settings name it; empty
  // when the URI names no document of the project.
  std::string DocumentOf(const json& params) const;
  std::string UriOf(const std::string& document) const;
  // The reference points into lines_ and holds until the next Analyse clears it; reading another
  // document meanwhile does not move it, since map entries stay in place.
  const std::vector<std::string>& LinesOf(const std::string& document);
  // Takes a line counted from 1, as the project does, and gives the protocol's count from 0.
  json LineRange(const std::string& document, int32_t line);
  json LinesRange(const std::string& document, int32_t first, int32_t last);
  json LocationOf(const LineOrigin& where);
  const ProjectName* NameAt(const std::string& document, int32_t line);

  json Definition(const json& params);
  json References(const json& params);
  json Hover(const json& params);
  json DocumentSymbols(const json& params);
  json WorkspaceSymbols(const json& params);
  json Completion(const json& params);
  json PrepareRename(const json& params);
  // Sets refusal when the rename is not possible; the result counts only while refusal is empty.
  json Rename(const json& params, std::string& refusal);
  // The name of the stub, slot or END line on a line, piece by piece, as
  // ranges of the document's lines, and its words; nothing when the lines
  // are not those analysed, or for an END line that does not name its stub.
  struct NamePieces {
    std::vector<json> ranges;
    std::string text;  // the pieces as written, one blank between them
  };
  NamePieces PiecesAt(const std::string& document, int32_t line);
  NamePieces Pieces(const std::string& document, const std::vector<NameRange>& ranges);
  void ApplyChange(std::string& text, const json& change);

  int out_;
  bool broken_ = false;  // the output is gone
  std::string settings_option_;
  std::optional<Project> project_;
  // The current directory after Initialize has changed to it; document names from the settings are
  // resolved against it.
  std::string workspace_;
  bool initialized_ = false;
  // Decides between exit status 0 and 1 when the session ends.
  bool shutdown_ = false;
  // Starts true so that the first idle moment or the first query brings the first analysis.
  bool changed_ = true;
  // The unsaved text of every open document of the project, by its name.
  std::map<std::string, std::string> texts_;
  // Rebuilt by each analysis. It holds the settings file too, so that findings in it have a place
  // to be shown.
  std::map<std::string, std::string> document_of_file_;    // SameFile -> name
  std::map<std::string, std::vector<std::string>> lines_;  // for positions, per analysis
  // Kept from one Publish to the next, because an editor shows diagnostics until it is sent an
  // empty list for the same URI.
  std::set<std::string> published_;                        // URIs with diagnostics shown
  // The files read from disk at the last analysis, with their times then.
  std::map<std::string, fs::file_time_type> stamps_;
};

// Complete messages already in the buffer are handled before more input is read. The inner
// continue statements go back to Take; just an incomplete message leads on to the poll and the
// read.
int Server::Run(int in) {
  MessageReader reader;
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    std::string body;
    switch (reader.Take(body)) {
      case MessageReader::Status::kMessage: {
        const std::optional<json> message = ParseMessage(body);
        if (!message || !message->is_object()) {
          Fail(nullptr, kParseError, "the message is not a JSON object in UTF-8");
        } else {
          Handle(*message);
        }
        // The end: with status 0 after a shutdown request, 1 without one.
        if (message && message->is_object() && message->contains("method") &&
            (*message)["method"] == "exit") {
          return shutdown_ ? 0 : 1;
        }
        // Once the output is gone no answer can arrive, so the server stops with status 2 without
        // waiting for the input to end.
        if (broken_) return 2;
        continue;
      }
      case MessageReader::Status::kBadHeader:
        Fail(nullptr, kParseError, "a message header without a valid Content-Length");
        continue;
      case MessageReader::Status::kTooLarge:
        Fail(nullptr, kInvalidRequest,
             "a message larger than " + std::to_string(kMaxMessageBytes >> 20) +
                 " MiB was passed over");
        continue;
      case MessageReader::Status::kIncomplete:
        break;
    }
    // Between bursts of messages: analyse what changed, once.
    pollfd ready{in, POLLIN, 0};
    // A timeout of 0 makes poll answer at once, and 0 means no input is waiting. While an editor
    // is still sending keystrokes the analysis is put off, so a burst of changes costs one.
    if (changed_ && initialized_ && ::poll(&ready, 1, 0) == 0) Analyse();
    const ssize_t n = ::read(in, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    // End of input and a read error are treated alike; the status depends on whether a shutdown
    // came before.
    if (n <= 0) return shutdown_ ? 0 : 1;
    reader.Feed(std::string_view(chunk.data(), static_cast<size_t>(n)));
  }
}

void Server::Send(const json& message) {
  const std::string bytes = FrameMessage(message);
  // write may take fewer bytes than offered, so the rest is sent in further rounds. After a
  // failure broken_ stays set, and later calls write nothing.
  for (size_t done = 0; done < bytes.size() && !broken_;) {
    const ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) broken_ = true;
    if (n > 0) done += static_cast<size_t>(n);
  }
}

void Server::Answer(const json& id, const json& result) {
  Send(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

// The text may quote bytes of a Latin-1 document or a file name, while JSON has to be UTF-8, hence
// the conversion.
void Server::Fail(const json& id, int code, const std::string& text) {
  Send(json{
      {"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", Utf8Text(text)}}}});
}

void Server::Notify(const std::string& method, const json& params) {
  Send(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

void Server::Handle(const json& message) {
  const auto method = message.find("method");
  const auto id = message.find("id");
  // An id, even a null one, makes the message a request that has to be answered; without one it is
  // a notification, for which the protocol allows no reply, not even an error.
  const bool request = id != message.end();
  if (request && !id->is_number_integer() && !id->is_string() && !id->is_null()) {
    Fail(nullptr, kInvalidRequest, "the id is neither a number nor a string");
    return;
  }
  if (method == message.end() || !method->is_string()) {
    if (request) Fail(*id, kInvalidRequest, "the request has no method");
    return;  // a response to us, or nothing we asked for
  }
  const json params = message.contains("params") ? message["params"] : json::object();
  try {
    if (!request) {
      Dispatch(*method, params);
      return;
    }
    // Handled apart from Dispatch because a refusal carries a text for the user and has to go out
    // as an error, not as a result.
    if (*method == "textDocument/rename") {
      std::string refusal;
      const json edit = Rename(params, refusal);
      if (!refusal.empty()) {
        Fail(*id, kRequestFailed, refusal);
      } else {
        Answer(*id, edit);
      }
      return;
    }
    const json result = Dispatch(*method, params);
    // A discarded value stands for an unknown method. Null could not do that, being a proper
    // answer, for example to a hover over plain text.
    if (result.is_discarded()) {
      Fail(*id, kMethodNotFound, "unknown method " + method->get<std::string>());
    } else {
      Answer(*id, result);
    }
  } catch (const json::exception& error) {
    // The handlers read parameters with at() and get(), which throw when a field is missing or has
    // the wrong type, so they need no checks of their own. The more specific exceptions have to be
    // caught before std::exception, which would take them too.
    if (request) Fail(*id, kInvalidParams, std::string("invalid parameters: ") + error.what());
  } catch (const std::invalid_argument& error) {
    if (request) Fail(*id, kInvalidParams, error.what());
  } catch (const std::exception& error) {
    if (request) Fail(*id, kRequestFailed, error.what());
  }
}

// The result of a request, discarded for an unknown method; for a
// notification, what it does.
json Server::Dispatch(const std::string& method, const json& params) {
  if (method == "initialize") {
    Initialize(params);
    // The change value 2 asks for incremental edits, which ApplyChange carries out. The UTF-16
    // encoding named here is what the column arithmetic of this server relies on.
    return json{{"capabilities",
                 {{"positionEncoding", "utf-16"},
                  {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", true}}},
                  {"definitionProvider", true},
                  {"referencesProvider", true},
                  {"hoverProvider", true},
                  {"documentSymbolProvider", true},
                  {"workspaceSymbolProvider", true},
                  {"completionProvider", json::object()},
                  {"renameProvider", {{"prepareProvider", true}}}}},
                {"serverInfo", {{"name", "nork lsp"}}}};
  }
  if (method == "initialized" || method == "$/cancelRequest" || method == "$/setTrace" ||
      method == "exit" || method == "workspace/didChangeConfiguration") {
    // As a request's result this is sent as null; for a notification it is dropped.
    return nullptr;
  }
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  if (method == "textDocument/didOpen") {
    const std::string document = DocumentOf(params);
    if (!document.empty()) {
      // From here on this text stands in for the file on disk, until didClose removes it.
      texts_[document] = params.at("textDocument").at("text").get<std::string>();
      changed_ = true;
    }
    return nullptr;
  }
  if (method == "textDocument/didChange") {
    const std::string document = DocumentOf(params);
    // Changes for a document that was not opened are passed over. An empty name finds nothing
    // either, as didOpen does not store one.
    const auto text = texts_.find(document);
    if (text != texts_.end()) {
      // The order matters: each range refers to the text as the change before it left it.
      for (const json& change : params.at("contentChanges")) ApplyChange(text->second, change);
      changed_ = true;
    }
    return nullptr;
  }
  if (method == "textDocument/didClose") {
    // The file on disk counts again after closing and may differ from the unsaved text, so the
    // project has to be analysed anew.
    if (texts_.erase(DocumentOf(params)) > 0) changed_ = true;
    return nullptr;
  }
  if (method == "textDocument/didSave" || method == "workspace/didChangeWatchedFiles") {
    changed_ = true;  // documents not open, and the settings file, are read from disk
    return nullptr;
  }
  if (method == "textDocument/definition") return Definition(params);
  if (method == "textDocument/references") return References(params);
  if (method == "textDocument/hover") return Hover(params);
  if (method == "textDocument/documentSymbol") return DocumentSymbols(params);
  if (method == "workspace/symbol") return WorkspaceSymbols(params);
  if (method == "textDocument/completion") return Completion(params);
  if (method == "textDocument/prepareRename") return PrepareRename(params);
  return json(json::value_t::discarded);
}

// The workspace is the directory of the settings file: --settings FILE, else
// NORK.INI in the editor's root folder when it has one, else in the current
// directory. The server works there, as a run does.
void Server::Initialize(const json& params) {
  std::string settings = settings_option_;
  if (settings.empty()) {
    settings = "NORK.INI";
    std::string root;
    if (params.contains("rootUri") && params["rootUri"].is_string()) {
      root = PathOfUri(params["rootUri"].get<std::string>());
    } else if (params.contains("rootPath") && params["rootPath"].is_string()) {
      root = params["rootPath"].get<std::string>();
    }
    std::error_code error;
    // The editor's folder counts just when it really holds a settings file; otherwise the bare
    // name stays and the current directory is used.
    if (!root.empty() && fs::exists(fs::path(root) / settings, error)) {
      settings = (fs::path(root) / settings).string();
    }
  }
  const fs::path path(settings);
  // Relative document names are opened as they stand, so the process has to work in the directory
  // of the settings file. When that fails, the server reports it and goes on where it is.
  if (path.has_parent_path() && ::chdir(path.parent_path().c_str()) != 0) {
    std::cerr << "nork lsp: cannot work in " << path.parent_path().string() << "\n";
  }
  std::error_code error;
  // Read after the change of directory, so it is where the server really works. The project then
  // gets the bare file name, because its directory is now the current one.
  workspace_ = fs::current_path(error).string();
  project_.emplace(path.filename().string());
  initialized_ = true;
  changed_ = true;
}

void Server::Analyse() {
  if (!project_) return;
  // Cleared before the work starts, so an analysis that throws is not repeated at once but waits
  // for the next change.
  changed_ = false;
  // The cached lines belong to the texts of the last analysis; keeping them would give positions
  // in outdated text.
  lines_.clear();
  try {
    project_->Analyse(texts_);
  } catch (const std::exception& error) {
    std::cerr << "nork lsp: the analysis failed: " << error.what() << "\n";
  }
  stamps_.clear();
  std::error_code error;
  // For a missing file the call sets error and gives the smallest time value. That is stored as
  // well, so the file's later appearance is noticed as a change.
  stamps_[project_->settings_file()] = fs::last_write_time(project_->settings_file(), error);
  for (const std::string& document : project_->documents()) {
    // An open document is read from texts_, so a newer file on disk does not matter for it.
    if (!texts_.contains(document)) stamps_[document] = fs::last_write_time(document, error);
  }
  document_of_file_.clear();
  document_of_file_[SameFile(fs::path(workspace_) / project_->settings_file())] =
      project_->settings_file();
  for (const std::string& document : project_->documents()) {
    document_of_file_[SameFile(fs::path(workspace_) / document)] = document;
  }
  Publish();
}

bool Server::DiskChanged() const {
  for (const auto& [file, time] : stamps_) {
    std::error_code error;
    // A stamped file that is open counts as changed too, since its stamp stands for the disk copy
    // and not for the editor's text.
    if (texts_.contains(file) || fs::last_write_time(file, error) != time) return true;
  }
  return false;
}

void Server::Publish() {
  if (!project_) return;
  std::map<std::string, json> by_uri;
  // Every known document starts with an empty list, so findings that are gone since the last
  // analysis disappear from the editor.
  for (const auto& [file, document] : document_of_file_) by_uri[UriOf(document)] = json::array();
  for (const Location& finding : project_->findings()) {
    // The protocol counts 1 as error, 2 as warning and 3 as information; other severities of the
    // project fall into the last.
    const int severity = finding.severity == kSeverityError     ? 1
                         : finding.severity == kSeverityWarning ? 2
                                                                : 3;
    by_uri[UriOf(finding.file)].push_back(json{{"range", LineRange(finding.file, finding.line)},
                                               {"severity", severity},
                                               {"source", "nork"},
                                               {"message", Utf8Text(finding.text)}});
  }
  // Also covers URIs that had findings before but are no longer among the documents, for instance
  // after one was taken out of the settings.
  for (const std::string& uri : published_) by_uri.try_emplace(uri, json::array());
  published_.clear();
  for (auto& [uri, diagnostics] : by_uri) {
    if (!diagnostics.empty()) published_.insert(uri);
    Notify("textDocument/publishDiagnostics",
           json{{"uri", uri}, {"diagnostics", std::move(diagnostics)}});
  }
}

std::string Server::DocumentOf(const json& params) const {
  const std::string path = PathOfUri(params.at("textDocument").at("uri").get<std::string>());
  if (path.empty()) return {};
  const auto found = document_of_file_.find(SameFile(path));
  if (found != document_of_file_.end()) return found->second;
  // Before the first analysis: the documents are not known yet.
  if (project_ && document_of_file_.empty()) {
    std::error_code error;
    const fs::path relative = fs::path(SameFile(path)).lexically_relative(SameFile(workspace_));
    // An editor may open a document right after initialize, before any analysis. In the workspace
    // /w, "/w/doc/a" is then named "doc/a", while "/x/a" comes out as "../x/a" and is refused.
    if (!relative.empty() && *relative.begin() != "..") return relative.string();
  }
  return {};
}

std::string Server::UriOf(const std::string& document) const {
  const fs::path path(document);
  // Joins without looking at the disk, so the URI of a document reached through a link keeps the
  // name used in the settings.
  return UriOfPath(
      (path.is_absolute() ? path : fs::path(workspace_) / path).lexically_normal().string());
}

const std::vector<std::string>& Server::LinesOf(const std::string& document) {
  auto found = lines_.find(document);
  // The text is split once per analysis, at the first need for a position in the document.
  if (found != lines_.end()) return found->second;
  std::string text;
  if (const auto open = texts_.find(document); open != texts_.end()) {
    text = open->second;
  } else {
    // A file that cannot be opened leaves the text empty, which SplitLines turns into one empty
    // line, so ranges can still be built.
    std::ifstream file(document, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text = bytes.str();
  }
  return lines_.emplace(document, SplitLines(text)).first->second;
}

json Server::LinesRange(const std::string& document, int32_t first, int32_t last) {
  const std::vector<std::string>& lines = LinesOf(document);
  const auto index = [](int32_t line) { return static_cast<size_t>(std::max(line, 1) - 1); };
  const size_t end_line = index(last);
  // The end is the width of the last line in UTF-16 units. A line beyond the end of the text gets
  // width 0, for example when an open text has become shorter.
  const size_t end_units =
      end_line < lines.size() ? Utf16Units(lines[end_line], lines[end_line].size()) : 0;
  return json{{"start", {{"line", index(first)}, {"character", 0}}},
              {"end", {{"line", end_line}, {"character", end_units}}}};
}

json Server::LineRange(const std::string& document, int32_t line) {
  return LinesRange(document, line, line);
}

json Server::LocationOf(const LineOrigin& where) {
  return json{{"uri", UriOf(where.file)}, {"range", LineRange(where.file, where.line)}};
}

// The name of the stub, slot or END line at a line of a document.
const ProjectName* Server::NameAt(const std::string& document, int32_t line) {
  if (document.empty() || !project_) return nullptr;
  // A line is tried as a slot, then as a stub, then as an END line, and PiecesAt keeps the same
  // order, so the name found and the ranges marked belong together.
  if (const ProjectSlot* slot = project_->SlotAt(document, line)) {
    return project_->FindName(slot->reduced);
  }
  const ProjectStub* stub = project_->StubAt(document, line);
  if (stub == nullptr) stub = project_->EndAt(document, line);
  // A stub without a name has an empty reduced name, which must not be looked up as if it were
  // one.
  return stub != nullptr && !stub->reduced.empty() ? project_->FindName(stub->reduced) : nullptr;
}

// A line or character of a position, as a count from 0 within 0..2^31-2;
// anything but a whole number is invalid parameters.
int32_t Coordinate(const json& value) {
  // One below the largest int32_t, so that LineOf can add 1: 2147483646 becomes 2147483647 without
  // overflow.
  constexpr int64_t kMost = INT32_MAX - 1;
  // Tested first because unsigned numbers also pass the integer test below, where a value above
  // the signed range would be misread before clamping.
  if (value.is_number_unsigned()) {
    return static_cast<int32_t>(std::min<uint64_t>(value.get<uint64_t>(), kMost));
  }
  if (value.is_number_integer()) {
    return static_cast<int32_t>(std::clamp<int64_t>(value.get<int64_t>(), 0, kMost));
  }
  throw std::invalid_argument("invalid parameters: a position holds a number that is not whole");
}

int32_t LineOf(const json& params) {
  return Coordinate(params.at("position").at("line")) + 1;
}

// On a slot: the stubs that fill it, in final twin order; on an END line:
// its stub; on a stub: its twins in final twin order.
json Server::Definition(const json& params) {
  AnalyseIfChanged();
  const std::string document = DocumentOf(params);
  const int32_t line = LineOf(params);
  json locations = json::array();
  // This check also guards project_: before initialize DocumentOf gives an empty name, so the code
  // below does not touch a project that is not there.
  if (document.empty()) return locations;
  // The END line comes first because NameAt accepts one too and would lead to all twins of the
  // name in place of the one stub that ends here.
  if (const ProjectStub* stub = project_->EndAt(document, line)) {
    locations.push_back(LocationOf(stub->where));
    return locations;
  }
  if (const ProjectName* name = NameAt(document, line)) {
    for (const size_t s : name->chain) locations.push_back(LocationOf(project_->stubs()[s].where));
  }
  return locations;
}

// Every slot of the name and every stub of it (its twins), in document order.
json Server::References(const json& params) {
  AnalyseIfChanged();
  const std::string document = DocumentOf(params);
  json locations = json::array();
  const ProjectName* name = NameAt(document, LineOf(params));
  if (name == nullptr) return locations;
  // The slots come first in the answer, then the stubs, each group in the order the project lists
  // it.
  for (const size_t q : name->slots) locations.push_back(LocationOf(project_->slots()[q].where));
  for (const size_t s : name->stubs) locations.push_back(LocationOf(project_->stubs()[s].where));
  return locations;
}

// A Markdown fence for code: longer than any run of backticks in it.
std::string FenceFor(std::string_view code) {
  size_t longest = 0;
  for (size_t run = 0; const char c : code) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  // Markdown fences need at least three backticks. Code holding a run of three gets a fence of
  // four, so it cannot close the block early.
  return std::string(std::max<size_t>(3, longest + 1), '`');
}

json Server::Hover(const json& params) {
  AnalyseIfChanged();
  const std::string document = DocumentOf(params);
  const int32_t line = LineOf(params);
  // A null result tells the editor that there is nothing to show.
  if (document.empty()) return nullptr;
  std::string text;
  if (const ProjectSlot* slot = project_->SlotAt(document, line)) {
    const ProjectName* name = project_->FindName(slot->reduced);
    text = "slot " + Quote(slot->spelling);
    if (!slot->options.empty()) text += " (" + slot->options + ")";
    size_t more = 0;
    const std::optional<std::string> code = project_->Expansion(*slot, kHoverLines, more);
    // An absent expansion is the unfilled slot, told apart from a slot whose stubs produce no
    // text.
    if (!code) {
      text += ": no stub fills it\n";
    } else {
      const std::string fence = FenceFor(*code);
      // The closing fence is put right behind the code, so it starts its own line through the line
      // break that ends the expansion.
      text += ", filled by " + std::to_string(name ? name->chain.size() : 0) + " stub" +
              (name && name->chain.size() == 1 ? "" : "s") + ":\n\n" + fence + "\n" + *code +
              fence + "\n";
      if (more > 0) text += "\n(" + std::to_string(more) + " more lines)\n";
    }
    if (name != nullptr) {
      text +=
          "\nmodules: " + (name->modules.empty() ? std::string("none") : Joined(name->modules)) +
          "\n";
    }
  } else {
    const ProjectStub* stub = project_->StubAt(document, line);
    if (stub == nullptr) stub = project_->EndAt(document, line);
    if (stub == nullptr) return nullptr;
    text =
        "stub " + (stub->spelling.empty() ? std::string("without a name") : Quote(stub->spelling));
    if (!stub->module.empty()) text += ", main stub of " + stub->module;
    text += "\n\noptions: " + (stub->options.empty() ? std::string("none") : stub->options) + "\n";
    // Places count from 1; a place of 0 marks a stub left out of the final order.
    text += stub->place > 0 ? "\ntwin " + std::to_string(stub->place) + " of " +
                                  std::to_string(stub->twins) + " in the final order\n"
                            : std::string("\nnot in the final twin order (not used)\n");
    text += "\nmodules: " + (stub->modules.empty() ? std::string("none") : Joined(stub->modules)) +
            "\n";
  }
  return json{{"contents", {{"kind", "markdown"}, {"value", Utf8Text(text)}}},
              {"range", LineRange(document, line)}};
}

// The stubs of a document; a main stub with its module as the detail.
json Server::DocumentSymbols(const json& params) {
  AnalyseIfChanged();
  const std::string document = DocumentOf(params);
  json symbols = json::array();
  if (document.empty()) return symbols;
  for (const ProjectStub& stub : project_->stubs()) {
    // The project lists the stubs of its documents together, so those of other documents are
    // passed over.
    if (stub.where.file != document) continue;
    // The kinds are the protocol's symbol numbers: 2 is a module, for a main stub, and 12 a
    // function. The range reaches to the stub's last line, while the selection range stays on its
    // first line and so lies within it, as the protocol demands.
    json symbol{{"name", Utf8Text(stub.spelling.empty() ? "(without a name)" : stub.spelling)},
                {"kind", stub.module.empty() ? 12 : 2},
                {"range", LinesRange(document, stub.where.line, stub.last_line)},
                {"selectionRange", LineRange(document, stub.where.line)}};
    const std::string detail = stub.module.empty() ? stub.options : "module " + stub.module;
    if (!detail.empty()) symbol["detail"] = Utf8Text(detail);
    symbols.push_back(std::move(symbol));
  }
  return symbols;
}

std::string FoldCase(std::string_view text) {
  std::string folded;
  for (const char c : text) folded += UP_CASE(c);
  return folded;
}

// Every name whose spelling holds the query (case folded), at its first stub
// (or first slot when no stub has it).
json Server::WorkspaceSymbols(const json& params) {
  AnalyseIfChanged();
  // A missing query counts as empty and is found in each spelling, so the whole list is returned.
  // Folding both sides makes "read" match "Read File".
  const std::string query = FoldCase(params.value("query", ""));
  json symbols = json::array();
  if (!project_) return symbols;
  for (const ProjectName& name : project_->names()) {
    if (FoldCase(name.spelling).find(query) == std::string::npos) continue;
    const LineOrigin where = !name.stubs.empty()   ? project_->stubs()[name.stubs[0]].where
                             : !name.slots.empty() ? project_->slots()[name.slots[0]].where
                                                   : LineOrigin{};
    if (where.line == 0) continue;
    symbols.push_back(
        json{{"name", Utf8Text(name.spelling)}, {"kind", 12}, {"location", LocationOf(where)}});
  }
  return symbols;
}

// In a command line: option keywords after the option marker, names before it.
json Server::Completion(const json& params) {
  AnalyseIfChanged();
  const std::string document = DocumentOf(params);
  json items = json::array();
  if (document.empty()) return items;
  // Stays counted from 0, unlike LineOf, because it serves directly as an index into the lines.
  const auto line = static_cast<size_t>(Coordinate(params.at("position").at("line")));
  const std::vector<std::string>& lines = LinesOf(document);
  if (line >= lines.size()) return items;
  const std::string& text = lines[line];
  // Cuts the line at the cursor, since what stands left of it decides the kind of offer. The
  // column counts UTF-16 units and has to be turned into bytes first.
  const std::string before = text.substr(
      0, BytesOfUtf16Units(text,
                           static_cast<size_t>(Coordinate(params.at("position").at("character")))));
  const std::string opener(TextOf(project_->settings().LEFT_COMMENT));
  const size_t start = before.find_first_not_of(" \t");
  // Nothing is offered unless the first text on the line is the left comment bracket of the
  // settings, so ordinary code is left alone.
  if (opener.empty() || start == std::string::npos ||
      before.compare(start, opener.size(), opener) != 0) {
    return items;
  }
  // The search starts behind the bracket, so a bracket that itself holds the marker character does
  // not switch to option keywords.
  if (before.find(project_->settings().OPTION_MARKER, start + opener.size()) != std::string::npos) {
    for (const OptionKeyword& keyword : kOptionKeywords) {
      items.push_back(json{{"label", keyword.name}, {"kind", 14}, {"detail", keyword.help}});
    }
  } else {
    for (const ProjectName& name : project_->names()) {
      items.push_back(json{{"label", Utf8Text(name.spelling)}, {"kind", 18}});
    }
  }
  // The list is complete and not narrowed by what is already typed; with isIncomplete false the
  // editor filters it itself as typing goes on.
  return json{{"isIncomplete", false}, {"items", items}};
}

Server::NamePieces Server::Pieces(const std::string& document,
                                  const std::vector<NameRange>& ranges) {
  NamePieces pieces;
  const std::vector<std::string>& lines = LinesOf(document);
  for (const NameRange& range : ranges) {
    const auto index = static_cast<size_t>(range.line - 1);
    // The index of a line below 1 would have wrapped, so the line number is tested before the
    // index is used.
    if (range.line < 1 || index >= lines.size()) return {};
    const std::string& line = lines[index];
    // Name ranges count bytes from the first character that is not blank. In "   (*** ABC" the
    // range 5 to 8 with 3 leading blanks covers bytes 8 to 11.
    const size_t lead = FT_LEADING_BLANKS(line);
    // A mismatch drops the pieces gathered so far as well, so a rename does not change half a
    // name.
    if (lead + range.end > line.size()) return {};  // not the text analysed
    pieces.ranges.push_back(
        json{{"start", {{"line", index}, {"character", Utf16Units(line, lead + range.begin)}}},
             {"end", {{"line", index}, {"character", Utf16Units(line, lead + range.end)}}}});
    if (!pieces.text.empty()) pieces.text += ' ';
    pieces.text += line.substr(lead + range.begin, range.end - range.begin);
  }
  return pieces;
}

Server::NamePieces Server::PiecesAt(const std::string& document, int32_t line) {
  if (const ProjectSlot* slot = project_->SlotAt(document, line)) {
    return Pieces(document, project_->NameRanges(*slot));
  }
  if (const ProjectStub* stub = project_->StubAt(document, line)) {
    return Pieces(document, project_->NameRanges(*stub));
  }
  // An END line's name, when it names its stub: a rename changes it then.
  if (const ProjectStub* stub = project_->EndAt(document, line)) {
    NamePieces end = Pieces(document, project_->EndNameRanges(*stub));
    // Compared in reduced form, so another spelling of the same name still counts. An END line
    // with different words gives no pieces and is left as it is by a rename.
    if (ReducedName(end.text) == stub->reduced) return end;
  }
  return {};
}

// On the name of a stub, slot or END line: its range, from its first piece
// to its last, and its words; elsewhere null.
json Server::PrepareRename(const json& params) {
  AnalyseIfChanged();
  const std::string document = DocumentOf(params);
  if (document.empty()) return nullptr;
  const int32_t line = LineOf(params);
  const NamePieces pieces = PiecesAt(document, line);
  const json at{{"line", line - 1},
                {"character", Coordinate(params.at("position").at("character"))}};
  // Both ends count as inside, so a cursor right behind the last letter of a name still finds it.
  const auto before = [](const json& a, const json& b) {
    return a["line"] < b["line"] || (a["line"] == b["line"] && a["character"] <= b["character"]);
  };
  for (const json& range : pieces.ranges) {
    if (before(range["start"], at) && before(at, range["end"])) {
      // The range may span several lines when the name goes on in continuation lines, though the
      // cursor has to be on one of the pieces, not between them.
      return json{
          {"range",
           {{"start", pieces.ranges.front()["start"]}, {"end", pieces.ranges.back()["end"]}}},
          {"placeholder", Utf8Text(pieces.text)}};
    }
  }
  return nullptr;
}

json Server::Rename(const json& params, std::string& refusal) {
  AnalyseIfChanged();
  const std::string document = DocumentOf(params);
  const ProjectName* name = NameAt(document, LineOf(params));
  const std::string new_name = params.at("newName").get<std::string>();
  if (name == nullptr) {
    refusal = "there is no stub, slot or END line here to rename";
    return nullptr;
  }
  // Names are told apart by their reduced form, so the checks below use it and not the spelling as
  // typed.
  const std::string reduced = ReducedName(new_name);
  if (reduced.empty() || new_name.find_first_of("\r\n") != std::string::npos) {
    refusal = Quote(new_name) + " is no name: it holds no letter, digit or period";
    return nullptr;
  }
  // An equal reduced form is just a new spelling of the same name and is allowed. A form that
  // another name already has would join the two, and their stubs and slots could not be separated
  // again.
  if (reduced != name->reduced) {
    if (const ProjectName* other = project_->FindName(reduced)) {
      refusal = Quote(new_name) + " would be one name with " + Quote(other->spelling) +
                " (both are " + reduced + " to the engine)";
      return nullptr;
    }
  }
  // A name that goes on in continuation lines gets the new name in its first
  // piece; the others are emptied, their lines stay continuation lines.
  std::map<std::string, json> changes;
  auto edit = [&](const std::string& file, const NamePieces& pieces) {
    for (size_t i = 0; i < pieces.ranges.size(); ++i) {
      // Ranges refer to the text before the rename, as the protocol wants for edits of one
      // request, so earlier edits need no correction of later columns. A new entry starts as null,
      // which push_back turns into an array.
      changes[UriOf(file)].push_back(
          json{{"range", pieces.ranges[i]}, {"newText", i == 0 ? new_name : std::string()}});
    }
  };
  for (const size_t s : name->stubs) {
    const ProjectStub& stub = project_->stubs()[s];
    edit(stub.where.file, Pieces(stub.where.file, project_->NameRanges(stub)));
    if (stub.end.line == 0) continue;
    // Goes through PiecesAt and not Pieces, because that is where an END line is checked for
    // naming its stub.
    edit(stub.end.file, PiecesAt(stub.end.file, stub.end.line));
  }
  for (const size_t q : name->slots) {
    const ProjectSlot& slot = project_->slots()[q];
    edit(slot.where.file, Pieces(slot.where.file, project_->NameRanges(slot)));
  }
  return json{{"changes", changes}};
}

// A change of an open document: the whole text, or a range replaced.
void Server::ApplyChange(std::string& text, const json& change) {
  const std::string replacement = change.at("text").get<std::string>();
  if (!change.contains("range")) {
    text = replacement;
    return;
  }
  auto offset = [&text](const json& position) {
    const int64_t line = Coordinate(position.at("line"));
    const auto units = static_cast<size_t>(Coordinate(position.at("character")));
    size_t start = 0;
    for (int64_t k = 0; k < line; ++k) {
      const size_t end = text.find('\n', start);
      // A line beyond the last one means the end of the text, so an edit there appends.
      if (end == std::string::npos) return text.size();
      start = end + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The units are counted within this line alone, which keeps the column from being measured
    // across the line break.
    return start + BytesOfUtf16Units(std::string_view(text).substr(start, end - start), units);
  };
  const size_t from = offset(change.at("range").at("start"));
  // An end before the start would make the unsigned length wrap; such a range becomes an insertion
  // at its start. Both offsets are taken before the text changes.
  const size_t to = std::max(from, offset(change.at("range").at("end")));
  text.replace(from, to - from, replacement);
}

int RunLsp(const std::vector<std::string>& args) {
  std::string settings_file;
  ArgumentReader in(args);
  while (in.More()) {
    // --stdio is what editors pass; standard input is the only channel.
    if (!in.Flag("--stdio") && !in.Value("--settings", "a file name", settings_file)) in.Reject();
  }
  if (in.Failed()) return ToolUsageError(kLspCommand, in.Error());
  // The protocol has standard output to itself: anything else written there
  // goes to standard error.
  const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (out < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::cerr << "nork lsp: cannot set up standard output\n";
    return 2;
  }
  // Writing to an editor that has gone away would otherwise end the process by a signal; ignored,
  // it makes write fail, and Send sets broken_.
  std::signal(SIGPIPE, SIG_IGN);
  Server server(out, settings_file);
  const int status = server.Run(STDIN_FILENO);
  ::close(out);
  return status;
}

}  // namespace

const ToolCommand kLspCommand = {
    "lsp",
    "[--settings FILE]",
    "a language server for editors: findings as you type, definitions, hovers",
    "Speaks the Language Server Protocol (3.17, JSON-RPC 2.0) on standard input\n"
    "and output, for editors. The workspace is the directory of the settings file\n"
    "(FILE, else NORK.INI in the editor's root folder, else in the current\n"
    "directory); the documents it names are the project. Documents open in the\n"
    "editor are read from their unsaved text, the others from disk, and the whole\n"
    "project is analysed again after every change. The last analysis is kept, its\n"
    "store in memory, for hovers; the directory's lock is held only while an\n"
    "analysis lasts, so that a run in the same directory never waits.\n"
    "\n"
    "  - diagnostics: the run's diagnostics, open slots, cycles and every finding\n"
    "    of nork check, in its words (error, warning, note as information);\n"
    "  - definition: on a slot, the stubs that fill it in final twin order; on an\n"
    "    END line, its stub; on a stub, its twins;\n"
    "  - references: the slots of a name and its stubs;\n"
    "  - hover: on a slot, the code it expands to (40 lines and the count of the\n"
    "    rest) and its modules; on a stub, its options, its place in the twin\n"
    "    order and its modules;\n"
    "  - document and workspace symbols, completion of names and option keywords\n"
    "    in command lines, and renaming a name in every document: on the name of\n"
    "    a stub, slot or END line, its range first (prepare rename); a name that\n"
    "    goes on in continuation lines gets the new name in its first piece;\n"
    "    refused when the new name is one with another name to the engine.\n"
    "\n"
    "Lines are the documents' lines; columns count UTF-16 code units, a byte that\n"
    "is no UTF-8 (a Latin-1 document) one each. A message is at most 64 MiB.\n"
    "\n"
    "  --settings FILE  the settings file of the project\n"
    "\n"
    "Exit status: 0 after shutdown and exit, 1 after an exit without a shutdown\n"
    "or when the input ends without them.\n",
    RunLsp,
};

}  // namespace nork
