#!/bin/sh
# End-to-end check of the generated reports in a real browser.
#
#   tests/browser/run.sh [--update-screenshot] [artifact directory]
#
# Builds both editions (in build-browser/, or $TALLYVANE_BROWSER_BUILD), reports on
# samples/access.log with each into a fresh directory, once with no settings and once
# with the demo's (scripts/demo.conf: every optional table on), and opens every monthly
# page and the index page in headless Chromium:
#   - check.html loads the page into a frame and checks it there: every image loaded at
#     the size the page declares, every menu link has its anchor, the tables are there;
#   - the page opened on its own must decode without replacement characters or
#     double-decoded letters, and the German pages must show their ISO 8859-1 letters;
#   - full-page screenshots, and one of the monthly page's top (summary and daily chart),
#     are saved together with the check lines and the checked report.
# Artifacts go to the given directory, by default build-browser/browser-artifacts/<run>
# (en, de, en-demo, de-demo).
# --update-screenshot also copies the top of the English monthly page made with the
# demo's settings to docs/screenshot.png.
#
# Chromium is taken from $CHROMIUM, else from PATH; setup.sh installs it when missing.
# Exit status: 0 all checks passed, 1 a check failed, 2 wrong usage or the set-up or
# the build failed.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${TALLYVANE_BROWSER_BUILD:-$root/build-browser}

update_screenshot=no
if [ "${1:-}" = --update-screenshot ]; then
  update_screenshot=yes
  shift
fi
case $#:${1:-} in
  0:* | 1:[!-]*) ;;
  *)
    echo "usage: $0 [--update-screenshot] [artifact directory]" >&2
    exit 2
    ;;
esac
artifacts=${1:-$build/browser-artifacts}

die() {
  echo "browser test: $*" >&2
  exit 2
}

# --- tools and programs ------------------------------------------------------------
"$root/scripts/setup.sh" || die "installing the build tools failed"
if [ -n "${CHROMIUM:-}" ]; then
  command -v "$CHROMIUM" >/dev/null 2>&1 || die "CHROMIUM=$CHROMIUM is not a program"
fi
"$here/setup.sh" || die "installing Chromium failed"
browser=${CHROMIUM:-chromium}
command -v "$browser" >/dev/null 2>&1 || die "no Chromium found after the set-up"

mkdir -p "$artifacts" || die "cannot create $artifacts"
artifacts=$(cd "$artifacts" && pwd)

echo "building in $build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLYVANE_TESTS=OFF &&
  cmake --build "$build" --target tallyvane tallyvane-de -j"$(nproc)"; } >"$artifacts/build.log" 2>&1; then
  die "the build failed (see $artifacts/build.log)"
fi

work=$(mktemp -d) || die "no temporary directory"
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
mkdir "$work/home"

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
  echo "FAIL: $*" >&2
  failed=$((failed + 1))
}

# Chromium gets a fresh profile, home and cache for every call, so no earlier run and
# no user setting can change what it shows. The machine may have no network: whatever
# Chromium would fetch in the background is switched off. Its sandbox cannot start as
# root, so only then is it switched off.
run_browser() {
  profile=$(mktemp -d "$work/profile.XXXXXX")
  set -- --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --disable-quic \
    --user-data-dir="$profile" "$@"
  if [ "$(id -u)" -eq 0 ]; then
    set -- --no-sandbox "$@"
  fi
  HOME=$work/home XDG_CONFIG_HOME=$work/home XDG_CACHE_HOME=$work/home \
    timeout 120 "$browser" "$@" 2>>"$log"
  code=$?
  [ "$code" -ne 124 ] || echo "Chromium did not finish within 120 s" >&2
  return "$code"
}

# check_page <page> <kind>: runs check.html on the page and prints its lines.
check_page() {
  if ! run_browser --allow-file-access-from-files --virtual-time-budget=5000 --dump-dom \
    "file://$report/.check.html?page=$1&kind=$2" >"$work/dom.html"; then
    fail "$edition $1: Chromium failed (see $log)"
    : >"$work/result.txt"
    return
  fi
  sed -n '/<pre id="result">/,/<\/pre>/p' "$work/dom.html" |
    sed -e 's/.*<pre id="result">//' -e 's/<\/pre>.*//' >"$work/result.txt"
  { echo "# $1"; cat "$work/result.txt"; } >>"$out/checks.txt"
  while IFS= read -r line; do
    case $line in
      "ok - "*) pass ;;
      "not ok - "*) fail "$edition $1: ${line#not ok - }" ;;
    esac
  done <"$work/result.txt"
  grep -q '^RESULT ok$' "$work/result.txt" ||
    grep -q '^not ok - ' "$work/result.txt" ||
    fail "$edition $1: the checks in the browser did not finish"
}

# value <key>: the number the last check_page reported under that key.
value() { sed -n "s/^$1 \([0-9][0-9]*\)\$/\1/p" "$work/result.txt" | head -n 1; }

