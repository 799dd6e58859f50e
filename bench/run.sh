#!/usr/bin/env bash
# The door as a BBS runs it, against cat on the same kind of pseudo-terminal: start-up to the
# caller's first byte, Enter to exit, processor time, peak memory, a 1 MiB screen's throughput
# and write calls, the door's cost while it waits at a prompt, and what its sandbox costs
# (against the same door with the sandbox off). Then a busy board: 1, 16 and 64 nodes calling
# at once on one tally, the door against a floor program doing the same work.
# Prints markdown tables of medians of interleaved runs (the start-up ratios: the median of the
# ratios of runs made side by side). Builds nothing: run it after
# `cmake --build BUILD`.
#
#   bench/run.sh [BUILD]        BUILD defaults to build/; RUNS=N sets the runs per figure (41);
#                               NODE_ROUNDS=N the busy board's rounds (7), NODE_CALLS=N the
#                               calls of each (640), NODES="1 16 64" its node counts
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
runs=${RUNS:-41}
door=$build/app/marigold
unconfined=$build/bench/tools/bench_unconfined_door
timer=$build/bench/tools/bench_pty_timer
nodes_tool=$build/bench/tools/bench_many_nodes
floor=$build/bench/tools/bench_floor_door
for f in "$door" "$unconfined" "$timer" "$nodes_tool" "$floor"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mari-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Run by root, the door runs as a user of its own, as a sysop sets it up: TAMARACK_USER
# (default nobody) owns the door directories.
if [ "$(id -u)" = 0 ]; then
  export TAMARACK_USER=${TAMARACK_USER:-nobody}
  id "$TAMARACK_USER" >/dev/null 2>&1 || TAMARACK_USER=root
fi

# A door directory as dist/ installs it, showing the screen on every call (MARI!.SYS 0), with a
# DOOR.SYS caller whose drop file is in lower case on disk (the configuration names it; the door
# upper-cases the path). $2 replaces the screen when given.
install_door() {
  local dir=$1
  mkdir -p "$dir/.orig"
  cp "$src/dist/MARI!.SPE" "$src/dist/MARI!.USR" "$src/dist/mari!.scr" "$dir/"
  [ -z "${2:-}" ] || cp "$2" "$dir/mari!.scr"
  printf '0\r\n' >"$dir/MARI!.SYS"
  cp "$src/tests/dropfiles/fixtures/text/DOOR.SYS" "$dir/door.sys"
  printf '%s\r\nThe Board\r\nPat\r\nSysop\r\n' "$dir/door.sys" >"$dir/MARIGOLD.CFG"
  cp "$dir/door.sys" "$dir/MARI!.USR" "$dir/.orig/"
}

# Every run starts from the same tally and drop file.
reset_door() { cp "$1/.orig/door.sys" "$1/.orig/MARI!.USR" "$1/"; }

# One key=value from the timer's line.
field() { sed -n "s/.* $2=\\([-0-9]*\\).*/\\1/p; s/^$2=\\([-0-9]*\\).*/\\1/p" <<<"$1" | head -n1; }

run_door() {  # DIR [PROGRAM]
  local r
  reset_door "$1"
  r=$("$timer" --dir "$1" --answer Continue --until Continue -- "${2:-$door}" "$1/MARIGOLD.CFG") || true
  [ "$(field "$r" status)" = 0 ] || echo "warning: a door run in $1 ended badly: $r" >&2
  echo "$r"
}
# Bytes per second between two times (microseconds); nothing when a figure is missing.
rate() {
  awk -v n="$1" -v a="$2" -v b="$3" \
    'BEGIN { if (n > 0 && b > a && a >= 0) printf "%d", n * 1000000 / (b - a) }'
}
run_cat() { "$timer" --dir "$1" -- cat "mari!.scr" || true; }

# Screens of 1 MiB: one that places its own text (a cursor-control file, sent in one piece) and
# an ordinary one of 10,485 lines of 98 characters, shown page by page.
big="$work/screen-1m.scr"
paged="$work/paged-1m.scr"
copies=$((1048576 / $(stat -c %s "$src/dist/mari!.scr") + 1))
{
  printf '\033[s'
  for ((k = 0; k < copies; ++k)); do cat "$src/dist/mari!.scr"; done
} >"$big"
truncate -s 1048576 "$big"
awk 'BEGIN { line = ""; for (i = 0; i < 98; ++i) line = line sprintf("%c", 33 + i % 90);
             for (i = 0; i < 10485; ++i) printf "%s\r\n", line }' >"$paged"

