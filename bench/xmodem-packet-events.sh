#!/usr/bin/env bash
# XModem-G reception with a connected OnPacketEvent handler, MIB MiB (8) over a
# pseudo-terminal pair from our sender (xmodem-cli), the receiver as the XModem dialog sets it
# up (bench/xmodem_packet_events.cpp): a handler that only sets its labels' texts, and one that
# also keeps the user-interface thread busy 200 µs a call, as a repaint would. Prints MB/s and
# how many packet events the handler saw, the median of RUNS runs (3).
#   [BUILD=folder] [BEFORE=folder] bench/xmodem-packet-events.sh [MIB] [RUNS]
# With BEFORE, the receiver of that build folder (an earlier version, configured there) runs
# beside ours in every run and gets rows of its own, so that both meet the same load.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-8}
runs=${2:-3}
. bench/build_folder.sh
build_targets xmodem-cli xmodem-packet-events
cli=$(cd "$build" && pwd)/bin/xmodem-cli
declare -A receivers=([ours]=$(cd "$build" && pwd)/bin/xmodem-packet-events)
if [ -n "${BEFORE:-}" ]; then
  build=$BEFORE build_targets xmodem-packet-events
  receivers[before]=$(cd "$BEFORE" && pwd)/bin/xmodem-packet-events
fi
costs=(0 200)
work=$(mktemp -d)
cleanup() {
  local pids; pids=$(jobs -p)
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
bytes=$((mib * 1024 * 1024))
head -c "$bytes" /dev/urandom >in.bin

# One transfer: prints the receiver's line (ms, events, last pair, exit code).
run() {
  local receiver=$1 cost=$2 link sender line
  rm -f a b out.bin
  socat pty,raw,echo=0,link=a pty,raw,echo=0,link=b 2>/dev/null & link=$!
  while [ ! -e a ] || [ ! -e b ]; do sleep 0.05; done
  "$cli" send --port "$work/a" in.bin >/dev/null 2>&1 & sender=$!
  sleep 0.3 # the sender listens before the receiver asks
  line=$("$receiver" "$work/b" out.bin "$cost") || { echo "transfer failed: $line" >&2; exit 1; }
  wait "$sender" || { echo "sender failed" >&2; exit 1; }
  kill "$link" 2>/dev/null || true; wait "$link" 2>/dev/null || true
  cmp -s out.bin in.bin || { echo "received data differ" >&2; exit 1; }
  read -r _ _ _ _ _ packet count _ <<<"$line"
  [ "$packet" = $((bytes / 1024)) ] && [ "$count" = "$bytes" ] || { echo "last event not the end: $line" >&2; exit 1; }
  echo "$line"
}

declare -A ms events
for _ in $(seq "$runs"); do
  for cost in "${costs[@]}"; do
    for who in "${!receivers[@]}"; do
      line=$(run "${receivers[$who]}" "$cost")
      read -r _ t _ n _ <<<"$line"
      ms[$who,$cost]="${ms[$who,$cost]:-} $t"
      events[$who,$cost]="${events[$who,$cost]:-} $n"
    done
  done
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }

printf '%s MiB XModem-G from xmodem-cli to a receiver with an OnPacketEvent handler, median of %s runs\n' "$mib" "$runs"
printf '(%d blocks; events: how many the handler saw)\n' $((bytes / 1024))
printf '%-10s %12s %9s %9s\n' receiver "handler µs" MB/s events
for who in ours before; do
  [ -n "${receivers[$who]:-}" ] || continue
  for cost in "${costs[@]}"; do
    t=$(median "${ms[$who,$cost]}")
    printf '%-10s %12s %9s %9s\n' "$who" "$cost" "$(awk -v b="$bytes" -v ms="$t" 'BEGIN { printf "%.2f", b / 1e6 / (ms / 1e3) }')" \
      "$(median "${events[$who,$cost]}")"
  done
done
