#!/usr/bin/env bash
# Times the full scans of satsi (FILE 3) and satsi-channels (-f json FILE) over the worst-case
# recording, in which one transport stream never appears in an SDT so that both read the whole
# file, beside a peer and a lower bound in the same run, interleaved: the peer is a bare
# libdvbpsi harness (satsi_bench_dvbpsi: 1 MiB freads, PIDs 0x0010/0x0011 into libdvbpsi's NIT
# and SDT decoders), the bound a read-only mapping that visits each packet header
# (satsi_bench_bound), and the read floor, a loop of 1 MiB read(2)s into an aligned buffer that
# loads each packet's sync byte and PID (satsi_bench_read_floor). Each is printed as a ratio to
# the harness, the mapping and the read floor, with its peak resident set, at 64 MiB, 256 MiB
# and the full recording (1 GiB by default), so that the cost is seen to be linear. Then the lower layers alone, peak memory, heap allocations, instructions per packet
# and the micro-benchmarks.
# Usage: bench/run.sh BUILD_DIR [RUNS]
#   BUILD_DIR: configured with -DCMAKE_BUILD_TYPE=Release -DSATSI_BUILD_BENCH=ON, with
#              libdvbpsi-dev installed for the peer
#   RUNS: timed runs of each command, interleaved (default 11)
#   SATSI_BINARY=PATH, SATSI_CHANNELS_BINARY=PATH time other builds of the two commands.
set -euo pipefail

