// nork graph: the structure of the documents as a Graphviz graph: each module
// with its main stub, the stubs that fill each slot, the twin chains in their
// final order; open slots, stubs no module uses and links cut by the cycle
// check stand out in red and grey. DOT on standard output, or rendered to SVG
// by dot.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/text/utf8_text.h"
#include "settings/arguments.h"
#include "tool/analysed_run.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

// The inside of a DOT string literal in UTF-8 that every SVG reader takes,
// appended to `out`: a byte that begins no UTF-8 character stands for its
// Latin-1 reading, and a control character other than a line end is shown as
// \xHH. A label may be appended in pieces that each begin with a whole
// character.
void AppendDotText(std::string& out, std::string_view text) {
  size_t plain = 0;  // the run of characters that go as they are begins here
  for (size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u >= 0x20 && u < 0x7f && u != '"' && u != '\\') continue;
    out.append(text, plain, i - plain);
    if (u == '\n') {
      out += "\\n";
    } else if (u < 0x20 || u == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\\\x%02X", u);
      out += escape;
    } else if (u < 0x80) {
      out += '\\';
      out += text[i];
    } else if (const size_t length = Utf8CharacterLength(text, i); length > 0) {
      out.append(text, i, length);
      i += length - 1;
    } else {
      out += static_cast<char>(0xc0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3f));
    }
    plain = i + 1;
  }
  out.append(text, plain);
}

// FILE:LINE of a command, inside a label.
void AppendPlace(std::string& out, ST_SEGMENT command) {
  const LineOrigin where = OriginOfSegment(command);
  AppendDotText(out, where.file);
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, where.line);
  out += ':';
  out.append(digits, end);
}

void AppendNumber(std::string& out, size_t number) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, end);
}

// Writes the graph into one string: a stub's node as it is met, a separator
// copy's node after the line that met it.
class GraphWriter {
 public:
  // With a stream, the graph goes to it a piece at a time as it is made, and
  // Write returns nothing: a buffer that stays small is neither copied as it
  // grows nor given back to the system page by page at its end.
  explicit GraphWriter(const RunView& view, std::ostream* stream = nullptr)
      : view_(view), stream_(stream) {}

  std::string Write() {
    out_ +=
        "digraph nork {\n"
        "  rankdir=LR;\n"
        "  node [shape=box, style=rounded, fontname=\"Helvetica\", fontsize=10];\n"
        "  edge [fontname=\"Helvetica\", fontsize=9];\n";
    ids_.reserve(view_.stubs.size());
    for (size_t i = 0; i < view_.stubs.size(); ++i) {
      Node(view_.stubs[i], view_.spellings[i]);
      Spill();
    }
    for (const NameView& name : view_.names) {
      for (const STUB* stub : name.chain) Id(stub);  // separator copies
    }
    Flush();
    for (size_t m = 0; m < view_.modules.size(); ++m) {
      Module(m);
      Spill();
    }
    for (const STUB* stub : view_.stubs) {
      Slots(stub);
      Spill();
    }
    for (const NameView& name : view_.names) {
      Chain(name);
      Spill();
    }
    for (const CutLink& cut : view_.cut) {
      Edge(cut.stub, cut.filler);
      out_ += " [color=red, fontcolor=red, style=bold, label=\"";
      AppendDotText(out_, "cut: ");
      AppendDotText(out_, SpellingOf(*cut.slot, *view_.settings));
      out_ += "\"];\n";
    }
    out_ += "}\n";
    Spill(0);
    return std::move(out_);
  }

 private:
  // A stub's node is sN, N given once for each stub in the order met.
  size_t Id(const STUB* stub) {
    const auto [place, fresh] = ids_.try_emplace(stub, ids_.size());
    if (fresh && view_.Original(stub) != stub) CopyNode(stub, place->second);
    return place->second;
  }

  void AppendId(std::string& out, const STUB* stub) {
    const size_t id = Id(stub);
    out += 's';
    AppendNumber(out, id);
  }

  // "  FROM -> TO", the rest of the line to follow.
  void Edge(const STUB* from, const STUB* to) {
    out_ += "  ";
    AppendId(out_, from);
    out_ += " -> ";
    AppendId(out_, to);
  }

  // The stub's name (`spelling`) and place, inside a label.
  void AppendLabel(std::string& out, const STUB* stub, std::string_view spelling) {
    if (SP_EMPTY_STR(stub->name)) {
      out += "(no name)";
    } else {
      AppendDotText(out, spelling);
    }
    out += "\\n";
    AppendPlace(out, stub->command);
  }

  void Node(const STUB* stub, std::string_view spelling) {
    out_ += "  ";
    AppendId(out_, stub);
    out_ += " [label=\"";
    AppendLabel(out_, stub, spelling);
    if (view_.ReachedBySelected(stub)) {
      out_ += "\"];\n";
    } else {
      out_ +=
          "\\nunused\", style=\"rounded,filled,dashed\", fillcolor=\"#e0e0e0\", "
          "color=\"#808080\"];\n";
    }
  }

  void CopyNode(const STUB* copy, size_t id) {
    pending_ += "  s";
    AppendNumber(pending_, id);
    pending_ += " [label=\"";
    const STUB* original = view_.Original(copy);
    AppendLabel(pending_, original, view_.Spelling(original));
    pending_ += "\\n(separator)\"];\n";
  }

