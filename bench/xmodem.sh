#!/usr/bin/env bash
# XModem throughput over pseudo-terminals, 8 MiB in each mode: our sender (xmodem-cli) to
# lrzsz rx, lrzsz sx to our receiver, and beside them lrzsz sx to lrzsz rx; YMODEM likewise,
# in 1K blocks (our sender to rb, sb -k to our receiver, sb -k to rb), and its figures beside
# our XModem-1K's in the same run (target: within 5%). lrzsz does not
# stream, so for XModem-G our sender streams to our receiver (with a receive buffer for the
# whole file, and with the default one, as the XModem dialog has it) and lrzsz's 1K mode is
# the reference. Prints MB/s and the ratio of ours to lrzsz's (target >= 1.0). Beside them runs
# xmodem-floor, the least an end can do (a blocking read for every answer and nothing else):
# how near a figure is to it tells what is left to gain on our side of the wiring.
#   [BUILD=folder] [BEFORE=folder] bench/xmodem.sh [MIB] [RUNS]
# Each figure is the median of RUNS runs (3). With BEFORE, the xmodem-cli of that build folder
# (an earlier version, configured there) runs beside ours in every run and gets rows of its
# own, so that a change is measured against the same load on a shared machine.
#
# Wiring: socat joins two pseudo-terminals a and b; lrzsz runs behind a second socat with
# EXEC, so that its standard input and output are not a terminal (its flushes then drop
# nothing). That socat ends as soon as lrzsz has ended (-t 0): by default it lingers half a
# second, which would be counted whenever sx is the sender. The side that waits (the sender, or lrzsz rx, which asks at once) is started
# first; the clock runs from the start of the other side until the sender has its last ACK
# (so a receiver's wait before it exits does not count): for lrzsz its exit, for ours its
# "Transfer ended." line.
# rx waits for a second of silence after EOT before it ACKs; that second is in every figure
# with rx as the receiver. rb waits so too, and a second more before each request for the
# next file (the batch's end included); it is started first for every sender, as it asks only
# after a second of its own. Our receiver does not wait so, so its figure is compared with sx to
# rx less rx's fixed cost: a one-block transfer from sx to rx, measured in the same run. As
# that second is in both send figures too, the send ratio is also shown with it taken off both.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-8}
runs=${2:-3}
. bench/build_folder.sh
build_targets xmodem-cli xmodem-floor
cli=$(cd "$build" && pwd)/bin/xmodem-cli
floor=$(cd "$build" && pwd)/bin/xmodem-floor
declare -A clis=([ours]=$cli)
if [ -n "${BEFORE:-}" ]; then
  build=$BEFORE build_targets xmodem-cli
  clis[before]=$(cd "$BEFORE" && pwd)/bin/xmodem-cli
