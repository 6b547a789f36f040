// nork xref: the cross-reference of the documents. For every name: its stubs
// in final twin order with their places and options, the slots that use it,
// and the modules it reaches; as text, or as JSON for tools.
#include <algorithm>
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "engine/generate/source_map_file.h"
#include "engine/scan/option_table.h"
#include "settings/arguments.h"
#include "tool/analysed_run.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

struct StubLine {
  LineOrigin where;
  OPTIONS options;
  bool used;  // in the final twin order
};

// The stubs of a name: the final chain, then the stubs it left out.
std::vector<StubLine> StubLines(const RunView& view, const NameView& name) {
  std::vector<StubLine> lines;
  for (const STUB* stub : name.chain) {
    const STUB* original = view.Original(stub);
    lines.push_back(StubLine{OriginOfSegment(original->command), original->options, true});
  }
  for (const STUB* stub : name.documents) {
    const bool in_chain = std::any_of(name.chain.begin(), name.chain.end(),
                                      [&](const STUB* s) { return view.Original(s) == stub; });
    if (!in_chain) {
      lines.push_back(StubLine{OriginOfSegment(stub->command), stub->options, false});
    }
  }
  return lines;
}

// {"FILE": "x", "QUICK": true}: the options set on a record, in the order
// their text gives them; a flag is true, a valued keyword has its value.
std::string OptionsJson(const OPTIONS& o) {
  std::string json = "{";
  ForEachSetOption(o, [&](const OptionKeyword& keyword) {
    if (json.size() > 1) json += ", ";
    json += JsonString(keyword.name);
    json += ": ";
    json += keyword.flag != nullptr ? "true" : JsonString(SP_VIEW(o.*keyword.field));
  });
  return json + "}";
}

std::string ModuleName(const RunView& view, size_t m) {
  return view.modules[m].path + (view.modules[m].selected ? "" : " (left out)");
}

// Both forms are made in a string that goes to standard output whenever it
// holds a piece of this size: a buffer that stays small is neither copied
// as it grows nor given back to the system page by page at its end.
constexpr size_t kOutputPiece = 16 * 1024;

void Spill(std::string& out, size_t at_least = kOutputPiece) {
  if (out.size() < at_least) return;
  std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
  out.clear();
}

void Append(std::string& out, int number) {
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, end);
}

void WriteText(const RunView& view) {
  std::string out;
  for (const NameView& name : view.names) {
    Spill(out);
    out += name.spelling;
    out += "\n  stubs:";
    const std::vector<StubLine> stubs = StubLines(view, name);
    if (stubs.empty()) out += " none";
    out += '\n';
    for (const StubLine& s : stubs) {
      const std::string options = OptionsText(s.options);
      out += "    ";
      out += s.where.file;
      out += ':';
      Append(out, s.where.line);
      if (!options.empty()) (out += ' ') += options;
      if (!s.used) out += " (not used)";
      out += '\n';
    }
    out += "  slots:";
    if (name.slots.empty()) out += " none";
    out += '\n';
    for (const SlotUse& use : name.slots) {
      const LineOrigin where = OriginOfSegment(use.slot->command);
      const std::string options = view.SlotOptionsText(*use.slot);
      out += "    ";
      out += where.file;
      out += ':';
      Append(out, where.line);
      if (!options.empty()) (out += ' ') += options;
      out += " in ";
      out += view.Spelling(use.owner);
      out += '\n';
    }
    out += "  modules:";
    if (name.modules.empty()) out += " none";
    for (size_t i = 0; i < name.modules.size(); ++i) {
      out += i == 0 ? " " : ", ";
      out += ModuleName(view, name.modules[i]);
    }
    out += '\n';
  }
  Spill(out, 0);
}

