#!/bin/bash
# The benchmark in one command: installs what it needs, builds Tallyvane (Release)
# and the log generator, checks the generator, generates the logs, times
# Tallyvane, analog and goaccess on each of them under GNU time (elapsed, CPU and
# peak memory, and elapsed once more pinned to one processor), and writes
# bench/RESULTS.md (and the figures block of bench/README.md).
#
# Usage: bench/run.sh [--quick] [--check] [--profile] [--reps N] [--peer-reps N]
#                     [--skip-big-peers] [--no-install] [--baseline PATH] [--report-only]
#                     [--logs "log1 log5 ..."] [--pin-cpu N]
#                     [--merge] [--tv-args "ARGS"]
# Run as root, or as a user with sudo (for the package installs), on Debian.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: bench/run.sh [options]
  --quick           logs 20 times smaller; results go to bench/work/RESULTS-quick.md only
  --check           build and check the log generator, then stop
  --profile         after the timings, profile tallyvane on logs 1 and 3 (perf, else callgrind)
  --reps N          tallyvane and analog runs per log, alternating, median taken (default 5)
  --peer-reps N     goaccess runs per log (default 3; 1 on the 10M-line log, analog too)
  --skip-big-peers  do not run analog and goaccess on the 10M-line log
  --no-install      do not call apt-get or scripts/setup.sh
  --baseline PATH   also time another tallyvane program (e.g. an older build) on every
                    log, as many runs as tallyvane, and add a before/after table
  --report-only     measure nothing: write the results from the runs kept in bench/work/out
  --logs "LIST"     measure only these logs (log1 .. log6, log4m); the others' figures are n/a
  --pin-cpu N       the processor the pinned runs are bound to (default 0)
  --merge           only the several-logs measurement: three logs of 1,000,000 lines over
                    the same month in one run against one run over the pre-merged file
                    (generated into a temporary directory); its section of bench/RESULTS.md
  --tv-args "ARGS"  more arguments for every timed run of tallyvane and of the baseline
                    (e.g. "-p": each run an incremental one from an empty output directory)
EOF
}

QUICK=0 CHECK_ONLY=0 PROFILE=0 REPS=5 PEER_REPS=3 BIG_PEERS=1 INSTALL=1 BASELINE= REPORT_ONLY=0
ONLY="" PIN_CPU=0 MERGE=0 TV_ARGS=""
while [ $# -gt 0 ]; do
    case "$1" in
    --quick) QUICK=1 ;;
    --check) CHECK_ONLY=1 ;;
    --profile) PROFILE=1 ;;
    --reps) REPS=${2:?}; shift ;;
    --peer-reps) PEER_REPS=${2:?}; shift ;;
    --skip-big-peers) BIG_PEERS=0 ;;
    --no-install) INSTALL=0 ;;
    --baseline) BASELINE=$(realpath "${2:?}"); shift ;;
    --report-only) REPORT_ONLY=1 INSTALL=0 ;;
    --logs) ONLY=" ${2:?} "; shift ;;
    --pin-cpu) PIN_CPU=${2:?}; shift ;;
    --merge) MERGE=1 ;;
    --tv-args) TV_ARGS=${2?}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
    esac
    shift
done

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH=$ROOT/bench
WORK=$BENCH/work
BUILD=$ROOT/build-bench
TV=$BUILD/tallyvane
GEN=$WORK/gen_log
mkdir -p "$WORK/out" "$WORK/run"
say() { printf '==> %s\n' "$*" >&2; }
# rel PATH: the path relative to the repository, as messages and results show it.
rel() { realpath -m --relative-to="$ROOT" "$1"; }

