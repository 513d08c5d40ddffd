#!/usr/bin/env bash
# Configures and builds one build folder:
#   tools/build.sh DIR [cmake options...]             every target
#   TARGET=name tools/build.sh DIR [cmake options...]  one target
set -euo pipefail
dir=$1
shift
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)" ${TARGET:+--target "$TARGET"}
