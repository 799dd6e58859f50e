#!/usr/bin/env bash
# Checks that includes run one way between the layers:
#   platform <- kit/base <- kit/display, kit/dropfiles <- kit/core <- kit/input <- app, tools
# A file may include its own layer and any layer below it, never one above.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers each folder may include (besides the standard library and system headers).
allowed() {
  case "$1" in
    platform/*) echo "platform" ;;
    kit/base/*) echo "platform kit/base" ;;
    kit/display/*) echo "platform kit/base kit/display" ;;
    kit/dropfiles/*) echo "platform kit/base kit/dropfiles" ;;
    kit/core/*) echo "platform kit/base kit/display kit/dropfiles kit/core" ;;
    kit/input/*) echo "platform kit/base kit/display kit/dropfiles kit/core kit/input" ;;
    *) echo "" ;;
  esac
}

status=0
while IFS= read -r file; do
  layers=$(allowed "$file")
  [ -n "$layers" ] || continue
  while IFS= read -r inc; do
    ok=0
    for layer in $layers; do
      case "$inc" in "$layer"/*) ok=1 ;; esac
    done
    case "$inc" in
      platform/* | kit/* | app/* | tools/* | tests/* | examples/* | tamarack/*) ;;
      *) ok=1 ;;  # not one of ours
    esac
    if [ "$ok" = 0 ]; then
      echo "$file includes \"$inc\", a layer above its own" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'platform/*.h' 'platform/*.cpp' 'kit/*.h' 'kit/*.cpp')

if [ "$status" = 0 ]; then echo "layers: every include runs downward"; fi
exit "$status"
