#!/usr/bin/env bash
# Throughput and CPU cost of the serial port object over a pseudo-terminal, both ways: a
# peer writes N MiB that an OnRxChar handler takes, then the port object writes N MiB that
# the peer drains. Prints MB/s (10^6 bytes a second) each way and the port object's CPU
# seconds per MiB. Target: at least 4 MB/s each way, eight times a 5,000,000-baud line.
#   [BUILD=folder] bench/port-flood.sh [MIB]    (default 64)
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-64}
. bench/build_folder.sh
build_targets port-flood
"$build/bin/port-flood" "$mib"
