#!/usr/bin/env bash
# The layers of src/: each folder library is built on the folders listed
# before it in src/CMakeLists.txt (VYR_FOLDERS) and never on one after it,
# in its includes and in its symbols. The topic folders of foundation/ may
# not form a circle among themselves, and the run-time libraries of
# runtime/ include nothing of src/ but platform/.
#
#   scripts/check-layers.sh               the includes; quiet on success
#   scripts/check-layers.sh --list        the includes, printing every edge
#   scripts/check-layers.sh --link BUILD  the includes, then the symbols of
#                                         the folder archives BUILD/lib/libvyr_<folder>.a
#   scripts/check-layers.sh --self-test   plants an upward include and an
#                                         upward call in a scratch tree and
#                                         shows that both checks fail on them
#                                         and pass without them
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# ---------------------------------------------------------------- the order

# The folders bottom to top, from VYR_FOLDERS in <tree>/src/CMakeLists.txt.
folder_order() {
  awk '/set\(VYR_FOLDERS/ { on = 1 } on { print } on && /\)/ { exit }' "$1/src/CMakeLists.txt" |
    sed 's/set(VYR_FOLDERS//; s/)//' | tr -s ' \t' '\n' | sed '/^$/d'
}

# ---------------------------------------------------------------- includes

# Every include between files of src/ as "from-file target", the target a
# path below src/ that exists.
include_edges() {
  local src="$1/src"
  (cd "$src" && find . \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort | while read -r file; do
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | while read -r target; do
      if [ -e "$target" ]; then printf '%s %s\n' "$file" "$target"; fi
    done
  done)
}

