#!/usr/bin/env python3
"""Checks the exports of one output directory with real tools.

  check_exports.py SCHEMA_DIR OUT_DIR [--page]

Every *.json file is validated against its schema (index.json against
export-index.schema.json, usage_MMYY.json against export-month.schema.json) by
python3-jsonschema; every CSV file of a month is loaded into a fresh database by
the sqlite3 command-line shell (.import --csv) and its sums are compared with the
month's JSON. With --page the JSON figures are compared with the English monthly
page beside it: totals, maxima, averages, and the top tables row by row (names
through the exports' byte rule). Prints one line per failure; exit status 1 on
any failure, 2 when a tool is missing.
"""
import glob
import html
import json
import os
import re
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is missing (scripts/setup.sh installs it)")
    sys.exit(2)

failures = []


def fail(text):
    failures.append(text)


def carry(raw):
    """The exports' rule: valid UTF-8 kept, every other byte as its Latin-1 character."""
    out, i = [], 0
    while i < len(raw):
        for n in (1, 2, 3, 4):
            try:
                ch = raw[i:i + n].decode("utf-8")
            except UnicodeDecodeError:
                continue
            if len(ch) == 1:
                out.append(ch)
                i += n
                break
        else:
            out.append(chr(raw[i]))
            i += 1
    return "".join(out)


def sqlite(csv_path, query):
    """Rows of query over csv_path imported as table t, through the sqlite3 shell."""
    done = subprocess.run(["sqlite3", "-json", ":memory:", ".import --csv " + csv_path + " t", query],
                          capture_output=True)
    if done.returncode != 0 or done.stderr:
        fail("%s: sqlite3: %s" % (csv_path, done.stderr.decode("utf-8", "replace").strip()))
        return []
    text = done.stdout.decode("utf-8")
    return json.loads(text) if text.strip() else []


def check_csv(out, stem, month):
    """The month's CSV files against its JSON."""
    total = month["totals"]["hits"]
    for table in ("days", "hours", "codes"):
        rows = sqlite(os.path.join(out, "%s_%s.csv" % (stem, table)), "SELECT sum(hits) AS s FROM t")
        got = rows[0]["s"] if rows else None
        if (got or 0) != total:
            fail("%s_%s.csv: hits add up to %s, the month has %s" % (stem, table, got, total))
    lists = {"sites": ["name", "hits", "files", "bytes"], "urls": ["name", "hits", "bytes"],
             "referrers": ["name", "hits"], "agents": ["name", "hits"],
             "countries": ["code", "name", "hits", "files", "bytes"]}
    if "robots" in month:
        lists["robots"] = ["name", "kind", "hits", "pages", "bytes", "last_visit"]
        if sum(r["hits"] for r in month["robots"]["entries"]) != month["robots"]["hits"]:
            fail("%s.json: the robots' hits do not add up to their sum" % stem)
    for families in ("browsers", "systems"):
        if families in month:
            lists[families] = ["name", "hits", "pages"]
            if sum(r["hits"] for r in month[families]["entries"]) != total:
                fail("%s.json: the %s' hits do not add up to the month's" % (stem, families))
    if "referring_sites" in month:
        lists["referring_sites"] = ["name", "hits"]
    for table, columns in lists.items():
        rows = sqlite(os.path.join(out, "%s_%s.csv" % (stem, table)), "SELECT * FROM t")
        entries = month[table]["entries"]
        if len(rows) != len(entries):
            fail("%s_%s.csv: %d rows, the JSON lists %d" % (stem, table, len(rows), len(entries)))
            continue
        for row, entry in zip(rows, entries):
            for c in columns:
                want = entry[c]
                got = row[c]
                if want is None:
                    want = ""
                if isinstance(want, (int, float)) and not isinstance(want, bool):
                    got = float(got) if got != "" else None
                    want = float(want)
                if got != want:
                    fail("%s_%s.csv: %s %r, the JSON has %r" % (stem, table, c, got, want))
            if "is_group" in entry and int(row["is_group"]) != int(entry["is_group"]):
                fail("%s_%s.csv: is_group differs for %r" % (stem, table, entry["name"]))
    if "visits" in month:
        check_visits_csv(out, stem, month["visits"])
    if "missing_pages" in month:
        m = month["missing_pages"]
        for table in ("missing", "missing_referrers", "failing"):
            rows = sqlite(os.path.join(out, "%s_%s.csv" % (stem, table)), "SELECT * FROM t")
            want = [{"name": e["name"], "hits": str(e["hits"])} for e in m[table]["entries"]]
            if rows != want:
                fail("%s_%s.csv: %r, the JSON has %r" % (stem, table, rows[:3], want[:3]))
            if m[table]["every_entry"] and table != "missing_referrers":
                month_hits = m["missing_hits" if table == "missing" else "failing_hits"]
                if sum(e["hits"] for e in m[table]["entries"]) != month_hits:
                    fail("%s.json: the %s hits do not add up to the month's" % (stem, table))
    if month["countries"]["entries"] and len(month["countries"]["entries"]) == month["countries"]["distinct"]:
        rows = sqlite(os.path.join(out, "%s_countries.csv" % stem), "SELECT sum(hits) AS s FROM t")
        if rows and rows[0]["s"] != total:
            fail("%s_countries.csv: hits add up to %s, the month has %s" % (stem, rows[0]["s"], total))


