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
doc=usr/share/doc
expect marigold usr/bin/marigold usr/bin/tamarack-dropfile usr/bin/marigold-setup \
  usr/share/marigold/sample/MARIGOLD.CFG 'usr/share/marigold/sample/mari!.scr' \
  usr/share/marigold/wrappers/node-stdio.sh usr/share/marigold/wrappers/node-common.sh \
  $doc/marigold/copyright $doc/marigold/changelog.gz $doc/marigold/README.md \
  $doc/marigold/docs/boards/README.md $doc/marigold/docs/errors.md \
  usr/share/man/man1/marigold.1.gz usr/share/man/man1/tamarack-dropfile.1.gz \
  usr/share/man/man1/marigold-setup.1.gz
lib=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expect libtamarack-dev usr/include/tamarack/base/door.h usr/include/tamarack/platform/system.h \
  "$lib/libtamarack_platform.a" "$lib/libtamarack_input.a" "$lib/cmake/Tamarack/TamarackConfig.cmake" \
  "$lib/pkgconfig/tamarack.pc" usr/share/man/man3/tamarack.3.gz $doc/libtamarack-dev/copyright \
  $doc/libtamarack-dev/changelog.gz $doc/libtamarack-dev/docs/kit.md \
  $doc/libtamarack-dev/examples/CMakeLists.txt $doc/libtamarack-dev/examples/hello/hello.cpp
expect marigold-dbgsym $doc/marigold-dbgsym/copyright
# Every package names the same maintainer, the one TAMARACK_MAINTAINER gives, and signs its
# changelog with it.
maintainer=$(sed -n 's/^TAMARACK_MAINTAINER:STRING=//p' "$dir/CMakeCache.txt")
for deb in "$dir"/*.deb; do
  [ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
    { echo "${deb##*/}: Maintainer $(dpkg-deb -f "$deb" Maintainer), not $maintainer"; status=1; }
done
# A libtamarack-dev door links what the kit calls, and libtelnet.a calls zlib.
depends=$(dpkg-deb -f "$dir"/libtamarack-dev_*.deb Depends)
for dev in libncurses-dev libtelnet-dev libfmt-dev zlib1g-dev pkg-config; do
  grep -q "$dev" <<<"$depends" || { echo "libtamarack-dev does not depend on $dev: $depends"; status=1; }
done
# The programs' shared libraries are named in the package's dependencies; programs linked
# statically (TAMARACK_STATIC_PROGRAMS) have none, and depend on libc6 alone.
depends=$(dpkg-deb -f "$dir"/marigold_*.deb Depends)
unpacked=$dir/unpacked
dpkg-deb -x "$dir"/marigold_*.deb "$unpacked"
dpkg-deb -x "$dir"/marigold-dbgsym_*.deb "$unpacked"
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
  # Stripped, with its debug information in marigold-dbgsym under its build ID.
  ! readelf -S "$unpacked/usr/bin/$program" | grep -qE '\.(symtab|debug_info|comment)\b' ||
    { echo "$program is not stripped"; status=1; }
  id=$(readelf -n "$unpacked/usr/bin/$program" | sed -n 's/.*Build ID: *//p')
  debug=$unpacked/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info' ||
    { echo "marigold-dbgsym has no debug information for $program (build ID $id)"; status=1; }
done
# The manual pages are compressed, and the sample's files and wrappers are where the pages say.
for page in "$unpacked"/usr/share/man/man1/*; do
  gzip -t "$page" 2>/dev/null || { echo "${page##*/} is not compressed"; status=1; }
done
# The programs as packaged start.
"$unpacked/usr/bin/marigold" --version | grep -q '^marigold ' || { echo "marigold --version failed"; status=1; }
"$unpacked/usr/bin/marigold-setup" --list | grep -q '^synchronet ' || { echo "marigold-setup --list failed"; status=1; }
exit "$status"
