#!/bin/sh
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# (-DTALLYVANE_SANITIZE=ON: -fsanitize=address,undefined -fno-sanitize-recover=all)
# in build-asan and runs it with ctest. Any sanitizer report fails its test.
#
#   scripts/sanitize_tests.sh
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh -B build-asan -DTALLYVANE_SANITIZE=ON -DTALLYVANE_TESTS=ON

# Leaks count as failures too; a report names its stack.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export ASAN_OPTIONS UBSAN_OPTIONS
cpus=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
ctest --test-dir build-asan --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$cpus}"
