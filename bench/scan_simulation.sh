#!/bin/bash
# A whole simulated channel scan: 50 terrestrial channels of which five have a station, BS and
# the two 110° CS networks, served by the fake tuner at broadcast byte rates and repetition
# intervals, scanned by satsi-scan with one tuner and with two (one terrestrial, one satellite).
# Reports each wall time against the floor that the broadcast sets: per tuner, the sum over its
# channels of the time to lock plus one whole repetition interval (the tuner joins just after the
# tables went by), or of the time the tuner takes to give up on a channel without signal.
#
# usage: bench/scan_simulation.sh BUILD_DIR   (a build with the tests, as by default)
set -euo pipefail

build=${1:?usage: bench/scan_simulation.sh BUILD_DIR}
scan=$build/satsi-scan
tuner=$build/tests/scan/satsi_fake_tuner
broadcast=$build/tests/scan/satsi_scan_broadcast
for program in "$scan" "$tuner" "$broadcast"; do
    [[ -x $program ]] || { echo "$program: not built" >&2; exit 1; }
done

# The broadcast: the byte rates of a terrestrial and a satellite transport stream, the
# repetition of their tables (terrestrial SI within about 2 s, the NIT and SDT other of BS and CS
# within about 10 s), and the tuner's time to lock and to give up on a channel without signal.
terrestrial_rate=2300000
satellite_rate=4800000
terrestrial_interval=2
satellite_interval=10
lock_delay=0.5
no_signal_delay=0.5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/streams" "$work/out"
"$broadcast" "$work/streams"

# One command for every type: each channel is served at the pace of its type.
tuner_command="$tuner --type={type} --lock-delay=$lock_delay --no-signal-delay=$no_signal_delay --late
    --GR-rate=$terrestrial_rate --GR-interval=$terrestrial_interval
    --BS-rate=$satellite_rate --BS-interval=$satellite_interval
    --CS-rate=$satellite_rate --CS-interval=$satellite_interval $work/streams {channel}"
tuner_command=$(echo $tuner_command)

# The floor, from the same numbers: the terrestrial channels with and without a station, and
# the three satellite networks, each read in one channel.
stations=$(find "$work/streams" -name '[0-9]*.ts' | wc -l)
calc() { awk "BEGIN { print $1 }"; }
floor_terrestrial=$(calc "$stations * ($lock_delay + $terrestrial_interval) + (50 - $stations) * $no_signal_delay")
floor_satellite=$(calc "3 * ($lock_delay + $satellite_interval)")
floor_one=$(calc "$floor_terrestrial + $floor_satellite")
floor_two=$(calc "($floor_terrestrial > $floor_satellite) ? $floor_terrestrial : $floor_satellite")

# Runs satsi-scan with the options and prints its wall time against floor.
run() { # label floor options...
    local label=$1 floor=$2
    shift 2
    local start end status=0
    start=$(date +%s.%N)
    "$scan" -q -o "$work/out" "$@" || status=$?
    end=$(date +%s.%N)
    [[ $status == 0 ]] || { echo "$label: satsi-scan exited with status $status" >&2; exit 1; }
    printf '%-34s %6.1f s   floor %5.1f s   %.2fx\n' "$label" "$(calc "$end - $start")" \
        "$floor" "$(calc "($end - $start) / $floor")"
}

echo "satsi-scan, simulated broadcast: 50 terrestrial channels ($stations with a station), BS, CS 6 and 7"
run "one tuner" "$floor_one" --tuner="$tuner_command"
run "two tuners (GR; BS,CS)" "$floor_two" \
    --tuner="$tuner_command" --tuner-types=GR --tuner="$tuner_command" --tuner-types=BS,CS
# Every channel the listing names, as a check that the scan found the whole broadcast.
grep -c . "$work/out/channels.tsv" | awk '{ printf "channels.tsv: %d lines\n", $1 }'
