#!/bin/bash
# The cost of Robots apart and Browsers yes: builds Tallyvane in Release in build-bench/
# and the log generator, generates the real-shaped log (samples/access.log 290 times
# into one month, as log 5 of bench/run.sh) and a log of about 100,000 distinct agents
# (gen_log --wide: an agent version of its own for every client) into bench/work/agents/,
# and times tallyvane -Q on each with the parts off, Robots apart, Browsers yes and
# both (the lists where scripts/setup.sh installs them), the runs of one round
# alternating; prints the medians (wall, CPU = user + system, peak memory) and their
# ratios to the parts off.
#
#   bench/agents.sh [--reps N] [--no-build]
set -euo pipefail
cd "$(dirname "$0")/.."
reps=5
build=1
while [ $# -gt 0 ]; do
  case $1 in
    --reps) reps=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    *) echo "usage: bench/agents.sh [--reps N] [--no-build]" >&2; exit 2 ;;
  esac
done
work=bench/work/agents
mkdir -p "$work"
if [ "$build" -eq 1 ]; then
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTALLYVANE_TESTS=OFF >/dev/null
  cmake --build build-bench >/dev/null
fi
g++ -O2 -std=c++17 -o "$work/gen_log" bench/gen_log.cpp
[ -s "$work/real.log" ] || "$work/gen_log" --replicate samples/access.log --copies 290 >"$work/real.log"
[ -s "$work/agents.log" ] ||
  "$work/gen_log" --lines 1000000 --months 1 --sites 30000 --urls 20000 --wide --seed 1 >"$work/agents.log"
: >"$work/off.conf"
printf 'Robots apart\n' >"$work/robots.conf"
printf 'Browsers yes\n' >"$work/browsers.conf"
printf 'Robots apart\nBrowsers yes\n' >"$work/both.conf"
tv=build-bench/tallyvane
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for log in real agents; do
  agents=$(awk -F'"' '{print $6}' "$work/$log.log" | sort -u | wc -l)
  echo "$log.log: $(wc -l <"$work/$log.log") lines, $agents distinct agents"
  declare -A wall cpu mem
  for c in off robots browsers both; do wall[$c]=""; cpu[$c]=""; mem[$c]=""; done
  for ((r = 0; r < reps; r++)); do
    for c in off robots browsers both; do
      rm -rf "$work/out" && mkdir "$work/out"
      /usr/bin/time -o "$work/time" -f "%e %U %S %M" "$tv" -Q -c "$work/$c.conf" -o "$work/out" \
        "$work/$log.log" 2>/dev/null
      read -r e u s m <"$work/time"
      wall[$c]+="$e "
      cpu[$c]+="$(echo "$u + $s" | bc) "
      mem[$c]+="$m "
    done
  done
  base_w=$(tr ' ' '\n' <<<"${wall[off]}" | grep . | median)
  base_c=$(tr ' ' '\n' <<<"${cpu[off]}" | grep . | median)
  printf '  %-9s %8s %8s %8s %8s %10s\n' parts wall_s ratio cpu_s ratio peak_MB
  for c in off robots browsers both; do
    w=$(tr ' ' '\n' <<<"${wall[$c]}" | grep . | median)
    p=$(tr ' ' '\n' <<<"${cpu[$c]}" | grep . | median)
    m=$(tr ' ' '\n' <<<"${mem[$c]}" | grep . | median)
    printf '  %-9s %8.3f %8.2f %8.3f %8.2f %10.1f\n' "$c" "$w" "$(echo "$w / $base_w" | bc -l)" "$p" \
      "$(echo "$p / $base_c" | bc -l)" "$(echo "$m / 1024" | bc -l)"
  done
  unset wall cpu mem
done
