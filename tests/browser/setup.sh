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
# shellcheck disable=SC2086 # the package names are meant to split
exec "$(dirname "$0")/../../scripts/apt_install.sh" --no-install-recommends $missing fonts-dejavu-core
