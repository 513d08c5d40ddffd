#!/usr/bin/env bash
# Feeds 16 MiB of plain text and of a coloured firmware log through the ANSI terminal's state
# and prints MB/s, beside the display rules on the same plain text.
#   [BUILD=folder] bench/ansi-terminal.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/build_folder.sh
build_targets ansi_terminal_bench
"$build/bin/ansi_terminal_bench"
