#!/bin/sh
# Marigold! for one call whose caller is on the inherited socket FD, carrying the caller's bytes
# with telnet already removed, for a drop file that names no socket: Synchronet (I/O Method
# Socket) with DOOR.SYS, FD from %H.
#   node-fd.sh DROPFILE NODE FD [WORD...]
marigold_wrapper=$(readlink -f "$0")
. "${marigold_wrapper%/*}/node-common.sh"
[ $# -ge 3 ] || marigold_fail "usage: $(basename -- "$0") DROPFILE NODE FD [WORD...]"
marigold_args_drop=$1 marigold_args_node=$2
export TAMARACK_LINE="fd:$3"
shift 3
marigold_run "$marigold_args_drop" "$marigold_args_node" "$@"
