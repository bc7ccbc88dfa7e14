#!/usr/bin/env bash
# Runs a Windows test program under Wine. The test script makes a throw-away
# WINEPREFIX; without one, a private prefix under the build's temp folder.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/vyrvs-wine-prefix}
exec wine "$@"
