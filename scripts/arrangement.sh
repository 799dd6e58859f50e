#!/usr/bin/env bash
# Runs Marigold! without a board, in one of the arrangements of docs/boards/telnetd-socat.md,
# on a temporary copy of dist/ with a DOOR.SYS caller ("Joe Caller").
#
#   scripts/arrangement.sh MODE           sets it up to try by hand; Ctrl-C ends it
#   scripts/arrangement.sh MODE --check   one call with a real client, checked automatically
#
# MODE:
#   stdio         socat accepts, the door runs on a pseudo-terminal socat makes (TAMARACK_LINE=stdio)
#   socket        socat accepts, the door gets the socket as standard I/O and speaks telnet (telnet:0)
#   connect-back  socat accepts the caller; per call, a second socat listens on 127.0.0.1 and the
#                 door connects to it (--line=tcp:127.0.0.1:PORT)
#   pty           a pseudo-terminal pair from socat as a serial line: the door on ttyA, the caller
#                 on ttyB (by hand: also offered on a TCP port)
#   telnetd       inetutils telnetd started by socat for each connection, the door as its login
#                 program on telnetd's pseudo-terminal
#
# Environment: MARIGOLD (the door; default build/app/marigold), PORT (by hand; default 2323).
# --check exits 0 when the persuasion screen showed, Enter ended the door with exit code 0 and
# the drop file was written back; 77 (skip) when a tool is missing; 1 otherwise.
set -u

usage() { echo "usage: $0 stdio|socket|connect-back|pty|telnetd [--check]" >&2; exit 2; }
[ $# -ge 1 ] || usage
mode=$1
check=0
[ "${2:-}" = "--check" ] && check=1
case $mode in stdio|socket|connect-back|pty|telnetd) ;; *) usage ;; esac

repo=$(cd "$(dirname "$0")/.." && pwd)
MARIGOLD=${MARIGOLD:-$repo/build/app/marigold}
skip() { echo "skip: $*"; exit 77; }
fail() { echo "FAIL ($mode): $*"; show_seen; exit 1; }

command -v socat >/dev/null || skip "socat is not installed"
if [ "$check" = 1 ] && [ "$mode" != pty ]; then
  command -v telnet >/dev/null || skip "the telnet client is not installed"
  command -v script >/dev/null || skip "script (util-linux) is not installed"
fi
telnetd=""
if [ "$mode" = telnetd ]; then
  for t in /usr/sbin/telnetd /usr/sbin/in.telnetd; do [ -x "$t" ] && { telnetd=$t; break; }; done
  [ -n "$telnetd" ] || skip "telnetd is not installed (/usr/sbin/telnetd or /usr/sbin/in.telnetd; package inetutils-telnetd)"
fi
[ -x "$MARIGOLD" ] || { echo "FAIL: no door at $MARIGOLD (build it, or set MARIGOLD)"; exit 1; }
MARIGOLD=$(cd "$(dirname "$MARIGOLD")" && pwd)/$(basename "$MARIGOLD")
if [ "$mode" = connect-back ] && ! "$MARIGOLD" --help 2>/dev/null | grep -q -- '--line='; then
  skip "connect-back not built (the door's --help names no --line=)"
fi

# --- the door's directory, the caller's drop file, the configuration naming it -------------
work=$(mktemp -d /tmp/marigold-arrangement.XXXXXX) || exit 1
door=$work/door
node=$work/node
mkdir -p "$door" "$node"
cp -r "$repo/dist/." "$door/"
cp "$repo/tests/dropfiles/fixtures/text/DOOR.SYS" "$node/DOOR.SYS"
printf '0\r\n' > "$door/MARI!.SYS"   # the screen on every call
{ printf '%s\r\n' "$node/DOOR.SYS"; sed -n '2,$p' "$repo/dist/MARIGOLD.CFG"; } > "$door/MARIGOLD.CFG"
touch -d '2000-01-01 00:00:00' "$node/DOOR.SYS"
touch -d '2000-01-01 00:00:01' "$work/before"
# Started as root (by telnetd, or by hand as root), the door runs the call as a user of its own:
# TAMARACK_USER (default nobody), who is given the door's directory, the node's and the
# screen's.
user=""
if [ "$(id -u)" = 0 ]; then
  user=${TAMARACK_USER:-nobody}
  id "$user" >/dev/null 2>&1 || user=root
  [ "$user" = root ] || chown -R "$user:" "$work" || exit 1
