#!/bin/sh
# Times NORK_2 beside two peer tools that extract program text from literate documents: noweb's
# notangle and FunnelWeb's fw, both Debian packages. Run by hand, not by CI:
#
#     bench/peers/run_peers.sh [NORK_2] [RUNS]
#
# NORK_2 defaults to build/NORK_2 (its NORK_MSG.DAT is taken from the same directory), RUNS to
# 40 timed runs per tool and scale. The script installs the peers, hyperfine and GNU time with
# apt-get when they are missing (as root, or through sudo).
#
# For each scale (2,000, 8,000 and 28,000 lines) make_documents.py writes two documents in the
# three syntaxes, one with the short names of a small program ("plain") and one with names of
# about 40 characters that nearly fill NORK_2's name space ("long"); each tool runs once and the three out.txt files must be identical, so the
# tools do the same work. Then hyperfine times the three side by side and /usr/bin/time -v
# gives each tool's peak memory (maximum resident set size).
#
# The documents stay inside NORK_2's limits: at most 30,000 stored lines (the 28,000-line
# plain document stores about 14,500) and 65,000 characters of names and option values (the
# plain one uses about 44,000, the long-names one about 60,000). The generator refuses a
# document that crosses either limit, and the line ids are 16-bit, so a run reads at most
# 32,767 lines.
#
# Printed for each document: the median time of each tool, the ratios NORK_2/notangle and
# NORK_2/fw at each scale, each tool's growth from 8,000 to 28,000 lines (3.5 is linear), and
# peak memory.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
nork=${1:-$repo/build/NORK_2}
runs=${2:-40}
nork=$(cd "$(dirname "$nork")" && pwd)/$(basename "$nork")
[ -x "$nork" ] || { echo "no NORK_2 at $nork: build it first" >&2; exit 1; }

need() { # need COMMAND PACKAGE
  command -v "$1" > /dev/null 2>&1 && return 0
  echo "installing $2 for $1" >&2
  as_root=""
  [ "$(id -u)" -eq 0 ] || as_root=sudo
  $as_root apt-get install -y "$2" > /dev/null 2>&1 ||
    { $as_root apt-get update > /dev/null && $as_root apt-get install -y "$2" > /dev/null; }
}
need notangle noweb
need fw funnelweb
need hyperfine hyperfine
[ -x /usr/bin/time ] || need /usr/bin/time time
need python3 python3

work=$(mktemp -d "${TMPDIR:-/tmp}/nork_peers.XXXXXX")
trap 'rm -rf "$work"' EXIT
export NORK_DIR="$(dirname "$nork")"

nork_cmd="cd nork && $nork"
noweb_cmd="cd noweb && notangle -Rout.txt ../doc.nw > out.txt"
fw_cmd="cd funnelweb && fw -L +Q ../doc.fw"

peak_kb() { # peak_kb COMMAND: the median of 5 peak resident set sizes, in kB
  for i in 1 2 3 4 5; do
    /usr/bin/time -v sh -c "$1" 2>&1 > /dev/null | awk '/Maximum resident/ { print $NF }'
  done | sort -n | sed -n 3p
}

for kind in plain long; do
for lines in 2000 8000 28000; do
  dir=$work/$kind/$lines
  flag=""
  [ "$kind" = long ] && flag=--long-names
  python3 "$here/make_documents.py" $flag "$lines" "$dir"
  cd "$dir"
  sh -c "$nork_cmd" > nork.log
  sh -c "$noweb_cmd"
  sh -c "$fw_cmd"
  if ! cmp -s nork/out.txt noweb/out.txt || ! cmp -s nork/out.txt funnelweb/out.txt; then
    echo "$lines lines: the three out.txt files differ; see $dir" >&2
    trap - EXIT
    exit 1
  fi
  hyperfine --style none --warmup 3 --runs "$runs" --export-json times.json \
    -n NORK_2 "$nork_cmd" -n notangle "$noweb_cmd" -n fw "$fw_cmd" > /dev/null
  printf '%s %s %s\n' "$(peak_kb "$nork_cmd")" "$(peak_kb "$noweb_cmd")" \
    "$(peak_kb "$fw_cmd")" > peak.txt
  cd "$work"
done
done

python3 - "$work" << 'EOF'
import json, sys
from pathlib import Path

scales = [2000, 8000, 28000]
tools = ["NORK_2", "notangle", "fw"]
for kind in ["plain", "long"]:
    work = Path(sys.argv[1]) / kind
    median, peak = {}, {}
    for n in scales:
        for result in json.loads((work / str(n) / "times.json").read_text())["results"]:
            median[(result["command"], n)] = result["median"] * 1000
        for tool, kb in zip(tools, (work / str(n) / "peak.txt").read_text().split()):
            peak[(tool, n)] = int(kb) / 1024

    print(f"{kind} names: median time (ms)")
    print(f"{'lines':>8}" + "".join(f"{t:>11}" for t in tools) +
          f"{'/notangle':>11}{'/fw':>8}")
    for n in scales:
        m = [median[(t, n)] for t in tools]
        print(f"{n:>8}" + "".join(f"{v:>11.2f}" for v in m) +
              f"{m[0] / m[1]:>11.2f}{m[0] / m[2]:>8.2f}")
    print("growth 8,000 -> 28,000 lines (3.5 is linear)")
    print(f"{'':>8}" + "".join(f"{median[(t, 28000)] / median[(t, 8000)]:>11.2f}" for t in tools))
    print("peak memory (MB)")
    for n in scales:
        print(f"{n:>8}" + "".join(f"{peak[(t, n)]:>11.2f}" for t in tools))
    print()
EOF
