#!/bin/bash
# A whole simulated channel scan: 50 terrestrial channels of which five have a station, BS and
# the two 110° CS networks, served by the fake tuner as recorders behave: a lock time before the
# first byte, "no signal" and status 1 after that time where there is no station, the tables at
# ARIB's longest repetition interval (10 s, the NIT's) from a random point of their cycle.
# Scanned by satsi-scan with one tuner and with two (one terrestrial, one satellite), it reports
# each wall time against the floor that the broadcast set for that run (per tuner, the sum over
# its channels of the lock time and the wait for a whole pass of tables from where the tuner
# joined, or of the time to give up without signal), and the satellite tunings spent beyond one
# per network found.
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

# The broadcast: the byte rates of a terrestrial and a satellite transport stream, the longest
# repetition of their tables, and the recorder's time to lock (after which it gives up on a
# channel without signal, as recpt1 does when the driver reports no lock).
terrestrial_rate=2300000
satellite_rate=4800000
interval=10
lock_delay=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/streams" "$work/out"
"$broadcast" "$work/streams"

calc() { awk "BEGIN { print $1 }"; }

# Runs satsi-scan with the tuners given, and prints its wall time against the floor that the
# fake tuners logged for this run, and the satellite tunings beyond one per network.
run() { # label floor_rule options...
    local label=$1 rule=$2
    shift 2
    : >"$work/phases"
    local command="$tuner --type={type} --lock-delay=$lock_delay --random-phase
        --phase-log=$work/phases --GR-rate=$terrestrial_rate --GR-interval=$interval
        --BS-rate=$satellite_rate --BS-interval=$interval --CS-rate=$satellite_rate
        --CS-interval=$interval $work/streams {channel}"
    command=$(echo $command)
    local args=()
    for types in "$@"; do
        args+=("--tuner=$command")
        [[ $types == all ]] || args+=("--tuner-types=$types")
    done
    local start end status=0
    start=$(date +%s.%N)
    "$scan" -q --log=json -d "$work/out" "${args[@]}" 2>"$work/log" || status=$?
    end=$(date +%s.%N)
    [[ $status == 0 ]] || { echo "$label: satsi-scan exited with status $status" >&2; exit 1; }
    # The floor: the terrestrial channels' times and the satellite ones', summed per tuner.
    local floor
    floor=$(awk -v rule="$rule" '
        $1 ~ /^[0-9]+$/ { gr += $2; next }
        { sat += $2 }
        END { print (rule == "sum") ? gr + sat : (gr > sat ? gr : sat) }' "$work/phases")
    local satellite networks
    satellite=$(grep -c '"type":"[BC]S"' "$work/log" || true)
    networks=$(grep '"type":"[BC]S"' "$work/log" | grep -o '"network_id":[0-9]*' | sort -u |
        wc -l)
    printf '%-26s %6.1f s   floor %5.1f s   %.2fx   satellite tunings %d for %d networks\n' \
        "$label" "$(calc "$end - $start")" "$floor" "$(calc "($end - $start) / $floor")" \
        "$satellite" "$networks"
}

echo "satsi-scan, simulated broadcast: 50 terrestrial channels, BS, CS 6 and 7; lock ${lock_delay} s, tables every ${interval} s"
run "one tuner" sum all
run "two tuners (GR; BS,CS)" max GR BS,CS
# Every channel the listing names, as a check that the scan found the whole broadcast.
grep -c . "$work/out/channels.tsv" | awk '{ printf "channels.tsv: %d lines\n", $1 }'
