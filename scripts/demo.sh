#!/bin/sh
# Installs what is missing (scripts/setup.sh), builds the two editions without the
# tests in build-demo/ and runs the English edition on the bundled sample log
# (samples/access.log) with the demo's settings (scripts/demo.conf), writing the
# report into ./demo-report.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh -B build-demo -DTALLYVANE_TESTS=OFF
rm -rf demo-report
mkdir -p demo-report
./build-demo/tallyvane -c scripts/demo.conf -o demo-report samples/access.log
echo
echo "Report written to $(pwd)/demo-report"
echo "Open $(pwd)/demo-report/index.html in a browser."
