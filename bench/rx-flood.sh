#!/usr/bin/env bash
# Floods the running terminal window with N MiB of received text through a pseudo-terminal
# and prints MB/s absorbed and displayed and CPU seconds per MiB.
#   [BUILD=folder] bench/rx-flood.sh [MIB]
# Runs in a real X server (Xvfb) when one can be started, else on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-16}
. bench/build_folder.sh
build_targets rx_flood_bench

if command -v Xvfb >/dev/null; then
  display=:$(( 90 + RANDOM % 100 ))
  Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  sleep 1
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/bin/rx_flood_bench" "$mib"
else
  QT_QPA_PLATFORM=offscreen "$build/bin/rx_flood_bench" "$mib"
fi
