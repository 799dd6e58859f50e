#!/bin/sh
# Marigold! for one call on Talisman, which gives the script the node number only: the drop file
# is door32.sys in the node's folder under talisman-temp, a link marigold-setup makes in the door
# directory to Talisman's temp folder. The caller is on standard input and output.
#   node-talisman.sh NODE
marigold_wrapper=$(readlink -f "$0")
. "${marigold_wrapper%/*}/node-common.sh"
[ $# -ge 1 ] || marigold_fail "usage: $(basename -- "$0") NODE"
export TAMARACK_LINE=stdio
marigold_run "$MARIGOLD_DOOR/talisman-temp/$1/door32.sys" "$1"
