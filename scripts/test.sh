#!/bin/sh
# Builds Tallyvane with its tests and runs the whole test suite.
set -e
cd "$(dirname "$0")/.."
./scripts/build.sh -DTALLYVANE_TESTS=ON
ctest --test-dir build --output-on-failure -j"$(nproc)"