fi
work=$(mktemp -d)
cleanup() {
  local pids; pids=$(jobs -p)
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
head -c $((mib * 1024 * 1024)) /dev/urandom >in.bin
head -c 128 /dev/urandom >one.bin
mkdir -p rb ours
bytes=$((mib * 1024 * 1024))

# Joins fresh pseudo-terminals $work/a and $work/b.
link() {
  rm -f a b
  socat pty,raw,echo=0,link=a pty,raw,echo=0,link=b 2>/dev/null &
  linkpid=$!
  while [ ! -e a ] || [ ! -e b ]; do sleep 0.05; done
}
unlink_pair() { kill "$linkpid" 2>/dev/null || true; wait "$linkpid" 2>/dev/null || true; }
lrzsz_on() { socat -t 0 "FILE:$1,raw,echo=0" "EXEC:$2" 2>/dev/null; }
export -f lrzsz_on
now() { date +%s%N; }
# Our sender's end is its "Transfer ended." line: after it the program closes its port, which
# pauses 300 ms as every close of the port object does, and that is no part of the transfer.
stamp_end() { while read -r line; do [ "$line" != "Transfer ended." ] || now >"$work/ended"; done; }
export -f now stamp_end
export work

# run SENDER RECEIVER FIRST: starts the FIRST of the two (sender or receiver), then the
# other; prints the nanoseconds from the second start to the sender's end.
run() {
  local sender=$1 receiver=$2 first=$3 t0 t1 spid rpid
  link
  if [ "$first" = sender ]; then
    bash -c "$sender" >/dev/null 2>&1 & spid=$!
    sleep 0.5
    t0=$(now)
    bash -c "$receiver" >/dev/null 2>&1 & rpid=$!
  else
    bash -c "$receiver" >/dev/null 2>&1 & rpid=$!
    sleep 0.5
    t0=$(now)
    bash -c "$sender" >/dev/null 2>&1 & spid=$!
  fi
  wait "$spid"
  t1=$(now)
  if [ -s "$work/ended" ]; then t1=$(<"$work/ended"); rm -f "$work/ended"; fi
  wait "$rpid"
  unlink_pair
  echo $((t1 - t0))
}

check() {
  local got; got=$(head -c "$bytes" "$1" | cmp -s - in.bin && echo ok || echo BAD)
  [ "$got" = ok ] || { echo "received data differ in $1"; exit 1; }
  rm -f "$1"
}
# A YMODEM file comes cut to its size.
check_exact() { cmp -s "$1" in.bin || { echo "received file differs: $1"; exit 1; }; rm -f "$1"; }

mbps() { awk -v b="$bytes" -v ns="$1" 'BEGIN { printf "%.2f", b / 1e6 / (ns / 1e9) }'; }
less() { echo $(($1 - $2)); }
ratio() { awk -v ours="$1" -v ref="$2" 'BEGIN { printf "%.2f", ref / ours }'; }

declare -A ns
# Appends one run's nanoseconds to the figures of `key`.
record() { ns[$1]="${ns[$1]:-} $2"; }
median() { tr ' ' '\n' <<<"${ns[$1]}" | grep . | sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }

for _ in $(seq "$runs"); do
  for mode in xmodem 1k; do
    if [ "$mode" = xmodem ]; then rxopt="-b"; sxopt=""; else rxopt="-c -b"; sxopt="-k"; fi
    for who in "${!clis[@]}"; do
      c=${clis[$who]}
      # Our sender purges its port as it starts, so it listens before rx asks.
      record "$mode,$who,to_rx" "$(run "$c send --port $work/a in.bin | stamp_end" "lrzsz_on b 'rx $rxopt out.bin'" sender)"
      check out.bin
      record "$mode,$who,from_sx" "$(run "lrzsz_on a 'sx $sxopt in.bin'" "$c receive --port $work/b --protocol $mode out.bin" sender)"
      check out.bin
    done
    # The yardstick: the least an end can do on this wiring (bench/xmodem_floor.cpp).
    floor_size=""; [ "$mode" = xmodem ] || floor_size=1k
    record "$mode,floor,to_rx" "$(run "$floor send $work/a in.bin $floor_size" "lrzsz_on b 'rx $rxopt out.bin'" sender)"
    check out.bin
    record "$mode,floor,from_sx" "$(run "lrzsz_on a 'sx $sxopt in.bin'" "$floor receive $work/b out.bin" sender)"
    check out.bin
    record "$mode,sx_to_rx" "$(run "lrzsz_on a 'sx $sxopt in.bin'" "lrzsz_on b 'rx $rxopt out.bin'" receiver)"
    check out.bin
    record "$mode,rx_fixed" "$(run "lrzsz_on a 'sx $sxopt one.bin'" "lrzsz_on b 'rx $rxopt one-out.bin'" receiver)"
    rm -f one-out.bin
  done
  # YMODEM in 1K blocks, the rows keyed as XModem's so that the table takes them alike.
  for who in "${!clis[@]}"; do
    c=${clis[$who]}
    record "ymodem,$who,to_rx" "$(run "$c send --protocol ymodem --port $work/a in.bin | stamp_end" "cd rb && lrzsz_on ../b 'rb --ymodem'" receiver)"
    check_exact rb/in.bin
    record "ymodem,$who,from_sx" "$(run "lrzsz_on a 'sb --ymodem -k in.bin'" "$c receive --protocol ymodem --port $work/b ours" sender)"
    check_exact ours/in.bin
  done
  record "ymodem,sx_to_rx" "$(run "lrzsz_on a 'sb --ymodem -k in.bin'" "cd rb && lrzsz_on ../b 'rb --ymodem'" receiver)"
  check_exact rb/in.bin
  record "ymodem,rx_fixed" "$(run "lrzsz_on a 'sb --ymodem -k one.bin'" "cd rb && lrzsz_on ../b 'rb --ymodem'" receiver)"
  rm -f rb/one.bin
  # With a receive buffer for the whole file, which an earlier build needed on a pseudo-terminal
  # (it overflowed the default one), so that it runs beside ours on the same terms.
  for who in "${!clis[@]}"; do
    c=${clis[$who]}
    record "g,$who,to_itself" "$(run "$c send --port $work/a in.bin | stamp_end" "$c receive --port $work/b --protocol g --buffer-size $((bytes + 65536)) out.bin" sender)"
    check out.bin
  done
  # As the XModem dialog has it: the default buffer, with the port holding the line back.
  record "g,ours,default_buffer" "$(run "$cli send --port $work/a in.bin | stamp_end" "$cli receive --port $work/b --protocol g out.bin" sender)"
  check out.bin
done
declare -A med
for key in "${!ns[@]}"; do med[$key]=$(median "$key"); done

printf '%s MiB over a pseudo-terminal pair, MB/s, median of %s runs. Ratios are lrzsz sx to rx\n' "$mib" "$runs"
printf 'over ours: send against ours to rx, and again with rx fixed cost taken off both; receive\n'
printf 'against sx to ours, with rx fixed cost taken off sx to rx. "floor" is the least an end can\n'
printf 'do on this wiring: a blocking read for every answer and nothing else.\n'
printf 'For ymodem, rx and sx stand for rb and sb -k.\n'
printf '%-15s %11s %11s %11s %7s %7s %7s %7s\n' mode "ours to rx" "sx to ours" "sx to rx" "rx fix s" send "send-fix" receive
for mode in xmodem 1k ymodem; do
  fixed=${med[$mode,rx_fixed]}
  net=$(less "${med[$mode,sx_to_rx]}" "$fixed")
  for who in ours before floor; do
    [ -n "${med[$mode,$who,to_rx]:-}" ] || continue
    label=$mode; [ "$who" = ours ] || label="$mode ($who)"
    printf '%-15s %11s %11s %11s %7s %7s %7s %7s\n' "$label" "$(mbps "${med[$mode,$who,to_rx]}")" \
      "$(mbps "${med[$mode,$who,from_sx]}")" "$(mbps "${med[$mode,sx_to_rx]}")" \
      "$(awk -v ns="$fixed" 'BEGIN { printf "%.2f", ns / 1e9 }')" \
      "$(ratio "${med[$mode,$who,to_rx]}" "${med[$mode,sx_to_rx]}")" \
      "$(ratio "$(less "${med[$mode,$who,to_rx]}" "$fixed")" "$net")" \
      "$(ratio "${med[$mode,$who,from_sx]}" "$net")"
  done
done
printf '%-15s %14s %14s %14s %8s\n' g "ours to ours" "" "sx -k to rx -c" ratio
for who in ours before; do
  [ -n "${clis[$who]:-}" ] || continue
  label=g; [ "$who" = ours ] || label="g ($who)"
  printf '%-15s %14s %14s %14s %8s\n' "$label" "$(mbps "${med[g,$who,to_itself]}")" "" "$(mbps "${med[1k,sx_to_rx]}")" \
    "$(ratio "${med[g,$who,to_itself]}" "${med[1k,sx_to_rx]}")"
done
printf '%-15s %14s %14s %14s %8s\n' "g (4 KiB buf)" "$(mbps "${med[g,ours,default_buffer]}")" "" "$(mbps "${med[1k,sx_to_rx]}")" \
  "$(ratio "${med[g,ours,default_buffer]}" "${med[1k,sx_to_rx]}")"
# YMODEM against our XModem-1K of the same run (its figures over ours; target >= 0.95). Sending
# has rb's fixed waits taken off and rx's off the 1K figure, as they are no part of either end.
printf '%-15s %14s %14s\n' "ymodem vs 1k" send receive
for who in ours before; do
  [ -n "${clis[$who]:-}" ] || continue
  label="ymodem/1k"; [ "$who" = ours ] || label="ymodem/1k ($who)"
  printf '%-15s %14s %14s\n' "$label" \
    "$(ratio "$(less "${med[ymodem,$who,to_rx]}" "${med[ymodem,rx_fixed]}")" "$(less "${med[1k,$who,to_rx]}" "${med[1k,rx_fixed]}")")" \
    "$(ratio "${med[ymodem,$who,from_sx]}" "${med[1k,$who,from_sx]}")"
done
