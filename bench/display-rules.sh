#!/usr/bin/env bash
# Applies the display rules to a large stream of typical terminal text and prints MB/s.
#   bench/display-rules.sh [BUILD_DIR]    (default build/, configured by tools/build.sh;
#                                         builds the benchmark there first)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
[ -f "$dir/CMakeCache.txt" ] || { echo "configure first: tools/build.sh $dir"; exit 1; }
cmake --build "$dir" --target display_rules_bench >/dev/null
"$dir/bin/display_rules_bench"
