#!/bin/sh
# Configures and builds Tallyvane: both editions and, unless -DTALLYVANE_TESTS=OFF is
# given, the tests. Builds only; scripts/setup.sh installs the tools on Debian.
#
#   scripts/build.sh [-B DIR] [CMAKE_OPTION...]
#
# DIR is the build directory, relative to the repository (default build). Options go
# to cmake; the build type is RelWithDebInfo unless one is given. Runs as many jobs as
# there are processors, or $CMAKE_BUILD_PARALLEL_LEVEL.
set -e
cd "$(dirname "$0")/.."
dir=build
if [ "${1:-}" = -B ]; then
  dir=${2:?usage: scripts/build.sh [-B DIR] [CMAKE_OPTION...]}
  shift 2
fi
cpus=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$cpus}"
