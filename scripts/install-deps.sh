#!/usr/bin/env bash
# Installs what the build, the tests and the Debian packages (dpkg-dev and file, for CPack's
# dependency lookup; lintian, to check them; socat and telnet, for the arrangement tests) need
# beyond a fresh Debian 12 machine; does nothing when everything is
# there already. zlib1g-dev has libz.a, which the statically linked programs need with
# libtelnet.a (libncurses-dev, libtelnet-dev, libseccomp-dev and g++ bring the other archives;
# libseccomp is the door's system-call filter); lld links them
# with their functions ordered (cmake/StaticPrograms.cmake).
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for pkg in g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
           libncurses-dev libtelnet-dev libseccomp-dev libfmt-dev zlib1g-dev lld tmux clang libclang-rt-14-dev dpkg-dev \
           file socat telnet lintian; do
  have "$pkg" || need+=("$pkg")
done
if ((${#need[@]})); then
  echo "Installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi
