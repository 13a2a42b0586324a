#!/bin/sh
# Compares two builds of Tallyvane run for run: both editions on every log given (and on
# a small adversarial log made here), each run three ways: plain, with a configuration
# of group, hide and ignore rules, and as an incremental sequence (-p over the log's two
# halves, then once more over the whole log). The whole output directories, standard
# output, standard error and exit status must be identical. The run lock file
# (.tallyvane.lock, empty) is left out, so builds with and without it compare.
#   scripts/compare_outputs.sh OLD_BUILD_DIR NEW_BUILD_DIR [LOG...]
# With COMPARE_GEOIP set to a country database, each log is also run a fourth way, with
# that database (GeoIPDatabase) and the rules.
# The pages' generation time and the summary line's timing differ from run to run, so
# each run gets the same fixed time zone and the comparison masks them.
set -u
old=${1:?usage: compare_outputs.sh OLD_BUILD_DIR NEW_BUILD_DIR [LOG...]}
new=${2:?usage: compare_outputs.sh OLD_BUILD_DIR NEW_BUILD_DIR [LOG...]}
shift 2
old=$(cd "$old" && pwd) && new=$(cd "$new" && pwd) || exit 2
logs=""
for log in "$@"; do
  logs="$logs $(cd "$(dirname "$log")" && pwd)/$(basename "$log")"
done
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

# The adversarial log: bad records, bad dates, an over-long line, odd characters,
# numbers at the edges, names that the group and hide rules below catch, requests and
# referrers with schemes, capitals and %xx escapes (good and broken), two months.
adv=$work/adversarial.log
{
  printf '%s\n' 'format=common'
  printf '%s\n' '10.0.0.1 - - [01/Mar/2024:00:00:00 +0000] "GET / HTTP/1.0" 200 100 "-" "-"'
  printf '%s\n' 'garbage line without fields'
  printf '%s\n' '10.0.0.2 - - [32/Mar/2024:00:00:00 +0000] "GET /x HTTP/1.0" 200 1'
  printf '%s\n' '10.0.0.2 - - [01/Mar/2024:25:00:00 +0000] "GET /x HTTP/1.0" 200 1'
  printf '%s\n' 'a.b.example.com - - [01/Mar/2024:01:00:00 +0000] "GET /%41%2e%7e%00x?q=1 HTTP/1.1" 404 - "HTTP://Www.Ref.org/a" "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)"'
  printf '%s\n' '<script>x</script> - - [01/Mar/2024:02:00:00 +0000] "GET /<b>&amp;\"x HTTP/1.1" 200 18446744073709551615 "javascript:alert(1)" "<img src=x>"'
  printf '%s\n' 'host.uk - - [01/Mar/2024:02:00:00 +0000] "GET /index.html HTTP/1.1" 304 0 "-" "Lynx/2.8"'
  printf '%s\n' 'host.de - - [01/Mar/2024:01:59:59 +0000] "GET /late HTTP/1.1" 200 5 "-" "Lynx/2.8"'
  printf '%s\n' 'u.example - - [01/Mar/2024:03:00:00 +0000] "GET HTTP:%2F%2FHost/P HTTP/1.1" 200 5 "-" "-"'
  printf '%s\n' 'u.example - - [01/Mar/2024:03:00:01 +0000] "GET http://Example.COM/Index.HTML?x=%7E HTTP/1.1" 200 5 "HTTPS://Ref.Example/%41b?Q=%7e" "Mozilla/5.0"'
  printf '%s\n' 'u.example - - [01/Mar/2024:03:00:02 +0000] "GET /A%2fB/%7euser/INDEX.html HTTP/1.0" 304 0 "ftp://X.Example/" "-"'
  printf '%s\n' 'u.example - - [01/Mar/2024:03:00:03 +0000] "GET /%zz%4/%%41?%41 HTTP/1.0" 200 1 "http://WWW.X.example:8080/%7E/Y" "-"'
  head -c 9000 /dev/zero | tr '\0' 'a'; printf '\n'
  printf '%s\n' 'x.edu - - [31/Mar/2024:23:59:59 +0000] "GET /cgi-bin/a.cgi HTTP/1.0" 500 7 "http://localhost/" "Googlebot/2.1"'
  printf '%s\n' 'y.edu - - [01/Apr/2024:00:00:00 +0000] "POST /form HTTP/1.0" 302 77 "-" "Mozilla/5.0 (X11)"'
  printf '%s\n' '::1 - - [02/Apr/2024:10:00:00 +0000] "GET /images/a.gif HTTP/1.0" 200 123 "-" "-"'
} >"$adv"

