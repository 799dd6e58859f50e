#!/bin/sh
# Marigold! for one call on a board that listens for the door: the --line= word names where
# (--line=tcp:HOST:PORT, --line=telnet-tcp:HOST:PORT, --line=unix:PATH): ENiGMA½ (io: socket),
# WWIV (Listen Socket Port, Listen UNIX Socket).
#   node-connect.sh DROPFILE NODE --line=VALUE [WORD...]
marigold_wrapper=$(readlink -f "$0")
. "${marigold_wrapper%/*}/node-common.sh"
marigold_line=""
for marigold_word in "$@"; do
  case $marigold_word in --line=?*) marigold_line=$marigold_word ;; esac
done
[ -n "$marigold_line" ] || marigold_fail "usage: $(basename -- "$0") DROPFILE NODE --line=VALUE [WORD...]"
marigold_run "$@"
