#!/usr/bin/env bash
# Throughput and CPU cost of the serial port object over a pseudo-terminal, both ways: a
# peer writes N MiB that an OnRxChar handler takes, then the port object writes N MiB that
# the peer drains. Prints MB/s (10^6 bytes a second) each way and the port object's CPU
# seconds per MiB. Target: at least 4 MB/s each way, eight times a 5,000,000-baud line.
#   bench/port-flood.sh [MIB] [BUILD_DIR]    (default 64 and build/)
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-64}
dir=${2:-build}
[ -f "$dir/CMakeCache.txt" ] || { echo "configure first: tools/build.sh $dir"; exit 1; }
cmake --build "$dir" --target port-flood >/dev/null
"$dir/bin/port-flood" "$mib"
