#!/usr/bin/env bash
# Converts the HEX file of a full 512 KiB image with flashimg, with objcopy and with srec_cat,
# several runs each, and prints the median wall time of each and the ratios.
#   [BUILD=folder] bench/flashimg.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-21}
. bench/build_folder.sh
build_targets flashimg
flashimg=$build/bin/flashimg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

srec_cat -generate 0x1D000000 0x1D080000 -random -o "$work/image.hex" -Intel -obs 32 -address-length=4
echo "input: $(stat -c %s "$work/image.hex") bytes of HEX for a 512 KiB image, $runs runs each"

# Wall time of one run in microseconds; the output file is removed first so that every tool
# writes a new file.
run_us() {
  local out=$1
  shift
  rm -f "$out"
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 ))
}

median() { sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }

# The three take turns, so that whatever else the machine does weighs on all of them alike.
ours_all=() objcopy_all=() srec_all=()
for _ in $(seq "$runs"); do
  ours_all+=("$(run_us "$work/ours.bin" "$flashimg" 1d000000 512 "$work/image.hex" "$work/ours.bin")")
  objcopy_all+=("$(run_us "$work/objcopy.bin" objcopy -I ihex -O binary --gap-fill 0xff "$work/image.hex" "$work/objcopy.bin")")
  srec_all+=("$(run_us "$work/srec.bin" srec_cat "$work/image.hex" -Intel -offset -0x1D000000 -o "$work/srec.bin" -Binary)")
done
ours=$(printf '%s\n' "${ours_all[@]}" | median)
objcopy_us=$(printf '%s\n' "${objcopy_all[@]}" | median)
srec_us=$(printf '%s\n' "${srec_all[@]}" | median)

# Same image from all three (flashimg's file has one extra erased byte at the end).
head -c 524288 "$work/ours.bin" | cmp -s - "$work/objcopy.bin" || { echo "flashimg and objcopy differ"; exit 1; }
cmp -s "$work/objcopy.bin" "$work/srec.bin" || { echo "objcopy and srec_cat differ"; exit 1; }

faster=$(( objcopy_us < srec_us ? objcopy_us : srec_us ))
printf '%-10s %8s us\n' flashimg "$ours" objcopy "$objcopy_us" srec_cat "$srec_us"
awk -v o="$ours" -v a="$objcopy_us" -v s="$srec_us" -v f="$faster" 'BEGIN {
  printf "objcopy / flashimg  %.2f\nsrec_cat / flashimg %.2f\nfaster of the two / flashimg %.2f (target >= 3)\n", a/o, s/o, f/o }'
