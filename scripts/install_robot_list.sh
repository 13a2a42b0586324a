#!/bin/sh
# Installs the robot list, npm's crawler-user-agents (MIT), under
# /usr/local/share/tallyvane (or under the directory given), where RobotList looks by
# default: /usr/local/share/tallyvane/node_modules/crawler-user-agents/crawler-user-agents.json.
# Does nothing when it is there; to update it, run
#   npm update --prefix /usr/local/share/tallyvane
# as root. Needs npm, root or sudo.
set -eu
prefix=${1:-/usr/local/share/tallyvane}
list=$prefix/node_modules/crawler-user-agents/crawler-user-agents.json
[ -f "$list" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  SUDO=
elif command -v sudo >/dev/null 2>&1; then
  SUDO=sudo
else
  echo "$(basename "$0"): the robot list is missing; neither root nor sudo is available to install it" >&2
  exit 1
fi
$SUDO mkdir -p "$prefix"
$SUDO npm install --prefix "$prefix" --no-audit --no-fund --silent crawler-user-agents
