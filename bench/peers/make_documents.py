#!/usr/bin/env python3
"""Writes one literate document in three syntaxes, for timing NORK_2 beside two peer tools.

    make_documents.py [--long-names] LINES DIR

writes into DIR:
  doc.txt   the document in NORK_2's default syntax, exactly LINES lines (nork/NORK.INI reads it)
  doc.nw    the same document in noweb's syntax (root chunk "out.txt")
  doc.fw    the same document in FunnelWeb's syntax (product file "out.txt")

All three describe the same program text, so each tool writes the same file out.txt.

The document: a main fragment written to out.txt, then a 4-way tree of named fragments in
breadth-first order. Every fragment holds 5 to 10 code lines, some of them indented by two
columns, and the uses of its children at columns 4, 8 or 12. Every fifth name is defined in two
pieces and every seventh in three; the later pieces stand further down the document. Before each
piece stands a paragraph of prose as long as its code. Code lines never end in blanks, no code
line is blank, and no fragment ends with a use, so the three syntaxes produce byte-identical output.

With --long-names every name is about 40 name characters long and the tree is as large as the
line count and the name budget (LONG_NAME_BUDGET characters, the name space nearly full at the
largest scale) allow; the lines that are left are prose.

NORK_2's limits: at most 30,000 stored lines (command lines, code lines and END lines of the
stubs) and 65,000 characters of names and option values in the string space. The generator
counts both for the document it writes and refuses to write one that crosses either limit.
"""

import random
import sys
from pathlib import Path

STORED_LINES_LIMIT = 30_000
NAME_CHARS_LIMIT = 65_000
LONG_NAME_BUDGET = 60_000
END_STRING = "ENDOF"

VERBS = ["Compute", "Collect", "Check", "Update", "Prepare", "Report", "Merge", "Scale"]
NOUNS = ["totals", "limits", "counters", "buffers", "weights", "offsets", "ranges", "flags"]
ADJECTIVES = ["outstanding", "accumulated", "intermediate", "provisional", "transferred",
              "unconfirmed", "compensated", "distributed"]
THINGS = ["measurement", "transaction", "allocation", "calibration", "description",
          "registration", "subscription", "verification"]
PROSE_WORDS = ("the value of each counter is kept in its own variable and the loop below "
               "walks over every entry once before the results are handed to the caller "
               "which then decides what to print and where the next part takes over").split()


LONG_NAMES = False


def fragment_name(node):
    if node == 0:
        return "Main program"
    if LONG_NAMES:  # 38 to 42 name characters
        return (f"{VERBS[node % 8]} {ADJECTIVES[(node // 8) % 8]} {NOUNS[(node // 64) % 8]} "
                f"of {THINGS[(node // 512) % 8]} {node}")
    return f"{VERBS[node % 8]} {NOUNS[(node // 8) % 8]} {node}"


def name_chars(name):
    """Characters that NORK_2 keeps of a name: period, digits and letters."""
    return sum(1 for c in name if c.isalnum() or c == ".")


def piece_count(node):
    if node == 0:
        return 1
    if node % 7 == 5:
        return 3
    if node % 5 == 3:
        return 2
    return 1


def children(node, nodes):
    return [c for c in range(4 * node + 1, 4 * node + 5) if c < nodes]


def code_line(rng, node, k):
    a = f"v{node}_{k}"
    b = f"v{node}_{k - 1}" if k > 0 else f"w{node}"
    forms = [
        f"{a} = {b} * {rng.randint(2, 97)} + {rng.randint(1, 999)};",
        f"{a} = scale({b}, {rng.randint(1, 64)}) - offset[{rng.randint(0, 31)}];",
        f"if ({b} > {rng.randint(10, 9999)}) {a} = {b} / 2; else {a} = {b} + 1;",
        f"total[{node % 128}] += {b} ^ mask({rng.randint(0, 15)});",
    ]
    text = rng.choice(forms)
    return ("  " if rng.random() < 0.3 else "") + text


def build_pieces(nodes, rng):
    """The pieces in document order: (node, piece index, lines). A line is ("code", text) or
    ("use", column, child)."""
    pieces = {}
    for node in range(nodes):
        count = piece_count(node)
        for p in range(count):
            n_code = rng.randint(5, 10)
            lines = [("code", code_line(rng, node, k)) for k in range(n_code)]
            if p == 0:
                for i, child in enumerate(children(node, nodes)):
                    at = 1 + (i * (n_code - 1)) // 4  # never after the last code line
                    lines.insert(at + i, ("use", 4 + 4 * (child % 3), child))
            pieces[(node, p)] = lines
    order = []
    deferred = {}
    for node in range(nodes):
        order.append((node, 0))
        for p in range(1, piece_count(node)):
            deferred.setdefault(node + 3 * p, []).append((node, p))
        order.extend(deferred.pop(node, []))
    for key in sorted(deferred):
        order.extend(deferred[key])
    return [(node, p, pieces[(node, p)]) for node, p in order]


def prose(rng, count):
    out = []
    for _ in range(count):
        start = rng.randint(0, len(PROSE_WORDS) - 12)
        out.append(" ".join(PROSE_WORDS[start:start + rng.randint(8, 12)]).capitalize() + ".")
    return out


def multi(node):
    return piece_count(node) > 1


# --- the three renderings -------------------------------------------------------------------

