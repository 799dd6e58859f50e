#!/usr/bin/env bash
# Builds the Debian packages with CPack in the directory given (default build-deb/), where the
# .deb files are left: marigold (the door, tamarack-dropfile, marigold-setup, the sample door
# folder, the node wrappers, the sysops' pages), its debug symbols marigold-dbgsym and
# libtamarack-dev (the kit's headers, static libraries, CMake package, tamarack.pc, reference,
# examples and tamarack(3)). Built with Debian's compiler and linker flags (dpkg-buildflags),
# optimised and with debug information, which CPack moves into marigold-dbgsym.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:-$root/build-deb}")
"$root/scripts/install-deps.sh"
flags() { dpkg-buildflags --get "$1" 2>/dev/null || true; }
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_INSTALL_DOCDIR=share/doc/marigold -DBUILD_TESTING=OFF \
      -DTAMARACK_BUILD_BENCHMARKS=OFF -DTAMARACK_DEBIAN=ON \
      "-DCMAKE_C_FLAGS=$(flags CPPFLAGS) $(flags CFLAGS)" \
      "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)" \
      "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)" >/dev/null
cmake --build "$dir"
(cd "$dir" && cpack -G DEB)
ls "$dir"/*.deb
