#!/bin/bash
# The benchmark in one command: installs what it needs, builds Tallyvane (Release)
# and the log generator, checks the generator, generates the logs, times
# Tallyvane, analog and goaccess on each of them under GNU time, and writes
# bench/RESULTS.md (and the figures block of bench/README.md).
#
# Usage: bench/run.sh [--quick] [--check] [--profile] [--reps N] [--peer-reps N]
#                     [--skip-big-peers] [--no-install] [--baseline PATH] [--report-only]
# Run as root, or as a user with sudo (for the package installs), on Debian.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: bench/run.sh [options]
  --quick           logs 20 times smaller; results go to bench/work/RESULTS-quick.md only
  --check           build and check the log generator, then stop
  --profile         after the timings, profile tallyvane on logs 1 and 3 (perf, else callgrind)
  --reps N          tallyvane runs per log, median taken (default 3)
  --peer-reps N     analog and goaccess runs per log (default 3; 1 on the 10M-line log)
  --skip-big-peers  do not run analog and goaccess on the 10M-line log
  --no-install      do not call apt-get or scripts/setup.sh
  --baseline PATH   also time another tallyvane program (e.g. an older build) on every
                    log, as many runs as tallyvane, and add a before/after table
  --report-only     measure nothing: write the results from the runs kept in bench/work/out
EOF
}

QUICK=0 CHECK_ONLY=0 PROFILE=0 REPS=3 PEER_REPS=3 BIG_PEERS=1 INSTALL=1 BASELINE= REPORT_ONLY=0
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

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# ---- tools -------------------------------------------------------------------
if [ "$INSTALL" -eq 1 ]; then
    say "checking packages"
    sh "$ROOT/scripts/setup.sh"
    missing=""
    for p in analog goaccess time; do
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
      cmake --build "$BUILD" --target tallyvane -j"$(nproc)") >"$WORK/build.log" 2>&1; then
    TV_OK=0
    say "tallyvane did not build (see $(rel "$WORK/build.log")); measuring the peers only"
fi

# ---- logs ------------------------------------------------------------------------
# name | generator arguments | description
if [ "$QUICK" -eq 1 ]; then
    LOGS=(
        "log1|--lines 50000 --months 1 --sites 2500 --urls 1000 --seed 1|50,000 lines, 1 month, 2,500 sites, 1,000 URLs"
        "log2|--lines 50000 --months 1 --sites 500 --urls 1000 --seed 1|50,000 lines, 1 month, 500 sites"
        "log3|--lines 50000 --months 1 --sites all --urls 1000 --seed 1|50,000 lines, 1 month, all sites distinct"
        "log4|--lines 500000 --months 3 --sites 10000 --urls 2500 --seed 1|500,000 lines, 3 months, 10,000 sites"
    )
    RESULTS=$WORK/RESULTS-quick.md
else
    LOGS=(
        "log1|--lines 1000000 --months 1 --sites 50000 --urls 20000 --seed 1|1,000,000 lines, 1 month, 50,000 sites, 20,000 URLs"
        "log2|--lines 1000000 --months 1 --sites 10000 --urls 20000 --seed 1|1,000,000 lines, 1 month, 10,000 sites, 20,000 URLs"
        "log3|--lines 1000000 --months 1 --sites all --urls 20000 --seed 1|1,000,000 lines, 1 month, every line a new site, 20,000 URLs"
        "log4|--lines 10000000 --months 3 --sites 200000 --urls 50000 --seed 1|10,000,000 lines, 3 months, 200,000 sites, 50,000 URLs"
    )
    RESULTS=$BENCH/RESULTS.md
fi
GEN_SUM=$(sha256sum "$BENCH/gen_log.cpp" | cut -c1-16)

