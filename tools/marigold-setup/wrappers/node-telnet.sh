#!/bin/sh
# Marigold! for one call whose caller is on the socket line 2 of DOOR32.SYS names, carrying the
# caller's own telnet: WWIV (DOOR32 (Socket)), Maximus-NG (xtern_door32).
#   node-telnet.sh DROPFILE NODE [WORD...]
marigold_wrapper=$(readlink -f "$0")
. "${marigold_wrapper%/*}/node-common.sh"
export TAMARACK_HANDLE=telnet
marigold_run "$@"