def check_visits_csv(out, stem, visits):
    """The visit files against the JSON, whose day visits add up to the month's."""
    if sum(d["visits"] for d in visits["days"]) != visits["visits"]:
        fail("%s.json: the days' visits do not add up to the month's" % stem)
    days = sqlite(os.path.join(out, "%s_visits.csv" % stem), "SELECT * FROM t")
    want = [{k: str(d[k]) for k in ("date", "visitors", "visits", "pages")} for d in visits["days"]]
    if days != want:
        fail("%s_visits.csv: %r, the JSON has %r" % (stem, days[:3], want[:3]))
    entries = sqlite(os.path.join(out, "%s_entry_pages.csv" % stem), "SELECT * FROM t")
    want = [{"name": e["name"], "visits": str(e["visits"])} for e in visits["entry_pages"]["entries"]]
    if entries != want:
        fail("%s_entry_pages.csv: %r, the JSON has %r" % (stem, entries[:3], want[:3]))


def page_number(page, label):
    m = re.search(rb"<TD><FONT SIZE=\"-1\">" + re.escape(label) + rb"</FONT></TD>\n<TD ALIGN=right><FONT SIZE=\"-1\"><B>([0-9]+)</B>", page)
    return int(m.group(1)) if m else None


def page_rows(page, anchor):
    """(hits, name) of each row of a top table of the page, names by the exports' rule."""
    start = page.find(b"<A NAME=\"" + anchor + b"\">")
    if start < 0:
        return []
    section = page[start:page.find(b"</TABLE>", start)]
    rows = []
    for m in re.finditer(rb"<TD ALIGN=center><FONT SIZE=\"-1\"><B>[0-9]+</B></FONT></TD>\n"
                         rb"<TD ALIGN=right><FONT SIZE=\"-1\"><B>([0-9]+)</B>.*?<TD ALIGN=left><FONT SIZE=\"-1\">(.*?)</FONT></TD></TR>",
                         section, re.S):
        name = re.sub(rb"</?(STRONG|A)[^>]*>", b"", m.group(2))
        if b"<A HREF=" in m.group(2):
            name = re.sub(rb"^<A HREF=\"[^\"]*\">|</A>$", b"", m.group(2))
        rows.append((int(m.group(1)), carry(html.unescape(name.decode("latin-1")).encode("latin-1"))))
    return rows


