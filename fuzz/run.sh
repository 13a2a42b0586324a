#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every target for SECONDS (default 60) on its
# seed corpus, all targets at once. Exits non-zero when any target finds a crash, a
# sanitizer report, a leak, a timeout or a broken property.
#
#   fuzz/run.sh [SECONDS]
#
# New corpus entries, logs and crash inputs go to fuzz/work/<target>/ (not part of
# the repository); the committed corpus in fuzz/corpus/ is only read. To replay a
# crash input:  build-fuzz/fuzz_<target> -close_fd_mask=2 "$PWD/fuzz/work/<target>/crash-..."
# (paths must be absolute: the targets work inside a scratch directory of their own).
set -eu

seconds=${1:-60}
case $seconds in
  '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
fuzz_dir=$root/fuzz
build_dir=$root/build-fuzz
work_dir=$fuzz_dir/work

# --- tools -------------------------------------------------------------------------
# On Debian the build tools and clang with its libFuzzer runtime are installed when
# missing; elsewhere they must be there. $FUZZ_CC and $FUZZ_CXX name other compilers.
"$root/scripts/setup.sh"
if command -v dpkg-query >/dev/null 2>&1; then
  "$root/scripts/apt_install.sh" clang-14 libclang-rt-14-dev
fi
cpus=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
cc=${FUZZ_CC:-clang-14}
cxx=${FUZZ_CXX:-clang++-14}
command -v "$cxx" >/dev/null 2>&1 || { cc=${FUZZ_CC:-clang}; cxx=${FUZZ_CXX:-clang++}; }

# --- build -------------------------------------------------------------------------
# The top-level project with TALLYVANE_FUZZ: tallyvane_core and the English texts
# instrumented, the targets of fuzz/CMakeLists.txt linked against them.
# A build directory left by another source tree is started afresh.
if [ -f "$build_dir/CMakeCache.txt" ] &&
  ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$build_dir/CMakeCache.txt"; then
  rm -rf "$build_dir"
fi
mkdir -p "$build_dir"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYVANE_FUZZ=ON \
  -DTALLYVANE_TESTS=OFF -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  >"$build_dir/configure.log" 2>&1 ||
  { cat "$build_dir/configure.log" >&2; exit 1; }
cmake --build "$build_dir" --target fuzz_targets --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$cpus}" \
  >"$build_dir/build.log" 2>&1 ||
  { cat "$build_dir/build.log" >&2; exit 1; }

# --- run ---------------------------------------------------------------------------
# target  corpus  dictionary  max_len
targets="
fuzz_log_line log_line log_line 8192
fuzz_log_ahead log_line log_line 8192
fuzz_log_report log_line log_line 8192
fuzz_log_format log_format log_format 8192
fuzz_config config config 8192
fuzz_history history history 8192
fuzz_history_index history history 8192
fuzz_state state state 32768
fuzz_state_report state state 32768
"

# Every configuration value is kept for the whole run (as the program does), so the
# configuration target grows; it runs in rounds of at most this many seconds.
config_round=120

# One target: in rounds when it is the configuration target, else in one go.
# -close_fd_mask=2 silences the program's own warnings; the fuzzer's and the
# sanitizers' reports keep their copy of standard error.
run_target() {
  name=$1 corpus=$2 dict=$3 max_len=$4
  out=$work_dir/$name
  # The corpus found so far is kept from run to run; findings and logs are not.
  rm -rf "$out/artifacts" "$out/status"
  mkdir -p "$out/corpus" "$out/artifacts"
  : >"$out/log"
  left=$seconds
  round=$seconds
  [ "$name" = fuzz_config ] && [ "$round" -gt "$config_round" ] && round=$config_round
  status=0
  while [ "$left" -gt 0 ]; do
    [ "$round" -gt "$left" ] && round=$left
    FUZZ_SCRATCH=$scratch "$build_dir/$name" -max_total_time="$round" -timeout=25 -max_len="$max_len" \
      -dict="$fuzz_dir/dict/$dict.dict" -close_fd_mask=2 -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/" "$out/corpus" "$fuzz_dir/corpus/$corpus" \
      >>"$out/log" 2>&1 || status=$?
    [ "$status" -ne 0 ] && break
    left=$((left - round))
  done
  echo "$status" >"$out/status"
}

echo "fuzzing each target for $seconds s (logs in $work_dir)"
mkdir -p "$work_dir"
# The targets' scratch directories: in memory when possible (the program syncs the
# files it replaces), removed afterwards, also those of targets that stopped on a
# finding.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/tallyvane-fuzz.XXXXXX)
else
  scratch=$(mktemp -d "$work_dir/scratch.XXXXXX")
fi
trap 'rm -rf "$scratch"' EXIT
list=$work_dir/targets
echo "$targets" | grep -v '^$' >"$list"
pids=""
while read -r name corpus dict max_len; do
  run_target "$name" "$corpus" "$dict" "$max_len" &
  pids="$pids $!"
done <"$list"
for pid in $pids; do wait "$pid" || true; done

failed=0
while read -r name corpus dict max_len; do
  out=$work_dir/$name
  status=$(cat "$out/status" 2>/dev/null || echo 1)
  runs=$(grep -h '^stat::number_of_executed_units:' "$out/log" | awk '{s += $2} END {print s + 0}')
  cov=$(grep -ho 'cov: [0-9]*' "$out/log" | tail -n 1 | awk '{print $2}')
  ft=$(grep -ho 'ft: [0-9]*' "$out/log" | tail -n 1 | awk '{print $2}')
  if [ "$status" -eq 0 ]; then
    echo "$name: ok, $runs runs, cov ${cov:-?}, ft ${ft:-?}"
  else
    failed=1
    echo "$name: FINDING (exit $status), $runs runs; inputs in $out/artifacts/"
    grep -h -E 'ERROR|SUMMARY|fuzz: property broken|runtime error' "$out/log" | head -n 20
  fi
done <"$list"
exit "$failed"