conf=$work/rules.conf
cat >"$conf" <<'EOF'
GroupSite *.example.com
GroupURL /cgi-bin/* CGI scripts
GroupReferrer Www.Ref.org
GroupAgent Mozilla/5.0
HideSite *.edu
HideURL *.gif
IgnoreAgent Googlebot*
HideReferrer localhost
IndexAlias index.html
TopSites 5
TopURLs 5
EOF

runs=0
fails=0
# run BUILD EDITION OUT ARGS...: one run from an empty directory, its console kept beside it.
run() {
  b=$1; ed=$2; out=$3; shift 3
  mkdir -p "$out/o"
  (cd "$out" && TZ=UTC "$b/$ed" -o o "$@" >stdout 2>stderr; echo "$?" >status)
}
mask() {  # the generation time of every page and the timing of the summary line (both editions)
  for f in "$1"/o/*.html; do
    [ -f "$f" ] && sed -i 's/[0-9][0-9]-[A-Z][a-z][a-z]-[0-9]\{4\} [0-9][0-9]:[0-9][0-9] [A-Z]*/TIME/g' "$f"
  done
  sed -i 's/ in [0-9.]* \(seconds\|Sekunden\).*$/ in TIME/' "$1/stdout"
  return 0
}
compare() {
  runs=$((runs + 1))
  mask "$1"; mask "$2"
  if ! diff -r -x .tallyvane.lock "$1" "$2" >"$work/diff" 2>&1; then
    fails=$((fails + 1))
    echo "DIFFERENT: $3"
    head -20 "$work/diff"
  fi
}

for log in "$adv" $logs; do
  name=$(basename "$log")
  total=$(wc -l <"$log")
  half=$((total / 2))
  head -n "$half" "$log" >"$work/first.half"
  tail -n +"$((half + 1))" "$log" >"$work/second.half"
  for ed in tallyvane tallyvane-de; do
    for side in old new; do
      [ "$side" = old ] && b=$old || b=$new
      d=$work/$side/$name/$ed
      run "$b" "$ed" "$d/plain" "$log"
      cp "$conf" "$work/rules-$side.conf"
      run "$b" "$ed" "$d/rules" -c "$work/rules-$side.conf" "$log"
      if [ -n "${COMPARE_GEOIP:-}" ]; then
        { cat "$conf"; echo "GeoIPDatabase $COMPARE_GEOIP"; } >"$work/geoip-$side.conf"
        run "$b" "$ed" "$d/geoip" -c "$work/geoip-$side.conf" "$log"
      fi
      mkdir -p "$d/inc/o"
      (cd "$d/inc" && for part in "$work/first.half" "$work/second.half" "$log"; do
        TZ=UTC "$b/$ed" -p -o o "$part" >>stdout 2>>stderr; echo "$?" >>status
      done)
    done
    kinds="plain rules inc"
    [ -n "${COMPARE_GEOIP:-}" ] && kinds="$kinds geoip"
    for kind in $kinds; do
      compare "$work/old/$name/$ed/$kind" "$work/new/$name/$ed/$kind" "$name $ed $kind"
    done
  done
done
echo "$runs comparisons, $fails different"
[ "$fails" = 0 ]
