# The timing helpers of bench/geoip.sh and bench/exports.sh, sourced by both (bash).
#   run_once DIR LOG CONF: one run of "$TV -Q LOG" in a fresh directory below DIR with
#     CONF as its tallyvane.conf; prints "wall cpu peak_mb" (wall time from the clock in
#     nanoseconds, CPU time user + system and peak memory from GNU time).
#   median: the median of the numbers on standard input, one a line.
#   ratio A B: A / B with three decimals.

run_once() {
    local parent=$1 log=$2 conf=$3 dir
    dir=$(mktemp -d "$parent/run.XXXXXX")
    cp "$conf" "$dir/tallyvane.conf"
    local start finish
    start=$(date +%s%N)
    (cd "$dir" && /usr/bin/time -f "%U %S %M" -o "$dir/time" "$TV" -Q "$log")
    finish=$(date +%s%N)
    awk -v ns=$((finish - start)) '{ printf "%.3f %.2f %.1f\n", ns / 1e9, $1 + $2, $3 / 1024 }' "$dir/time"
    rm -rf "$dir"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
