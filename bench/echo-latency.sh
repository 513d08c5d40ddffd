#!/usr/bin/env bash
# Echo latency beside CuteCom: a key pressed (XTEST) in each program's window, connected to a
# pseudo-terminal whose board echoes every byte at once, until the window's pixels first
# change after the echo (XDamage), in an X server of its own (Xvfb with openbox). PRESSES
# presses for each program, nervaterm in its designed display and in the ANSI terminal mode
# (--ansi), all taking turns over ROUNDS rounds. Prints the median and 95th percentile of
# press to echo and of press to paint, our ratios to CuteCom (goal: nervaterm's median paint
# <= 5 ms in both modes), then bench/rx-flood.sh's figures for FLOOD_MIB MiB
# (0 leaves them out), so that a change to the paint path shows what it costs a flood.
#   [BUILD=folder] [FLOOD_MIB=8] bench/echo-latency.sh [PRESSES [ROUNDS]]
# Installs what only this benchmark needs (cutecom, the XTEST and DAMAGE headers) when it
# is missing, and configures the build folder again so that it finds them.
#
# nervaterm types the key into its terminal (Return after each, not timed, so that both show a
# line a press); CuteCom sends a line when Return is pressed, so there "x" is typed into its
# input line and Return is the timed press. The clicks and areas are places in each window
# as this X server shows them: nervaterm's connect button and terminal, CuteCom's output view.
set -euo pipefail
cd "$(dirname "$0")/.."
presses=${1:-200}
rounds=${2:-5}
flood_mib=${FLOOD_MIB:-8}
. bench/build_folder.sh
. bench/bench_packages.sh
need_packages cutecom libx11-dev libxtst-dev libxdamage-dev
[ ! -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
build_targets nervaterm echo-latency modem-lines-preload
. bench/x_server.sh

export HOME=$work XDG_CONFIG_HOME=$work/config
board=$work/board
mkdir -p "$work/ours" "$work/config/CuteCom"
cp "$build/bin/nervaterm" "$work/ours/nervaterm"
per_round=$(( (presses + rounds - 1) / rounds ))
# CuteCom closes a port whose modem lines it cannot read; a pseudo-terminal has none.
preload=$(realpath "$build/bin/modem-lines-preload.so")

run_ours() { # [--ansi]
  rm -f "$work/ours/nerva-com-33.ini" # defaults: the board is first in the port list
  NERVATERM_PORTS=$board "$build/bin/echo-latency" "$board" "$per_round" \
    --click 14,61 --click 200,200 --area 0,78,535,280 --press x --after Return -- "$work/ours/nervaterm" "$@"
}

run_cutecom() {
  printf '[sessions]\n1\\BaudRate=115200\n1\\DataBits=8\n1\\Device=%s\n1\\FlowControl=0\n1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n1\\autoReconnect=false\n1\\name=Default\nsize=1\n' \
    "$board" >"$work/config/CuteCom/CuteCom5.conf"
  "$build/bin/echo-latency" "$board" "$per_round" \
    --key alt+o --key alt+i --area 10,270,655,350 --before x --press Return -- env LD_PRELOAD="$preload" cutecom
}

for _ in $(seq "$rounds"); do
  run_ours >>"$work/ours.ms" 2>>"$work/log" || { cat "$work/log"; exit 1; }
  run_ours --ansi >>"$work/ours-ansi.ms" 2>>"$work/log" || { cat "$work/log"; exit 1; }
  run_cutecom >>"$work/cutecom.ms" 2>>"$work/log" || { cat "$work/log"; exit 1; }
done

# percentile FILE COLUMN P: the value at P percent of the sorted column (nearest rank).
percentile() {
  sort -n -k"$2" "$1" | awk -v k="$2" -v p="$3" '{ v[NR] = $k } END { r = int((NR * p + 99) / 100); print v[r < 1 ? 1 : r] }'
}
report() { # NAME FILE
  printf '%-16s %4d presses: press to echo median %6.2f ms, p95 %6.2f; press to paint median %6.2f ms, p95 %6.2f\n' \
    "$1" "$(wc -l <"$2")" "$(percentile "$2" 1 50)" "$(percentile "$2" 1 95)" "$(percentile "$2" 2 50)" "$(percentile "$2" 2 95)"
}
report nervaterm "$work/ours.ms"
report "nervaterm --ansi" "$work/ours-ansi.ms"
report cutecom "$work/cutecom.ms"
ratio() { # NAME FILE
  awk -v n="$1" -v a="$(percentile "$2" 2 50)" -v b="$(percentile "$work/cutecom.ms" 2 50)" \
    -v c="$(percentile "$2" 2 95)" -v d="$(percentile "$work/cutecom.ms" 2 95)" \
    'BEGIN { printf "ratio %s/cutecom, press to paint: median %.3f, p95 %.3f (goal: our median <= 5 ms)\n", n, a / b, c / d }'
}
ratio nervaterm "$work/ours.ms"
ratio "nervaterm --ansi" "$work/ours-ansi.ms"

[ "$flood_mib" -eq 0 ] || BUILD=$build bench/rx-flood.sh "$flood_mib"