fi

pids=()
cleanup() {
  trap - EXIT INT TERM
  exec 4>&- 2>/dev/null
  [ -f "$work/door.pid" ] && kill "$(cat "$work/door.pid")" 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  [ "${ARRANGEMENT_KEEP:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# One caller: the door in its directory, on the line given as $1 (a TAMARACK_LINE value, or
# empty for none) with further words for the command line.
cat > "$work/call.sh" <<EOF
#!/bin/sh
# One caller: the door on this script's standard I/O, or on the line named by \$1.
cd "$door" || exit 1
trap '' HUP TERM   # the door handles these itself; this script stays to note its exit code
line=\$1; shift
[ -n "\$line" ] && { TAMARACK_LINE=\$line; export TAMARACK_LINE; }
[ -n "$user" ] && { TAMARACK_USER=$user; export TAMARACK_USER; }
exec 3<&0
TAMARACK_CONSOLE=none TAMARACK_SNAPSHOT="$work/screen.txt" \\
  "$MARIGOLD" "$door/MARIGOLD.CFG" "\$@" <&3 3<&- 2>>"$work/door.err" &
echo \$! > "$work/door.pid"
wait \$!
rc=\$?
echo \$rc > "$work/door.rc.new" && mv "$work/door.rc.new" "$work/door.rc"
exit \$rc
EOF
# Connect-back: the caller is on standard I/O; a listener for this call relays it, and the
# door connects to that listener.
cat > "$work/back.sh" <<EOF
#!/bin/sh
# One caller on standard I/O (a TCP socket): a listener on 127.0.0.1 for the door to connect to.
log=\$(mktemp "$work/back.XXXXXX")
exec 3<&0   # a command started with & would get /dev/null as its standard input
socat -d -d TCP-LISTEN:0,bind=127.0.0.1,reuseaddr STDIO <&3 3<&- 2>"\$log" &
relay=\$!
i=0
until port=\$(sed -n 's/.*listening on AF=2 127.0.0.1:\([0-9]*\).*/\1/p' "\$log") && [ -n "\$port" ]; do
  i=\$((i + 1)); [ \$i -le 100 ] || { kill \$relay; exit 1; }
  sleep 0.05
done
"$work/call.sh" "" --line=tcp:127.0.0.1:\$port </dev/null >/dev/null
rc=\$?
wait \$relay
rm -f "\$log"
exit \$rc
EOF
cat > "$work/socket-call.sh" <<EOF
#!/bin/sh
# One caller on standard I/O (a TCP socket): the door speaks telnet on it.
exec "$work/call.sh" telnet:0
EOF
cat > "$work/telnetd-call.sh" <<EOF
#!/bin/sh
# telnetd's login program: the door on telnetd's pseudo-terminal; telnetd's arguments ignored.
exec "$work/call.sh" stdio
EOF
chmod +x "$work/call.sh" "$work/back.sh" "$work/socket-call.sh" "$work/telnetd-call.sh"

# Waits (bounded, in tenths of a second) until the file holds the pattern (a fixed string);
# gives up at once when the process PID (if given) has ended without it.
wait_for() {  # FILE PATTERN TENTHS [PID]
  local i=0
  until [ -f "$1" ] && grep -qaF -- "$2" "$1"; do
    i=$((i + 1)); [ $i -le "$3" ] || return 1
    if [ -n "${4:-}" ] && ! kill -0 "$4" 2>/dev/null; then
      [ -f "$1" ] && grep -qaF -- "$2" "$1"; return
    fi
    sleep 0.1
  done
}
show_seen() {
  for f in client.out listener.log door.err door/TAMRAK.ERR screen.txt; do
    [ -s "$work/$f" ] || continue
    echo "--- $f (last lines):"
    tail -c 2000 "$work/$f" | cat -v | tail -n 25
  done
}

# Starts a listener (socat, arguments after the port word); sets port.
start_listener() {  # PORT ADDRESS...
  local want=$1; shift
  socat -d -d "TCP-LISTEN:$want,reuseaddr" "$@" 2>>"$work/listener.log" &
  pids+=($!)
  local i=0
  until port=$(sed -n 's/.*listening on AF=2 [0-9.]*:\([0-9]*\).*/\1/p' "$work/listener.log" | tail -n 1) \
        && [ -n "$port" ]; do
    i=$((i + 1)); [ $i -le 50 ] || fail "socat did not start listening"
    kill -0 "${pids[-1]}" 2>/dev/null || fail "socat could not listen on port $want"
    sleep 0.1
  done
}

# The listener for the TCP arrangements: one connection with --check, any number by hand.
if [ "$check" = 1 ]; then want=0; bind=",bind=127.0.0.1"; fork=""; else want=${PORT:-2323}; bind=""; fork=",fork"; fi
case $mode in
  stdio)        start_listener "$want$bind$fork" EXEC:"$work/call.sh stdio",pty,setsid,ctty,stderr ;;
  socket)       start_listener "$want$bind$fork" EXEC:"$work/socket-call.sh",nofork ;;
  connect-back) start_listener "$want$bind$fork" EXEC:"$work/back.sh",nofork ;;
  telnetd)
    if "$telnetd" --help 2>&1 | grep -q -- --exec-login; then login="-h -E $work/telnetd-call.sh"
    else login="-h -L $work/telnetd-call.sh"; fi   # netkit's in.telnetd
    start_listener "$want$bind$fork" EXEC:"$telnetd $login",nofork ;;
  pty)
    socat -d -d pty,raw,echo=0,link="$work/ttyA" pty,raw,echo=0,link="$work/ttyB" 2>>"$work/listener.log" &
    pids+=($!)
    i=0
    until [ -e "$work/ttyA" ] && [ -e "$work/ttyB" ]; do
      i=$((i + 1)); [ $i -le 50 ] || fail "socat made no pseudo-terminal pair"
      sleep 0.1
    done
    # The serial line is the door's user's to open, as a board's device would be.
    [ -z "$user" ] || [ "$user" = root ] || chown "$user" "$(readlink -f "$work/ttyA")"
    if [ "$check" = 0 ]; then
      start_listener "$want$fork" "$work/ttyB",raw,echo=0
    fi ;;
