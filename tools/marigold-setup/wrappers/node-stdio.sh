#!/bin/sh
# Marigold! for one call whose caller is on standard input and output, whatever the drop file's
# handle line says: Synchronet (I/O Method Standard), ENiGMA½ (io: stdio), WWIV (STDIO),
# Mystic, MBSE, Maximus-NG (xtern_run).
#   node-stdio.sh DROPFILE NODE [WORD...]
marigold_wrapper=$(readlink -f "$0")
. "${marigold_wrapper%/*}/node-common.sh"
export TAMARACK_LINE=stdio
marigold_run "$@"
