#!/usr/bin/env bash
# Builds everything and starts nervaterm with the virtual board first in its port list.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh build

board_out=$(mktemp)
build/bin/virtual-board >"$board_out" &
board=$!
trap 'kill $board 2>/dev/null; rm -f "$board_out"' EXIT
device=
for _ in $(seq 50); do
  device=$(head -n 1 "$board_out")
  [ -n "$device" ] && break
  sleep 0.1
done
[ -n "$device" ] || { echo "the virtual board did not start"; exit 1; }
echo "Virtual board on $device (its log: $board_out)"
NERVATERM_PORTS="$device${NERVATERM_PORTS:+:$NERVATERM_PORTS}" build/bin/nervaterm
