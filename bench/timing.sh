# The timing helpers of bench/geoip.sh, bench/exports.sh and bench/sites.sh, sourced by
# them (bash), which set ROOT, WORK, BUILD and TV first.
#   bench_options USAGE ARGS...: reads --reps N and --no-build into REPS and BUILD_IT
#     (REPS keeps the caller's default).
#   build_bench: builds $TV (Release, $BUILD) and the log generator into $WORK.
#   make_logs DIR NAME...: generates each named log (log1, log3, log5 of bench/run.sh)
#     into DIR/NAME.log; a log is kept while the generator, the sample log and its
#     arguments stay the same.
#   measure_kinds DIR "LOGS" "KINDS": for each log DIR/LOG.log, REPS rounds of one run
#     with each kind's DIR/KIND.conf, alternating, after a run that warms the page cache;
#     sets RESULT[LOG.KIND.1], .2 and .3 to the medians of wall, CPU and peak memory.
#   run_once DIR LOG CONF: one run of "$TV -Q LOG" in a fresh directory below DIR with
#     CONF as its tallyvane.conf; prints "wall cpu peak_mb" (wall time from the clock in
#     nanoseconds, CPU time user + system and peak memory from GNU time).
#   median: the median of the numbers on standard input, one a line.
#   ratio A B: A / B with three decimals.

say() { printf '==> %s\n' "$*" >&2; }

bench_options() {
    local usage=$1
    shift
    BUILD_IT=1
    while [ $# -gt 0 ]; do
        case "$1" in
        --reps) REPS=${2:?}; shift ;;
        --no-build) BUILD_IT=0 ;;
        *) echo "usage: $usage [--reps N] [--no-build]" >&2; exit 2 ;;
        esac
        shift
    done
}

build_bench() {
    say "building tallyvane (Release) and the generator"
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTALLYVANE_TESTS=OFF >/dev/null
    cmake --build "$BUILD" --target tallyvane -j6 >/dev/null
    g++ -O2 -std=c++17 -Wall -Wextra -o "$WORK/gen_log" "$ROOT/bench/gen_log.cpp"
}

make_logs() {
    local dir=$1 log args stamp sum
    shift
    declare -A log_args=(
        [log1]="--lines 1000000 --months 1 --sites 50000 --urls 20000 --seed 1"
        [log3]="--lines 1000000 --months 1 --sites all --urls 20000 --seed 1"
        [log5]="--replicate $ROOT/samples/access.log --copies 290"
    )
    sum=$(cat "$ROOT/bench/gen_log.cpp" "$ROOT/bench/splitmix64.h" "$ROOT/samples/access.log" | sha256sum | cut -c1-16)
    for log in "$@"; do
        args=${log_args[$log]}
        stamp="$dir/$log.stamp"
        if [ ! -s "$dir/$log.log" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$sum $args" ]; then
            say "generating $log"
            # shellcheck disable=SC2086
            "$WORK/gen_log" $args >"$dir/$log.log"
            echo "$sum $args" >"$stamp"
        fi
    done
}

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

measure_kinds() {
    local dir=$1 logs=$2 kinds=$3 log kind col i last=""
    declare -gA RESULT
    for log in $logs; do
        for kind in $kinds; do : >"$dir/$log.$kind"; last=$kind; done
        run_once "$dir" "$dir/$log.log" "$dir/$last.conf" >/dev/null
        for ((i = 0; i < REPS; i++)); do
            say "$log run $((i + 1)) of $REPS"
            for kind in $kinds; do run_once "$dir" "$dir/$log.log" "$dir/$kind.conf" >>"$dir/$log.$kind"; done
        done
        for kind in $kinds; do
            for col in 1 2 3; do
                RESULT[$log.$kind.$col]=$(cut -d' ' -f$col "$dir/$log.$kind" | median)
            done
        done
    done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
