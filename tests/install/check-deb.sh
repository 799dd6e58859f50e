#!/usr/bin/env bash
# Builds the Debian packages afresh in the directory given and checks what they hold.
set -euo pipefail
dir=$1
rm -rf "$dir"
"$(dirname "$0")/../../scripts/build-deb.sh" "$dir" >"$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
status=0
expect() {  # expect PACKAGE PATH...: each path is in the package
  local deb=("$dir"/"$1"_*.deb) listing
  shift
  listing=$(dpkg-deb -c "${deb[0]}")
  for path in "$@"; do
    grep -q " \./$path\$" <<<"$listing" || { echo "${deb[0]##*/} lacks $path"; status=1; }
  done
}
expect marigold usr/bin/marigold usr/bin/tamarack-dropfile usr/share/marigold/sample/MARIGOLD.CFG \
  'usr/share/marigold/sample/mari!.scr' usr/share/doc/marigold/LICENSE usr/share/doc/marigold/README.md \
  usr/share/man/man1/marigold.1 usr/share/doc/marigold/boards/README.md
lib=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expect libtamarack-dev usr/include/tamarack/base/door.h usr/include/tamarack/platform/system.h \
  "$lib/libtamarack_platform.a" "$lib/libtamarack_input.a" "$lib/cmake/Tamarack/TamarackConfig.cmake" \
  "$lib/pkgconfig/tamarack.pc"
# The programs' shared libraries are named in the package's dependencies; programs linked
# statically (TAMARACK_STATIC_PROGRAMS) have none, and depend on libc6 alone.
depends=$(dpkg-deb -f "$dir"/marigold_*.deb Depends)
unpacked=$dir/unpacked
dpkg-deb -x "$dir"/marigold_*.deb "$unpacked"
for program in marigold tamarack-dropfile; do
  needed=$(readelf -d "$unpacked/usr/bin/$program" | grep -c '(NEEDED)' || true)
  if [ "$needed" = 0 ]; then
    want=(libc6) unwanted=(libncursesw6 libtelnet2 libseccomp2 libstdc++6)
  else
    want=(libncursesw6 libtelnet2 libseccomp2) unwanted=()
  fi
  for lib in "${want[@]}"; do
    grep -q "$lib" <<<"$depends" || { echo "marigold ($program) does not depend on $lib: $depends"; status=1; }
  done
  for lib in "${unwanted[@]}"; do
    ! grep -q "$lib" <<<"$depends" || { echo "$program is static, yet marigold depends on $lib: $depends"; status=1; }
  done
done
# The program as packaged starts.
"$unpacked/usr/bin/marigold" --version | grep -q '^marigold ' || { echo "marigold --version failed"; status=1; }
exit "$status"
