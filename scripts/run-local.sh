#!/usr/bin/env bash
# Builds the door and runs it locally (LOCAL) in this terminal on a fresh copy of dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target marigold
rm -rf run && cp -r dist run
cd run
status=0
../build/app/marigold LOCAL "$@" || status=$?
echo "Marigold! ended with exit code $status. The tally now reads:"
cat 'MARI!.USR'
exit "$status"
