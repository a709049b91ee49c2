#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build: first once over its regression inputs (the hostile
# constructions the build writes and the findings kept in fuzz/regressions/), then for a share
# of a bounded time from a fresh copy of its seeds; fails on the first finding and prints the
# executions per second of each target.
# Usage: fuzz/run.sh [--with-regressions] BUILD_DIR [SECONDS]
#   SECONDS in all, default 120, split between the targets. --with-regressions adds the
#   regression inputs to the corpus as well, for a long campaign that mutates them too.
set -euo pipefail

with_regressions=0
if [ "${1:-}" = --with-regressions ]; then
  with_regressions=1
  shift
fi
build_dir=${1:?usage: fuzz/run.sh [--with-regressions] BUILD_DIR [SECONDS]}
total_seconds=${2:-120}
build_dir=$(cd "$build_dir" && pwd)
source_dir=$(cd "$(dirname "$0")" && pwd)

# target name, input kind (its seed and regression folders), largest input, seconds per input,
# dictionary. The largest inputs are what reaches each target's code: a few stream packets of
# sections for the scan (24 KiB: four sections of the longest, 23 packets each, and the traffic
# between), eight of the packet source's least reads (64 KiB), a name of a descriptor's 255
# bytes with room to spare, four of the longest sections for the catalogue (16 KiB), and for
# the channel list the scan's stream behind its two bytes of options. The regression inputs are
# larger (the hostile constructions: thousands of sub-tables, sections of thousands of entries),
# run once each. Every target's work is linear in its input: the time limit per input is a few
# times what the largest regression input takes under the sanitizers, so that a cost growing
# faster than the input is a finding (the channels target prints such an input in every format,
# about a second).
targets=(
  "satsi_scan_fuzzer scan 24576 2 -"
  "satsi_text_fuzzer text 1024 1 -"
  "satsi_utf8_fuzzer text 1024 1 -"
  "satsi_packet_source_fuzzer scan 65536 2 -"
  "satsi_catalog_fuzzer catalog 16384 2 catalogue.dict"
  "satsi_channels_fuzzer channels 24578 5 catalogue.dict"
)
seconds_each=$((total_seconds / ${#targets[@]}))
[ "$seconds_each" -ge 1 ] || seconds_each=1

# The regression inputs of an input kind, one path a line: those the build wrote, then those kept.
regression_inputs() {
  local kind=$1 dir
  for dir in "$build_dir/fuzz/regressions/$kind" "$source_dir/regressions/$kind"; do
    [ -d "$dir" ] && find "$dir" -maxdepth 1 -type f | sort
  done
  return 0
}

# The log's findings, after the name of the target and the stage that found them.
report_finding() {
  local target=$1 stage=$2 work=$3 log=$4
  echo "finding of $target ($stage), kept in $work/findings:"
  ls -l "$work/findings"
  grep -m 30 -E 'ERROR|SUMMARY|runtime error|Running: |^ +#[0-9]+ ' "$log" || true
}

status=0
summary=()
for entry in "${targets[@]}"; do
  read -r target kind max_len timeout dict <<<"$entry"
  dict_option=()
  [ "$dict" = - ] || dict_option=(-dict="$source_dir/$dict")
  binary=$build_dir/fuzz/$target
  [ -x "$binary" ] || { echo "missing $binary: build with -DSATSI_BUILD_FUZZ=ON"; exit 2; }
  work=$build_dir/fuzz/run/$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  # -close_fd_mask=1: the scan writes to its own sink; anything on stdout would be noise.
  common=(-timeout="$timeout" -rss_limit_mb=2048 -close_fd_mask=1 -artifact_prefix="$work/findings/")

  mapfile -t regressions < <(regression_inputs "$kind")
  if [ "${#regressions[@]}" -gt 0 ]; then
    echo "== $target once over ${#regressions[@]} regression inputs"
    # Given files rather than a folder, libFuzzer runs each of them once and mutates none.
    if ! (cd "$work" && "$binary" "${common[@]}" "${regressions[@]}" 2>"$work/regressions.log"); then
      status=1
      report_finding "$target" "regression inputs" "$work" "$work/regressions.log"
      summary+=("$target: failed on a regression input")
      continue
    fi
  fi

  cp "$build_dir/fuzz/seeds/$kind"/* "$work/corpus/"
  if [ "$with_regressions" -eq 1 ] && [ "${#regressions[@]}" -gt 0 ]; then
    cp "${regressions[@]}" "$work/corpus/"
    # libFuzzer cuts what it reads to the largest input: room for the largest regression input.
    largest=$(stat -c %s "${regressions[@]}" | sort -n | tail -n 1)
    [ "$largest" -le "$max_len" ] || max_len=$largest
  fi
  echo "== $target for ${seconds_each}s"
  failed=0
  if ! (cd "$work" && "$binary" "${common[@]}" -max_total_time="$seconds_each" -max_len="$max_len" \
          "${dict_option[@]}" -print_final_stats=1 "$work/corpus" 2>"$work/log"); then
    failed=1
  fi
  tail -n 12 "$work/log"
  if compgen -G "$work/findings/*" >/dev/null; then
    failed=1
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
  summary+=("$target: ${executions:-?} executions, ${per_second:-?} per second")
  if [ "$failed" -ne 0 ]; then
    status=1
    report_finding "$target" "fuzzing" "$work" "$work/log"
  fi
done
echo "== executions per target (${seconds_each}s each)"
printf '%s\n' "${summary[@]}"
exit "$status"
