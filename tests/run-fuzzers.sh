#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time each, all side by side (each
# takes one core):
#   tests/run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]
# Corpora live in BUILD_DIR/corpus/TARGET so later runs go on from what earlier ones found;
# an input that fails a target is kept beside them as BUILD_DIR/corpus/TARGET-crash-...
set -euo pipefail
dir=$1
seconds=$2
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find "$dir/bin" -maxdepth 1 -name 'fuzz_*' -type f -executable -printf '%f\n' | sort)
fi
pids=()
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  mkdir -p "$corpus"
  seeds="tests/fuzz-seeds/$t"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "fuzzing $t for ${seconds}s"
  "$dir/bin/$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/corpus/$t-" "${dirs[@]}" >"$dir/corpus/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log="$dir/corpus/$t.log"
  if ! wait "${pids[$i]}"; then
    tail -n 60 "$log"
    echo "fuzz target $t failed"
    status=1
    continue
  fi
  echo "$t:"
  grep -a -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" || true
done
exit $status
