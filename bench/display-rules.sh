#!/usr/bin/env bash
# Applies the display rules to a large stream of typical terminal text and prints MB/s.
#   [BUILD=folder] bench/display-rules.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/build_folder.sh
build_targets display_rules_bench
"$build/bin/display_rules_bench"
