#!/bin/sh
# Builds Tallyvane and runs the English edition on the bundled sample log
# (samples/access.log), writing the report into ./demo-report.
set -e
cd "$(dirname "$0")/.."
./scripts/build.sh -DTALLYVANE_TESTS=OFF
rm -rf demo-report
mkdir -p demo-report
./build/tallyvane -o demo-report samples/access.log
echo
echo "Report written to $(pwd)/demo-report"
echo "Open $(pwd)/demo-report/index.html in a browser."
