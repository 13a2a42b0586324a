#!/bin/bash
# Checks the benchmark's log generator: same seed gives the same bytes, the
# distinct-host count is the one asked for, every line has the combined format,
# time never goes backwards and every hour of the chosen months gets lines.
# Usage: bench/check_gen.sh PATH/TO/gen_log
set -u
GEN=${1:?usage: check_gen.sh PATH/TO/gen_log}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
passed=0
failed=0

check() {  # check NAME CONDITION-STATUS [DETAIL]
    if [ "$2" -eq 0 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $1${3:+ ($3)}"
    fi
}

distinct_hosts() { cut -d' ' -f1 "$1" | sort -u | wc -l; }

# Determinism: two runs with one seed are identical, another seed differs.
"$GEN" --lines 30000 --sites 800 --urls 3000 --seed 42 >"$TMP/a.log"
"$GEN" --lines 30000 --sites 800 --urls 3000 --seed 42 >"$TMP/b.log"
"$GEN" --lines 30000 --sites 800 --urls 3000 --seed 43 >"$TMP/c.log"
cmp -s "$TMP/a.log" "$TMP/b.log"; check "same seed, same output" $?
! cmp -s "$TMP/a.log" "$TMP/c.log"; check "other seed, other output" $?
n=$(wc -l <"$TMP/a.log"); [ "$n" -eq 30000 ]; check "line count" $? "$n"

# Distinct hosts: exactly as requested, including every line new and sites == lines.
while read -r lines sites want; do
    "$GEN" --lines "$lines" --sites "$sites" --seed 5 >"$TMP/s.log"
    got=$(distinct_hosts "$TMP/s.log")
    [ "$got" -eq "$want" ]; check "--lines $lines --sites $sites gives $want hosts" $? "got $got"
done <<'EOF'
30000 800 800
30000 1 1
20000 20000 20000
25000 all 25000
25000 0 25000
EOF

# Shape of every line (combined format; the host in small letters, as generated).
re='^[a-z0-9.-]+ - - \[[0-3][0-9]/(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)/[0-9]{4}:[0-2][0-9]:[0-5][0-9]:[0-5][0-9] \+0000\] "(GET|POST|HEAD) /[^ "]* HTTP/1\.[01]" [1-5][0-9][0-9] ([0-9]+|-) "[^"]*" "[^"]*"$'
"$GEN" --lines 60000 --sites all --months 2 --start 2023-12 --seed 9 >"$TMP/m.log"
bad=$(cat "$TMP/a.log" "$TMP/m.log" | grep -Evc "$re")
[ "$bad" -eq 0 ]; check "combined format" $? "$bad lines do not match"

# Time: non-decreasing, within the requested months, every hour of every day present.
time_report() {  # prints: <out-of-order count> <distinct hours> <first yyyymm> <last yyyymm>
    awk '
    BEGIN { split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", m, " ");
            for (i = 1; i <= 12; i++) mon[m[i]] = sprintf("%02d", i) }
    {
        d = substr($4, 2)   # dd/Mon/yyyy:hh:mm:ss
        key = substr(d, 8, 4) mon[substr(d, 4, 3)] substr(d, 1, 2) substr(d, 13, 2) substr(d, 16, 2) substr(d, 19, 2)
        if (key < prev) back++
        prev = key
        hours[substr(key, 1, 10)] = 1
        if (NR == 1) first = substr(key, 1, 6)
        last = substr(key, 1, 6)
    }
    END { n = 0; for (h in hours) n++; print back + 0, n, first, last }' "$1"
}
read -r back hours first last < <(time_report "$TMP/m.log")
[ "$back" -eq 0 ]; check "time never goes backwards" $? "$back steps back"
[ "$hours" -eq $(((31 + 31) * 24)) ]; check "every hour of Dec 2023 and Jan 2024" $? "$hours hours"
[ "$first" = 202312 ] && [ "$last" = 202401 ]; check "months span the year change" $? "$first..$last"
"$GEN" --lines 40000 --sites 2000 --months 1 --start 2024-02 --seed 3 >"$TMP/f.log"
read -r back hours first last < <(time_report "$TMP/f.log")
[ "$back" -eq 0 ] && [ "$hours" -eq $((29 * 24)) ] && [ "$first" = 202402 ] && [ "$last" = 202402 ]
check "leap February alone" $? "$back back, $hours hours, $first..$last"
# Several lines share a second.
same=$(cut -d' ' -f4 "$TMP/a.log" | uniq -d | wc -l)
[ "$same" -gt 1000 ]; check "bursts within one second" $? "$same repeated seconds"

# Mixes: about half the referrers "-", mostly status 200, many top-level domains,
# some referrers with capitals in scheme or host, some query strings.
read -r dash s200 nlines < <(awk -F'"' '{ if ($4 == "-") d++; split($3, f, " "); if (f[1] == 200) s++ }
    END { print d + 0, s + 0, NR }' "$TMP/a.log")
[ $((dash * 100 / nlines)) -ge 40 ] && [ $((dash * 100 / nlines)) -le 60 ]
check "referrer '-' share" $? "$dash of $nlines"
[ $((s200 * 100 / nlines)) -ge 70 ]; check "status 200 share" $? "$s200 of $nlines"
tlds=$(cut -d' ' -f1 "$TMP/m.log" | grep '[a-z]$' | awk -F. '{print $NF}' | sort -u | wc -l)
[ "$tlds" -ge 30 ]; check "top-level domains" $? "$tlds"
caps=$(awk -F'"' '$4 ~ /^(HTTP|Http)|:\/\/[^\/]*[A-Z]/' "$TMP/a.log" | wc -l)
[ "$caps" -gt 0 ]; check "capitals in referrer scheme/host" $? "$caps"
for code in 200 304 404 301 302 500 206; do
    awk -v c="$code" '$9 == c { found = 1; exit } END { exit !found }' "$TMP/a.log"
    check "status $code occurs" $?
done
queries=$(grep -c '"[A-Z]* [^ ]*?' "$TMP/a.log")
[ "$queries" -gt 0 ]; check "query strings" $? "$queries"

echo "generator check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
