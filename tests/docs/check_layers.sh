#!/bin/sh
# Checks that the includes of src/ flow one way, from the driver down to the ground:
#   driver > report > intake, persist, charts > stats > base > lang
# A unit may include its own folder and any lower layer; units of one layer (intake,
# persist, charts) do not include each other. Also fails on an include circle
# between files. Prints every include that breaks the order.
set -u
src=${1:?usage: check_layers.sh SRC_DIR}
cd "$src" || exit 2

rank() {
  case "$1" in
    lang) echo 0 ;;
    base) echo 1 ;;
    stats) echo 2 ;;
    intake|persist|charts) echo 3 ;;
    report) echo 4 ;;
    driver) echo 5 ;;
    *) echo 99 ;;
  esac
}

status=0
edges=$(mktemp) || exit 2
trap 'rm -f "$edges"' EXIT
for file in $(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort); do
  folder=${file%%/*}
  own=$(rank "$folder")
  if [ "$own" = 99 ]; then
    echo "$file: folder $folder has no layer"
    status=1
  fi
  for inc in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
    echo "$file $inc" >>"$edges"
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
[ "$status" = 0 ] && echo "includes flow one way"
exit "$status"
