#!/usr/bin/env bash
# Checks that includes run one way between the layers:
#   platform <- kit/base <- kit/display, kit/dropfiles <- kit/core <- kit/input <- app, tools
# A file may include its own layer and any layer below it, never one above.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layer of a file or an include: the public headers of a layer (include/tamarack/<layer>/,
# included as "tamarack/<layer>/...") belong to it as its folder does.
layer() {
  case "$1" in
    platform/* | include/tamarack/platform/* | tamarack/platform/*) echo platform ;;
    kit/base/* | include/tamarack/base/* | tamarack/base/*) echo kit/base ;;
    kit/display/* | include/tamarack/display/* | tamarack/display/*) echo kit/display ;;
    kit/dropfiles/* | include/tamarack/dropfiles/* | tamarack/dropfiles/*) echo kit/dropfiles ;;
    kit/core/* | include/tamarack/core/* | tamarack/core/*) echo kit/core ;;
    kit/input/* | include/tamarack/input/* | tamarack/input/*) echo kit/input ;;
    app/* | tools/* | tests/* | examples/*) echo top ;;
    *) echo "" ;;
  esac
}

# The layers each layer may include (besides the standard library and system headers).
allowed() {
  case "$1" in
    platform) echo "platform" ;;
    kit/base) echo "platform kit/base" ;;
    kit/display) echo "platform kit/base kit/display" ;;
    kit/dropfiles) echo "platform kit/base kit/dropfiles" ;;
    kit/core) echo "platform kit/base kit/display kit/dropfiles kit/core" ;;
    kit/input) echo "platform kit/base kit/display kit/dropfiles kit/core kit/input" ;;
    *) echo "" ;;
  esac
}

status=0
while IFS= read -r file; do
  layers=$(allowed "$(layer "$file")")
  [ -n "$layers" ] || continue
  public=0
  case "$file" in include/*) public=1 ;; esac
  while IFS= read -r inc; do
    own=$(layer "$inc")
    [ -n "$own" ] || continue  # not one of ours
    ok=0
    for l in $layers; do
      [ "$own" = "$l" ] && ok=1
    done
    if [ "$ok" = 0 ]; then
      echo "$file includes \"$inc\", a layer above its own" >&2
      status=1
    fi
    # A public header includes only public headers: the installed package has no others.
    case "$inc" in
      tamarack/*) ;;
      *) if [ "$public" = 1 ]; then
           echo "$file is public but includes the internal \"$inc\"" >&2
           status=1
         fi ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'platform/*.h' 'platform/*.cpp' 'kit/*.h' 'kit/*.cpp' 'include/*.h')

if [ "$status" = 0 ]; then echo "layers: every include runs downward"; fi
exit "$status"
