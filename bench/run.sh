#!/usr/bin/env bash
# Times a full-file scan (satsi FILE 4 over the worst-case recording, in which one transport
# stream never appears in an SDT) against `cat FILE > /dev/null` on the same cached file, and
# reports peak memory, heap allocations, instructions per packet and the micro-benchmarks.
# Usage: bench/run.sh BUILD_DIR [RUNS]
#   BUILD_DIR: configured with -DCMAKE_BUILD_TYPE=Release -DSATSI_BUILD_BENCH=ON
#   RUNS: timed runs of each command, alternating (default 9)
#   SATSI_BINARY=PATH times another build of satsi (a patched one, another compiler) instead.
# Beside satsi it times the packet source's full scan (satsi_bench_source: PIDs 0x0010 and 0x0011
# into section buffers, every other packet read by its header) through a mapping and by 1 MiB
# reads.
set -euo pipefail

build_dir=$(cd "${1:?usage: bench/run.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-9}
satsi=${SATSI_BINARY:-$build_dir/satsi}
big=$build_dir/bench/worst_case.ts
small=$build_dir/bench/worst_case_16MiB.ts
packed=$build_dir/bench/packed_sections_64MiB.ts
empty=$build_dir/bench/empty.ts
shim=$build_dir/bench/libsatsi_count_allocations.so

# The satsi_bench target builds all of this before it calls the script.
if [ -z "${SATSI_BENCH_BUILT:-}" ]; then
  cmake --build "$build_dir" --target satsi satsi_bench_stream satsi_bench_floor \
    satsi_bench_source satsi_micro_benchmarks satsi_count_allocations satsi_bench_recording
fi
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time: apt-get install time"; exit 2; }
"$build_dir/bench/satsi_bench_stream" "$small" 16
"$build_dir/bench/satsi_bench_stream" "$packed" 64 packed
: >"$empty"

size=$(stat -c %s "$big")
packets=$((size / 188))
echo "== machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "== recording: $big, $size bytes, $packets packets"

# Sanity: the scan prints the tables and ends with status 0, and reads the file to its end.
lines=$("$satsi" "$big" 4 | wc -l)
echo "satsi FILE 4 prints $lines lines"
if command -v strace >/dev/null; then
  # The bytes that read(2) returned on the recording's descriptor, from its openat on.
  trace=$build_dir/bench/reads.strace
  strace -e trace=openat,read -e signal=none -o "$trace" "$satsi" "$small" 4 >/dev/null
  read_bytes=$(awk -v file="$small" '
      /^openat/ && index($0, "\"" file "\"") { fd = $NF }
      fd != "" && index($0, "read(" fd ",") == 1 { n += $NF }
      END { print n + 0 }' "$trace")
  echo "satsi reads $read_bytes of the $(stat -c %s "$small") bytes of the 16 MiB recording"
fi

# Warm the page cache so that both commands read from memory.
cat "$big" >/dev/null
cat "$big" >/dev/null

# Wall time of one run in microseconds, from bash's own clock (no process for the clock).
time_us() {
  local start=${EPOCHREALTIME/./}
  "$@" >/dev/null
  local end=${EPOCHREALTIME/./}
  echo $((end - start))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

floor=$build_dir/bench/satsi_bench_floor
source_scan=$build_dir/bench/satsi_bench_source
cat_times=()
satsi_times=()
blocks_times=()
reader_times=()
map_times=()
read_times=()
table_times=()
for ((run = 0; run < runs; run++)); do
  cat_times+=("$(time_us cat "$big")")
  satsi_times+=("$(time_us "$satsi" "$big" 4)")
  blocks_times+=("$(time_us "$floor" "$big" blocks)")
  reader_times+=("$(time_us "$floor" "$big" reader)")
  map_times+=("$(time_us "$source_scan" "$big" map)")
  read_times+=("$(time_us "$source_scan" "$big" read)")
  table_times+=("$(time_us "$floor" "$big" table-pids)")
done
cat_us=$(printf '%s\n' "${cat_times[@]}" | median)
satsi_us=$(printf '%s\n' "${satsi_times[@]}" | median)
blocks_us=$(printf '%s\n' "${blocks_times[@]}" | median)
reader_us=$(printf '%s\n' "${reader_times[@]}" | median)
map_us=$(printf '%s\n' "${map_times[@]}" | median)
read_us=$(printf '%s\n' "${read_times[@]}" | median)
table_us=$(printf '%s\n' "${table_times[@]}" | median)
echo "== wall time, median of $runs alternating runs on the cached file"
echo "cat   runs (us): ${cat_times[*]}"
echo "satsi runs (us): ${satsi_times[*]}"
awk -v c="$cat_us" -v s="$satsi_us" -v n="$size" -v p="$packets" 'BEGIN {
  printf "cat FILE > /dev/null : %8.1f ms  %6.2f GB/s\n", c / 1000, n / c / 1000
  printf "satsi FILE 4         : %8.1f ms  %6.2f GB/s  %5.1f ns/packet\n", s / 1000, n / s / 1000, s * 1000 / p
  printf "ratio satsi / cat    : %8.2f (target 1.5)\n", s / c
}'
echo "== the lower layers alone (128 KiB stdio buffer), as ratios to cat"
awk -v c="$cat_us" -v b="$blocks_us" -v r="$reader_us" -v t="$table_us" 'BEGIN {
  printf "2048-byte block reads only          : %8.1f ms  %5.2f\n", b / 1000, b / c
  printf "ts_reader_next, no stage            : %8.1f ms  %5.2f\n", r / 1000, r / c
  printf "the same, checks on 0x0010/0x0011   : %8.1f ms  %5.2f\n", t / 1000, t / c
}'

echo "== the packet source's full scan (PIDs 0x0010/0x0011 into section buffers), as ratios to cat"
echo "mapping runs (us): ${map_times[*]}"
echo "1 MiB read runs (us): ${read_times[*]}"
awk -v c="$cat_us" -v m="$map_us" -v r="$read_us" 'BEGIN {
  printf "read-only mapping, 1 MiB windows : %8.1f ms  %5.2f (target 1.2)\n", m / 1000, m / c
  printf "read(2) of 1 MiB blocks          : %8.1f ms  %5.2f\n", r / 1000, r / c
}'

