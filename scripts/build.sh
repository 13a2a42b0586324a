#!/bin/sh
# Configures and builds Tallyvane in ./build (both editions and, unless
# TALLYVANE_TESTS=OFF is passed, the tests). Extra arguments go to cmake.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)"
