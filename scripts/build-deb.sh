#!/usr/bin/env bash
# Builds the Debian packages with CPack: marigold (the door, tamarack-dropfile, the sample door
# folder, the docs) and libtamarack-dev (the kit's headers, static libraries, CMake package and
# tamarack.pc), as a Release build in the directory given (default build-deb/), where the .deb
# files are left.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:-$root/build-deb}")
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_INSTALL_DOCDIR=share/doc/marigold -DBUILD_TESTING=OFF \
      -DTAMARACK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$dir"
(cd "$dir" && cpack -G DEB)
ls "$dir"/*.deb
