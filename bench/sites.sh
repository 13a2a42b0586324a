#!/bin/bash
# The cost of AnonymizeSites and ReferringSites: builds Tallyvane (Release, build-bench/)
# and the log generator, generates log 5 (the real-shaped log, samples/access.log copied
# 290 times) and log 3 (every line a new site, so every line's site is masked) into
# bench/work/sites/, then times `tallyvane -Q` on each log four ways, the runs
# alternating: both parts off, each one on, and both on. Wall time from the clock in
# nanoseconds, CPU time (user + system) and peak memory from GNU time. Prints a Markdown
# table of the medians and the ratios against both parts off, with the limit: both on at
# most 1.05 of the wall and CPU time on log 5.
#
# Usage: bench/sites.sh [--reps N] [--no-build]      (default 7 runs each)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WORK=$ROOT/bench/work
BUILD=$ROOT/build-bench
TV=$BUILD/tallyvane
OUT=$WORK/sites
mkdir -p "$OUT"
# shellcheck source=bench/timing.sh
. "$ROOT/bench/timing.sh"

REPS=7
bench_options bench/sites.sh "$@"
if [ "$BUILD_IT" -eq 1 ]; then build_bench; fi
make_logs "$OUT" log3 log5

printf '' >"$OUT/off.conf"
printf 'AnonymizeSites yes\n' >"$OUT/anonymize.conf"
printf 'ReferringSites yes\n' >"$OUT/referring.conf"
printf 'AnonymizeSites yes\nReferringSites yes\n' >"$OUT/both.conf"
KINDS="off anonymize referring both"

measure_kinds "$OUT" "log3 log5" "$KINDS"

echo "| Log | Parts on | Wall s | Wall ratio | CPU s | CPU ratio | Peak MB | Peak ratio | Limit |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|"
for log in log3 log5; do
    for kind in $KINDS; do
        limit=""
        [ "$log.$kind" = log5.both ] && limit=1.05
        echo "| $log | $kind | ${RESULT[$log.$kind.1]} | $(ratio "${RESULT[$log.$kind.1]}" "${RESULT[$log.off.1]}") | ${RESULT[$log.$kind.2]} | $(ratio "${RESULT[$log.$kind.2]}" "${RESULT[$log.off.2]}") | ${RESULT[$log.$kind.3]} | $(ratio "${RESULT[$log.$kind.3]}" "${RESULT[$log.off.3]}") | $limit |"
    done
done
