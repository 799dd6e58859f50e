#!/bin/sh
# Marigold! for one call whose caller is on the socket line 2 of DOOR32.SYS names, carrying the
# caller's bytes with telnet already removed: Synchronet (I/O Method Socket).
#   node-socket.sh DROPFILE NODE [WORD...]
marigold_wrapper=$(readlink -f "$0")
. "${marigold_wrapper%/*}/node-common.sh"
export TAMARACK_HANDLE=raw
marigold_run "$@"
