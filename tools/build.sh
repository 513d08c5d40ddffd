#!/usr/bin/env bash
# Configures and builds one build folder:
#   tools/build.sh DIR [cmake options...]             every target
#   TARGET=name tools/build.sh DIR [cmake options...]  one target
# Ninja schedules the many small code-generation steps of a Qt build better than make does;
# a folder configured earlier for another generator is configured afresh.
set -euo pipefail
dir=$1
shift
if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)" ${TARGET:+--target "$TARGET"}