# check_text <page>: the page opened on its own, as a reader opens it. The DOM dump
# is UTF-8, so a byte the browser could not decode shows as U+FFFD, and text that was
# decoded twice shows "\xc3\x83". The German edition writes its letters in ISO 8859-1
# and must arrive as letters.
check_text() {
  if ! run_browser --virtual-time-budget=2000 --dump-dom "file://$report/$1" \
    >"$work/text.html"; then
    fail "$edition $1: Chromium failed (see $log)"
    return
  fi
  if LC_ALL=C grep -q "$(printf '\357\277\275')" "$work/text.html"; then
    fail "$edition $1: the page shows replacement characters (bytes it could not decode)"
  elif LC_ALL=C grep -q "$(printf '\303\203')" "$work/text.html"; then
    fail "$edition $1: the page shows doubly decoded letters"
  elif [ "$language" = de ] &&
    ! LC_ALL=C grep -q "$(printf '\303[\244\266\274\234\237]')" "$work/text.html"; then
    fail "$edition $1: the German letters (ISO 8859-1) do not show"
  else
    pass
  fi
}

# screenshot <page> <height> <png>: a 1000 pixel wide picture of the page's top <height>.
screenshot() {
  height=$2
  [ -n "$height" ] || height=3000
  [ "$height" -le 16384 ] || height=16384
  rm -f "$3"
  (cd "$work" && run_browser --hide-scrollbars --window-size="1000,$height" \
    --screenshot="$3" "file://$report/$1") >/dev/null
  magic=$(head -c 8 "$3" 2>/dev/null | od -An -tx1 | tr -d ' \n')
  width=$(od -An -tu1 -j16 -N4 "$3" 2>/dev/null | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }')
  if [ "$magic" != 89504e470d0a1a0a ]; then
    fail "$edition $1: no screenshot in $3"
  elif [ "$width" -ne 1000 ]; then
    fail "$edition $1: the screenshot is $width pixels wide, not 1000"
  else
    pass
  fi
}

# check_edition <run> <program> [configuration]: the run's name starts with its
# language; without a configuration the program runs with none.
check_edition() {
  edition=$1
  language=${1%%-*}
  out=$artifacts/$edition
  report=$work/$edition/report
  log=$out/chromium.log
  rm -rf "$out"
  mkdir -p "$out" "$report"
  : >"$out/checks.txt"
  : >"$log"
  echo "checking the $edition edition ($2)"

  # A tallyvane.conf in the working directory (empty, or the given one) keeps a
  # system-wide configuration out of the run.
  if [ -n "${3:-}" ]; then
    cp "$3" "$work/$edition/tallyvane.conf"
  else
    : >"$work/$edition/tallyvane.conf"
  fi
  (cd "$work/$edition" && "$build/$2" -o "$report" "$root/samples/access.log") \
    >"$out/tallyvane.out" 2>"$out/tallyvane.err"
  status=$?
  months=$(cd "$report" && ls usage_*.html 2>/dev/null)
  if [ "$status" -ne 0 ]; then
    fail "$edition: $2 ended with status $status (see $out/tallyvane.err)"
  elif [ ! -f "$report/index.html" ] || [ -z "$months" ]; then
    fail "$edition: $2 wrote no index.html or no monthly page"
  fi
  [ -f "$report/index.html" ] && [ -n "$months" ] || return
  pass
  cp "$here/check.html" "$report/.check.html"

  for page in $months; do
    check_page "$page" month
    full=$(value HEIGHT)
    top=$(value DAILY_BOTTOM)
    check_text "$page"
    screenshot "$page" "$full" "$out/${page%.*}.png"
    if [ -n "$top" ]; then
      screenshot "$page" "$((top + 16))" "$out/${page%.*}-top.png"
    fi
  done

  check_page index.html index
  for link in $(sed -n 's/^LINK //p' "$work/result.txt"); do
    if [ -f "$report/$link" ]; then pass; else fail "$edition index.html: links to $link, which was not written"; fi
  done
  full=$(value HEIGHT)
  check_text index.html
  screenshot index.html "$full" "$out/index.png"

  rm -f "$report/.check.html"
  cp -R "$report" "$out/report"
}

check_edition en tallyvane
check_edition de tallyvane-de
check_edition en-demo tallyvane "$root/scripts/demo.conf"
check_edition de-demo tallyvane-de "$root/scripts/demo.conf"

if [ "$update_screenshot" = yes ]; then
  shot=$(ls "$artifacts"/en-demo/usage_*-top.png 2>/dev/null | head -n 1)
  if [ -n "$shot" ] && [ "$failed" -eq 0 ]; then
    cp "$shot" "$root/docs/screenshot.png" && echo "updated docs/screenshot.png from $shot"
  else
    fail "docs/screenshot.png was not updated: no passing English monthly page"
  fi
fi

echo "artifacts in $artifacts"
echo "browser: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
