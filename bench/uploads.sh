#!/usr/bin/env bash
# Times a binary upload and a text upload without pacing over a pseudo-terminal and prints
# bytes per second for each (target: 500 kB/s, the line rate of the fastest baud rate).
#   bench/uploads.sh [BINARY_MIB] [TEXT_LINES] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${3:-build}
[ -f "$dir/CMakeCache.txt" ] || { echo "configure first: tools/build.sh $dir"; exit 1; }
cmake --build "$dir" --target uploads_bench >/dev/null
QT_QPA_PLATFORM=offscreen "$dir/bin/uploads_bench" "${1:-1}" "${2:-10000}"
