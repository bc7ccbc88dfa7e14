#!/usr/bin/env bash
# Lists the includes that cross folders of src/ (the topic folders of
# foundation/ counted apart) and fails when they form a circle. Each folder
# may use the ones below it, never one above.
#   scripts/check-layers.sh          check, quiet on success
#   scripts/check-layers.sh --list   print every edge "from -> to" as well
set -euo pipefail
cd "$(dirname "$0")/../src"

# The layer a file or an include path belongs to: foundation/<topic>, or the
# top folder for the rest.
layer_of() {
  awk -F/ '{ if ($1 == "foundation" && NF > 2) print $1 "/" $2; else print $1 }'
}

edges=$(
  find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort | while read -r file; do
    from=$(printf '%s\n' "$file" | layer_of)
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | while read -r target; do
      [ -e "$target" ] || continue  # not a file of src/ (runtime/, include/)
      to=$(printf '%s\n' "$target" | layer_of)
      if [ "$from" != "$to" ]; then printf "%s %s\n" "$from" "$to"; fi
    done
  done | sort -u
)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "$edges" | awk 'NF == 2 { print $1 " -> " $2 }'
fi

# tsort reports a loop on standard error and fails when the edges hold one.
if ! printf '%s\n' "$edges" | tsort >/dev/null 2>/tmp/check-layers.$$; then
  echo "check-layers: the includes between folders form a circle:" >&2
  cat /tmp/check-layers.$$ >&2
  rm -f /tmp/check-layers.$$
  exit 1
fi
rm -f /tmp/check-layers.$$