declare -A LOGFILE LINES DESC
for entry in "${LOGS[@]}"; do
    IFS='|' read -r name args desc <<<"$entry"
    [ "$QUICK" -eq 1 ] && name="quick-$name"
    file=$WORK/$name.log
    stamp="$GEN_SUM $args"
    if [ ! -s "$file" ] || [ "$(cat "$file.args" 2>/dev/null)" != "$stamp" ]; then
        say "generating $name: $args"
        # shellcheck disable=SC2086
        "$GEN" $args >"$file.tmp"
        mv "$file.tmp" "$file"
        echo "$stamp" >"$file.args"
    fi
    key=${name#quick-}
    LOGFILE[$key]=$file
    LINES[$key]=$(wc -l <"$file")
    DESC[$key]=$desc
done
declare -A GENARGS
for entry in "${LOGS[@]}"; do IFS='|' read -r name args desc <<<"$entry"; GENARGS[$name]=$args; done

# The largest month of the multi-month log, alone: what its peak memory is measured against.
# Memory follows the distinct names of a month, so the largest month is the one with the
# most distinct sites (not the one with the most lines).
big=${LOGFILE[log4]}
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

# ---- measuring -------------------------------------------------------------------
declare -A T_LIST M_LIST   # "tool,log" -> space-separated elapsed seconds / peak KiB
STATUS_NOTE=()

# timed OUTDIR CMD...: one run under GNU time; stdout and stderr kept in OUTDIR.
timed() {
    local out=$1; shift
    local tf=$out/time.txt
    # From an empty directory, so that no tool picks up a configuration file there.
    if ! /usr/bin/time -f "%e %M" -o "$tf" env -C "$WORK/run" "$@" >"$out/stdout.txt" 2>"$out/stderr.txt" </dev/null; then
        return 1
    fi
    read -r T_E T_M <"$tf"
}

record() {  # record TOOL LOG
    T_LIST[$1,$2]="${T_LIST[$1,$2]:-} $T_E"
    M_LIST[$1,$2]="${M_LIST[$1,$2]:-} $T_M"
}

run_tallyvane() {  # run_tallyvane LOG REP
    local out=$WORK/out/tallyvane-$1-$2
    rm -rf "$out" && mkdir -p "$out/report"
    if ! timed "$out" "$TV" -Q -o "$out/report" "${LOGFILE[$1]}"; then
        say "tallyvane failed on $1 (see $(rel "$out"))"; return 1
    fi
    if ! ls "$out/report"/usage_*.html >/dev/null 2>&1; then
        say "tallyvane wrote no monthly page for $1 (see $(rel "$out"))"; return 1
    fi
    record tallyvane "$1"
}

run_baseline() {  # run_baseline LOG REP
    local out=$WORK/out/baseline-$1-$2
    rm -rf "$out" && mkdir -p "$out/report"
    if ! timed "$out" "$BASELINE" -Q -o "$out/report" "${LOGFILE[$1]}"; then
        say "the baseline failed on $1 (see $(rel "$out"))"; return 1
    fi
    record baseline "$1"
}

run_analog() {  # run_analog LOG REP
    local out=$WORK/out/analog-$1-$2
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
    record analog "$1"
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

TV_FAILED=0
if [ "$REPORT_ONLY" -eq 1 ]; then
    # The figures of the last measuring run, from the time files it left behind.
    for tf in "$WORK"/out/*-log*-*/time.txt; do
        [ -s "$tf" ] || continue
        IFS=- read -r tool log rep <<<"$(basename "$(dirname "$tf")")"
        [ "$tool" = baseline ] && [ -z "$BASELINE" ] && continue
        read -r T_E T_M <"$tf"
        record "$tool" "$log"
    done
fi
for log in log1 log2 log3 log4 log4m; do
    [ "$REPORT_ONLY" -eq 1 ] && break
    warm "$log"
    if [ "$TV_OK" -eq 1 ]; then
        for rep in $(seq 1 "$REPS"); do
            say "tallyvane $log run $rep"
            run_tallyvane "$log" "$rep" || { TV_FAILED=1; break; }
            if [ -n "$BASELINE" ]; then
                say "baseline $log run $rep"
                run_baseline "$log" "$rep" || break
            fi
        done
    fi
    [ "$log" = log4m ] && continue
    reps=$PEER_REPS
    PEER_TIMEOUT=
    if [ "$log" = log4 ]; then
        [ "$BIG_PEERS" -eq 1 ] || { STATUS_NOTE+=("Peers were not run on log 4 (--skip-big-peers)."); continue; }
        reps=1
        PEER_TIMEOUT=1800
    fi
    for rep in $(seq 1 "$reps"); do
        say "analog $log run $rep"
        run_analog "$log" "$rep" || { STATUS_NOTE+=("analog did not finish on $log (30-minute limit on log 4)."); break; }
    done
    for rep in $(seq 1 "$reps"); do
        say "goaccess $log run $rep"
        run_goaccess "$log" "$rep" || { STATUS_NOTE+=("goaccess did not finish on $log (30-minute limit on log 4)."); break; }
    done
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
fmt_s() { [ -n "$1" ] && printf '%.2f' "$1" || printf 'n/a'; }
fmt_rate() { [ -n "$1" ] && awk -v l="$2" -v t="$1" 'BEGIN { if (t > 0) printf "%.0f", l / t; else print "&gt;" l }' || printf 'n/a'; }
fmt_mb() { [ -n "$1" ] && awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }' || printf 'n/a'; }
ratio() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }' || printf 'n/a'; }

table() {
    echo "| Log | Lines | Tallyvane s | Tallyvane lines/s | Tallyvane peak MB | analog s | analog lines/s | analog peak MB | goaccess s | goaccess lines/s | goaccess peak MB | Tallyvane/analog time | Tallyvane/goaccess time |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for log in log1 log2 log3 log4 log4m; do
        local n=${LINES[$log]} tv an ga
        tv=$(med_t tallyvane $log); an=$(med_t analog $log); ga=$(med_t goaccess $log)
        printf '| %s: %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' \
            "${log/log4m/log 4, one month}" "${DESC[$log]}" "$n" \
            "$(fmt_s "$tv")" "$(fmt_rate "$tv" "$n")" "$(fmt_mb "$(med_m tallyvane $log)")" \
            "$(fmt_s "$an")" "$(fmt_rate "$an" "$n")" "$(fmt_mb "$(med_m analog $log)")" \
            "$(fmt_s "$ga")" "$(fmt_rate "$ga" "$n")" "$(fmt_mb "$(med_m goaccess $log)")" \
            "$(ratio "$tv" "$an")" "$(ratio "$tv" "$ga")"
    done
}

before_after() {
    echo "| Log | Baseline s | Tallyvane s | Tallyvane/baseline time | Baseline peak MB | Tallyvane peak MB |"
    echo "|---|---:|---:|---:|---:|---:|"
    for log in log1 log2 log3 log4 log4m; do
        local b t
        b=$(med_t baseline $log); t=$(med_t tallyvane $log)
        printf '| %s | %s | %s | %s | %s | %s |\n' "${log/log4m/log 4, one month}" "$(fmt_s "$b")" "$(fmt_s "$t")" \
            "$(ratio "$t" "$b")" "$(fmt_mb "$(med_m baseline $log)")" "$(fmt_mb "$(med_m tallyvane $log)")"
    done
}

verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a != "n/a" && a + 0 <= b + 0) ? "met" : "NOT met" }'; }

