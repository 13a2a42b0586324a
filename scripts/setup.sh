#!/bin/sh
# Installs what building and testing Tallyvane needs on a Debian machine.
# Runs as root, or through sudo when it is available; installs only what is missing.
set -e
pkgs="cmake g++ make pkg-config libgd-dev libgtest-dev zlib1g-dev"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq $missing