def nork_piece(node, p, lines):
    if node == 0:
        out = [f'(*** {fragment_name(0)} #FILE "out.txt" #COMMENT OFF ***)']
    else:
        out = [f"(*** {fragment_name(node)} ***)"]
    for line in lines:
        if line[0] == "code":
            out.append(line[1])
        else:
            option = " #MULTIPLE" if multi(line[2]) else ""
            out.append(" " * line[1] + f"(*** {fragment_name(line[2])}{option} ***)")
    out.append(f"(*** {END_STRING} ***)")
    return out


def noweb_piece(node, p, lines):
    out = ["<<out.txt>>=" if node == 0 else f"<<{fragment_name(node)}>>="]
    for line in lines:
        out.append(line[1] if line[0] == "code" else " " * line[1] + f"<<{fragment_name(line[2])}>>")
    out.append("@")
    return out


def funnelweb_piece(node, p, lines):
    if node == 0:
        out = ["@O@<out.txt@>==@{@-"]
    else:
        sign = "+=" if multi(node) else "=="
        out = [f"@$@<{fragment_name(node)}@>{sign}@{{@-"]
    for line in lines:
        out.append(line[1] if line[0] == "code" else " " * line[1] + f"@<{fragment_name(line[2])}@>")
    # A fragment's text ends without a line end, so that its use supplies it; the pieces of a
    # name are joined, so all but the last keep theirs. The product file ends with one.
    if node != 0 and p == piece_count(node) - 1:
        out[-1] += "@-"
    out.append("@}")
    return out


def render(blocks, piece_writer, head=()):
    out = list(head)
    for kind, payload in blocks:
        if kind == "prose":
            out.extend(payload)
        else:
            out.extend(piece_writer(*payload))
    return out


def document(nodes, seed=14):
    rng = random.Random(seed)
    blocks = [("prose", ["A generated program, told in fragments.", ""])]
    for node, p, lines in build_pieces(nodes, rng):
        n_code = sum(1 for line in lines if line[0] == "code")
        blocks.append(("prose", prose(rng, n_code) + [""]))
        blocks.append(("piece", (node, p, lines)))
        blocks.append(("prose", [""]))
    return blocks


def limits(blocks):
    stored, chars = 0, len("out.txt") + len("OFF") + len("ON")
    for kind, payload in blocks:
        if kind != "piece":
            continue
        node, p, lines = payload
        stored += len(lines) + 2
        chars += name_chars(fragment_name(node)) + len(END_STRING)
        chars += sum(name_chars(fragment_name(line[2])) for line in lines if line[0] == "use")
    return stored, chars


def nork_lines(blocks):
    return len(render(blocks, nork_piece))


def fits(blocks, target):
    if nork_lines(blocks) > target:
        return False
    return not LONG_NAMES or limits(blocks)[1] <= LONG_NAME_BUDGET


def fit(target):
    """The largest tree whose document fits in target lines (and, with long names, in the name
    budget); prose fills the rest."""
    low, high = 1, target
    while low < high:
        mid = (low + high + 1) // 2
        if fits(document(mid), target):
            low = mid
        else:
            high = mid - 1
    blocks = document(low)
    rest = target - nork_lines(blocks)
    blocks.append(("prose", prose(random.Random(rest), rest)))
    return low, blocks


NORK_INI = """\
This file contains data that is needed to run NORK_2.
It is generated by NORK_1.
Modifying at your own risk.
Using NORK_1 is definitely recommended.

AUTO_MODE               Mode (INTERACTIVE/DEBUG/HELPFUL/AUTO)
NO                      Interactive fault correction (YES/NO)
TERMINAL                Error message destination (TERMINAL/FILE/BOTH/NONE)
(*                      Left comment string
*)                      Right comment string
*                       Command character
ENDOF                   END string
#                       Option marker
OMITTED                 The specified modules are (OMITTED/EXTRACTED)
------------ REPORT FILE -----------
NORK.RPT
------------ INPUT FILES -----------
{doc}
------------ MODULES ---------------
------------ MODULE DIRECTORY ------

------------ END OF INI FILE -------
"""


def write(path, lines):
    path.write_text("".join(line + "\n" for line in lines))


def main():
    global LONG_NAMES
    args = sys.argv[1:]
    if args[:1] == ["--long-names"]:
        LONG_NAMES = True
        args = args[1:]
    if len(args) != 2:
        sys.exit("usage: make_documents.py [--long-names] LINES DIR")
    target, out_dir = int(args[0]), Path(args[1])
    nodes, blocks = fit(target)
    stored, chars = limits(blocks)
    if stored > STORED_LINES_LIMIT or chars > NAME_CHARS_LIMIT:
        sys.exit(f"{target} lines: {stored} stored lines and {chars} name characters cross "
                 f"NORK_2's limits ({STORED_LINES_LIMIT}, {NAME_CHARS_LIMIT})")
    out_dir.mkdir(parents=True, exist_ok=True)
    write(out_dir / "doc.txt", render(blocks, nork_piece))
    write(out_dir / "doc.nw", render(blocks, noweb_piece))
    # Output lines of the deeper fragments pass 80 columns.
    write(out_dir / "doc.fw", render(blocks, funnelweb_piece,
                                     ["@p maximum_input_line_length = infinity",
                                      "@p maximum_output_line_length = infinity"]))
    # Each tool runs in its own directory and writes out.txt there.
    for tool in ("nork", "noweb", "funnelweb"):
        (out_dir / tool).mkdir(exist_ok=True)
    (out_dir / "nork" / "NORK.INI").write_text(NORK_INI.replace("{doc}", "../doc.txt"))
    print(f"{target} lines: {nodes} fragments, {stored} stored lines, {chars} name characters")


if __name__ == "__main__":
    main()
