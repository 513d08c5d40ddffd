#!/usr/bin/env bash
# Takes a picture of every screen of vttest's cursor movement tests (menu 1) and screen feature
# tests (menu 2), shown by nervaterm's ANSI terminal in an X server of its own (Xvfb, openbox):
#   [BUILD=folder] tools/vttest-shots.sh OUT_DIR
# vttest runs behind a pseudo-terminal (socat) as the board; the keys that step through its
# screens are real X key events (xdotool) into nervaterm's window. The window is sized until
# the screen it reports to the board (a cursor position report after moving to 999;999) is
# 80x24, as vttest expects. Writes OUT_DIR/menu1-NN.png, menu2-NN.png, the main menu as
# menu0.png, the reported size in size.txt and every byte vttest sent in from-board.bin.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:?usage: tools/vttest-shots.sh OUT_DIR}")
build=${BUILD:-build}
tools/install-deps.sh
[ -f "$build/CMakeCache.txt" ] || tools/build.sh "$build"
cmake --build "$build" --target nervaterm >/dev/null
mkdir -p "$out"
. bench/x_server.sh

# The board: asks the terminal for its size whenever told to "probe" on the control pipe,
# then, told to "run", becomes vttest.
cat >"$work/board.sh" <<'EOF'
cd "$1"
stty raw -echo
while read -r command <ctl && [ "$command" = probe ]; do
  while IFS= read -r -t 0.2 -n 1000 _; do :; done # what came before the probe
  printf '\033[999;999H\033[6n'
  IFS= read -r -d R reply
  printf '%s\n' "${reply##*[}" >size.new && mv size.new size
done
stty sane
printf '\033[H\033[2J'
exec vttest
EOF
mkfifo "$work/ctl"
TERM=xterm socat -R "$work/from-board" PTY,link="$work/board",rawer \
  EXEC:"bash $work/board.sh $work",pty,setsid,ctty,stderr,sane &
until [ -e "$work/board" ]; do sleep 0.1; done

# A terminal as vttest expects one: line ends as the board sends them.
printf '[Transfer]\nchAddCR=0\nchAddLF=0\n' >"$work/nervaterm.ini"
"$build/bin/nervaterm" --settings "$work/nervaterm.ini" --port "$work/board" --ansi &
window=$(xdotool search --sync --onlyvisible --pid $! | head -n 1)

probe() { # prints "ROWS COLUMNS" as the terminal reports them
  rm -f "$work/size"
  echo probe >"$work/ctl"
  until [ -s "$work/size" ]; do sleep 0.05; done
  tr ';' ' ' <"$work/size"
}
resize() { xdotool windowsize --sync "$window" "$1" "$2"; sleep 0.3; }

# Two sizes give the cell's size in pixels; then steps towards 80x24 until it is met.
width=640 height=420
resize $width $height
read -r rows columns < <(probe)
resize $((width + 200)) $((height + 200))
read -r rows2 columns2 < <(probe)
cell_w=$(awk -v a="$columns" -v b="$columns2" 'BEGIN { print 200 / (b - a) }')
cell_h=$(awk -v a="$rows" -v b="$rows2" 'BEGIN { print 200 / (b - a) }')
step() { # CURRENT TARGET CELL: pixels to add, at least one towards the target
  awk -v c="$1" -v t="$2" -v s="$3" 'BEGIN { d = (t - c) * s; d = d < 0 ? int(d - 0.5) : int(d + 0.5);
    if (d == 0 && c != t) d = t > c ? 1 : -1; print d }'
}
for _ in $(seq 40); do
  [ "$rows $columns" = "24 80" ] && break
  width=$((width + $(step "$columns" 80 "$cell_w")))
  height=$((height + $(step "$rows" 24 "$cell_h")))
  resize $width $height
  read -r rows columns < <(probe)
done
echo "reported screen: $rows rows, $columns columns (window $width x $height)" | tee "$out/size.txt"
[ "$rows $columns" = "24 80" ] || { echo "the window could not be sized to 80x24"; exit 1; }
echo run >"$work/ctl"

# Keys go to the focused terminal, as a user's do.
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 200 200 click 1
quiet() { # until vttest has sent nothing for 0.8 s, and the window has painted it
  local last=-1 now
  while now=$(stat -c %s "$work/from-board"); [ "$now" != "$last" ]; do
    last=$now
    sleep 0.8
  done
}
menus() { grep -ao 'Enter choice number' "$work/from-board" | wc -l; }
shot() { import -window "$window" "$out/$1.png" && echo "$out/$1.png"; }

quiet
shot menu0
for menu in 1 2; do
  before=$(menus)
  xdotool type "$menu"
  xdotool key Return
  for screen in $(seq -w 1 40); do
    quiet
    [ "$(menus)" -le "$before" ] || break # back in the main menu
    shot "menu$menu-$screen"
    xdotool key Return
  done
done
cp "$work/from-board" "$out/from-board.bin"