# A program for the results: its path in the repository, or for one outside it only its
# name (the results are kept in the repository, and a path outside it is this machine's).
shown_program() {
    case $(rel "$1") in
        ../*) echo "$(basename "$1"), outside the repository" ;;
        *) rel "$1" ;;
    esac
}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# ---- tools -------------------------------------------------------------------
if [ "$INSTALL" -eq 1 ]; then
    say "checking packages"
    sh "$ROOT/scripts/setup.sh"
    missing=""
    for p in analog goaccess time util-linux; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    if [ "$PROFILE" -eq 1 ] && ! command -v perf >/dev/null && ! command -v valgrind >/dev/null; then
        missing="$missing linux-perf"
    fi
    if [ -n "$missing" ]; then
        say "installing$missing"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        # shellcheck disable=SC2086
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
    fi
fi

# ---- generator -----------------------------------------------------------------
say "building the log generator"
g++ -O2 -std=c++17 -Wall -Wextra -o "$GEN" "$BENCH/gen_log.cpp"
say "checking the log generator"
bash "$BENCH/check_gen.sh" "$GEN"
[ "$CHECK_ONLY" -eq 1 ] && exit 0

# ---- tallyvane -----------------------------------------------------------------
TV_OK=1
say "building tallyvane (Release) in $(rel "$BUILD")"
if ! (cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTALLYVANE_TESTS=OFF &&
      cmake --build "$BUILD" --target tallyvane -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))") >"$WORK/build.log" 2>&1; then
    TV_OK=0
    say "tallyvane did not build (see $(rel "$WORK/build.log")); measuring the peers only"
fi

# ---- several logs in one run ---------------------------------------------------------
# Three servers' logs of the same month, named in one run, against one run over the
# same lines merged into one file (sort -m keeps the order of equal times by file,
# as the program does). The figures go between the merge markers of bench/RESULTS.md,
# which the full run keeps.
MERGE_BEGIN='<!-- merge:begin -->' MERGE_END='<!-- merge:end -->'
if [ "$MERGE" -eq 1 ]; then
    [ "$TV_OK" -eq 1 ] || exit 1
    MTMP=$(mktemp -d)
    trap 'rm -rf "$MTMP"' EXIT
    MARGS="--lines 1000000 --months 1 --sites 50000 --urls 20000"
    for seed in 1 2 3; do
        say "generating server$seed.log: $MARGS --seed $seed"
        # shellcheck disable=SC2086
        "$GEN" $MARGS --seed "$seed" >"$MTMP/server$seed.log"
    done
    LC_ALL=C sort -m -s -k4,4 "$MTMP"/server{1,2,3}.log >"$MTMP/merged.log"
    mkdir -p "$MTMP/run"
    # mtimed KIND REP ARGS...: elapsed, user + system CPU seconds and peak KB into M_*.
    declare -A M_T M_C M_M
    mtimed() {
        local kind=$1 rep=$2 out=$MTMP/out-$1-$2
        shift 2
        rm -rf "$out" && mkdir -p "$out"
        cat "$MTMP"/*.log >/dev/null
        /usr/bin/time -f "%e %U %S %M" -o "$MTMP/time" env -C "$MTMP/run" "$TV" -Q -o "$out" "$@"
        read -r e u s m <"$MTMP/time"
        M_T[$kind]+="$e " M_C[$kind]+="$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }') " M_M[$kind]+="$m "
    }
    for rep in $(seq 1 "$REPS"); do
        say "run $rep of $REPS: three logs, then the merged file"
        mtimed several "$rep" "$MTMP"/server{1,2,3}.log
        mtimed single "$rep" "$MTMP/merged.log"
    done
    mmed() { echo "$1" | tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
    same=no
    sed -i 's/[0-9][0-9]-[A-Z][a-z][a-z]-[0-9]\{4\} [0-9][0-9]:[0-9][0-9] [A-Z]*/TIME/' "$MTMP"/out-*-1/*.html
    diff -r "$MTMP/out-several-1" "$MTMP/out-single-1" >/dev/null && same=yes
    st=$(mmed "${M_T[several]}") sc=$(mmed "${M_C[several]}") sm=$(mmed "${M_M[several]}")
    ot=$(mmed "${M_T[single]}") oc=$(mmed "${M_C[single]}") om=$(mmed "${M_M[single]}")
    tr=$(awk -v a="$st" -v b="$ot" 'BEGIN { printf "%.2f", a / b }')
    cr=$(awk -v a="$sc" -v b="$oc" 'BEGIN { printf "%.2f", a / b }')
    mr=$(awk -v a="$sm" -v b="$om" 'BEGIN { printf "%.2f", a / b }')
    ok() { awk -v a="$1" -v b="$2" 'BEGIN { print (a + 0 <= b + 0) ? "met" : "NOT met" }'; }
    block=$MTMP/block.md
    {
        echo "$MERGE_BEGIN"
        echo "## Several logs in one run"
        echo
        echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores available; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
        echo "- Logs: three of \`gen_log $MARGS --seed 1|2|3\` (3,000,000 lines, March 2024), generated into a temporary directory; the single file is the same lines merged with \`sort -m -s -k4,4\`"
        echo "- Runs: \`tallyvane -Q -o OUT server1.log server2.log server3.log\` against \`tallyvane -Q -o OUT merged.log\`, alternating, median of $REPS runs each under GNU time; pages, charts, index and history identical: $same"
        echo
        echo "| Run | Elapsed s | CPU s (user + system) | Peak MB |"
        echo "|---|---:|---:|---:|"
        echo "| three logs | $st | $sc | $(awk -v k="$sm" 'BEGIN { printf "%.1f", k / 1024 }') |"
        echo "| one merged file | $ot | $oc | $(awk -v k="$om" 'BEGIN { printf "%.1f", k / 1024 }') |"
        echo
        echo "| Target | Figure | Limit | Result |"
        echo "|---|---:|---:|---|"
        echo "| Three logs against the merged file: time | $tr | 1.15 | $(ok "$tr" 1.15) |"
        echo "| Three logs against the merged file: peak memory | $mr | 1.20 | $(ok "$mr" 1.20) |"
        echo "| Three logs against the merged file: CPU time (recorded, no target) | $cr | | |"
        echo "$MERGE_END"
    } >"$block"
    if grep -q "$MERGE_BEGIN" "$BENCH/RESULTS.md" 2>/dev/null; then
        awk -v blk="$block" -v b="$MERGE_BEGIN" -v e="$MERGE_END" '
            $0 == b { while ((getline l < blk) > 0) print l; skip = 1; next }
            $0 == e { skip = 0; next }
            !skip' "$BENCH/RESULTS.md" >"$BENCH/RESULTS.md.tmp"
    else
        { cat "$BENCH/RESULTS.md" 2>/dev/null; echo; cat "$block"; } >"$BENCH/RESULTS.md.tmp"
    fi
    mv "$BENCH/RESULTS.md.tmp" "$BENCH/RESULTS.md"
    cat "$block"
    exit 0
fi

# ---- logs ------------------------------------------------------------------------
# name | generator arguments | description. The generator runs in the repository's top
# directory: log5 copies the real log samples/access.log (3,456 lines of October 2015),
# each copy in its own slice of the month with its sites renamed.
if [ "$QUICK" -eq 1 ]; then
    LOGS=(
        "log1|--lines 50000 --months 1 --sites 2500 --urls 1000 --seed 1|50,000 lines, 1 month, 2,500 sites, 1,000 URLs"
        "log2|--lines 50000 --months 1 --sites 500 --urls 1000 --seed 1|50,000 lines, 1 month, 500 sites"
        "log3|--lines 50000 --months 1 --sites all --urls 1000 --seed 1|50,000 lines, 1 month, all sites distinct"
        "log4|--lines 500000 --months 3 --sites 10000 --urls 2500 --seed 1|500,000 lines, 3 months, 10,000 sites"
        "log5|--replicate samples/access.log --copies 15|samples/access.log 15 times into one month"
        "log6|--lines 50000 --months 1 --sites 2500 --urls 1000 --wide --seed 1|50,000 lines, wide: long query strings, many referrers and agents"
    )
    RESULTS=$WORK/RESULTS-quick.md
else
    LOGS=(
        "log1|--lines 1000000 --months 1 --sites 50000 --urls 20000 --seed 1|1,000,000 lines, 1 month, 50,000 sites, 20,000 URLs"
        "log2|--lines 1000000 --months 1 --sites 10000 --urls 20000 --seed 1|1,000,000 lines, 1 month, 10,000 sites, 20,000 URLs"
        "log3|--lines 1000000 --months 1 --sites all --urls 20000 --seed 1|1,000,000 lines, 1 month, every line a new site, 20,000 URLs"
        "log4|--lines 10000000 --months 3 --sites 200000 --urls 50000 --seed 1|10,000,000 lines, 3 months, 200,000 sites, 50,000 URLs"
        "log5|--replicate samples/access.log --copies 290|real-shaped: samples/access.log 290 times into one month, sites renamed per copy"
        "log6|--lines 1000000 --months 1 --sites 50000 --urls 20000 --wide --seed 1|1,000,000 lines, wide: long query strings, many referrers and agents"
    )
    RESULTS=$BENCH/RESULTS.md
fi
# A run of some logs only keeps the full results as they are.
[ -n "$ONLY" ] && [ "$QUICK" -eq 0 ] && RESULTS=$WORK/RESULTS-partial.md
GEN_SUM=$(cat "$BENCH/gen_log.cpp" "$BENCH/splitmix64.h" "$ROOT/samples/access.log" | sha256sum | cut -c1-16)

declare -A LOGFILE LINES DESC
for entry in "${LOGS[@]}"; do
    IFS='|' read -r name args desc <<<"$entry"
    [ "$QUICK" -eq 1 ] && name="quick-$name"
    file=$WORK/$name.log
    stamp="$GEN_SUM $args"
    key=${name#quick-}
    LOGFILE[$key]=$file
    DESC[$key]=$desc
    if [ -n "$ONLY" ] && [[ "$ONLY" != *" $key "* ]] && { [ "$key" != log4 ] || [[ "$ONLY" != *" log4m "* ]]; }; then
        LINES[$key]=$(wc -l <"$file" 2>/dev/null || echo 0)
        continue  # not measured in this run
    fi
    if [ ! -s "$file" ] || [ "$(cat "$file.args" 2>/dev/null)" != "$stamp" ]; then
        say "generating $name: $args"
        # shellcheck disable=SC2086
        (cd "$ROOT" && "$GEN" $args) >"$file.tmp"
        mv "$file.tmp" "$file"
        echo "$stamp" >"$file.args"
    fi
    LINES[$key]=$(wc -l <"$file")
done
declare -A GENARGS
for entry in "${LOGS[@]}"; do IFS='|' read -r name args desc <<<"$entry"; GENARGS[$name]=$args; done

# The largest month of the multi-month log, alone: what its peak memory is measured against.
# Memory follows the distinct names of a month, so the largest month is the one with the
# most distinct sites (not the one with the most lines).
big=${LOGFILE[log4]}
if [ -z "$ONLY" ] || [[ "$ONLY" == *" log4m "* ]]; then
month_tag=$(awk '{ tag = substr($4, 5, 8); key = tag " " $1
                   if (!(key in seen)) { seen[key] = 1; sites[tag]++ } }
                 END { for (t in sites) print sites[t], t }' "$big" | sort -k1,1nr -k2 | head -1 | awk '{print $2}')
month_file=${big%.log}-largest-month.log
if [ ! -s "$month_file" ] || [ "$(cat "$month_file.args" 2>/dev/null)" != "$(cat "$big.args") $month_tag" ]; then
    say "extracting the largest month ($month_tag) of log 4"
    grep -F "/$month_tag:" "$big" >"$month_file.tmp"
    mv "$month_file.tmp" "$month_file"
    echo "$(cat "$big.args") $month_tag" >"$month_file.args"
fi
LOGFILE[log4m]=$month_file
LINES[log4m]=$(wc -l <"$month_file")
DESC[log4m]="largest month of log 4 alone ($month_tag)"
else
    LINES[log4m]=0
    DESC[log4m]="largest month of log 4 alone"
fi

# ---- measuring -------------------------------------------------------------------
declare -A T_LIST M_LIST C_LIST  # "tool,log" -> space-separated elapsed s / peak KiB / CPU s
STATUS_NOTE=()

# timed OUTDIR CMD...: one run under GNU time; stdout and stderr kept in OUTDIR.
timed() {
    local out=$1; shift
    local tf=$out/time.txt
    # From an empty directory, so that no tool picks up a configuration file there.
    if ! /usr/bin/time -f "%e %M %U %S" -o "$tf" env -C "$WORK/run" $PIN "$@" >"$out/stdout.txt" 2>"$out/stderr.txt" </dev/null; then
        return 1
    fi
    read_time "$tf"
}

read_time() {  # T_E elapsed s, T_M peak KiB, T_C CPU s (user + system)
    local u s
    read -r T_E T_M u s <"$1"
    T_C=$(awk -v u="${u:-0}" -v s="${s:-0}" 'BEGIN { printf "%.2f", u + s }')
}

record() {  # record TOOL LOG
    T_LIST[$1,$2]="${T_LIST[$1,$2]:-} $T_E"
    M_LIST[$1,$2]="${M_LIST[$1,$2]:-} $T_M"
    C_LIST[$1,$2]="${C_LIST[$1,$2]:-} $T_C"
}

# Pinned runs: the same program bound to one processor with taskset, so that its
# elapsed time is the single-processor cost of the whole run.
PIN=
pinned() { PIN="taskset -c $PIN_CPU"; "$@"; local rc=$?; PIN=; return $rc; }

run_tallyvane() {  # run_tallyvane LOG REP [TOOL-NAME]
    local tool=${3:-tallyvane}
    local out=$WORK/out/$tool-$1-$2
    rm -rf "$out" && mkdir -p "$out/report"
    # shellcheck disable=SC2086 # the extra arguments are meant to split
    if ! timed "$out" "$TV" -Q $TV_ARGS -o "$out/report" "${LOGFILE[$1]}"; then
        say "tallyvane failed on $1 (see $(rel "$out"))"; return 1
    fi
    if ! ls "$out/report"/usage_*.html >/dev/null 2>&1; then
        say "tallyvane wrote no monthly page for $1 (see $(rel "$out"))"; return 1
    fi
    record "$tool" "$1"
}

run_baseline() {  # run_baseline LOG REP [TOOL-NAME]
    local tool=${3:-baseline}
    local out=$WORK/out/$tool-$1-$2
    rm -rf "$out" && mkdir -p "$out/report"
    # shellcheck disable=SC2086 # the extra arguments are meant to split
    if ! timed "$out" "$BASELINE" -Q $TV_ARGS -o "$out/report" "${LOGFILE[$1]}"; then
        say "the baseline failed on $1 (see $(rel "$out"))"; return 1
    fi
    record "$tool" "$1"
}

run_analog() {  # run_analog LOG REP [TOOL-NAME]
    local tool=${3:-analog}
    local out=$WORK/out/$tool-$1-$2
    rm -rf "$out" && mkdir -p "$out"
    # The reports that correspond to Tallyvane's page: summary, month, days, hours,
    # hosts, domains (countries), requests, referrers, browsers and status codes.
    cat >"$out/analog.cfg" <<EOF
LOGFORMAT COMBINED
LOGFILE ${LOGFILE[$1]}
OUTFILE $out/report.html
DNS NONE
ALL OFF
GENERAL ON
MONTHLY ON
DAILYREP ON
HOURLYREP ON
HOST ON
DOMAIN ON
REQUEST ON
REFERRER ON
BROWSERREP ON
STATUS ON
ALLCHART ON
LOCALCHARTDIR $out/
CHARTDIR ./
EOF
    if ! timed "$out" ${PEER_TIMEOUT:+timeout "$PEER_TIMEOUT"} analog -G +g"$out/analog.cfg" ||
       [ ! -s "$out/report.html" ]; then
        say "analog failed or timed out on $1 (see $(rel "$out"))"; return 1
    fi
    record "$tool" "$1"
}

run_goaccess() {  # run_goaccess LOG REP
    local out=$WORK/out/goaccess-$1-$2
    rm -rf "$out" && mkdir -p "$out"
    if ! timed "$out" ${PEER_TIMEOUT:+timeout "$PEER_TIMEOUT"} goaccess "${LOGFILE[$1]}" \
            --log-format=COMBINED --no-global-config --no-progress -o "$out/report.html" ||
       [ ! -s "$out/report.html" ]; then
        say "goaccess failed or timed out on $1 (see $(rel "$out"))"; return 1
    fi
    record goaccess "$1"
}

warm() { cat "${LOGFILE[$1]}" >/dev/null; }  # every tool reads from the page cache

# An untimed Tallyvane run after each analog run: the first process after analog's
# exit pays about 0.2 s more system time while the kernel takes back analog's hundreds
# of megabytes, and without this run that process would always be the next timed
# Tallyvane run. Before the pinned runs it runs pinned too: a threaded run leaves its
# memory on small pages, and the next process that takes huge pages (as a run on one
# processor does) pays about as much again while the kernel gathers them.
settle() {  # settle LOG [pinned]
    [ "$TV_OK" -eq 1 ] && [ "$TV_FAILED" -eq 0 ] || return 0
    local out=$WORK/out/settle
    rm -rf "$out" && mkdir -p "$out"
    if [ "${2:-}" = pinned ]; then
        taskset -c "$PIN_CPU" "$TV" -Q -o "$out" "${LOGFILE[$1]}" >/dev/null 2>&1 || true
    else
        "$TV" -Q -o "$out" "${LOGFILE[$1]}" >/dev/null 2>&1 || true
    fi
}

TV_FAILED=0
if [ "$REPORT_ONLY" -eq 1 ]; then
    # The figures of the last measuring run, from the time files it left behind.
    for tf in "$WORK"/out/*-log*-*/time.txt; do
        [ -s "$tf" ] || continue
        IFS=- read -r tool log rep <<<"$(basename "$(dirname "$tf")")"
        [ "$tool" = baseline ] && [ -z "$BASELINE" ] && continue
        case "$tool" in baseline*) [ -z "$BASELINE" ] && continue ;; esac
        read_time "$tf"
        record "$tool" "$log"
    done
fi
ALL_LOGS="log1 log2 log3 log4 log4m log5 log6"
for log in $ALL_LOGS; do
    [ "$REPORT_ONLY" -eq 1 ] && break
    [ -z "$ONLY" ] || [[ "$ONLY" == *" $log "* ]] || continue
    warm "$log"
    # One log's runs alternate between the tools (plain, then pinned), so that a change
    # in the machine's load falls on all of them alike.
    reps=$REPS
    peers=1
    [ "$log" = log4m ] && peers=0
    if [ "$log" = log4 ]; then
        if [ "$BIG_PEERS" -eq 1 ]; then PEER_TIMEOUT=1800; else peers=0; STATUS_NOTE+=("Peers were not run on log 4 (--skip-big-peers)."); fi
    fi
    analog_ok=1
    for rep in $(seq 1 "$reps"); do
        if [ "$TV_OK" -eq 1 ] && [ "$TV_FAILED" -eq 0 ]; then
            say "tallyvane $log run $rep"
            run_tallyvane "$log" "$rep" || TV_FAILED=1
            if [ -n "$BASELINE" ]; then say "baseline $log run $rep"; run_baseline "$log" "$rep" || true; fi
        fi
        # analog runs once on the 10,000,000-line log, with a 30-minute limit.
        if [ "$peers" -eq 1 ] && [ "$analog_ok" -eq 1 ] && { [ "$log" != log4 ] || [ "$rep" -eq 1 ]; }; then
            say "analog $log run $rep"
            run_analog "$log" "$rep" || { STATUS_NOTE+=("analog did not finish on $log."); analog_ok=0; }
            settle "$log" pinned
        fi
        if [ "$TV_OK" -eq 1 ] && [ "$TV_FAILED" -eq 0 ]; then
            say "tallyvane $log run $rep, pinned to processor $PIN_CPU"
            pinned run_tallyvane "$log" "$rep" tallyvane_pinned || TV_FAILED=1
            if [ -n "$BASELINE" ]; then pinned run_baseline "$log" "$rep" baseline_pinned || true; fi
        fi
        if [ "$peers" -eq 1 ] && [ "$analog_ok" -eq 1 ] && { [ "$log" != log4 ] || [ "$rep" -eq 1 ]; }; then
            say "analog $log run $rep, pinned to processor $PIN_CPU"
            pinned run_analog "$log" "$rep" analog_pinned || { STATUS_NOTE+=("analog did not finish pinned on $log."); analog_ok=0; }
            settle "$log"
        fi
    done
    PEER_TIMEOUT=
    [ "$peers" -eq 1 ] || continue
    command -v goaccess >/dev/null || { [ "$log" = log1 ] && STATUS_NOTE+=("goaccess is not installed: its columns are empty."); continue; }
    greps=$PEER_REPS
    if [ "$log" = log4 ]; then greps=1; PEER_TIMEOUT=1800; fi
    for rep in $(seq 1 "$greps"); do
        say "goaccess $log run $rep"
        run_goaccess "$log" "$rep" || { STATUS_NOTE+=("goaccess did not finish on $log (30-minute limit on log 4)."); break; }
    done
    PEER_TIMEOUT=
done

# Months that the 3-month run wrote pages for.
tv_pages_log4=0
if [ -d "$WORK/out/tallyvane-log4-1/report" ]; then
    tv_pages_log4=$(ls "$WORK/out/tallyvane-log4-1/report"/usage_*.html 2>/dev/null | wc -l)
fi

# ---- figures ---------------------------------------------------------------------
median() { tr ' ' '\n' | { grep . || true; } | sort -g | awk '{v[NR]=$1} END {if (NR==0) exit; if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
med_t() { echo "${T_LIST[$1,$2]:-}" | median; }
med_m() { echo "${M_LIST[$1,$2]:-}" | median; }
med_c() { echo "${C_LIST[$1,$2]:-}" | median; }
fmt_s() { [ -n "$1" ] && printf '%.2f' "$1" || printf 'n/a'; }
fmt_rate() { [ -n "$1" ] && awk -v l="$2" -v t="$1" 'BEGIN { if (t > 0) printf "%.0f", l / t; else print "&gt;" l }' || printf 'n/a'; }
fmt_mb() { [ -n "$1" ] && awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }' || printf 'n/a'; }
ratio() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }' || printf 'n/a'; }
log_name() { echo "${1/log4m/log 4, one month}"; }

table() {
    echo "| Log | Lines | Tallyvane s | Tallyvane lines/s | Tallyvane peak MB | analog s | analog lines/s | analog peak MB | goaccess s | goaccess lines/s | goaccess peak MB | Tallyvane/analog time | Tallyvane/goaccess time |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for log in $ALL_LOGS; do
        local n=${LINES[$log]} tv an ga
        tv=$(med_t tallyvane $log); an=$(med_t analog $log); ga=$(med_t goaccess $log)
        printf '| %s: %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' \
            "$(log_name $log)" "${DESC[$log]}" "$n" \
            "$(fmt_s "$tv")" "$(fmt_rate "$tv" "$n")" "$(fmt_mb "$(med_m tallyvane $log)")" \
            "$(fmt_s "$an")" "$(fmt_rate "$an" "$n")" "$(fmt_mb "$(med_m analog $log)")" \
            "$(fmt_s "$ga")" "$(fmt_rate "$ga" "$n")" "$(fmt_mb "$(med_m goaccess $log)")" \
            "$(ratio "$tv" "$an")" "$(ratio "$tv" "$ga")"
    done
}

# Wall, CPU (user + system) and pinned elapsed time of Tallyvane (and of the baseline)
# against analog's in the same run.
cost_table() {
    local tools="tallyvane" t
    [ -n "$BASELINE" ] && tools="baseline tallyvane"
    echo "| Log | Program | wall s | CPU s | pinned s | analog wall s | analog CPU s | analog pinned s | wall/analog | CPU/analog | pinned/analog |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for log in $ALL_LOGS; do
        [ "$log" = log4m ] && continue
        local aw ac ap
        aw=$(med_t analog $log); ac=$(med_c analog $log); ap=$(med_t analog_pinned $log)
        for t in $tools; do
            local w c p
            w=$(med_t $t $log); c=$(med_c $t $log); p=$(med_t ${t}_pinned $log)
            printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$(log_name $log)" "$t" \
                "$(fmt_s "$w")" "$(fmt_s "$c")" "$(fmt_s "$p")" "$(fmt_s "$aw")" "$(fmt_s "$ac")" "$(fmt_s "$ap")" \
                "$(ratio "$w" "$aw")" "$(ratio "$c" "$ac")" "$(ratio "$p" "$ap")"
        done
    done
}

before_after() {
    echo "| Log | Baseline s | Tallyvane s | Tallyvane/baseline time | Baseline CPU s | Tallyvane CPU s | Baseline pinned s | Tallyvane pinned s | Baseline peak MB | Tallyvane peak MB |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for log in $ALL_LOGS; do
        local b t
        b=$(med_t baseline $log); t=$(med_t tallyvane $log)
        printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$(log_name $log)" "$(fmt_s "$b")" "$(fmt_s "$t")" \
            "$(ratio "$t" "$b")" "$(fmt_s "$(med_c baseline $log)")" "$(fmt_s "$(med_c tallyvane $log)")" \
            "$(fmt_s "$(med_t baseline_pinned $log)")" "$(fmt_s "$(med_t tallyvane_pinned $log)")" \
            "$(fmt_mb "$(med_m baseline $log)")" "$(fmt_mb "$(med_m tallyvane $log)")"
    done
}

verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a != "n/a" && a + 0 <= b + 0) ? "met" : "NOT met" }'; }

