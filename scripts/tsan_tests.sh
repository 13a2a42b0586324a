#!/bin/sh
# Builds the threaded code's tests with ThreadSanitizer (-DTALLYVANE_TSAN=ON) in
# build-tsan and runs them with ctest: the tests of intake/ (the read-ahead's own, with
# over-long lines at a chunk's edge, stretches without a newline around the ring's size
# on every number of workers and merged logs, and the read loops on worker threads),
# the whole runs that compare the two read loops, the threaded merges, the runs
# with lines held back for ReorderSeconds, and the month summary's site walk in parts
# (with the country database's sessions on its threads). A report
# fails its test (the sanitizer's exit status, or a run's console that differs from
# the line-by-line run's).
#
#   scripts/tsan_tests.sh
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh
cpus=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYVANE_TSAN=ON -DTALLYVANE_TESTS=ON >/dev/null
cmake --build build-tsan --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$cpus}" --target test_intake test_e2e test_summary

TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1}
export TSAN_OPTIONS
# The sanitizer's shadow memory needs the classic address layout; kernels that
# randomise mappings over more bits break it, so the tests run without randomisation
# where setarch can turn it off.
norandom=
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom="setarch $(uname -m) -R"; fi
run_ctest() {
  $norandom ctest --test-dir build-tsan --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$cpus}" "$@"
}
run_ctest -L '^intake$'
run_ctest -R '^(ReadPaths|DriverMerge|ReorderRun|SiteWalk)\.'
