#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build for a share of a bounded time, from a fresh copy of the
# seed corpus, and fails on the first finding.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS]   (SECONDS in all, default 120, split between targets)
set -euo pipefail

build_dir=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
total_seconds=${2:-120}
build_dir=$(cd "$build_dir" && pwd)
source_dir=$(cd "$(dirname "$0")" && pwd)

# target name, seed folder, largest input, seconds per input, dictionary: a stream seed of a few
# dozen packets, a name of a descriptor's 255 bytes with room to spare, table dumps up to the
# hostile constructions of fuzz/make_seeds.cpp (thousands of sub-tables, which a linear
# catalogue takes in a third of a second under the sanitizers). Every target's work is linear
# in its input: the time limit per input is a few times what the largest input takes, so that a
# cost growing faster than the input is a finding. The channels target writes every listing,
# the JSON one as a whole document, about a second for its largest seeds.
targets=(
  "satsi_scan_fuzzer scan 65536 2 -"
  "satsi_text_fuzzer text 1024 1 -"
  "satsi_utf8_fuzzer text 1024 1 -"
  "satsi_packet_source_fuzzer scan 65536 2 -"
  "satsi_catalog_fuzzer catalog 262144 2 catalogue.dict"
  "satsi_channels_fuzzer channels 65536 5 catalogue.dict"
)
seconds_each=$((total_seconds / ${#targets[@]}))
[ "$seconds_each" -ge 1 ] || seconds_each=1

status=0
for entry in "${targets[@]}"; do
  read -r target seeds max_len timeout dict <<<"$entry"
  dict_option=()
  [ "$dict" = - ] || dict_option=(-dict="$source_dir/$dict")
  binary=$build_dir/fuzz/$target
  [ -x "$binary" ] || { echo "missing $binary: build with -DSATSI_BUILD_FUZZ=ON"; exit 2; }
  work=$build_dir/fuzz/run/$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  cp "$build_dir/fuzz/seeds/$seeds"/* "$work/corpus/"
  # Earlier findings stay in the corpus, so that a regression shows within the first second.
  if [ -d "$source_dir/regressions/$seeds" ]; then
    cp "$source_dir/regressions/$seeds"/* "$work/corpus/"
  fi
  echo "== $target for ${seconds_each}s"
  failed=0
  # -close_fd_mask=1: the scan writes to its own sink; anything on stdout would be noise.
  if ! (cd "$work" && "$binary" -max_total_time="$seconds_each" -timeout="$timeout" -rss_limit_mb=2048 \
          -max_len="$max_len" "${dict_option[@]}" -close_fd_mask=1 -print_final_stats=1 \
          -artifact_prefix="$work/findings/" "$work/corpus" 2>"$work/log"); then
    failed=1
  fi
  tail -n 12 "$work/log"
  if compgen -G "$work/findings/*" >/dev/null; then
    failed=1
  fi
  if [ "$failed" -ne 0 ]; then
    status=1
    echo "finding of $target, kept in $work/findings:"
    ls -l "$work/findings"
    grep -m 30 -E 'ERROR|SUMMARY|runtime error|^ +#[0-9]+ ' "$work/log" || true
  fi
done
exit "$status"
