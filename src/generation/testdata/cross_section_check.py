"""Answers a cross-sectional question independently of the program: the survey tables read with
dbfread into SQLite, the question written by hand in SQL, the rows compared with the result table
the program wrote. Prints the differences; exits 1 when there are any.

usage: cross_section_check.py CASE DATADIR RESULT.dbf YEAR...
"""
import sqlite3
import sys
from pathlib import Path

from dbfread import DBF


def find(directory, name):
    for p in Path(directory).iterdir():
        if p.name.lower() == name.lower():
            return p
    raise FileNotFoundError(f"{name} in {directory}")


def load(db, table, path):
    t = DBF(str(path), load=True, char_decode_errors="replace")
    names = [f for f in t.field_names if not f.startswith("_")]
    db.execute(f"DROP TABLE IF EXISTS {table}")
    db.execute(f"CREATE TABLE {table} ({', '.join(names)})")
    rows = [[r[n].rstrip() if isinstance(r[n], str) else r[n] for n in names] for r in t]
    db.executemany(f"INSERT INTO {table} VALUES ({', '.join('?' * len(names))})", rows)


def norm(v):
    if isinstance(v, str):
        return v.rstrip()
    if v is None:
        return None
    return round(float(v), 6)


PERSON = """
SELECT l.year99 AS year, l.personid, d.icswt26 AS aicswt26,
       COALESCE(d.age26, 999), COALESCE(d.sex26, '9'), COALESCE(p.sex21, '9'),
       COALESCE(i.totin34, 99999999), COALESCE(h.hlth36, '9')
FROM loadcntl l
JOIN dec31m d ON d.personid = l.personid AND d.icswt26 > 0 AND d.year26 = {y} AND l.year99 = {y}
LEFT JOIN incsumm i ON i.personid = l.personid AND i.year34 = {y}
LEFT JOIN hlthstat h ON h.personid = l.personid AND h.year36 = {y}
LEFT JOIN person p ON p.personid = l.personid
WHERE COALESCE(d.age26, 999) > 30
ORDER BY 7 DESC, l.personid ASC
"""

HOUSEHOLD = """
SELECT d.d31hh26 AS hhldid, h.year25 AS year, d.ihhwt26 AS aihhwt26,
       COALESCE(d.region26, '99'), COALESCE(h.hhsiz25, 99)
FROM loadcntl l
JOIN dec31m d ON d.personid = l.personid AND d.ihhwt26 > 0 AND d.year26 = {y} AND l.year99 = {y}
JOIN dec31hh h ON h.hhldid = d.d31hh26 AND h.year25 = {y}
WHERE d.mjieh26 = '1'
ORDER BY 1
"""

MAIN_JOB = """
SELECT l.year99 AS year, l.personid,
       COALESCE(j.jobid, (SELECT s.mnjob28 FROM labrsumm s WHERE s.personid = l.personid
                          ORDER BY s.rowid LIMIT 1), 99),
       d.ilbwt26, COALESCE(ls.lfsta28, '9'), COALESCE(j.indus29, '99'),
       COALESCE(j.hrwge29, 9999.99)
FROM loadcntl l
JOIN dec31m d ON d.personid = l.personid AND d.ilbwt26 > 0 AND d.year26 = {y} AND l.year99 = {y}
LEFT JOIN labrsumm ls ON ls.personid = l.personid AND ls.year28 = {y}
LEFT JOIN jobsect j ON j.personid = ls.personid AND j.jobid = ls.mnjob28 AND j.year29 = {y}
"""

NA = {999.0, "9", "99", 99999999.0, 99.0, 9999.99}

CASES = {
    "person": (PERSON, ["loadcntl", "dec31m", "incsumm", "hlthstat"], ["person"],
               ["year", "personid", "aicswt26", "age26", "sex26", "sex21", "totin34", "hlth36"]),
    "household": (HOUSEHOLD, ["loadcntl", "dec31m", "dec31hh"], [],
                  ["hhldid", "year", "aihhwt26", "region26", "hhsiz25"]),
    "main_job": (MAIN_JOB, ["loadcntl", "dec31m", "labrsumm", "jobsect"], [],
                 ["year", "personid", "jobid", "ailbwt26", "lfsta28", "indus29", "hrwge29"]),
}


def differences(names, columns, got, want):
    """What keeps the result (its column names and rows) from the expected one."""
    problems = []
    if names != columns:
        problems.append(f"columns {names}, expected {columns}")
    if any(v is None for row in got for v in row):
        problems.append("a null in the result")
    if got != want:
        problems.append(f"{len(got)} rows, expected {len(want)}")
        for i in range(max(len(got), len(want))):
            g = got[i] if i < len(got) else None
            w = want[i] if i < len(want) else None
            if g != w:
                problems.append(f"row {i + 1}: {g} expected {w}")
    return problems


def main():
    case, datadir, result, years = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    sql, yearly, fixed, columns = CASES[case]
    db = sqlite3.connect(":memory:")
    for t in fixed:
        load(db, t, find(datadir, t + ".dbf"))
    want = []
    for y in years:
        folder = find(datadir, "year" + y)
        for t in yearly:
            load(db, t, find(folder, t + ".dbf"))
        want += [tuple(norm(v) for v in row) for row in db.execute(sql.format(y=y))]
    table = DBF(result, load=True)
    names = [f.lower() for f in table.field_names if not f.startswith("_")]
    got = [tuple(norm(r[f]) for f in table.field_names if not f.startswith("_")) for r in table]
    problems = differences(names, columns, got, want)
    print(f"{len(got)} rows, {sum(1 for r in got for v in r if v in NA)} not-applicable codes")
    for p in problems[:20]:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
