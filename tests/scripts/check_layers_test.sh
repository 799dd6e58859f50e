#!/usr/bin/env bash
# scripts/check-layers.sh on a small tree of its own: it reports an include running upward
# between the kit's layers, and every include of the programs on top (app/, tools/, examples/)
# that is not an installed header or the program's own file, and nothing else.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/check-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT

# put FILE LINE...: a file of the tree with these lines.
put() {
  local file=$work/$1
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}
put include/tamarack/core/door_files.h '#pragma once'
put platform/files.h '#pragma once'
put kit/input/get_key.h '#pragma once' '#include "tamarack/core/door_files.h"'
put kit/core/door_files.cpp '#include "kit/input/get_key.h"'  # reported: upward
put app/tally.h '#pragma once' '#include "tamarack/core/door_files.h"'
put app/tally.cpp '#include "app/tally.h"' '#include <string>' '#include "platform/files.h"'
put app/main.cpp '#include "app/marigold.h"'  # reported: not there
put tools/checker/checker.h '#pragma once'
put tools/checker/checker.cpp '#include "tools/checker/checker.h"' \
  '  #  include "kit/dropfiles/dispatch.h"'
put examples/hello/hello.cpp '#include "tamarack/core/door_files.h"' '#include <vector>' \
  '#include <platform/files.h>' '#include "tamarack/core/missing.h"' '#include "strings.h"'
put examples/hello/strings.h '#pragma once'

expected="kit/core/door_files.cpp includes \"kit/input/get_key.h\", a layer above its own
app/main.cpp includes \"app/marigold.h\", which is not there
app/tally.cpp includes \"platform/files.h\", which is not installed
examples/hello/hello.cpp includes \"platform/files.h\", which is not installed
examples/hello/hello.cpp includes \"tamarack/core/missing.h\", which is not an installed header
tools/checker/checker.cpp includes \"kit/dropfiles/dispatch.h\", which is not installed"
status=0
reported=$("$src/scripts/check-layers.sh" "$work" 2>&1 >/dev/null | sort) || status=$?
if [ "$status" = 0 ]; then
  echo "FAIL: the check passed a tree of wrong includes" >&2
  exit 1
fi
if [ "$reported" != "$(sort <<<"$expected")" ]; then
  echo "FAIL: reported" >&2
  echo "$reported" >&2
  echo "expected" >&2
  sort <<<"$expected" >&2
  exit 1
fi
# And the tree as it is passes.
"$src/scripts/check-layers.sh"
