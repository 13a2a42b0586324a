#!/bin/sh
# Installs a build tree into a fresh prefix and compares the installed files
# with the expected layout. Arguments: the build directory, the cmake to use.
set -eu
build=$1
cmake=${2:-cmake}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

got=$(cd "$prefix" && find . -type f | sort)
expected='./bin/tallyvane
./bin/tallyvane-de
./share/doc/tallyvane/tallyvane.conf.sample
./share/man/de/man1/tallyvane-de.1
./share/man/man1/tallyvane-de.1
./share/man/man1/tallyvane.1'
if [ "$got" != "$expected" ]; then
  echo "installed files:"
  echo "$got"
  echo "expected:"
  echo "$expected"
  exit 1
fi

# Outside a German locale "man tallyvane-de" finds the English page.
if [ "$(cat "$prefix/share/man/man1/tallyvane-de.1")" != ".so man1/tallyvane.1" ]; then
  echo "share/man/man1/tallyvane-de.1 does not refer to the English page"
  exit 1
fi
for program in tallyvane tallyvane-de; do
  if ! "$prefix/bin/$program" -v | grep -q '^Tallyvane V'; then
    echo "installed $program does not run"
    exit 1
  fi
done
