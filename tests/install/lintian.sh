#!/usr/bin/env bash
# lintian on the Debian packages check-deb.sh built in the directory given: no error and no
# warning, but for those the package overrides, each with a comment above it saying why.
# Exits 77 (skip) when lintian is not installed.
set -euo pipefail
dir=$1
command -v lintian >/dev/null || { echo "skip: lintian is not installed (scripts/install-deps.sh installs it)"; exit 77; }
debs=("$dir"/*.deb)
[ -e "${debs[0]}" ] || { echo "no packages in $dir"; exit 1; }
status=0
# Bounded: lintian takes a few seconds on these packages.
out=$(timeout 240 lintian --display-level '>=warning' --show-overrides --no-tag-display-limit \
        "${debs[@]}" 2>&1) || true
echo "$out"
if grep -E '^(E|W):' <<<"$out"; then
  echo "lintian reports the errors or warnings above"
  status=1
fi
# Every override has its reason in a comment line right above it.
unpacked=$dir/lintian-unpacked
rm -rf "$unpacked"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done
for overrides in "$unpacked"/usr/share/lintian/overrides/*; do
  [ -e "$overrides" ] || continue
  awk -v f="${overrides##*/}" '
    /^#/ { reason = 1; next }
    /^[^[:space:]]/ { if (!reason) { print f ": override without a reason above it: " $0; bad = 1 } reason = 0 }
    END { exit bad }' "$overrides" || status=1
done
exit "$status"
