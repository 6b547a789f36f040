#!/bin/sh
# Times NORK_2 against the floor, a program that only reads the document and writes the module
# (floor.c), and the commands of nork that read a whole run. Run by hand, not by CI:
#
#     bench/peers/floor_compare.sh [BUILD] [RUNS]
#
# BUILD is an optimised build directory (default build-release: Release, with the default
# NORK_OPTIMISE_ENGINE=ON and NORK_STATIC_ENGINE=ON) that holds NORK_2, nork and
# floor (bench/floor); RUNS defaults to 100 timed runs of each command.
#
# For 8,000 and 28,000 lines make_documents.py writes a document, and the floor's module must
# equal NORK_2's. The commands of both sizes run in turn, one run of each in every round after 5
# rounds not counted, so a drift of the machine's speed touches them all alike; each is timed
# from its start to its exit with its output thrown away:
#   floor      floor ../doc.txt
#   plain      NORK_2
#   run        NORK_2 --map --locations --deps d.mk --strict (the options of nork run), with
#              the map of the previous run present
#   check, xref, graph   nork check, nork xref, nork graph (28,000 lines only)
# Printed: the median wall time of each, and the ratios NORK_2 / floor at 28,000 lines, the
# growth from 8,000 to 28,000 lines of plain and run (3.5 is linear), and check, xref and graph
# over plain.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build-release}" && pwd)
runs=${2:-100}
for program in NORK_2 nork bench/floor; do
  [ -x "$build/$program" ] || { echo "no $program in $build: build it first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/nork_floor.XXXXXX")
trap 'rm -rf "$work"' EXIT
export NORK_DIR="$build"
uptime

python3 - "$here/make_documents.py" "$build" "$work" "$runs" << 'EOF'
import shutil, statistics, subprocess, sys, time
from pathlib import Path

generator, build, work, runs = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3]), int(sys.argv[4])
nork2, nork, floor = str(build / "NORK_2"), str(build / "nork"), str(build / "bench" / "floor")
run_options = ["--map", "--locations", "--deps", "d.mk", "--strict"]


def run(command, cwd):
    start = time.perf_counter()
    status = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{' '.join(command)} in {cwd} ended with {status}")
    return elapsed


commands = {}
for lines in (8000, 28000):
    top = work / str(lines)
    subprocess.run([sys.executable, generator, str(lines), str(top)], check=True)
    nork_dir = top / "nork"
    for name in ("floor", "run"):
        (top / name).mkdir()
    shutil.copy(nork_dir / "NORK.INI", top / "run")
    commands[("floor", lines)] = ([floor, "../doc.txt"], top / "floor")
    commands[("plain", lines)] = ([nork2], nork_dir)
    commands[("run", lines)] = ([nork2] + run_options, top / "run")
    if lines == 28000:
        for tool in ("check", "xref", "graph"):
            commands[(tool, lines)] = ([nork, tool], nork_dir)
for command, cwd in commands.values():
    run(command, cwd)  # the run's map is present from here on
for lines in (8000, 28000):
    top = work / str(lines)
    if (top / "floor" / "out.txt").read_bytes() != (top / "nork" / "out.txt").read_bytes():
        sys.exit(f"{lines} lines: the floor's module differs from NORK_2's; see {top}")

times = {key: [] for key in commands}
for round in range(5 + runs):
    for key, (command, cwd) in commands.items():
        elapsed = run(command, cwd)
        if round >= 5:
            times[key].append(elapsed)
median = {key: statistics.median(values) * 1000 for key, values in times.items()}

print("median wall time (ms)")
print(f"{'lines':>8}" + "".join(f"{n:>9}" for n in ("floor", "plain", "run", "check", "xref",
                                                     "graph")))
for lines in (8000, 28000):
    print(f"{lines:>8}" + "".join(f"{median[(n, lines)]:>9.2f}" if (n, lines) in median
                                  else f"{'':>9}"
                                  for n in ("floor", "plain", "run", "check", "xref", "graph")))
plain = median[("plain", 28000)]
print(f"NORK_2 / floor at 28,000 lines:       {plain / median[('floor', 28000)]:.2f}")
for name in ("plain", "run"):
    growth = median[(name, 28000)] / median[(name, 8000)]
    print(f"growth 8,000 -> 28,000 lines, {name + ':':<6} {growth:.2f}")
for tool in ("check", "xref", "graph"):
    print(f"nork {tool} / NORK_2 at 28,000 lines: {median[(tool, 28000)] / plain:.2f}")
EOF
