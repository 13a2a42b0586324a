#!/bin/sh
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# (-DTALLYVANE_SANITIZE=ON: -fsanitize=address,undefined -fno-sanitize-recover=all)
# in build-asan and runs it with ctest. Any sanitizer report fails its test.
#
#   fuzz/sanitize_tests.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$root/build-asan

"$root/scripts/setup.sh"

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYVANE_SANITIZE=ON
cmake --build "$build_dir" -j"$(nproc)"

# Leaks count as failures too; a report names its stack.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export ASAN_OPTIONS UBSAN_OPTIONS
ctest --test-dir "$build_dir" -j"$(nproc)" --output-on-failure
