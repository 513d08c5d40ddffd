#!/usr/bin/env bash
# XModem through a relay that drops, corrupts or doubles bytes at a rate per byte, as the
# noisy-line tests do: our ends with each other, with lrzsz (our sender to rx, sx to our
# receiver) and, beside them, lrzsz at both ends through the same relay with the same seeds.
# lrzsz does not stream: in mode g its rows run its 1K mode (sx -k, rx -c). Prints, for each
# mode, rate and pairing, the transfers that delivered the exact bytes out of those run and
# their mean time (every run, failed ones included), over the three faults and RUNS seeds each.
#   [BUILD=folder] [JOBS=6] bench/xmodem-noisy.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-4}
jobs=${JOBS:-6}
. bench/build_folder.sh
build_targets xmodem-noisy-run
run=$(cd "$build" && pwd)/bin/xmodem-noisy-run
export QT_QPA_PLATFORM=offscreen

cells() {
  for mode in checksum 1k g; do
    for rate in 1e-4 1e-3; do
      for pairing in ours to-rx from-sx lrzsz; do
        [ "$pairing" = to-rx ] && [ "$mode" = g ] && continue # rx cannot ask with G
        for fault in drop corrupt double; do
          for seed in $(seq 1 "$runs"); do
            echo "$pairing $mode $fault $rate $((seed * 7919 + ${#fault}))"
          done
        done
      done
    done
  done
}

cells | xargs -P "$jobs" -L 1 sh -c 'echo "$0 $1 $3 $(timeout 300 '"$run"' "$0" "$1" "$2" "$3" "$4" || echo failed 300000)"' |
  awk '
    { key = $2 " " $3 " " $1; n[key]++; if ($4 == "delivered") ok[key]++; ms[key] += $5 }
    END {
      printf "%-9s %-6s %-8s %10s %10s\n", "mode", "rate", "pairing", "delivered", "mean ms"
      for (key in n) {
        split(key, k, " ")
        printf "%-9s %-6s %-8s %6d/%-3d %10.0f\n", k[1], k[2], k[3], ok[key], n[key], ms[key] / n[key]
      }
    }' | (read -r header; echo "$header"; sort -k1,1 -k2,2 -k3,3)