# The per-line scaling of every run pair: run i on log 3 against run i on log 2.
scaling_runs() {
    local a b i=1 out="" worst=""
    read -r -a a <<<"${T_LIST[tallyvane,log3]:-}"
    read -r -a b <<<"${T_LIST[tallyvane,log2]:-}"
    while [ $i -le ${#a[@]} ] && [ $i -le ${#b[@]} ]; do
        local r
        r=$(ratio "${a[$((i - 1))]}" "${b[$((i - 1))]}")
        out="$out${out:+, }$r"
        worst=$(awk -v w="${worst:-0}" -v r="$r" 'BEGIN { print (r + 0 > w + 0) ? r : w }')
        i=$((i + 1))
    done
    echo "${worst:-n/a}|${out:-n/a}"
}

targets() {
    local r1 per mem3 m4 m4m bound scal worst runs
    r1=$(ratio "$(med_t tallyvane log1)" "$(med_t analog log1)")
    per=$(ratio "$(med_t tallyvane log3)" "$(med_t tallyvane log2)")
    IFS='|' read -r worst runs <<<"$(scaling_runs)"
    mem3=$(fmt_mb "$(med_m tallyvane log3)")
    m4=$(med_m tallyvane log4); m4m=$(med_m tallyvane log4m)
    bound=$(ratio "$m4" "$m4m")
    echo "| Target | Figure | Limit | Result |"
    echo "|---|---:|---:|---|"
    for log in $ALL_LOGS; do
        [ "$log" = log4m ] && continue
        local w
        w=$(ratio "$(med_t tallyvane $log)" "$(med_t analog $log)")
        echo "| $(log_name $log): wall time against analog's | $w | 0.25 | $(verdict "$w" 0.25) |"
    done
    local c5 p5
    c5=$(ratio "$(med_c tallyvane log5)" "$(med_c analog log5)")
    p5=$(ratio "$(med_t tallyvane_pinned log5)" "$(med_t analog_pinned log5)")
    echo "| Real-shaped log (log 5): CPU time (user + system) against analog's | $c5 | 1.00 | $(verdict "$c5" 1.0) |"
    echo "| Real-shaped log (log 5): pinned to one processor, against analog pinned | $p5 | 0.60 | $(verdict "$p5" 0.6) |"
    echo "| Per-line cost, all-distinct sites (log 3) against 10,000 sites (log 2), medians | $per | 1.50 | $(verdict "$per" 1.5) |"
    echo "| The same, every run pair (worst of $runs) | $worst | 1.50 | $(verdict "$worst" 1.5) |"
    echo "| Peak memory on the all-distinct log (log 3), MB | $mem3 | 200 | $(verdict "$mem3" 200) |"
    echo "| Log 4 in one pass: peak memory against its largest month alone | $bound | 1.25 | $(verdict "$bound" 1.25) |"
    if [ -n "$BASELINE" ]; then
        for log in $ALL_LOGS; do
            local pm
            pm=$(ratio "$(med_m tallyvane $log)" "$(med_m baseline $log)")
            echo "| $(log_name $log): peak memory against the baseline's | $pm | 1.00 | $(verdict "$pm" 1.0) |"
        done
    fi
    echo
    echo "Log 4 ran as one pass and wrote $tv_pages_log4 monthly pages (3 expected); its peak was $(fmt_mb "$m4") MB against $(fmt_mb "$m4m") MB for its largest month alone."
}

machine() {
    echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores available"
    echo "- RAM: $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
    echo "- OS: $(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
    echo "- Compiler: $(g++ --version | head -1); Tallyvane built with CMAKE_BUILD_TYPE=Release"
    if [ -n "$TV_ARGS" ]; then echo "- Tallyvane and the baseline run with the arguments \`$TV_ARGS\`"; fi
    echo "- Peers: $(analog --help 2>&1 | head -1 | sed 's/^This is //'), $(goaccess --version 2>/dev/null | head -1 | sed 's/\.$//')"
}

{
    echo "# Benchmark results"
    echo
    machine
    echo
    echo "Elapsed wall-clock seconds, CPU seconds (user + system) and peak resident memory from GNU time; pinned: elapsed seconds under \`taskset -c $PIN_CPU\`. Tallyvane and analog: median of $REPS runs each, the runs of one log alternating between them; goaccess: median of $PEER_REPS runs (analog and goaccess run once on log 4). Every tool reads the log from the page cache and writes its report into a fresh directory."
    echo
    table
    echo
    echo "Cost of a run: wall, CPU and pinned time against analog's in the same run."
    echo
    cost_table
    echo
    targets
    echo
    if [ -n "$BASELINE" ]; then
        echo "Against the baseline \`$(shown_program "$BASELINE")\` (same logs, same run, median of $REPS runs each):"
        echo
        before_after
        echo
    fi
    echo "Logs (bench/gen_log.cpp):"
    echo
    for log in log1 log2 log3 log4 log5 log6; do echo "- $log: \`gen_log ${GENARGS[$log]}\`"; done
    for note in "${STATUS_NOTE[@]+"${STATUS_NOTE[@]}"}"; do echo; echo "$note"; done
    [ "$TV_OK" -eq 1 ] || { echo; echo "Tallyvane did not build: its columns are empty."; }
    [ "$TV_FAILED" -eq 0 ] || { echo; echo "Tallyvane failed on at least one log: see bench/work/out/."; }
    # The several-logs section (--merge) stays as it was measured.
    if [ "$QUICK" -eq 0 ] && grep -q "$MERGE_BEGIN" "$RESULTS" 2>/dev/null; then
        echo
        awk -v b="$MERGE_BEGIN" -v e="$MERGE_END" '$0 == b { on = 1 } on { print } $0 == e { on = 0 }' "$RESULTS"
    fi
    # So do the sections of the country database, the exports, the robots and browsers
    # and the sites' parts (bench/geoip.sh, bench/exports.sh, bench/agents.sh,
    # bench/sites.sh, recorded by hand).
    for section in geoip exports agents sites; do
        if [ "$QUICK" -eq 0 ] && grep -q "<!-- $section:begin -->" "$RESULTS" 2>/dev/null; then
            echo
            awk -v b="<!-- $section:begin -->" -v e="<!-- $section:end -->" \
                '$0 == b { on = 1 } on { print } $0 == e { on = 0 }' "$RESULTS"
        fi
    done
} >"$RESULTS.tmp"
mv "$RESULTS.tmp" "$RESULTS"
cat "$RESULTS"

# The README shows the latest full run between its figure markers.
if [ "$QUICK" -eq 0 ] && [ -z "$ONLY" ] && [ "$TV_OK" -eq 1 ] && [ "$TV_FAILED" -eq 0 ] && grep -q '<!-- figures:begin -->' "$BENCH/README.md"; then
    awk -v res="$RESULTS" '
        /<!-- figures:begin -->/ { print; while ((getline l < res) > 0) if (l !~ /^# /) print l; skip = 1; next }
        /<!-- figures:end -->/ { skip = 0 }
        !skip' "$BENCH/README.md" >"$BENCH/README.md.tmp"
    mv "$BENCH/README.md.tmp" "$BENCH/README.md"
fi

# ---- profile -----------------------------------------------------------------------
if [ "$PROFILE" -eq 1 ] && [ "$TV_OK" -eq 1 ]; then
    for log in log1 log3 log5; do
        prof=$WORK/profile-$log.txt
        out=$WORK/out/profile-$log && rm -rf "$out" && mkdir -p "$out"
        say "profiling tallyvane on $log -> $(rel "$prof")"
        if command -v perf >/dev/null && perf record -q -o "$out/perf.data" env -C "$WORK/run" "$TV" -Q -o "$out" "${LOGFILE[$log]}" >/dev/null 2>&1; then
            perf report -i "$out/perf.data" --no-children --sort symbol --stdio 2>/dev/null |
                grep '%' | grep -v '^#' | head -40 >"$prof" || true
        else
            (cd "$WORK/run" && valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" "$TV" -Q -o "$out" "${LOGFILE[$log]}" >/dev/null 2>&1)
            callgrind_annotate "$out/callgrind.out" 2>/dev/null | head -60 >"$prof" || true
        fi
        cat "$prof"
    done
fi

[ "$TV_OK" -eq 1 ] && [ "$TV_FAILED" -eq 0 ]