install_door "$work/door"
install_door "$work/door5k"
(cd "$work/door5k" && for i in $(seq -w 1 5000); do : >"EXTRA$i.TXT"; done)
install_door "$work/door1m" "$big"
install_door "$work/paged" "$paged"
[ "${TAMARACK_USER:-root}" = root ] || chown -R "$TAMARACK_USER:" "$work"
# The setup's own writing (5,000 new files) reaches the disk before anything is timed.
sync

declare -A v
add() { v[$1]="${v[$1]:-} $2"; }
# The middle of the numbers on standard input, one a line, printed with FORMAT; n/a for none.
middle() {
  sort -g | awk -v f="$1" '{ a[NR] = $1 } END { if (NR == 0) print "n/a";
    else printf f "\n", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
median() { tr ' ' '\n' <<<"${v[$1]:-}" | grep -E '^-?[0-9]+$' | middle "%d"; }

# The start-up pairs: the door and cat, in turn first, so that neither always follows the other
# (a run's file-system work can still be going on when the next one starts).
small_door() {
  local r
  r=$(run_door "$work/door")
  add door_first "$(field "$r" first_byte_us)"
  add door_last "$(field "$r" until_us)"
  add door_exit "$(field "$r" enter_to_exit_us)"
  add door_rss "$(field "$r" maxrss_kb)"
  add door_cpu "$(field "$r" cpu_us)"
}
small_cat() {
  local r
  r=$(run_cat "$work/door")
  add cat_first "$(field "$r" first_byte_us)"
  add cat_last "$(field "$r" last_byte_us)"
  add cat_rss "$(field "$r" maxrss_kb)"
  add cat_cpu "$(field "$r" cpu_us)"
}
# The same door with its sandbox off, for the sandbox's cost.
small_unconfined() {
  local r
  r=$(run_door "$work/door" "$unconfined")
  add free_first "$(field "$r" first_byte_us)"
  add free_cpu "$(field "$r" cpu_us)"
  add free_exit "$(field "$r" enter_to_exit_us)"
}
big_door() { add door5k_first "$(field "$(run_door "$work/door5k")" first_byte_us)"; }
big_cat() { add cat5k_first "$(field "$(run_cat "$work/door5k")" first_byte_us)"; }

# The start-up pairs run on their own first, so that the large screens' runs (their output,
# their files written back) do not weigh on the runs that follow them.
for ((i = 0; i < runs; ++i)); do
  if ((i % 2 == 0)); then
    small_door; small_unconfined; small_cat; big_door; big_cat
  else
    small_cat; small_unconfined; small_door; big_cat; big_door
  fi
done
for ((i = 0; i < runs; ++i)); do
  r=$(run_door "$work/door1m")
  add door1m_rss "$(field "$r" maxrss_kb)"
  add door1m_rate "$(rate "$(field "$r" until_bytes)" "$(field "$r" first_byte_us)" \
    "$(field "$r" until_us)")"
  r=$(run_cat "$work/door1m")
  add cat1m_rss "$(field "$r" maxrss_kb)"
  add cat1m_rate "$(rate "$(field "$r" bytes)" "$(field "$r" first_byte_us)" \
    "$(field "$r" last_byte_us)")"
  r=$(run_door "$work/paged")
  add paged_rss "$(field "$r" maxrss_kb)"
done

# Idle at the prompt: how often the door is woken, and its processor time, while the caller
# reads the screen for three seconds, from 200 ms after the prompt came (the door puts its new
# tally in place as it begins to wait: that is not what waiting costs).
reset_door "$work/door"
idle_r=$("$timer" --dir "$work/door" --answer Continue --idle-ms 3200 --idle-settle-ms 200 -- "$door" \
  "$work/door/MARIGOLD.CFG") || true
idle_runs=$(sed -n 's/.* idle_runs_per_s=\([0-9.]*\).*/\1/p' <<<"$idle_r")
idle_cpu=$(sed -n 's/.* idle_cpu_us_per_s=\([0-9]*\).*/\1/p' <<<"$idle_r")

# Write calls for the paged screen: strace counts them (the door's and cat's alike).
writes() {
  local out="$work/strace.$$" n
  if ! command -v strace >/dev/null; then
    echo "n/a (no strace)"
    return
  fi
  "$timer" --dir "$1" --answer Continue -- strace -f -c -o "$out" -e trace=write "${@:2}" >/dev/null
  n=$(awk '$NF == "write" { print $4 }' "$out")
  echo "${n:-0}"
}
reset_door "$work/paged"
door_writes=$(writes "$work/paged" "$door" "$work/paged/MARIGOLD.CFG")
cat_writes=$(writes "$work/paged" cat "mari!.scr")

ms() { awk -v x="$1" 'BEGIN { if (x == "n/a") print x; else printf "%.2f", x / 1000 }'; }
# The median of the ratios of runs made side by side (the door's i-th run against cat's i-th,
# made just before or after it): a slow spell of the machine weighs on both of a pair alike.
paired_ratio() {
  awk -v a="${v[$1]:-}" -v b="${v[$2]:-}" 'BEGIN {
    n = split(a, x, "[ ]"); m = split(b, y, "[ ]")
    for (i = 1; i <= n && i <= m; ++i) if (x[i] > 0 && y[i] > 0) print x[i] / y[i] }' |
    middle "%.2f"
}
# The median of the differences of runs made side by side, in milliseconds.
paired_difference() {
  awk -v a="${v[$1]:-}" -v b="${v[$2]:-}" 'BEGIN {
    n = split(a, x, "[ ]"); m = split(b, y, "[ ]")
    for (i = 1; i <= n && i <= m; ++i) if (x[i] != "" && y[i] != "") print (x[i] - y[i]) / 1000 }' |
    middle "%.3f"
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a !~ /^[0-9.]+$/ || b !~ /^[0-9.]+$/ || b == 0) print "n/a";
                                   else printf "%.2f", a / b }'
}
mbs() { awk -v x="$1" 'BEGIN { if (x == "n/a") print x; else printf "%.1f", x / 1048576 }'; }

