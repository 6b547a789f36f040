#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 60).
#   tests/fuzz/run_fuzzers.sh [SECONDS] [BUILD_DIR]
# The build directory (default build-fuzz) is configured with clang++ and
# NORK_FUZZ=ON. New inputs that a run finds collect in BUILD_DIR/fuzz-corpus
# (kept between runs), inputs that break a target in BUILD_DIR/fuzz-findings;
# each target's log is BUILD_DIR/fuzz-logs/TARGET.log. Exits 1 when a target
# found something.
set -euo pipefail
seconds=${1:-60}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${2:-$source_dir/build-fuzz}

cmake -S "$source_dir" -B "$build_dir" -DNORK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DNORK_BUILD_TESTS=OFF -DNORK_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target nork_fuzzers -j2

# target:seed corpus folder under tests/fuzz/corpus
targets=(settings_fuzzer:settings message_file_fuzzer:message_file
         engine_fuzzer:document syntax_engine_fuzzer:syntax_document
         help_file_fuzzer:help_file menu_settings_fuzzer:menu_settings
         terminal_keys_fuzzer:terminal_keys source_map_fuzzer:source_map
         map_place_fuzzer:map_place lsp_message_fuzzer:lsp_message)

mkdir -p "$build_dir/fuzz-findings" "$build_dir/fuzz-logs"
# The targets write their files in a scratch directory: in memory when the
# machine has one (many times faster), removed afterwards even after a crash.
scratch_parent=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_parent=/dev/shm; fi
scratch=$(mktemp -d "$scratch_parent/nork-fuzz-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
failed=0
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  seeds=$source_dir/tests/fuzz/corpus/${entry#*:}
  program=$build_dir/fuzz/$target
  [ -x "$program" ] || continue
  corpus=$build_dir/fuzz-corpus/$target
  log=$build_dir/fuzz-logs/$target.log
  mkdir -p "$corpus"
  echo "== $target: ${seconds}s"
  status=0
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build_dir/fuzz-findings/$target-" "$corpus" "$seeds" >"$log" 2>&1 ||
    status=$?
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::new_units_added)' "$log" || true
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "!! $target found a fault (status $status); the input is in $build_dir/fuzz-findings"
    grep -E 'ERROR|SUMMARY|runtime error|deadly signal|timeout' "$log" | head -20 || true
  fi
done
exit "$failed"
