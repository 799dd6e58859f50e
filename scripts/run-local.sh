#!/usr/bin/env bash
# Builds the door and the drop-file checker and runs the door locally (LOCAL) in this terminal,
# in run/: a copy of dist/ made on the first run and kept, so the tally grows from run to run.
# --fresh starts again from dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target marigold tamarack-dropfile
if [ "${1:-}" = "--fresh" ]; then
  rm -rf run
  shift
fi
[ -d run ] || cp -r dist run
cd run
status=0
../build/app/marigold LOCAL "$@" || status=$?
echo "Marigold! ended with exit code $status. The tally now reads:"
cat 'MARI!.USR'
exit "$status"