void WriteJson(const RunView& view) {
  std::string out = "{\n  \"version\": 2,\n  \"names\": [";
  for (size_t n = 0; n < view.names.size(); ++n) {
    Spill(out);
    const NameView& name = view.names[n];
    out += n == 0 ? "\n" : ",\n";
    out += "    {\"name\": ";
    out += JsonString(name.spelling);
    out += ", \"reduced\": ";
    out += JsonString(name.reduced);
    out += ",\n     \"stubs\": [";
    const std::vector<StubLine> stubs = StubLines(view, name);
    for (size_t i = 0; i < stubs.size(); ++i) {
      out += i == 0 ? "" : ", ";
      out += "{\"file\": ";
      out += JsonString(stubs[i].where.file);
      out += ", \"line\": ";
      Append(out, stubs[i].where.line);
      out += ", \"options\": ";
      out += OptionsJson(stubs[i].options);
      out += ", \"used\": ";
      out += stubs[i].used ? "true" : "false";
      out += '}';
    }
    out += "],\n     \"slots\": [";
    for (size_t i = 0; i < name.slots.size(); ++i) {
      const LineOrigin where = OriginOfSegment(name.slots[i].slot->command);
      out += i == 0 ? "" : ", ";
      out += "{\"file\": ";
      out += JsonString(where.file);
      out += ", \"line\": ";
      Append(out, where.line);
      out += ", \"options\": ";
      out += OptionsJson(view.SlotOptions(*name.slots[i].slot));
      out += ", \"in\": ";
      out += JsonString(view.Spelling(name.slots[i].owner));
      out += '}';
    }
    out += "],\n     \"modules\": [";
    for (size_t i = 0; i < name.modules.size(); ++i) {
      const ModuleView& m = view.modules[name.modules[i]];
      out += i == 0 ? "" : ", ";
      out += "{\"module\": ";
      out += JsonString(m.path);
      out += ", \"selected\": ";
      out += m.selected ? "true" : "false";
      out += '}';
    }
    out += "]}";
  }
  out += view.names.empty() ? "]\n}\n" : "\n  ]\n}\n";
  Spill(out, 0);
}

int RunXref(const std::vector<std::string>& args) {
  std::string settings_file = "NORK.INI";
  bool json = false;
  ArgumentReader in(args);
  while (in.More()) {
    if (in.Flag("--json")) {
      json = true;
    } else if (!in.Value("--settings", "a file name", settings_file)) {
      in.Reject();
    }
  }
  if (in.Failed()) return ToolUsageError(kXrefCommand, in.Error());
  // Names go in alphabetical order, and their lines are read back in no order
  // that the store file's cache of blocks suits: the store stays in memory.
  AnalysedRun run(settings_file, "nork xref", DirectoryTurn::kWhileAlive, AnalysisFor::kViewing,
                  StorePlace::kMemory);
  if (!run.ok()) {
    std::cerr << run.report();
    return 2;
  }
  if (json) {
    WriteJson(run.view());
  } else {
    WriteText(run.view());
  }
  run.ExitProcess(0);
}

}  // namespace

const ToolCommand kXrefCommand = {
    "xref",
    "[--settings FILE] [--json]",
    "list every name with its stubs, the slots that use it and its modules",
    "Reads the settings file (NORK.INI, or FILE) and its documents as nork run\n"
    "does and writes no module. For every name, in alphabetical order of the\n"
    "name as the engine compares it: its stubs in the order a slot receives them\n"
    "(twins after LEADER, TRAILER, SEPARATOR and DEFAULT), each as FILE:LINE with\n"
    "its options, then those left out (not used); the slots that name it, with\n"
    "the stub they stand in; and the modules whose expansion reaches it.\n"
    "\n"
    "  --settings FILE  read FILE instead of NORK.INI\n"
    "  --json           write the same as JSON: {\"version\": 2, \"names\": [{\"name\",\n"
    "                   \"reduced\", \"stubs\": [{\"file\", \"line\", \"options\", \"used\"}],\n"
    "                   \"slots\": [{\"file\", \"line\", \"options\", \"in\"}],\n"
    "                   \"modules\": [{\"module\", \"selected\"}]}]}; \"options\" is\n"
    "                   an object: {\"FILE\": \"name\", \"QUICK\": true, ...}, a flag\n"
    "                   true, a keyword with a value its value\n"
    "\n"
    "Exit status: 0, or 2 when the settings file or a document cannot be read or\n"
    "the output cannot be written.\n",
    RunXref,
};

}  // namespace nork