echo "== sections packed behind one another: NIT packets of 61 sections each, 64 MiB"
cat "$packed" >/dev/null
packed_times=()
for ((run = 0; run < runs; run++)); do
  packed_times+=("$(time_us "$satsi" "$packed" 4)")
done
packed_us=$(printf '%s\n' "${packed_times[@]}" | median)
awk -v u="$packed_us" -v n="$(stat -c %s "$packed")" 'BEGIN {
  p = n / 188
  printf "satsi FILE 4 : %8.1f ms  %7.1f ns/packet  %5.1f ns/section\n", u / 1000, u * 1000 / p, u * 1000 / (p * 61)
}'

echo "== peak resident set size (/usr/bin/time -v)"
peak_rss_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ { print $2 + 0 }'; }
echo "cat:   $(peak_rss_kib cat "$big") KiB"
echo "satsi: $(peak_rss_kib "$satsi" "$big" 4) KiB"
echo "packet source, mapping: $(peak_rss_kib "$source_scan" "$big" map) KiB"
echo "packet source, reads:   $(peak_rss_kib "$source_scan" "$big" read) KiB"

echo "== heap allocations (LD_PRELOAD counting shim): the same count for 16 MiB and the whole file"
for file in "$empty" "$small" "$big"; do
  echo "$(basename "$file"): $(LD_PRELOAD=$shim "$satsi" "$file" 4 2>&1 >/dev/null | tail -n 1)"
done
for file in "$empty" "$small" "$big"; do
  for mode in map read; do
    echo "packet source, $mode, $(basename "$file"): $(LD_PRELOAD=$shim "$source_scan" "$file" $mode 2>&1 >/dev/null | tail -n 1)"
  done
done

if command -v valgrind >/dev/null; then
  echo "== instructions per packet (callgrind, 16 MiB recording, start-up subtracted)"
  out=$build_dir/bench/callgrind
  valgrind --tool=callgrind --callgrind-out-file="$out.empty" "$satsi" "$empty" 4 >/dev/null 2>&1
  valgrind --tool=callgrind --callgrind-out-file="$out.scan" "$satsi" "$small" 4 >/dev/null 2>&1
  base=$(awk '/^totals:/ { print $2 }' "$out.empty")
  total=$(awk '/^totals:/ { print $2 }' "$out.scan")
  small_packets=$(($(stat -c %s "$small") / 188))
  awk -v t="$total" -v b="$base" -v p="$small_packets" \
    'BEGIN { printf "%d instructions for %d packets: %.1f per packet\n", t - b, p, (t - b) / p }'
  callgrind_annotate "$out.scan" 2>/dev/null | grep -E '^ *[0-9,]+ .*(\(|:)' | head -n 12
fi

echo "== micro-benchmarks"
"$build_dir/bench/satsi_micro_benchmarks" --benchmark_min_time=0.3
