#!/usr/bin/env bash
# Floods the running terminal window with N MiB of received text through a pseudo-terminal
# and prints MB/s absorbed and displayed and CPU seconds per MiB: the designed display on
# plain 78-character lines, then the ANSI terminal mode on the same lines and on a firmware
# log with a colour at every line's start (goal: the coloured log in the ANSI mode takes at
# most 1.5 times the designed display's time on the plain lines, and no more than xterm's).
#   [BUILD=folder] bench/rx-flood.sh [MIB]
# Runs in a real X server (Xvfb) when one can be started, else on the offscreen platform.
# Beside it, when xterm is installed and there is an X server: xterm (80x24, as nervaterm's
# ANSI screen here) runs `cat` on the same coloured log; its time is from its start to its
# end, less the time of an xterm that runs `true` (start and end alone, best of 3). xterm
# reads everything its child wrote before it ends, so the figure covers taking in the
# whole stream, as nervaterm's "displayed" does.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-16}
. bench/build_folder.sh
build_targets rx_flood_bench
bench=$build/bin/rx_flood_bench

runs() {
  "$bench" "$mib" --stream plain
  "$bench" "$mib" --ansi --stream plain
  "$bench" "$mib" --ansi --stream coloured | tee "$work/ansi-coloured"
}

seconds_of() { # COMMAND...: wall seconds it took
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))e-6
}

peer_xterm() {
  command -v xterm >/dev/null || { echo "xterm: not installed, left out"; return; }
  "$bench" "$mib" --stream coloured --save "$work/coloured.log"
  local alone best=
  for _ in 1 2 3; do
    alone=$(seconds_of xterm -geometry 80x24 -e true)
    best=$(awk -v a="$alone" -v b="${best:-$alone}" 'BEGIN { print a < b ? a : b }')
  done
  local whole
  whole=$(seconds_of xterm -geometry 80x24 -e cat "$work/coloured.log")
  local ours
  ours=$(sed -n 's/.*(\([0-9.]*\) s).*/\1/p' "$work/ansi-coloured")
  awk -v w="$whole" -v a="$best" -v m="$mib" -v o="$ours" 'BEGIN {
    s = w - a
    printf "xterm      cat      coloured %d MiB: displayed %7.2f MB/s (%.3f s; %.3f s with its start and end)\n", m, m * 1.048576 / s, s, w
    printf "ratio nervaterm ANSI coloured / xterm: %.3f (goal: <= 1)\n", o / s }'
}

work=$(mktemp -d)
if command -v Xvfb >/dev/null; then
  display=:$(( 90 + RANDOM % 100 ))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
  sleep 1
  export DISPLAY=$display QT_QPA_PLATFORM=xcb
  runs | tee "$work/runs"
  peer_xterm
else
  trap 'rm -rf "$work"' EXIT
  export QT_QPA_PLATFORM=offscreen
  runs | tee "$work/runs"
fi
time_of() { sed -n "s/.*$1.*(\\([0-9.]*\\) s).*/\\1/p" "$work/runs"; }
awk -v d="$(time_of 'designed plain')" -v a="$(time_of 'ANSI *coloured')" \
  'BEGIN { printf "ratio ANSI coloured / designed plain, time to display: %.3f (goal: <= 1.5)\n", a / d }'
