# Sourced by the benchmarks that run programs side by side in an X server of their own:
# starts Xvfb with openbox on a free display, exports DISPLAY, makes the scratch folder
# $work, and ends both and removes $work when the script exits.
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
cleanup() {
  local pids; pids=$(jobs -p)
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
export DISPLAY=$display
until xdpyinfo >/dev/null 2>&1; do sleep 0.1; done
openbox >/dev/null 2>&1 &
sleep 1
