#!/bin/bash
# The cost of the JSON and CSV exports: builds Tallyvane (Release, build-bench/) and the
# log generator, generates log 5 (the real-shaped log, samples/access.log copied 290
# times) and log 3 (every line a new site) into bench/work/exports/, then times
# `tallyvane -Q` on each log three ways, the runs alternating: the pages alone, the pages
# with the JSON and CSV exports of the top N (OutputFormats html json csv), and with
# every entry (ExportAll yes). Wall time from the clock in nanoseconds, CPU time (user +
# system) and peak memory from GNU time. Prints a Markdown table of the medians and the
# ratios against the pages alone, with the limits: top N at most 1.05 of the wall time
# on log 5, every entry at most 1.3 on log 3, peak memory at most 1.1 everywhere.
#
# Usage: bench/exports.sh [--reps N] [--no-build]      (default 5 runs each)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WORK=$ROOT/bench/work
BUILD=$ROOT/build-bench
TV=$BUILD/tallyvane
OUT=$WORK/exports
mkdir -p "$OUT"
# shellcheck source=bench/timing.sh
. "$ROOT/bench/timing.sh"

REPS=5
bench_options bench/exports.sh "$@"
if [ "$BUILD_IT" -eq 1 ]; then build_bench; fi
make_logs "$OUT" log3 log5

printf '' >"$OUT/pages.conf"
printf 'OutputFormats html json csv\n' >"$OUT/top.conf"
printf 'OutputFormats html json csv\nExportAll yes\n' >"$OUT/all.conf"
KINDS="pages top all"

measure_kinds "$OUT" "log3 log5" "$KINDS"

echo "| Log | Exports | Wall s | Wall ratio | CPU s | CPU ratio | Peak MB | Peak ratio | Limit (wall) |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|"
for log in log3 log5; do
    for kind in $KINDS; do
        limit=""
        [ "$log.$kind" = log5.top ] && limit=1.05
        [ "$log.$kind" = log3.all ] && limit=1.3
        echo "| $log | $kind | ${RESULT[$log.$kind.1]} | $(ratio "${RESULT[$log.$kind.1]}" "${RESULT[$log.pages.1]}") | ${RESULT[$log.$kind.2]} | $(ratio "${RESULT[$log.$kind.2]}" "${RESULT[$log.pages.2]}") | ${RESULT[$log.$kind.3]} | $(ratio "${RESULT[$log.$kind.3]}" "${RESULT[$log.pages.3]}") | $limit |"
    done
done
