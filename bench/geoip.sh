#!/bin/bash
# The cost of the country database: builds Tallyvane (Release, build-bench/), the log
# generator and the database generator, generates logs 1 (50,000 sites), 3 (every
# line a new site) and 7 (every line a new IPv4 address) into bench/work/geoip/ and a
# country database of some 490,000 networks (bench/gen_geoip.cpp, seed 1), then times
# `tallyvane -Q` on each log without and with GeoIPDatabase, the runs alternating: wall
# time from the clock in nanoseconds, CPU time (user + system, in hundredths) and peak
# memory from GNU time. Prints a Markdown table of the medians and the ratios against
# the limits. With --baseline PATH a second program (a build of another revision) is
# timed the same way in the same run, its runs alternating with the others, and gets a
# table of its own.
#
# Usage: bench/geoip.sh [--reps N] [--no-build] [--baseline PATH]   (default 5 runs each)
set -euo pipefail

REPS=5 BUILD_IT=1 BASELINE=
while [ $# -gt 0 ]; do
    case "$1" in
    --reps) REPS=${2:?}; shift ;;
    --no-build) BUILD_IT=0 ;;
    --baseline) BASELINE=$(cd "$(dirname "${2:?}")" && pwd)/$(basename "$2"); shift ;;
    *) echo "usage: bench/geoip.sh [--reps N] [--no-build] [--baseline PATH]" >&2; exit 2 ;;
    esac
    shift
done

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WORK=$ROOT/bench/work
BUILD=$ROOT/build-bench
NEW=$BUILD/tallyvane
TV=$NEW
mkdir -p "$WORK/geoip"
say() { printf '==> %s\n' "$*" >&2; }

if [ "$BUILD_IT" -eq 1 ]; then
    say "building tallyvane (Release) and the generators"
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTALLYVANE_TESTS=OFF >/dev/null
    cmake --build "$BUILD" --target tallyvane -j6 >/dev/null
    g++ -O2 -std=c++17 -Wall -Wextra -o "$WORK/gen_log" "$ROOT/bench/gen_log.cpp"
    g++ -O2 -std=c++17 -Wall -Wextra -I "$ROOT/tests" -o "$WORK/gen_geoip" "$ROOT/bench/gen_geoip.cpp"
fi

declare -A ARGS=(
    [log1]="--lines 1000000 --months 1 --sites 50000 --urls 20000 --seed 1"
    [log3]="--lines 1000000 --months 1 --sites all --urls 20000 --seed 1"
    [log7]="--lines 1000000 --months 1 --sites all --urls 20000 --seed 1 --ipv4"
)
# The logs are kept between runs and made again when the generator or its arguments change.
GEN_SUM=$(cat "$ROOT/bench/gen_log.cpp" "$ROOT/bench/splitmix64.h" | sha256sum | cut -c1-16)
for log in log1 log3 log7; do
    stamp="$WORK/geoip/$log.stamp"
    if [ ! -s "$WORK/geoip/$log.log" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$GEN_SUM ${ARGS[$log]}" ]; then
        say "generating $log"
        # shellcheck disable=SC2086
        "$WORK/gen_log" ${ARGS[$log]} >"$WORK/geoip/$log.log"
        echo "$GEN_SUM ${ARGS[$log]}" >"$stamp"
    fi
done
say "generating the country database"
"$WORK/gen_geoip" --seed 1 >"$WORK/geoip/country.mmdb"

# shellcheck source=bench/timing.sh
. "$ROOT/bench/timing.sh"

printf '' >"$WORK/geoip/plain.conf"
printf 'GeoIPDatabase %s\n' "$WORK/geoip/country.mmdb" >"$WORK/geoip/with.conf"

PROGRAMS="new"
[ -n "$BASELINE" ] && PROGRAMS="new base"
program() { if [ "$1" = base ]; then echo "$BASELINE"; else echo "$NEW"; fi; }

declare -A RESULT
for log in log1 log3 log7; do
    for p in $PROGRAMS; do : >"$WORK/geoip/$log.$p.plain" ; : >"$WORK/geoip/$log.$p.with"; done
    run_once "$WORK/geoip" "$WORK/geoip/$log.log" "$WORK/geoip/with.conf" >/dev/null  # warm the page cache
    for ((i = 0; i < REPS; i++)); do
        say "$log run $((i + 1)) of $REPS"
        for p in $PROGRAMS; do
            TV=$(program "$p")
            run_once "$WORK/geoip" "$WORK/geoip/$log.log" "$WORK/geoip/plain.conf" >>"$WORK/geoip/$log.$p.plain"
            run_once "$WORK/geoip" "$WORK/geoip/$log.log" "$WORK/geoip/with.conf" >>"$WORK/geoip/$log.$p.with"
        done
    done
    for p in $PROGRAMS; do
        for kind in plain with; do
            for col in 1 2 3; do
                RESULT[$log.$p.$kind.$col]=$(cut -d' ' -f$col "$WORK/geoip/$log.$p.$kind" | median)
            done
        done
    done
done

for p in $PROGRAMS; do
    [ "$p" = base ] && printf '\nBaseline %s:\n\n' "$BASELINE"
    echo "| Log | Wall s without | Wall s with | Wall ratio | CPU s without | CPU s with | CPU ratio | Peak MB without | Peak MB with | Limit (wall) |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for log in log1 log3 log7; do
        case $log in log1) limit=1.05 ;; log3) limit=1.25 ;; *) limit=1.15 ;; esac
        r() { echo "${RESULT[$log.$p.$1.$2]}"; }
        echo "| $log | $(r plain 1) | $(r with 1) | $(ratio "$(r with 1)" "$(r plain 1)") | $(r plain 2) | $(r with 2) | $(ratio "$(r with 2)" "$(r plain 2)") | $(r plain 3) | $(r with 3) | $limit |"
    done
done
