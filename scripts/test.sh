#!/usr/bin/env bash
# The one test command: installs what a fresh Debian machine lacks, builds
# the native (sanitizer) and the Windows (mingw-w64) presets and runs both
# test suites, the Windows one under Wine in a throw-away prefix.
set -euo pipefail
cd "$(dirname "$0")/.."

log() { printf '== %s\n' "$*"; }

missing=()
need_cmd() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_file() { [ -e "$1" ] || missing+=("$2"); }
need_cmd cmake cmake
need_cmd ninja ninja-build
need_cmd g++ g++
need_cmd x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need_cmd wine wine
need_file /usr/lib/wine/wine64 wine64
need_file /usr/include/gtest/gtest.h libgtest-dev
need_file /usr/include/gmock/gmock.h libgmock-dev
need_file /usr/src/googletest/CMakeLists.txt googletest
# The dialogs' tests need a display: a virtual one at 24 bits, so the pane's
# pixels read back exactly.
need_cmd xvfb-run xvfb
need_cmd xauth xauth
# The JPEG codec library codes with libjpeg-turbo; the codec tests compare
# with libtiff and libjpeg-turbo natively and with stb_image under Wine; the
# benchmarks use Google Benchmark.
need_pkg() { dpkg -s "$1" >/dev/null 2>&1 || missing+=("$1"); }
need_pkg libjpeg62-turbo-dev
need_pkg libtiff-dev
need_pkg libstb-dev
need_pkg libbenchmark-dev
# Independent readers and baselines, found through pkg-config: the page
# detectors' tests read the same pages with zxing-cpp (barcodes) and
# leptonica (text orientation); the resolution, binarisation and
# hole-detection benchmarks measure against leptonica natively.
need_cmd pkg-config pkgconf
need_pkg libzxing-dev
need_pkg libleptonica-dev
if [ ${#missing[@]} -gt 0 ]; then
  log "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

jobs=$(nproc)
status=0

log "layers"
bash scripts/check-layers.sh --self-test
bash scripts/check-layers.sh

log "configure"
cmake --preset native >/dev/null
cmake --preset windows >/dev/null

log "build native and windows"
cmake --build --preset native -j "$jobs" &
native_pid=$!
cmake --build --preset windows -j "$jobs" &
windows_pid=$!
wait $native_pid || status=1
wait $windows_pid || status=1
if [ $status -ne 0 ]; then
  log "build failed"
  exit 1
fi

log "layers of the native archives"
bash scripts/check-layers.sh --link build/native || status=1

# The closing line counts the test programs of both builds (CTest's entries:
# the native end-to-end program runs as several shards side by side), from
# each run's summary; a run that ends without one counts as one failure.
passed=0
failed=0
count_tests() {
  local summary
  summary="$(sed -n 's/.*tests passed, \([0-9][0-9]*\) tests\{0,1\} failed out of \([0-9][0-9]*\).*/\1 \2/p' "$1" | tail -n 1)"
  if [ -z "$summary" ]; then
    failed=$((failed + 1))
    return
  fi
  read -r f t <<<"$summary"
  passed=$((passed + t - f))
  failed=$((failed + f))
}
native_log="$(mktemp "${TMPDIR:-/tmp}/vyrvs-ctest.XXXXXX")"
windows_log="$(mktemp "${TMPDIR:-/tmp}/vyrvs-ctest.XXXXXX")"
tsan_build_log="$(mktemp "${TMPDIR:-/tmp}/vyrvs-tsan-build.XXXXXX")"

# The Windows tests run beside the native ones (they share nothing: a
# throw-away Wine prefix of their own, made first), their lines shown once
# they end. They run on a virtual display of 24 bits, where the dialogs'
# tests open their windows and read the pane's pixels back exactly; the
# prefix boots before it.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vyrvs-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all
# Programs that need a registry of their own run in copies of it beside it
# ("$WINEPREFIX"-name, cmake/wine-run.sh).
trap 'for prefix in "$WINEPREFIX" "$WINEPREFIX"-*; do [ -d "$prefix" ] && { WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true; }; done
      rm -rf "$WINEPREFIX" "$WINEPREFIX"-* "$native_log" "$windows_log" "$tsan_build_log"' EXIT
( (wineboot --init >/dev/null 2>&1; wineserver -w) || true
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows -j "$jobs" >"$windows_log" 2>&1) &
windows_tests=$!

# ThreadSanitizer: the whole suite once more under it (the end-to-end
# program in its shards); any report fails the run. Its build runs beside
# the native tests at a lower priority, so it takes the cores their slowest
# programs leave idle; its tests run beside the Windows ones. The 50-sheet
# batches (the short batches' code, run longer) and the memory bound of the
# end-to-end program stay with the native run: the sanitizer's own memory
# would swamp the bound.
cmake --preset native-tsan >/dev/null
nice -n 10 cmake --build --preset native-tsan -j "$jobs" >"$tsan_build_log" 2>&1 &
tsan_build=$!

log "native tests"
ctest --preset native -j "$jobs" 2>&1 | tee "$native_log" || status=1
count_tests "$native_log"

log "build native-tsan"
if wait $tsan_build; then
  tail -n 1 "$tsan_build_log"
  log "native-tsan tests"
  ctest --preset native-tsan -j "$jobs" -E '^endtoend_tests' || status=1
  GTEST_FILTER='-*50*:BoundedMemory.*' ctest --preset native-tsan -j "$jobs" -R '^endtoend_tests' || status=1
else
  cat "$tsan_build_log"
  log "native-tsan build failed"
  status=1
fi

wait $windows_tests || status=1
log "windows tests (wine)"
cat "$windows_log"
count_tests "$windows_log"

if [ $status -ne 0 ]; then
  log "tests failed"
fi
echo "$passed passed, $failed failed"
exit $status
