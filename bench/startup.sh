#!/usr/bin/env bash
# Start-up beside CuteCom: the time from starting each program to its first mapped window in
# an X server of its own (Xvfb with openbox), and its resident memory two seconds later,
# the two programs taking turns over ROUNDS rounds. Prints medians and our ratio to CuteCom
# (goal: time <= 0.5, memory <= 0.4).
#   [BUILD=folder] bench/startup.sh [ROUNDS]   (needs cutecom: apt-get install cutecom)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
. bench/build_folder.sh
command -v cutecom >/dev/null || { echo "cutecom is not installed (apt-get install cutecom)"; exit 1; }
build_targets nervaterm first-window
. bench/x_server.sh
# Both start with settings of their own, so that neither opens a port.
export HOME=$work XDG_CONFIG_HOME=$work/config
cp "$build/bin/nervaterm" "$work/nervaterm"
for _ in $(seq "$rounds"); do
  "$build/bin/first-window" 2 "$work/nervaterm" >>"$work/ours"
  "$build/bin/first-window" 2 cutecom >>"$work/cutecom"
done
median() { sort -n -k"$2" "$1" | awk -v k="$2" '{ v[NR] = $k } END { print v[int((NR + 1) / 2)] }'; }
ours_ms=$(median "$work/ours" 1); peer_ms=$(median "$work/cutecom" 1)
ours_kib=$(median "$work/ours" 2); peer_kib=$(median "$work/cutecom" 2)
printf 'first window, ms, median of %s: nervaterm %s, cutecom %s, ratio %s\n' "$rounds" "$ours_ms" "$peer_ms" \
  "$(awk -v a="$ours_ms" -v b="$peer_ms" 'BEGIN { printf "%.2f", a / b }')"
printf 'resident memory after 2 s, KiB: nervaterm %s, cutecom %s, ratio %s\n' "$ours_kib" "$peer_kib" \
  "$(awk -v a="$ours_kib" -v b="$peer_kib" 'BEGIN { printf "%.2f", a / b }')"
