#!/usr/bin/env bash
# Builds everything and starts nervaterm, with the virtual board as a port to talk to.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh build

if [ ! -x build/bin/nervaterm ]; then
  echo "nervaterm is not built yet; the converter is ready:"
  build/bin/flashimg || true
  echo
  exit 0
fi

if [ -x build/bin/virtual-board ]; then
  board_out=$(mktemp)
  build/bin/virtual-board >"$board_out" &
  board=$!
  trap 'kill $board 2>/dev/null; rm -f "$board_out"' EXIT
  for _ in $(seq 50); do
    device=$(head -n 1 "$board_out")
    [ -n "$device" ] && break
    sleep 0.1
  done
  echo "Virtual board on $device"
  export NERVATERM_PORTS="$device${NERVATERM_PORTS:+:$NERVATERM_PORTS}"
fi
build/bin/nervaterm