esac

if [ "$check" = 0 ]; then

  if [ "$mode" = pty ]; then
    "$work/call.sh" "$work/ttyA" </dev/null >/dev/null &
    pids+=($!)
    echo "The door runs once on $work/ttyA (the serial line); the caller's end is $work/ttyB."
    echo "Connect with:  telnet localhost $port    (or: socat -,raw,echo=0 $work/ttyB)"
  else
    echo "Marigold! ($mode) is listening. Connect with:  telnet localhost $port"
  fi
  echo "The door's directory: $door; the caller's drop file: $node/DOOR.SYS"
  echo "The door's standard error: $work/door.err; socat's: $work/listener.log"
  echo "Ctrl-C ends it and removes $work."
  wait "${pids[0]}"
  exit 0
fi

# --- --check: one call ---------------------------------------------------------------------
start=$(date +%s.%N)
mkfifo "$work/client.in"
exec 4<>"$work/client.in"
if [ "$mode" = pty ]; then
  socat - "$work/ttyB",raw,echo=0 <"$work/client.in" >"$work/client.out" 2>&1 &
  pids+=($!)
  client=$!
  "$work/call.sh" "$work/ttyA" </dev/null >/dev/null &
  pids+=($!)
else
  script -qfec "telnet 127.0.0.1 $port" /dev/null <"$work/client.in" >"$work/client.out" 2>&1 &
  pids+=($!)
  client=$!
fi
wait_for "$work/client.out" "Joe Caller" 200 "$client" || fail "the caller's name never showed"
wait_for "$work/client.out" "ENTER" 50 "$client" || fail "the ENTER prompt never showed"
printf '\r' >&4
wait_for "$work/door.rc" "" 150 || fail "the door did not end after Enter"
rc=$(cat "$work/door.rc")
[ "$rc" = 0 ] || fail "the door ended with exit code $rc"
[ "$node/DOOR.SYS" -nt "$work/before" ] || fail "the drop file was not written back"
! grep -qa "Carrier lost" "$work/screen.txt" 2>/dev/null || fail "the door saw the caller hang up instead of Enter"
end=$(date +%s.%N)
printf 'ok: %s: screen shown, Enter ended the door (exit 0), DOOR.SYS written back (%.1f s)\n' \
  "$mode" "$(awk "BEGIN { print $end - $start }")"
exit 0
