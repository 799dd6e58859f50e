#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/, the kit's libraries instrumented as
# well) and runs each for SECONDS (20 by default) from its seeds in fuzz/corpus/, as many at
# once as there are processors. Prints the edges each target reached; a finding (crash, broken
# check, sanitizer report, leak, timeout, memory limit) prints the target's report and the path
# of the input that reproduces it, and the script fails.
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 300 caller_line_fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=20
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
scripts/install-deps.sh
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAMARACK_WERROR=ON -DTAMARACK_FUZZ=ON -DBUILD_TESTING=OFF -DTAMARACK_BUILD_BENCHMARKS=OFF \
  -DTAMARACK_INSTALL=OFF >/dev/null
cmake --build "$dir" --target fuzz

targets=("$@")
if ((${#targets[@]} == 0)); then
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
runs="$PWD/$dir/fuzz-runs"
rm -rf "$runs"
mkdir -p "$runs"
# The drop-file targets write a small directory per input: in memory where there is room.
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
scratch=$(mktemp -d "$base/tamarack-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# One target: a working corpus of its own (the seeds stay as they are), its findings in its
# run directory.
run_one() {
  local target=$1 out="$runs/$1" seeds="fuzz/corpus/$1"
  mkdir -p "$out/corpus" "$scratch/$target"
  [ -d "$seeds" ] || seeds=""
  local status=0
  TMPDIR="$scratch/$target" "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$out/" -print_final_stats=1 \
    "$out/corpus" ${seeds:+"$seeds"} >"$out/log" 2>&1 || status=$?
  echo "$status" >"$out/status"
}

jobs=$(nproc)
for target in "${targets[@]}"; do
  [ -x "$dir/fuzz/$target" ] || { echo "no fuzz target $target" >&2; exit 2; }
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run_one "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
  out="$runs/$target"
  # libFuzzer's last status line: "#runs DONE cov: edges ft: features corp: inputs/size ...".
  edges=$(grep -o 'cov: [0-9]*' "$out/log" | tail -n 1 | cut -d' ' -f2)
  seeded=$(grep -m1 'INITED' "$out/log" | grep -o 'cov: [0-9]*' | cut -d' ' -f2)
  total=$(grep -m1 -o '([0-9]* inline 8-bit counters)' "$out/log" | grep -o '^([0-9]*' | tr -d '(')
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$out/log" | grep -o '[0-9]*$')
  printf '%-22s %5s edges of %5s instrumented (seeds alone: %s), %s inputs in %s s\n' "$target" \
    "${edges:-?}" "${total:-?}" "${seeded:-?}" "${execs:-?}" "$seconds"
  [ "$(cat "$out/status")" = 0 ] || failed+=("$target")
done
for target in "${failed[@]}"; do
  out="$runs/$target"
  echo "== FINDING in $target (log: $out/log) =="
  # The report: what follows the start of the run, without the progress lines and the shadow
  # memory map.
  sed -n '/INITED/,$p' "$out/log" | grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|INITED)' |
    sed '/^Shadow bytes around/,/ABORTING/d' | head -n 60
  for input in "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-* "$out"/slow-unit-*; do
    [ -e "$input" ] || continue
    echo "== reproducer: $input =="
    echo "   run it again: $dir/fuzz/$target $input"
  done
done
((${#failed[@]} == 0))