def check_page(out, stem, month):
    page = open(os.path.join(out, stem + ".html"), "rb").read()
    figures = [(b"Total Hits", month["totals"]["hits"]), (b"Total Files", month["totals"]["files"]),
               (b"Total Unique Sites", month["totals"]["sites"]), (b"Total Unique URL's", month["totals"]["urls"]),
               (b"Max Hits per Day", month["maxima"]["hits_per_day"]),
               (b"Avg Hits per Day", month["averages"]["hits_per_day"]),
               (b"Max Hits per Hour", month["maxima"]["hits_per_hour"]),
               (b"Avg Hits per Hour", month["averages"]["hits_per_hour"])]
    for label, value in figures:
        if page_number(page, label) != value:
            fail("%s: %s is %s on the page, %s in the JSON" % (stem, label.decode(), page_number(page, label), value))
    m = re.search(rb"Total KBytes</FONT></TD>\n<TD ALIGN=right><FONT SIZE=\"-1\"><B>([0-9]+)</B>", page)
    if not m or "%.0f" % (month["totals"]["bytes"] / 1024) != m.group(1).decode():
        fail("%s: Total KBytes differs from the JSON's bytes" % stem)
    if "visits" in month:
        v = month["visits"]
        for label, value in ((b"Total Unique Visitors", v["visitors"]), (b"Total Visits", v["visits"]),
                             (b"Total Pages", v["pages"])):
            if page_number(page, label) != value:
                fail("%s: %s is %s on the page, %s in the JSON" % (stem, label.decode(), page_number(page, label), value))
        if not v["entry_pages"]["every_entry"]:
            want = [(e["visits"], e["name"]) for e in v["entry_pages"]["entries"]]
            if page_rows(page, b"ENTRYPAGES") != want:
                fail("%s: the page's entry pages differ from the JSON's" % stem)
    if "missing_pages" in month:
        for anchor, table in ((b"MISSING", "missing"), (b"MISSINGREFS", "missing_referrers"),
                              (b"FAILING", "failing")):
            entries = month["missing_pages"][table]
            if entries["every_entry"]:
                continue
            want = [(e["hits"], e["name"]) for e in entries["entries"]]
            if page_rows(page, anchor) != want:
                fail("%s: the page's %s differ from the JSON's" % (stem, table))
    for anchor, table in ((b"TOPSITES", "sites"), (b"TOPURLS", "urls"), (b"TOPREFS", "referrers"),
                          (b"TOPREFSITES", "referring_sites"), (b"TOPAGENTS", "agents")):
        if table not in month or month[table]["every_entry"]:
            continue
        want = [(e["hits"], e["name"]) for e in month[table]["entries"]]
        got = page_rows(page, anchor)
        if got != want:
            fail("%s: the page's %s differ from the JSON's: %r against %r" % (stem, table, got[:5], want[:5]))


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    schema_dir, out = sys.argv[1], sys.argv[2]
    with_page = "--page" in sys.argv[3:]
    if subprocess.run(["sqlite3", "-version"], capture_output=True).returncode != 0:
        print("sqlite3 is missing (scripts/setup.sh installs it)")
        return 2
    schemas = {}
    for kind in ("month", "index"):
        schema = json.load(open(os.path.join(schema_dir, "export-%s.schema.json" % kind)))
        jsonschema.Draft202012Validator.check_schema(schema)
        schemas[kind] = jsonschema.Draft202012Validator(schema)
    files = sorted(p for p in glob.glob(os.path.join(out, "*.json")) if os.path.isfile(p))
    if not files:
        fail("no JSON file in %s" % out)
    for path in files:
        raw = open(path, "rb").read()
        try:
            document = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as e:
            fail("%s: not JSON in UTF-8: %s" % (path, e))
            continue
        name = os.path.basename(path)
        kind = "index" if name == "index.json" else "month"
        for error in schemas[kind].iter_errors(document):
            fail("%s: %s at %s" % (name, error.message, "/".join(str(p) for p in error.path)))
        if kind == "month":
            stem = name[:-5]
            if os.path.exists(os.path.join(out, stem + "_sites.csv")):
                check_csv(out, stem, document)
            if with_page:
                check_page(out, stem, document)
    for f in failures:
        print(f)
    print("%d JSON files checked, %d failures" % (len(files), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
