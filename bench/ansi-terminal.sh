#!/usr/bin/env bash
# Feeds 16 MiB of plain text and of a coloured firmware log through the ANSI terminal's state
# and prints MB/s, beside the display rules on the same plain text and beside pyte (another
# terminal emulator, in Python) on the first MiB of each.
#   [BUILD=folder] bench/ansi-terminal.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/build_folder.sh
build_targets ansi_terminal_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/ansi_terminal_bench" "$work"
/usr/bin/python3 - "$work" <<'PYTHON'
import sys, time
import pyte
for name, what in (("plain.bin", "plain text"), ("log.bin", "coloured log")):
    data = open(f"{sys.argv[1]}/{name}", "rb").read()
    screen = pyte.HistoryScreen(80, 24, history=1000)
    stream = pyte.ByteStream(screen)
    start = time.perf_counter()
    for at in range(0, len(data), 4096):
        stream.feed(data[at:at + 4096])
    seconds = time.perf_counter() - start
    print("  %-46s %6.1f MB/s" % ("pyte, 1 MiB of " + what, len(data) / seconds / 1e6))
PYTHON