# Fails (1) on an include that climbs the order, on a circle between the
# topic folders of foundation/, and on a run-time library including src/.
check_includes() {
  local tree="$1" list="${2:-}" failed=0
  local order
  order=$(folder_order "$tree")
  local edges
  edges=$(include_edges "$tree")
  if [ -n "$list" ]; then
    printf '%s\n' "$edges" | awk 'NF == 2 {
      n = split($1, a, "/"); m = split($2, b, "/");
      from = a[1]; to = b[1];
      if (from == "foundation" && n > 2) from = from "/" a[2];
      if (to == "foundation" && m > 2) to = to "/" b[2];
      if (from != to) print from " -> " to }' | sort -u
  fi
  # Each include between two top folders goes down the order.
  local upward
  upward=$(printf '%s\n' "$edges" | awk -v order="$(printf '%s ' $order)" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
    NF == 2 {
      split($1, a, "/"); split($2, b, "/");
      if (a[1] == b[1]) next;
      if (!(a[1] in rank)) { print "folder " a[1] " is not in VYR_FOLDERS (" $1 ")"; next }
      if (!(b[1] in rank)) { print "folder " b[1] " is not in VYR_FOLDERS (" $1 " includes " $2 ")"; next }
      if (rank[b[1]] > rank[a[1]]) print a[1] " includes " b[1] ", which is above it: " $1 " includes " $2
    }')
  if [ -n "$upward" ]; then
    echo "check-layers: includes that climb the folder order ($(printf '%s ' $order)):" >&2
    printf '%s\n' "$upward" | sed 's/^/  /' >&2
    failed=1
  fi
  # The topic folders of foundation/ form no circle.
  local topics loop
  topics=$(printf '%s\n' "$edges" | awk 'NF == 2 {
      n = split($1, a, "/"); m = split($2, b, "/");
      if (a[1] != "foundation" || b[1] != "foundation" || n < 3 || m < 3 || a[2] == b[2]) next;
      print a[2] " " b[2] }' | sort -u)
  if [ -n "$topics" ] && ! loop=$(printf '%s\n' "$topics" | tsort 2>&1 >/dev/null); then
    echo "check-layers: the topic folders of foundation/ form a circle:" >&2
    printf '%s\n' "$loop" >&2
    failed=1
  fi
  # The run-time libraries stand apart from the product.
  local runtime=""
  if [ -d "$tree/runtime" ]; then
    runtime=$(cd "$tree/runtime" && find . \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort |
      while read -r file; do
        sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | while read -r target; do
          case "$target" in platform/*) continue ;; esac
          # An if, not an &&: a loop whose last include lies outside src/
          # would otherwise end false and stop the script (set -e).
          if [ -e "$tree/src/$target" ]; then printf 'runtime/%s includes %s\n' "$file" "$target"; fi
        done
      done)
  fi
  if [ -n "$runtime" ]; then
    echo "check-layers: run-time libraries include files of src/ other than platform/:" >&2
    printf '%s\n' "$runtime" | sed 's/^/  /' >&2
    failed=1
  fi
  return $failed
}

# ---------------------------------------------------------------- symbols

# Fails (1) when a folder archive needs a symbol that only folders above it
# define. An inline function or a template may be defined in several
# archives; the use is sound when one of them lies below the user.
check_links() {
  local tree="$1" libdir="$2" order
  order=$(folder_order "$tree")
  local table
  table=$(mktemp)
  local folder archive
  for folder in $order; do
    archive="$libdir/libvyr_$folder.a"
    [ -f "$archive" ] || continue  # a folder without sources has no archive
    nm -g -P --defined-only "$archive" 2>/dev/null | awk -v f="$folder" 'NF >= 2 && $1 !~ /:$/ { print "D " f " " $1 }'
    nm -g -P -u "$archive" 2>/dev/null | awk -v f="$folder" 'NF >= 2 && $1 !~ /:$/ { print "U " f " " $1 }'
  done >"$table"
  local climbing
  climbing=$(sort -u "$table" | awk -v order="$(printf '%s ' $order)" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
    $1 == "D" { definers[$3] = definers[$3] " " $2; next }
    $1 == "U" { users[++count] = $2 " " $3 }
    END {
      for (i = 1; i <= count; i++) {
        split(users[i], u, " "); user = u[1]; symbol = u[2];
        if (!(symbol in definers)) continue;  # the C++ library, the system
        m = split(definers[symbol], d, " "); below = 0; above = "";
        for (j = 1; j <= m; j++) {
          if (d[j] == user || rank[d[j]] < rank[user]) below = 1; else above = d[j];
        }
        if (!below) print symbol " " user " " above
      }
    }')
  rm -f "$table"
  if [ -n "$climbing" ]; then
    echo "check-layers: folder libraries that call what only a folder above them defines:" >&2
    printf '%s\n' "$climbing" | while read -r symbol user above; do
      printf '  %s uses %s, defined by %s above it\n' "$user" "$(printf '%s' "$symbol" | c++filt)" "$above" >&2
    done
    return 1
  fi
  return 0
}

# ---------------------------------------------------------------- self-test

# A scratch tree of two folders, low below high: sound as made, and each
# check fails once an upward use is planted.
self_test() {
  local scratch
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' RETURN
  mkdir -p "$scratch/src/low" "$scratch/src/high" "$scratch/lib"
  printf 'set(VYR_FOLDERS low\n                high)\n' >"$scratch/src/CMakeLists.txt"
  printf 'int LowValue();\n' >"$scratch/src/low/Low.h"
  printf '#include "low/Low.h"\nint LowValue() { return 1; }\n' >"$scratch/src/low/Low.cpp"
  printf 'int HighValue();\n' >"$scratch/src/high/High.h"
  printf '#include "high/High.h"\n#include "low/Low.h"\nint HighValue() { return LowValue() + 1; }\n' \
    >"$scratch/src/high/High.cpp"
  build_archives() {
    local folder
    for folder in low high; do
      rm -f "$scratch/lib/libvyr_$folder.a"
      c++ -c -I"$scratch/src" "$scratch/src/$folder/"*.cpp -o "$scratch/$folder.o"
      ar rcs "$scratch/lib/libvyr_$folder.a" "$scratch/$folder.o"
    done
  }
  expect() {
    local want="$1" what="$2"
    shift 2
    if "$@" 2>"$scratch/said"; then got=pass; else got=fail; fi
    if [ "$got" != "$want" ]; then
      echo "check-layers --self-test: $what: expected $want, got $got" >&2
      cat "$scratch/said" >&2
      exit 1
    fi
    if [ "$want" = fail ] && ! grep -q "${EXPECT_TEXT:-}" "$scratch/said"; then
      echo "check-layers --self-test: $what: the report does not name '${EXPECT_TEXT:-}':" >&2
      cat "$scratch/said" >&2
      exit 1
    fi
  }
  build_archives
  expect pass "a sound stack, includes" check_includes "$scratch"
  expect pass "a sound stack, symbols" check_links "$scratch" "$scratch/lib"
  # The low folder includes the high one's header.
  printf '#include "high/High.h"\n' >>"$scratch/src/low/Low.h"
  EXPECT_TEXT="low includes high" expect fail "an upward include" check_includes "$scratch"
  printf 'int LowValue();\n' >"$scratch/src/low/Low.h"
  # The low folder calls a function only the high folder defines, declared
  # on its own (no include shows it).
  printf '#include "low/Low.h"\nint HighValue();\nint LowValue() { return HighValue() - 1; }\n' \
    >"$scratch/src/low/Low.cpp"
  build_archives
  expect pass "an upward call hidden from the includes" check_includes "$scratch"
  EXPECT_TEXT="low uses HighValue(), defined by high" expect fail "an upward call" check_links "$scratch" \
    "$scratch/lib"
  echo "check-layers --self-test: passed (an upward include and an upward call are both refused)"
}

# ---------------------------------------------------------------- main

case "${1:-}" in
  --self-test)
    self_test
    ;;
  --list)
    check_includes "$root" list
    ;;
  --link)
    [ -n "${2:-}" ] || { echo "usage: $0 --link BUILD" >&2; exit 2; }
    check_includes "$root"
    [ -d "$2/lib" ] || { echo "check-layers: no folder archives in $2/lib" >&2; exit 2; }
    check_links "$root" "$2/lib"
    ;;
  "")
    check_includes "$root"
    ;;
  *)
    echo "usage: $0 [--list | --link BUILD | --self-test]" >&2
    exit 2
    ;;
esac
