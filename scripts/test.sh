#!/usr/bin/env bash
# Builds everything and runs the whole test suite. With --sanitize, the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-layers.sh
scripts/check-named-calls.sh
dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMARACK_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DTAMARACK_WERROR=ON -DTAMARACK_SANITIZE=ON -DTAMARACK_BENCH=OFF)
fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir"
cd "$dir"
ctest --output-on-failure -j"$(nproc)" --timeout 600
