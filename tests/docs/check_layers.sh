#!/bin/sh
# Checks that the includes of src/ flow one way, from the driver down to the ground:
#   driver > report > summary > intake, persist, charts > stats > agents > base > lang
# A unit may include its own folder and any lower layer; units of one layer (intake,
# persist, charts) do not include each other. report/ (the views) includes nothing that
# writes the statistics: neither stats/model.h nor persist/. Also fails on an include
# circle between files or between units (a unit's header and source include the other
# unit's header and the other way round). Prints every include that breaks the order.
set -u
src=${1:?usage: check_layers.sh SRC_DIR}
cd "$src" || exit 2

rank() {
  case "$1" in
    lang) echo 0 ;;
    base) echo 1 ;;
    agents) echo 2 ;;
    stats) echo 3 ;;
    intake|persist|charts) echo 4 ;;
    summary) echo 5 ;;
    report) echo 6 ;;
    driver) echo 7 ;;
    *) echo 99 ;;
  esac
}

status=0
edges=$(mktemp) || exit 2
units=$(mktemp) || { rm -f "$edges"; exit 2; }
trap 'rm -f "$edges" "$units"' EXIT
for file in $(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort); do
  folder=${file%%/*}
  own=$(rank "$folder")
  if [ "$own" = 99 ]; then
    echo "$file: folder $folder has no layer"
    status=1
  fi
  for inc in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
    echo "$file $inc" >>"$edges"
    echo "${file%.*} ${inc%.*}" >>"$units"
    if [ "$folder" = report ]; then
      case "$inc" in
        stats/model.h|persist/*) echo "$file includes $inc: report/ only reads the summary"; status=1 ;;
      esac
    fi
    target=${inc%%/*}
    [ "$target" = "$folder" ] && continue
    other=$(rank "$target")
    if [ "$other" -ge "$own" ]; then
      echo "$file includes $inc: $folder may not include $target"
      status=1
    fi
  done
done
# Header-to-header circles: a .cpp file is never included, so only headers can close one.
if ! grep '\.h [^ ]*\.h$' "$edges" | tsort >/dev/null 2>&1; then
  echo "include circle:"
  grep '\.h [^ ]*\.h$' "$edges" | tsort 2>&1 >/dev/null
  status=1
fi
# Unit circles: a unit is a header with its source; an include of its own header is no
# edge.
if ! awk '$1 != $2' "$units" | sort -u | tsort >/dev/null 2>&1; then
  echo "unit circle:"
  awk '$1 != $2' "$units" | sort -u | tsort 2>&1 >/dev/null
  status=1
fi
[ "$status" = 0 ] && echo "includes flow one way"
exit "$status"
