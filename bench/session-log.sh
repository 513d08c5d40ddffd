#!/usr/bin/env bash
# The terminal window under a flood of N MiB with the session log off, logging stamped text
# and logging raw, in turns within one run; prints each one's time and CPU beside the log off.
#   [BUILD=folder] bench/session-log.sh [MIB [ROUNDS]]
# Runs in a real X server (Xvfb) when one can be started, else on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-16}
. bench/build_folder.sh
build_targets session_log_bench

if command -v Xvfb >/dev/null; then
  display=:$(( 90 + RANDOM % 100 ))
  Xvfb "$display" -screen 0 1280x1024x24 -noreset >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  sleep 1
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/bin/session_log_bench" "$mib" "${2:-9}"
else
  QT_QPA_PLATFORM=offscreen "$build/bin/session_log_bench" "$mib" "${2:-9}"
fi
