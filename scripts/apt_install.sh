#!/bin/sh
# Installs the named Debian packages that are not installed yet, with apt-get, as root
# or through sudo; installs nothing when all of them are there. Options before the
# package names (such as --no-install-recommends) go to apt-get install.
#
#   scripts/apt_install.sh [APT-OPTION...] PACKAGE...
set -eu

options=
while [ $# -gt 0 ]; do
  case $1 in
    -*) options="$options $1"; shift ;;
    *) break ;;
  esac
done
missing=""
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=
elif command -v sudo >/dev/null 2>&1; then
  SUDO=sudo
else
  echo "$(basename "$0"): missing$missing; neither root nor sudo is available to install it" >&2
  exit 1
fi
$SUDO apt-get update -qq
# env passes the setting through sudo, which would drop it from the environment.
# shellcheck disable=SC2086 # the options and package names are meant to split
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $options $missing