targets() {
    local r1 per mem3 m4 m4m bound
    r1=$(ratio "$(med_t tallyvane log1)" "$(med_t analog log1)")
    per=$(ratio "$(med_t tallyvane log3)" "$(med_t tallyvane log2)")
    mem3=$(fmt_mb "$(med_m tallyvane log3)")
    m4=$(med_m tallyvane log4); m4m=$(med_m tallyvane log4m)
    bound=$(ratio "$m4" "$m4m")
    echo "| Target | Figure | Limit | Result |"
    echo "|---|---:|---:|---|"
    echo "| Log 1: Tallyvane's whole run against analog's time | $r1 | 0.33 | $(verdict "$r1" 0.33) |"
    echo "| Per-line cost, all-distinct sites (log 3) against 10,000 sites (log 2) | $per | 1.50 | $(verdict "$per" 1.5) |"
    echo "| Peak memory on the all-distinct log (log 3), MB | $mem3 | 200 | $(verdict "$mem3" 200) |"
    echo "| Log 4 in one pass: peak memory against its largest month alone | $bound | 1.25 | $(verdict "$bound" 1.25) |"
    echo
    echo "Log 4 ran as one pass and wrote $tv_pages_log4 monthly pages (3 expected); its peak was $(fmt_mb "$m4") MB against $(fmt_mb "$m4m") MB for its largest month alone."
}

machine() {
    echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores available"
    echo "- RAM: $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
    echo "- OS: $(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
    echo "- Compiler: $(g++ --version | head -1); Tallyvane built with CMAKE_BUILD_TYPE=Release"
    echo "- Peers: $(analog --help 2>&1 | head -1 | sed 's/^This is //'), $(goaccess --version 2>/dev/null | head -1 | sed 's/\.$//')"
}

{
    echo "# Benchmark results"
    echo
    machine
    echo
    echo "Elapsed wall-clock seconds and peak resident memory from GNU time; Tallyvane: median of $REPS runs, analog and goaccess: median of $PEER_REPS runs (one run on log 4). Every tool reads the log from the page cache and writes its report into a fresh directory."
    echo
    table
    echo
    targets
    echo
    if [ -n "$BASELINE" ]; then
        echo "Against the baseline \`$(rel "$BASELINE")\` (same logs, same run, median of $REPS runs each):"
        echo
        before_after
        echo
    fi
    echo "Logs (bench/gen_log.cpp):"
    echo
    for log in log1 log2 log3 log4; do echo "- $log: \`gen_log ${GENARGS[$log]}\`"; done
    for note in "${STATUS_NOTE[@]+"${STATUS_NOTE[@]}"}"; do echo; echo "$note"; done
    [ "$TV_OK" -eq 1 ] || { echo; echo "Tallyvane did not build: its columns are empty."; }
    [ "$TV_FAILED" -eq 0 ] || { echo; echo "Tallyvane failed on at least one log: see bench/work/out/."; }
} >"$RESULTS.tmp"
mv "$RESULTS.tmp" "$RESULTS"
cat "$RESULTS"

# The README shows the latest full run between its figure markers.
if [ "$QUICK" -eq 0 ] && [ "$TV_OK" -eq 1 ] && [ "$TV_FAILED" -eq 0 ] && grep -q '<!-- figures:begin -->' "$BENCH/README.md"; then
    awk -v res="$RESULTS" '
        /<!-- figures:begin -->/ { print; while ((getline l < res) > 0) if (l !~ /^# /) print l; skip = 1; next }
        /<!-- figures:end -->/ { skip = 0 }
        !skip' "$BENCH/README.md" >"$BENCH/README.md.tmp"
    mv "$BENCH/README.md.tmp" "$BENCH/README.md"
fi

# ---- profile -----------------------------------------------------------------------
if [ "$PROFILE" -eq 1 ] && [ "$TV_OK" -eq 1 ]; then
    for log in log1 log3; do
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
