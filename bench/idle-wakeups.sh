#!/usr/bin/env bash
# Idle wake-ups beside CuteCom: each program started with no port open in an X server of its
# own (Xvfb with openbox), left to settle, then the context switches of all its threads
# (voluntary and involuntary, from /proc/PID/task/*/status) counted over SECONDS seconds.
# Each is measured twice: as started, its window in front (nervaterm's terminal then has the
# focus; its caret blinks for the first 10 s, as after any input, so the count starts after
# 12 s), and with another window (an xterm) in front of it. Prints
# wake-ups a second for each, the programs taking turns over ROUNDS rounds, and the medians
# (goal for nervaterm: at most 2 a second). Installs cutecom, the peer, and xterm when missing.
#   [BUILD=folder] bench/idle-wakeups.sh [SECONDS [ROUNDS]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
rounds=${2:-3}
. bench/build_folder.sh
. bench/bench_packages.sh
need_packages cutecom xterm
build_targets nervaterm
. bench/x_server.sh
# Both start with settings of their own, so that neither opens a port.
export HOME=$work XDG_CONFIG_HOME=$work/config
mkdir -p "$work/config"
cp "$build/bin/nervaterm" "$work/nervaterm"

switches() { # the context switches of every thread of process $1 so far
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

# Wake-ups a second of the program started by "${@:2}" once it has been idle for 12 seconds;
# with $1 "behind", an xterm comes in front of it first.
idle_rate() {
  local where=$1; shift
  "$@" >/dev/null 2>&1 &
  local pid=$! cover=
  sleep 12
  if [ "$where" = behind ]; then
    xterm >/dev/null 2>&1 &
    cover=$!
    sleep 2
  fi
  local before after
  before=$(switches "$pid")
  sleep "$seconds"
  after=$(switches "$pid")
  kill "$pid" $cover 2>/dev/null || true
  wait "$pid" $cover 2>/dev/null || true
  awk -v a="$before" -v b="$after" -v s="$seconds" 'BEGIN { printf "%.1f\n", (b - a) / s }'
}

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for where in front behind; do
  for _ in $(seq "$rounds"); do
    idle_rate "$where" "$work/nervaterm" >>"$work/ours.$where"
    idle_rate "$where" cutecom >>"$work/cutecom.$where"
  done
  printf 'idle wake-ups a second over %s s, no port open, window %s: nervaterm %s (median %s), cutecom %s (median %s)\n' \
    "$seconds" "$where" "$(paste -sd' ' "$work/ours.$where")" "$(median "$work/ours.$where")" \
    "$(paste -sd' ' "$work/cutecom.$where")" "$(median "$work/cutecom.$where")"
done
