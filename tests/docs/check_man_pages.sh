#!/bin/sh
# Renders each manual page given and fails on any formatter warning. The page
# sources must be plain ASCII (letters outside it are written as groff escapes),
# so that they render the same in every locale. Exits 77 (skipped) without groff.
set -u
command -v groff >/dev/null 2>&1 || { echo "groff not installed"; exit 77; }

status=0
for page in "$@"; do
  if LC_ALL=C grep -n '[^ -~	]' "$page"; then
    echo "$page: bytes outside printable ASCII"
    status=1
  fi
  warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null) || status=1
  if [ -n "$warnings" ]; then
    echo "$page: groff -ww:"
    echo "$warnings"
    status=1
  fi
  if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null) || status=1
    if [ -n "$warnings" ]; then
      echo "$page: man --warnings -l:"
      echo "$warnings"
      status=1
    fi
  fi
  # The NAME section must be one "name \- description" line for whatis and apropos.
  if command -v lexgrog >/dev/null 2>&1 && ! lexgrog "$page" >/dev/null 2>&1; then
    echo "$page: NAME section not understood by lexgrog"
    status=1
  fi
done
exit $status
