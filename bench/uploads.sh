#!/usr/bin/env bash
# Times a binary upload and a text upload without pacing over a pseudo-terminal and prints
# bytes per second for each (target: 500 kB/s, the line rate of the fastest baud rate).
#   [BUILD=folder] bench/uploads.sh [BINARY_MIB] [TEXT_LINES]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/build_folder.sh
build_targets uploads_bench
QT_QPA_PLATFORM=offscreen "$build/bin/uploads_bench" "${1:-1}" "${2:-10000}"