build_dir=$(cd "${1:?usage: bench/run.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-11}
satsi=${SATSI_BINARY:-$build_dir/satsi}
channels=${SATSI_CHANNELS_BINARY:-$build_dir/satsi-channels}
big=$build_dir/bench/worst_case.ts
small=$build_dir/bench/worst_case_16MiB.ts
packed=$build_dir/bench/packed_sections_64MiB.ts
empty=$build_dir/bench/empty.ts
shim=$build_dir/bench/libsatsi_count_allocations.so
bound=$build_dir/bench/satsi_bench_bound
harness=$build_dir/bench/satsi_bench_dvbpsi
read_floor=$build_dir/bench/satsi_bench_read_floor

# The satsi_bench target builds all of this before it calls the script.
if [ -z "${SATSI_BENCH_BUILT:-}" ]; then
  cmake --build "$build_dir" --target satsi satsi-channels satsi_bench_stream satsi_bench_floor \
    satsi_bench_source satsi_bench_bound satsi_bench_read_floor satsi_micro_benchmarks \
    satsi_count_allocations satsi_bench_recording
  cmake --build "$build_dir" --target satsi_bench_dvbpsi ||
    { echo "the peer needs libdvbpsi: apt-get install libdvbpsi-dev, then configure again"; exit 2; }
fi
[ -x "$harness" ] || { echo "needs $harness: apt-get install libdvbpsi-dev, then configure again"; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time: apt-get install time"; exit 2; }
"$build_dir/bench/satsi_bench_stream" "$small" 16
"$build_dir/bench/satsi_bench_stream" "$packed" 64 packed
: >"$empty"

size=$(stat -c %s "$big")
packets=$((size / 188))
echo "== machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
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

# Wall time of one run in microseconds, from bash's own clock (no process for the clock). The
# status is not looked at: satsi-channels ends with 2 on the recording, whose catalogue stays
# incomplete.
time_us() {
  local start=${EPOCHREALTIME/./}
  "$@" >/dev/null 2>&1 || true
  local end=${EPOCHREALTIME/./}
  echo $((end - start))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak_rss_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ { print $2 + 0 }'; }

# The five readers and cat, interleaved RUNS times over file; prints medians, ratios to the
# harness, to the mapping bound and to the read floor, and peak resident sets.
compare_readers() {
  local file=$1 mib=$(($(stat -c %s "$1") >> 20))
  cat "$file" >/dev/null
  cat "$file" >/dev/null
  local t_bound=() t_floor=() t_harness=() t_satsi=() t_channels=() t_cat=()
  for ((run = 0; run < runs; run++)); do
    t_bound+=("$(time_us "$bound" "$file")")
    t_floor+=("$(time_us "$read_floor" "$file")")
    t_harness+=("$(time_us "$harness" "$file")")
    t_satsi+=("$(time_us "$satsi" "$file" 3)")
    t_channels+=("$(time_us "$channels" -f json "$file")")
    t_cat+=("$(time_us cat "$file")")
  done
  local m_bound m_floor m_harness m_satsi m_channels m_cat
  m_bound=$(printf '%s\n' "${t_bound[@]}" | median)
  m_floor=$(printf '%s\n' "${t_floor[@]}" | median)
  m_harness=$(printf '%s\n' "${t_harness[@]}" | median)
  m_satsi=$(printf '%s\n' "${t_satsi[@]}" | median)
  m_channels=$(printf '%s\n' "${t_channels[@]}" | median)
  m_cat=$(printf '%s\n' "${t_cat[@]}" | median)
  echo "== $mib MiB: medians of $runs interleaved runs (load $(cut -d' ' -f1 /proc/loadavg))"
  printf '%-34s %9s %9s %9s %9s %10s %12s\n' reader ms "/harness" "/bound" "/floor" "ms/GiB" \
    "peak RSS KiB"
  row() {
    awk -v name="$1" -v t="$2" -v h="$m_harness" -v b="$m_bound" -v f="$m_floor" -v mib="$mib" \
      -v rss="$3" 'BEGIN {
      printf "%-34s %9.1f %9.2f %9.2f %9.2f %10.1f %12s\n", name, t / 1000, t / h, t / b, t / f,
        t / 1000 * 1024 / mib, rss }'
  }
  row "mapping bound" "$m_bound" "$(peak_rss_kib "$bound" "$file")"
  row "read floor" "$m_floor" "$(peak_rss_kib "$read_floor" "$file")"
  row "libdvbpsi harness (peer)" "$m_harness" "$(peak_rss_kib "$harness" "$file")"
  row "satsi FILE 3 (goal 1.10 floor)" "$m_satsi" "$(peak_rss_kib "$satsi" "$file" 3)"
  row "satsi-channels (goal 1.05 floor)" "$m_channels" "$(peak_rss_kib "$channels" -f json "$file")"
  row "cat FILE > /dev/null" "$m_cat" "$(peak_rss_kib cat "$file")"
}

for mib in 64 256; do
  scaled=$build_dir/bench/worst_case_${mib}MiB.ts
  "$build_dir/bench/satsi_bench_stream" "$scaled" "$mib"
  compare_readers "$scaled"
  rm -f "$scaled"
done
compare_readers "$big"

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

# The lower layers alone, in the same interleaved way on the full recording, as ratios to the
# harness: satsi's reader (the 2048-byte block reads through a 128 KiB stdio buffer alone, and
# ts_reader_next delivering every packet to no stage, its checks on every PID or on 0x0010 and
# 0x0011 only) and the channel list's packet source (only the checked PIDs' packets, by
# packet_source_next_checked, or every packet, by packet_source_next, into section buffers).
floor=$build_dir/bench/satsi_bench_floor
source_scan=$build_dir/bench/satsi_bench_source
harness_times=()
blocks_times=()
reader_times=()
table_times=()
checked_times=()
all_times=()
for ((run = 0; run < runs; run++)); do
  harness_times+=("$(time_us "$harness" "$big")")
  blocks_times+=("$(time_us "$floor" "$big" blocks)")
  reader_times+=("$(time_us "$floor" "$big" reader)")
  table_times+=("$(time_us "$floor" "$big" table-pids)")
  checked_times+=("$(time_us "$source_scan" "$big" checked)")
  all_times+=("$(time_us "$source_scan" "$big" all)")
done
echo "== the lower layers alone, medians of $runs interleaved runs, as ratios to the harness"
awk -v h="$(printf '%s\n' "${harness_times[@]}" | median)" \
  -v b="$(printf '%s\n' "${blocks_times[@]}" | median)" \
  -v r="$(printf '%s\n' "${reader_times[@]}" | median)" \
  -v t="$(printf '%s\n' "${table_times[@]}" | median)" \
  -v c="$(printf '%s\n' "${checked_times[@]}" | median)" \
  -v a="$(printf '%s\n' "${all_times[@]}" | median)" 'BEGIN {
  printf "libdvbpsi harness                          : %8.1f ms  %5.2f\n", h / 1000, 1
  printf "satsi: 2048-byte block reads only          : %8.1f ms  %5.2f\n", b / 1000, b / h
  printf "satsi: ts_reader_next, no stage            : %8.1f ms  %5.2f\n", r / 1000, r / h
  printf "satsi: the same, checks on 0x0010/0x0011   : %8.1f ms  %5.2f\n", t / 1000, t / h
  printf "packet source, checked PIDs only           : %8.1f ms  %5.2f\n", c / 1000, c / h
  printf "packet source, every packet                : %8.1f ms  %5.2f\n", a / 1000, a / h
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

echo "== peak resident set size of the packet source's scans (/usr/bin/time -v)"
echo "packet source, checked PIDs only: $(peak_rss_kib "$source_scan" "$big" checked) KiB"
echo "packet source, every packet:      $(peak_rss_kib "$source_scan" "$big" all) KiB"

echo "== heap allocations (LD_PRELOAD counting shim): the same count for 16 MiB and the whole file"
for file in "$empty" "$small" "$big"; do
  echo "$(basename "$file"): $(LD_PRELOAD=$shim "$satsi" "$file" 4 2>&1 >/dev/null | tail -n 1)"
done
for file in "$empty" "$small" "$big"; do
  for mode in checked all; do
    echo "packet source, $mode, $(basename "$file"): $(LD_PRELOAD=$shim "$source_scan" "$file" $mode 2>&1 >/dev/null | tail -n 1)"
  done
done

if command -v valgrind >/dev/null; then
  # The difference between a 32 MiB and the 16 MiB recording, per packet: what each further
  # packet costs, with start-up and the fixed work of printing left out.
  echo "== instructions per packet (callgrind: 32 MiB less 16 MiB of the recording)"
  out=$build_dir/bench/callgrind
  double=$build_dir/bench/worst_case_32MiB.ts
  "$build_dir/bench/satsi_bench_stream" "$double" 32
  extra_packets=$((($(stat -c %s "$double") - $(stat -c %s "$small")) / 188))
  # Prints the instructions per further packet of the command in "$@" after the name, with the
  # word FILE standing for the recording.
  per_packet() {
    local name=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$out.small" "${@/#FILE/$small}" >/dev/null 2>&1 || true
    valgrind --tool=callgrind --callgrind-out-file="$out.double" "${@/#FILE/$double}" >/dev/null 2>&1 || true
    awk -v name="$name" -v p="$extra_packets" -v s="$(awk '/^totals:/ { print $2 }' "$out.small")" \
      -v d="$(awk '/^totals:/ { print $2 }' "$out.double")" \
      'BEGIN { printf "%-26s %.1f per packet\n", name, (d - s) / p }'
  }
  per_packet "libdvbpsi harness" "$harness" FILE
  per_packet "satsi-channels -f json" "$channels" -f json FILE
  per_packet "satsi FILE 4" "$satsi" FILE 4
  callgrind_annotate "$out.double" 2>/dev/null | grep -E '^ *[0-9,]+ .*(\(|:)' | head -n 12
  rm -f "$double"
fi

echo "== micro-benchmarks"
"$build_dir/bench/satsi_micro_benchmarks" --benchmark_min_time=0.3