  void Module(size_t m) {
    const ModuleView& module = view_.modules[m];
    out_ += "  m";
    AppendNumber(out_, m);
    out_ += " [shape=folder, style=filled, fillcolor=\"#d8e6f8\", label=\"";
    AppendDotText(out_, module.path);
    if (!module.selected) out_ += "\\n(left out)";
    out_ += "\"];\n  m";
    AppendNumber(out_, m);
    out_ += " -> ";
    AppendId(out_, module.stub);
    out_ += ";\n";
  }

  void Slots(const STUB* stub) {
    const SLOT* end = EndRecord(*stub);
    for (const SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
      if (SP_EMPTY_STR(slot->name) || slot == end) continue;
      const std::string name = SpellingOf(*slot, *view_.settings);
      if (slot->stub != nullptr) {
        Edge(stub, slot->stub);
        out_ += " [label=\"";
        AppendDotText(out_, name);
        out_ += "\"];\n";
        Flush();
        continue;
      }
      bool cut = false;
      for (const CutLink& c : view_.cut) cut = cut || c.slot == slot;
      if (cut || slot->next == nullptr || slot->options.OPTIONAL_FLAG) continue;
      const size_t open = open_count_++;
      out_ += "  o";
      AppendNumber(out_, open);
      out_ += " [shape=octagon, style=\"\", color=red, fontcolor=red, label=\"open slot\\n";
      AppendDotText(out_, name);
      out_ += "\\n";
      AppendPlace(out_, slot->command);
      out_ += "\"];\n  ";
      AppendId(out_, stub);
      out_ += " -> o";
      AppendNumber(out_, open);
      out_ += " [color=red];\n";
    }
  }

  void Chain(const NameView& name) {
    for (size_t i = 1; i < name.chain.size(); ++i) {
      Edge(name.chain[i - 1], name.chain[i]);
      out_ += " [style=dashed, label=\"then\"];\n";
      Flush();
    }
  }

  // What is written so far goes to the stream once it is a piece; nodes
  // still pending follow it later.
  void Spill(size_t at_least = 16 * 1024) {
    if (stream_ == nullptr || out_.size() < at_least) return;
    stream_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
  }

  // Nodes of separator copies met while an edge was written.
  void Flush() {
    out_ += pending_;
    pending_.clear();
  }

  const RunView& view_;
  std::ostream* stream_;
  std::string out_;
  std::string pending_;
  std::unordered_map<const STUB*, size_t> ids_;
  size_t open_count_ = 0;
};

// Renders DOT to an SVG file with Graphviz's dot.
int RenderSvg(const std::string& dot, const std::string& file) {
  const std::string command = "dot -Tsvg -o '" + file + "'";
  if (file.find('\'') != std::string::npos) {
    std::cerr << "nork graph: the SVG file name cannot hold a quote\n";
    return 2;
  }
  std::FILE* pipe = ::popen(command.c_str(), "w");
  if (pipe == nullptr) {
    std::cerr << "nork graph: cannot run dot: " << std::strerror(errno) << "\n";
    return 2;
  }
  std::fwrite(dot.data(), 1, dot.size(), pipe);
  const int status = ::pclose(pipe);
  if (status != 0) {
    std::cerr << "nork graph: dot failed (is Graphviz installed?)\n";
    return 2;
  }
  return 0;
}

int RunGraph(const std::vector<std::string>& args) {
  std::string settings_file = "NORK.INI";
  std::string svg;
  ArgumentReader in(args);
  while (in.More()) {
    if (!in.Value("--svg", "a file name", svg) &&
        !in.Value("--settings", "a file name", settings_file)) {
      in.Reject();
    }
  }
  if (in.Failed()) return ToolUsageError(kGraphCommand, in.Error());
  std::string dot;
  {
    // Each stub's command line is read back twice, for its node and for its
    // slots' labels, all across the store: the store stays in memory, where
    // the file's cache of blocks would read every block twice or more.
    AnalysedRun run(settings_file, "nork graph", DirectoryTurn::kWhileAlive, AnalysisFor::kViewing,
                    StorePlace::kMemory);
    if (!run.ok()) {
      std::cerr << run.report();
      return 2;
    }
    if (svg.empty()) {
      GraphWriter(run.view(), &std::cout).Write();
      run.ExitProcess(0);
    }
    dot = GraphWriter(run.view()).Write();
  }
  // The run has ended (its turn given back) before dot renders.
  return RenderSvg(dot, svg);
}

}  // namespace

const ToolCommand kGraphCommand = {
    "graph",
    "[--settings FILE] [--svg FILE]",
    "draw the modules, stubs, slots and twin chains as a Graphviz graph",
    "Reads the settings file (NORK.INI, or FILE) and its documents as nork run\n"
    "does, writes no module, and writes the structure as a Graphviz (DOT)\n"
    "graph: each module (a folder) points at its main stub; each filled slot is\n"
    "an arrow from its stub to the first stub of the name it names, labelled\n"
    "with the slot's name; dashed arrows (\"then\") join twins in the order a\n"
    "slot receives them. Open slots are red octagons, stubs that no selected\n"
    "module uses are grey and dashed, and links cut by the cycle check are bold\n"
    "red arrows labelled \"cut:\".\n"
    "\n"
    "  --settings FILE  read FILE instead of NORK.INI\n"
    "  --svg FILE       render the graph with Graphviz's dot into the SVG file\n"
    "                   FILE instead of writing DOT\n"
    "\n"
    "Exit status: 0, or 2 when the settings file or a document cannot be read, the\n"
    "output cannot be written or dot fails.\n",
    RunGraph,
};

}  // namespace nork