df=$(median door_first) cf=$(median cat_first)
dl=$(median door_last) cl=$(median cat_last)
d5=$(median door5k_first) c5=$(median cat5k_first)
dr=$(median door_rss) cr=$(median cat_rss)
d1=$(median door1m_rss) c1=$(median cat1m_rss)
dt=$(median door1m_rate) ct=$(median cat1m_rate)
de=$(median door_exit) dp=$(median paged_rss)
du=$(median door_cpu) cu=$(median cat_cpu)

# Figures of the line from its Google Benchmark programs: the door's processor time per MB of
# noise and of cursor keys at a prompt, and the time from the limit to the ending with a caller
# who never reads.
counter() {  # counter PROGRAM NAME [BENCHMARK]: the last value of a benchmark counter, or n/a
  local program=$build/bench/$1
  [ -x "$program" ] || { echo n/a; return; }
  "$program" ${3:+--benchmark_filter="$3"} 2>/dev/null | sed -n "s/.*$2=\([0-9.]*\).*/\1/p" |
    tail -1 | grep . || echo n/a
}
flood=$(counter bench_input_flood door_cpu_ms_per_MB BM_NoiseAtThePrompt)
keys=$(counter bench_input_flood door_cpu_ms_per_MB BM_CursorKeysAtThePrompt)
stalled=$(counter bench_serial_stalled_ending ms_to_end)
# Terminal detection (DetectTerminal, TAMARACK_CHARSET=auto): the caller's wait with a terminal
# that never answers (at most the bound, 1000 ms) and with one that answers at once.
detect=$("$build/bench/bench_detect_terminal" 2>/dev/null || true)
detect_silent=$(sed -n 's/.*ms_silent=\([0-9.]*\).*/\1/p' <<<"$detect" | tail -1 | grep . || echo n/a)
detect_answer=$(sed -n 's/.*ms_answering=\([0-9.]*\).*/\1/p' <<<"$detect" | tail -1 | grep . || echo n/a)

echo "Medians of $runs interleaved runs on $(uname -n) ($(nproc) CPUs), build $(basename "$build")."
echo
echo "| Measure | door | cat | door / cat |"
echo "|---|---:|---:|---:|"
echo "| start-up to first caller byte (ms) | $(ms "$df") | $(ms "$cf") | $(paired_ratio door_first cat_first) |"
echo "| start-up to the screen's last byte: the door's prompt, cat's end (ms) | $(ms "$dl") | $(ms "$cl") | $(paired_ratio door_last cat_last) |"
echo "| the same, 5,000 extra files in the door directory (ms) | $(ms "$d5") | $(ms "$c5") | $(paired_ratio door5k_first cat5k_first) |"
echo "| Enter to exit (ms) | $(ms "$de") | | |"
echo "| processor time, whole run (ms) | $(ms "$du") | $(ms "$cu") | $(ratio "$du" "$cu") |"
echo "| peak RSS, whole run (KiB) | $dr | $cr | $(ratio "$dr" "$cr") |"
echo "| peak RSS, 1 MiB screen shown (KiB) | $d1 | $c1 | $(ratio "$d1" "$c1") |"
echo "| peak RSS, 1 MiB paged screen (KiB) | $dp | | |"
echo "| 1 MiB screen send (MiB/s) | $(mbs "$dt") | $(mbs "$ct") | $(ratio "$dt" "$ct") |"
echo "| write calls, 1 MiB paged screen | $door_writes | $cat_writes | $(ratio "$door_writes" "$cat_writes") |"
echo "| idle at the prompt: wake-ups per second | ${idle_runs:-n/a} | | |"
echo "| idle at the prompt: processor time per second (ms) | $(ms "${idle_cpu:-n/a}") | | |"
echo "| the sandbox's cost: first caller byte, less the door unconfined (ms) | $(paired_difference door_first free_first) | | |"
echo "| the sandbox's cost: processor time of a whole run (ms) | $(paired_difference door_cpu free_cpu) | | |"
echo "| noise at a prompt: door processor time per MB (ms) | $flood | | |"
echo "| cursor keys at a prompt: door processor time per MB (ms) | $keys | | |"
echo "| a caller who never reads: time limit to ending (ms) | $stalled | | |"
echo "| terminal detection, a terminal that never answers: caller's wait (ms, bound 1000) | $detect_silent | | |"
echo "| terminal detection, a terminal that answers at once: caller's wait (ms) | $detect_answer | | |"

