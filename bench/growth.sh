#!/usr/bin/env bash
# Runs satsi-channels on each construction of support/hostile_tables.h (tables whose cost grows
# faster than their size unless the catalogue keeps sub-tables by key and its verdict up to date
# as sections come) at two sizes, in each output format asked for, and reports how time and peak
# memory grow against the size, beside `cat` (the lower bound) and `satsi FILE 4` (a peer that
# reads the same file) on the same files in the same run. Fails when a run of the larger size
# takes more than 1 s per MB or a peak resident set above 64 MiB plus 64 times the input.
# Usage: bench/growth.sh BUILD_DIR [RUNS [FORMAT...]]
#   BUILD_DIR: a release build with -DSATSI_BUILD_BENCH=ON (the script builds what it needs)
#   RUNS: runs of each command, the median kept (default 3)
#   FORMAT: the --format values to run satsi-channels with (default: every format; json and
#     text print the most of the catalogue, the tuner formats merge its channels)
set -euo pipefail

usage="usage: bench/growth.sh BUILD_DIR [RUNS [FORMAT...]]"
build_dir=$(cd "${1:?$usage}" && pwd)
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
formats=(text json tsv mirakurun mirakc edcb dvbv5)
[ $# -eq 0 ] || formats=("$@")
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time: apt-get install time"; exit 2; }
cmake --build "$build_dir" --target satsi satsi-channels satsi_bench_hostile >/dev/null
work=$build_dir/bench/hostile
mkdir -p "$work"
list=$("$build_dir/bench/satsi_bench_hostile" "$work")

# The median wall time (s) and peak resident set (KiB) of RUNS runs of the command.
# The listing's status (2 for an incomplete one) is no failure here.
measure() {
  local samples=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -o "$work/time" -f '%e %M' "$@" >/dev/null 2>&1 || true
    samples+=("$(tail -n 1 "$work/time")")
  done
  printf '%s\n' "${samples[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

# The files of an input: a folder holds recordings made apart, merged into one list.
files_of() {
  if [ -d "$1" ]; then files=("$1"/*.ts); else files=("$1"); fi
}

status=0
printf '%-16s %-9s %9s %9s %7s | %8s %8s %6s | %9s %9s %6s | %8s %8s\n' construction format \
  small_B large_B size× small_s large_s time× small_KiB large_KiB rss× cat_s satsi_s
while IFS=$'\t' read -r name options small large; do
  [ "$options" = - ] && options=
  files_of "$large"
  read -r cat_time _ <<<"$(measure cat "${files[@]}")"
  # satsi reads one recording: of a folder, the first.
  read -r satsi_time _ <<<"$(measure "$build_dir/satsi" "${files[0]}" 4)"
  for format in "${formats[@]}"; do
    row=()
    for input in "$small" "$large"; do
      files_of "$input"
      size=$(cat "${files[@]}" | wc -c)
      # shellcheck disable=SC2086 # options is one option or none
      row+=("$size $(measure "$build_dir/satsi-channels" -q -f "$format" $options "${files[@]}")")
    done
    read -r small_size small_time small_rss <<<"${row[0]}"
    read -r large_size large_time large_rss <<<"${row[1]}"
    awk -v n="$name" -v f="$format" -v ss="$small_size" -v ls="$large_size" -v st="$small_time" \
      -v lt="$large_time" -v sr="$small_rss" -v lr="$large_rss" -v ct="$cat_time" \
      -v pt="$satsi_time" 'BEGIN {
        printf "%-16s %-9s %9d %9d %7.2f | %8.2f %8.2f %6.2f | %9d %9d %6.2f | %8.2f %8.2f\n",
          n, f, ss, ls, ls / ss, st, lt, (st > 0 ? lt / st : 0), sr, lr, lr / sr, ct, pt }'
    if ! awk -v ls="$large_size" -v lt="$large_time" -v lr="$large_rss" 'BEGIN {
        exit !(lt <= ls / 1e6 && lr * 1024 <= 64 * 1048576 + 64 * ls) }'; then
      echo "  $name -f $format: above 1 s per MB or 64 MiB + 64x the input"
      status=1
    fi
  done
done <<<"$list"
exit "$status"
