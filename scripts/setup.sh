#!/bin/sh
# Installs what building and testing Tallyvane needs on a Debian machine: cmake, g++,
# make, pkg-config, libgd-dev, libgtest-dev, zlib1g-dev, libbz2-dev, liblzma-dev,
# libzstd-dev, libmaxminddb-dev, libxxhash-dev and rapidjson-dev, and for the tests of
# the exports python3-jsonschema (a JSON Schema validator) and sqlite3 (the CSV import).
# Installs only what is missing, as root or through sudo (scripts/apt_install.sh). Off Debian (no dpkg-query or apt-get) it installs
# nothing and says what the build expects.
set -e
pkgs="cmake g++ make pkg-config libgd-dev libgtest-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev libmaxminddb-dev libxxhash-dev rapidjson-dev python3-jsonschema sqlite3"
if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "setup.sh: not a Debian system, nothing installed; the build needs cmake, a C++17" \
    "compiler, make, pkg-config, gd, GoogleTest, zlib, bzip2, xz (liblzma), zstd," \
    "libmaxminddb, libxxhash and RapidJSON; the tests python3 with jsonschema and sqlite3" >&2
  exit 0
fi
# shellcheck disable=SC2086 # the package names are meant to split
exec "$(dirname "$0")/apt_install.sh" $pkgs
