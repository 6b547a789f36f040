#!/bin/sh
# Counts the instructions and the peak memory of the runs a user makes, on the documents of
# bench/peers. Run by hand, not by CI:
#
#     bench/peers/count_instructions.sh [BUILD] [LINES]
#
# BUILD is an optimised build directory (default build-release: Release, with the default
# NORK_OPTIMISE_ENGINE=ON and NORK_STATIC_ENGINE=ON) that holds NORK_2 and nork; LINES
# defaults to 28000. For a document with short names and one with long names
# (make_documents.py), each command runs once under callgrind, which counts instructions the
# same whatever else the machine does, and once under /usr/bin/time for its peak memory:
#   plain          NORK_2
#   run            NORK_2 --map --locations --deps d.mk --strict (the options of nork run), with
#                  the map of the previous run present
#   check, xref, graph   nork check, xref, graph
# Printed: millions of instructions, the ratio to the plain run of the same document, and the
# maximum resident set in kB.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build-release}" && pwd)
lines=${2:-28000}
for program in NORK_2 nork; do
  [ -x "$build/$program" ] || { echo "no $program in $build: build it first" >&2; exit 1; }
done
command -v valgrind > /dev/null || { echo "valgrind is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian's time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/nork_count.XXXXXX")
trap 'rm -rf "$work"' EXIT
export NORK_DIR="$build"

python3 - "$here/make_documents.py" "$build" "$work" "$lines" << 'EOF'
import re, shutil, subprocess, sys
from pathlib import Path

generator, build, work, lines = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3]), int(sys.argv[4])
nork2, nork = str(build / "NORK_2"), str(build / "nork")
run_options = ["--map", "--locations", "--deps", "d.mk", "--strict"]


def run(command, cwd, prefix=()):
    done = subprocess.run(list(prefix) + command, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} in {cwd} ended with {done.returncode}:\n{done.stderr}")
    return done.stderr


def instructions(command, cwd):
    report = run(command, cwd, ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"])
    return int(re.search(r"Collected : (\d+)", report).group(1))


def peak_kb(command, cwd):
    report = run(command, cwd, ["/usr/bin/time", "-f", "peak %M"])
    return int(re.findall(r"peak (\d+)", report)[-1])


print(f"{'document':<12}{'command':<8}{'M instr.':>10}{'x plain':>9}{'peak kB':>9}")
for flag, label in (([], "short names"), (["--long-names"], "long names")):
    top = work / label.replace(" ", "_")
    subprocess.run([sys.executable, generator, *flag, str(lines), str(top)], check=True,
                   stdout=subprocess.DEVNULL)
    nork_dir = top / "nork"
    (top / "run").mkdir()
    shutil.copy(nork_dir / "NORK.INI", top / "run")
    commands = {
        "plain": ([nork2], nork_dir),
        "run": ([nork2] + run_options, top / "run"),
        "check": ([nork, "check"], nork_dir),
        "xref": ([nork, "xref"], nork_dir),
        "graph": ([nork, "graph"], nork_dir),
    }
    for command, cwd in commands.values():
        run(command, cwd)  # modules and the map of a previous run are present from here on
    plain = None
    for name, (command, cwd) in commands.items():
        count = instructions(command, cwd)
        plain = plain or count
        memory = f"{peak_kb(command, cwd):>9}" if name in ("plain", "run") else ""
        print(f"{label:<12}{name:<8}{count / 1e6:>10.2f}{count / plain:>9.2f}{memory}")
EOF
