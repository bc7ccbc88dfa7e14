#!/usr/bin/env bash
# The demo: the sample sheets scanned in three batches through the product,
# as a scanner driver scans them, into a folder of page files.
#
#   scripts/demo.sh [folder]        (default: demo-out/)
#
# On a fresh Debian machine it first installs what is missing, then builds
# the optimised preset (native-release) and runs the host double against
# the scanner simulator: a duplex colour batch coded as JPEG, a gray batch
# as BMP, and a black-and-white batch (binarised by the scanner's own text
# enhancement) as TIFF G4. It prints one line per page as the page
# arrives (sheet, side, size, bytes on disk, file) and a summary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-demo-out}"

log() { printf '== %s\n' "$*"; }

missing=()
need_cmd() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_pkg() { dpkg -s "$1" >/dev/null 2>&1 || missing+=("$1"); }
need_cmd cmake cmake
need_cmd ninja ninja-build
need_cmd g++ g++
# The JPEG codec library codes with libjpeg-turbo; the host double reads
# own page images with stb_image and libtiff; the optimised preset also
# configures the tests and the benchmarks.
need_pkg libjpeg62-turbo-dev
need_pkg libtiff-dev
need_pkg libstb-dev
need_pkg libgtest-dev
need_pkg libgmock-dev
need_pkg libbenchmark-dev
# Independent readers and baselines, found through pkg-config: the page
# detectors' tests read the same pages with zxing-cpp (barcodes) and
# leptonica (text orientation); the resolution and hole-detection
# benchmarks measure against leptonica natively.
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

log "building native-release"
(cd "$root" && cmake --preset native-release >/dev/null && cmake --build --preset native-release --target vyrhost >/dev/null)
host="$root/build/native-release/bin/vyrhost"

mkdir -p "$out"
# The host double runs the product on a private settings store of its own;
# the batches' reports are kept here for the summary.
reports="$(mktemp -d "${TMPDIR:-/tmp}/vyrvs-demo.XXXXXX")"
trap 'rm -rf "$reports"' EXIT

pages=0
bytes=0
sheets=0
seconds=0
scan() {
  local name="$1"
  shift
  log "batch $name: $*"
  local report="$reports/$name.txt"
  # Each page's line as the page arrives:
  # page <sheet> <side> <size> <bits> <bytes> bytes <file>
  "$host" scan --out "$out" --name "$name" "$@" | tee "$report" |
    awk '$1 == "page" { printf "  sheet %-3s %-5s %-11s %-7s %10s bytes  %s\n", $2, $3, $4, $5, $6, $8; fflush() }' || {
    echo "demo: the $name batch failed" >&2
    exit 1
  }
  local line
  line="$(grep '^batch ' "$report")"
  read -r _ p _ b _ s _ _ _ <<<"$line"
  local sides=1
  case " $* " in *" duplex "*) sides=2 ;; esac
  pages=$((pages + p))
  bytes=$((bytes + b))
  sheets=$((sheets + p / sides))
  seconds="$(awk -v a="$seconds" -v b="$s" 'BEGIN { printf "%.2f", a + b }')"
}

scan colour-jpeg duplex color jpeg quality=75 sheets=3
scan gray-bmp simplex gray none sheets=3
scan bw-g4 simplex scanner-bw g4 sheets=3

rate="$(awk -v n="$sheets" -v s="$seconds" 'BEGIN { printf "%.2f", (s > 0 ? n / s : 0) }')"
log "summary: $pages pages, $bytes bytes, $seconds s, $rate sheets/s, files in $out/"
