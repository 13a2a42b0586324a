#!/bin/sh
# Installs what the browser test needs and is missing: a headless Chromium and a font
# for it to draw the pages' text with. A Chromium named by $CHROMIUM or found on PATH
# is used as it is. Runs as root, or through sudo when it is available.
set -eu

missing=
if ! { [ -n "${CHROMIUM:-}" ] && command -v "$CHROMIUM" >/dev/null 2>&1; } &&
   ! command -v chromium >/dev/null 2>&1; then
  missing=chromium
fi
if ! dpkg-query -W -f='${Status}' fonts-dejavu-core 2>/dev/null | grep -q "install ok installed"; then
  missing="$missing fonts-dejavu-core"
fi
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=
elif command -v sudo >/dev/null 2>&1; then
  SUDO=sudo
else
  echo "setup.sh: missing$missing; neither root nor sudo is available to install it" >&2
  exit 1
fi

$SUDO apt-get update -qq
# env passes the setting through sudo, which would drop it from the environment.
# shellcheck disable=SC2086 # the package names are meant to split
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
