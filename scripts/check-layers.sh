#!/usr/bin/env bash
# Checks that includes run one way between the layers:
#   platform <- kit/base <- kit/display, kit/dropfiles <- kit/core <- kit/input <- app, tools
# A file may include its own layer and any layer below it, never one above. The programs on top
# (app/, tools/, examples/) are built on the kit's public face alone, as a second door is: they
# include installed headers (include/tamarack/...) and their own, nothing else of the kit.
#
#   scripts/check-layers.sh [TREE]   TREE defaults to this repository (its files git knows);
#                                    another tree is checked whole (the script's own test)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The files of the tree matching the patterns (a * may span folders, as in git's pathspecs).
tree_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- "$@"
    return
  fi
  find . -type f | sed 's|^\./||' | sort | while IFS= read -r f; do
    for pattern in "$@"; do
      # shellcheck disable=SC2053  # the pattern is a glob
      if [[ $f == $pattern ]]; then
        echo "$f"
        break
      fi
    done
  done
}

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
done < <(tree_files 'platform/*.h' 'platform/*.cpp' 'kit/*.h' 'kit/*.cpp' 'include/*.h')

# The programs on top: an include in quotes or brackets is an installed header
# ("tamarack/...", found under include/), a file of the program's own (under app/, or its own
# folder of tools/ or examples/, or beside the file), or, in brackets, a system header.
while IFS= read -r file; do
  case "$file" in
    app/*) own=app ;;
    *) own=$(cut -d/ -f1-2 <<<"$file") ;;
  esac
  while IFS= read -r inc; do
    name=${inc:1:${#inc}-2}
    case "$name" in
      tamarack/*)
        [ -f "include/$name" ] && continue
        echo "$file includes \"$name\", which is not an installed header" >&2 ;;
      "$own"/*)
        [ -f "$name" ] && continue
        echo "$file includes \"$name\", which is not there" >&2 ;;
      *)
        [ -f "$(dirname "$file")/$name" ] && continue
        case "$inc" in
          '<'*) case "$name" in platform/* | kit/* | app/* | tools/* | tests/* | examples/*) ;;
                  *) continue ;;
                esac ;;
        esac
        echo "$file includes \"$name\", which is not installed" >&2 ;;
    esac
    status=1
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\([<"][^>"]*[>"]\).*/\1/p' "$file")
done < <(tree_files 'app/*.h' 'app/*.cpp' 'tools/*.h' 'tools/*.cpp' 'examples/*.h' 'examples/*.cpp')

if [ "$status" = 0 ]; then
  echo "layers: every include runs downward; app/, tools/ and examples/ include installed headers only"
fi
exit "$status"