# A busy board: NODES nodes at once, each starting its next call the moment its last one ends,
# every caller answering Enter as soon as the screen is in, all on one tally (from 0 calls, so
# that the count at the end must equal the calls made). The door and the floor in turn.
node_rounds=${NODE_ROUNDS:-7}
node_calls=${NODE_CALLS:-640}
node_counts=${NODES:-1 16 64}
board=$work/board
install_door "$board"
most=0
for n in $node_counts; do ((n > most)) && most=$n; done
for ((k = 1; k <= most; ++k)); do
  mkdir -p "$board/node$k"
  cp "$board/.orig/door.sys" "$board/node$k/door.sys"
done
# The board is made after the rest was given to the door's user: it is that user's too.
[ "${TAMARACK_USER:-root}" = root ] || chown -R "$TAMARACK_USER:" "$board"
sync
# The calls counted at the end of a run, when the tally holds exactly the calls made.
counted() {
  awk -v calls="$1" 'NR > 1 { split($0, f, ","); sum += f[2] } END { print (sum == calls) ? "yes" : "NO (" sum ")" }' \
    "$board/MARI!.USR"
}
lost=""
run_board() {  # run_board WHO NODES
  local prog=$door r
  [ "$1" = floor ] && prog=$floor
  printf '0\r\n' >"$board/MARI!.USR"
  # The floor runs as root and leaves root's files behind: the door's user gets them back.
  [ "${TAMARACK_USER:-root}" = root ] || chown -R "$TAMARACK_USER:" "$board"
  r=$("$nodes_tool" --nodes "$2" --calls "$node_calls" --dir "$board" --answer Continue -- \
    "$prog" "$board/MARIGOLD.CFG" "$board/node%n/door.sys") || true
  add "$1_$2_rate" "$(field "$r" calls_per_s)"
  add "$1_$2_p50" "$(field "$r" first_byte_p50_us)"
  add "$1_$2_p90" "$(field "$r" first_byte_p90_us)"
  add "$1_$2_p99" "$(field "$r" first_byte_p99_us)"
  [ "$(field "$r" failed)" = 0 ] || echo "warning: $1 with $2 nodes: calls ended badly: $r" >&2
  [ "$(counted "$(field "$r" calls)")" = yes ] || lost="$lost $1/$2"
}
for ((i = 0; i < node_rounds; ++i)); do
  for n in $node_counts; do
    if ((i % 2 == 0)); then run_board door "$n"; run_board floor "$n"; else run_board floor "$n"; run_board door "$n"; fi
  done
done
echo
echo "Busy board: medians of $node_rounds rounds of $node_calls calls each, door and floor in turn."
echo
echo "| Nodes at once | door calls/s | floor calls/s | door / floor | door first byte p50 / p90 / p99 (ms) | floor p50 / p90 / p99 (ms) | p90 door / floor |"
echo "|---:|---:|---:|---:|---|---|---:|"
for n in $node_counts; do
  dr=$(median "door_${n}_rate") fr=$(median "floor_${n}_rate")
  echo "| $n | $dr | $fr | $(ratio "$dr" "$fr") | $(ms "$(median "door_${n}_p50")") / $(ms "$(median "door_${n}_p90")") / $(ms "$(median "door_${n}_p99")") | $(ms "$(median "floor_${n}_p50")") / $(ms "$(median "floor_${n}_p90")") / $(ms "$(median "floor_${n}_p99")") | $(paired_ratio "door_${n}_p90" "floor_${n}_p90") |"
done
echo
echo "Every count exact: ${lost:-yes}${lost:+ NO:$lost}"
