#!/bin/sh
# Installs what building and testing Tallyvane needs on a Debian machine: cmake, g++,
# make, pkg-config, libgd-dev, libgtest-dev, zlib1g-dev, libbz2-dev, liblzma-dev,
# libzstd-dev, libmaxminddb-dev, libxxhash-dev, rapidjson-dev, libvectorscan-dev,
# libpcre2-dev and libyaml-cpp-dev, and for the tests of the exports python3-jsonschema
# (a JSON Schema validator) and sqlite3 (the CSV import); the data of the robot and
# browser lists: Debian's uap-core (the browser list, /usr/share/uap-core/regexes.yaml)
# and npm's crawler-user-agents (the robot list, installed under
# /usr/local/share/tallyvane by scripts/install_robot_list.sh; npm itself from Debian
# when the machine has none). Installs only what is missing, as root or through sudo
# (scripts/apt_install.sh). Off Debian (no dpkg-query or apt-get) it installs nothing
# and says what the build expects.
set -e
pkgs="cmake g++ make pkg-config libgd-dev libgtest-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev libmaxminddb-dev libxxhash-dev rapidjson-dev libvectorscan-dev libpcre2-dev libyaml-cpp-dev uap-core python3-jsonschema sqlite3"
if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "setup.sh: not a Debian system, nothing installed; the build needs cmake, a C++17" \
    "compiler, make, pkg-config, gd, GoogleTest, zlib, bzip2, xz (liblzma), zstd," \
    "libmaxminddb, libxxhash, RapidJSON, vectorscan, PCRE2 and yaml-cpp; the tests" \
    "python3 with jsonschema and sqlite3" >&2
  exit 0
fi
here=$(dirname "$0")
command -v npm >/dev/null 2>&1 || pkgs="$pkgs npm"
# shellcheck disable=SC2086 # the package names are meant to split
"$here/apt_install.sh" $pkgs
exec "$here/install_robot_list.sh"
