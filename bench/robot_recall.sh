#!/bin/sh
# Robot recall and false positives of the robot list on agents from other sources:
# crawlers are the distinct agents of uap-core's test files (tests/*.yaml and
# test_resources/*.yaml) that uap-core's own device patterns call "Spider"; browsers are
# the distinct agents of the real logs in ../shared/data and of uap-core's test_ua.yaml
# and Firefox test strings whose uap-core browser family is a plain browser (Chrome,
# Firefox, Safari, IE, Edge, Opera and their mobile forms, ...), whose device is no
# Spider, which begin with "Mozilla/" or "Opera" and which name no robot (no "bot",
# "spider", "crawl", "proxy", "fetch" or "slurp" in any case). Builds the Release core in
# build-bench/ (as bench/run.sh) and bench/robot_recall.cpp against it; needs python3-yaml.
#
#   bench/robot_recall.sh [ROBOT_LIST]
set -eu
cd "$(dirname "$0")/.."
list=${1:-/usr/local/share/tallyvane/node_modules/crawler-user-agents/crawler-user-agents.json}
work=bench/work/recall
mkdir -p "$work"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTALLYVANE_TESTS=OFF >/dev/null
cmake --build build-bench --target tallyvane_core tallyvane_lang_en >/dev/null
# shellcheck disable=SC2046 # pkg-config's flags are meant to split
g++ -O2 -std=c++17 -Isrc -o "$work/robot_recall" bench/robot_recall.cpp \
  build-bench/libtallyvane_core.a build-bench/libtallyvane_lang_en.a \
  $(pkg-config --libs libhs yaml-cpp libpcre2-8)
python3 - "$work" <<'PY'
import glob, re, sys, yaml
work = sys.argv[1]
R = yaml.safe_load(open('/usr/share/uap-core/regexes.yaml'))
def comp(lst):
    out = []
    for e in lst:
        try:
            out.append((re.compile(e['regex'], re.I if e.get('regex_flag') == 'i' else 0), e))
        except re.error:
            pass
    return out
UA, DEV = comp(R['user_agent_parsers']), comp(R['device_parsers'])
def first(lst, a, key):
    for rx, e in lst:
        m = rx.search(a)
        if m:
            g = m.group(1) if m.groups() else None
            rep = e.get(key)
            return rep.replace('$1', g or '') if rep else g
    return None
plain = {'Chrome', 'Firefox', 'Safari', 'Mobile Safari', 'IE', 'Edge', 'Opera', 'Chrome Mobile',
         'Firefox Mobile', 'Chromium', 'Iceweasel', 'Samsung Internet', 'Chrome Mobile iOS', 'Opera Mini',
         'SeaMonkey', 'Mobile Safari UI/WKWebView', 'Amazon Silk', 'Midori', 'Konqueror', 'Epiphany',
         'Vivaldi', 'Yandex Browser', 'UC Browser', 'Edge Mobile', 'IE Mobile', 'Opera Mobile', 'Firefox iOS',
         'Pale Moon', 'Waterfox', 'Brave', 'Chrome Frame', 'Maxthon', 'Conkeror', 'Android', 'Iron',
         'Sleipnir', 'Puffin', 'QQ Browser', 'QQ Browser Mobile', 'Dolphin', 'Whale', 'Otter',
         'Nokia Browser', 'BlackBerry WebKit'}
robot_word = re.compile(r'bot|spider|crawl|proxy|fetch|slurp', re.I)
def browser(a):
    return (first(UA, a, 'family_replacement') in plain and first(DEV, a, 'device_replacement') != 'Spider'
            and (a.startswith('Mozilla/') or a.startswith('Opera')) and not robot_word.search(a))
tests = set()
for f in glob.glob('/usr/share/uap-core/tests/*.yaml') + glob.glob('/usr/share/uap-core/test_resources/*.yaml'):
    for c in (yaml.safe_load(open(f)) or {}).get('test_cases', []) or []:
        if 'user_agent_string' in c:
            tests.add(c['user_agent_string'])
spiders = sorted(a for a in tests if first(DEV, a, 'device_replacement') == 'Spider')
real = set()
for f in glob.glob('../shared/data/*.log'):
    for line in open(f, encoding='latin-1'):
        parts = line.split('"')
        if len(parts) >= 6:
            real.add(parts[5])
uap_browsers = set()
for f in ('/usr/share/uap-core/tests/test_ua.yaml', '/usr/share/uap-core/test_resources/firefox_user_agent_strings.yaml'):
    for c in yaml.safe_load(open(f))['test_cases']:
        uap_browsers.add(c['user_agent_string'])
for name, agents in (('crawlers.txt', spiders), ('real_browsers.txt', sorted(a for a in real if browser(a))),
                     ('uap_browsers.txt', sorted(a for a in uap_browsers if browser(a)))):
    open(work + '/' + name, 'w').write(''.join(a.replace('\n', ' ') + '\n' for a in agents))
PY
"$work/robot_recall" "$list" robots "$work/crawlers.txt" browsers "$work/real_browsers.txt" \
  browsers "$work/uap_browsers.txt"
