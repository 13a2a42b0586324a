#!/bin/sh
# Installs what is missing (scripts/setup.sh), builds Tallyvane with its tests in
# build/ and runs the whole test suite. Runs as many jobs as there are processors, or
# $CMAKE_BUILD_PARALLEL_LEVEL for the build and $CTEST_PARALLEL_LEVEL for the tests.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh -DTALLYVANE_TESTS=ON
cpus=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
ctest --test-dir build --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$cpus}"
