#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time each:
#   tests/run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]
# Corpora live in BUILD_DIR/corpus/TARGET so later runs go on from what earlier ones found.
set -euo pipefail
dir=$1
seconds=$2
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find "$dir/bin" -maxdepth 1 -name 'fuzz_*' -type f -executable -printf '%f\n' | sort)
fi
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  mkdir -p "$corpus"
  seeds="tests/fuzz-seeds/$t"
  echo "fuzzing $t for ${seconds}s"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  log="$dir/corpus/$t.log"
  if ! "$dir/bin/$t" -max_total_time="$seconds" -print_final_stats=1 "${dirs[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz target $t failed"
    exit 1
  fi
  grep -a -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" || true
done
