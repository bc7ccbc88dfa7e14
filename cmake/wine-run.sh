#!/usr/bin/env bash
# Runs a Windows test program under Wine. The test script makes a throw-away
# WINEPREFIX; without one, a private prefix under the build's temp folder.
#
# A program whose cases share the prefix's one registry with every other
# program (the product's program key, the log library's settings) runs in
# a prefix of its own when VYR_WINE_OWN_PREFIX names one: a copy of the
# booted prefix made on first use (its system libraries hard-linked, the
# rest copied), or a fresh one where none is booted yet.
# Shards of one program then run side by side, and beside the rest.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/vyrvs-wine-prefix}
if [ -n "${VYR_WINE_OWN_PREFIX:-}" ]; then
  own="${WINEPREFIX%/}-${VYR_WINE_OWN_PREFIX}"
  if [ ! -d "$own" ] && [ -f "$WINEPREFIX/system.reg" ]; then
    staging="$own.$$"
    cp -al "$WINEPREFIX" "$staging"
    # Only the system's libraries stay shared; the registry and every other
    # file (a few dozen) are the prefix's own from here on.
    (cd "$WINEPREFIX" && find . -type f ! -path './drive_c/windows/system32/*' \
       ! -path './drive_c/windows/syswow64/*' ! -path './drive_c/windows/winsxs/*' -print0) |
      while IFS= read -r -d '' file; do
        cp -p --remove-destination "$WINEPREFIX/$file" "$staging/$file"
      done
    mv -T "$staging" "$own" 2>/dev/null || rm -rf "$staging"
  fi
  export WINEPREFIX="$own"
fi
exec wine "$@"
