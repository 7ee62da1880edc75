"""Answers a longitudinal question by panel independently of the program: the panel's years worked
out from the panel number and the data directory's year folders (every year of the test data is
valid), the survey tables read with dbfread into SQLite and the question written by hand in SQL:
the panel's longitudinal persons of person, the units they have in the unit table of any of the
years, then one LEFT JOIN per year and table, each year's weight from that year's dec31m (0 where
it has no record). The rows are compared with the result table the program wrote. Also checks that
the data holds what the case is about: persons of the panel's households who are not longitudinal
(they must stay out), units without a year-end record in some year (their weight is 0 then), and
for the case "beyond" a panel whose last years lie past the data. Prints the differences; exits 1
when there are any.

usage: panel_check.py CASE DATADIR RESULT.dbf COLUMN,...
"""
import re
import sqlite3
import sys
from pathlib import Path

from cross_section_check import find, load, norm
from long_check import compare

# case: panel part, unit keys, weight, restriction, order, year-dependent (name, table, code),
# fixed ones
CASES = {
    "single": ("2", ["personid"], "ilgwt26", "{age}_{latest} > 30",
               "{age}_{latest} DESC, personid ASC",
               [("age26", "dec31m", 999), ("hlth36", "hlthstat", "9")],
               [("sex21", "person", "9")]),
    "pair": ("2+3", ["personid"], "ilwcp26", None, None,
             [("age26", "dec31m", 999), ("totin34", "incsumm", 99999999)], []),
    # The query of the panel benchmark (bench/panel/run.sh), to check its result by hand.
    "bench": ("2", ["personid"], "ilgwt26", None, None,
              [("age26", "dec31m", 999), ("marst26", "dec31m", "9"),
               ("totin34", "incsumm", 99999999), ("earng34", "incsumm", 99999999),
               ("hlth36", "hlthstat", "9"), ("moved37", "mobility", "9"),
               ("hlev38", "educatn", "99"), ("taxbl35", "taxsumm", 99999999)],
              [("sex21", "person", "9")]),
    # The job unit: every job a person of the panel held in any of the years, once.
    "beyond": ("4", ["personid", "jobid"], "ilgwt26", None, None,
               [("indus29", "jobsect", "99")], []),
}


def panel_years(part, datadir):
    """The years a panel (or a pair) is followed: from its baseline year 1992 + 3(p - 1) for six
    more years; a pair p1+p2 the years both follow; capped at the latest year of the data."""
    numbers = [int(n) for n in part.split("+")]
    first = 1992 + 3 * (numbers[-1] - 1)
    last = 1992 + 3 * (numbers[0] - 1) + 6
    on_disk = sorted(int(m.group(1)) for p in Path(datadir).iterdir()
                     if (m := re.fullmatch(r"year(\d{4})", p.name.lower())))
    return [str(y) for y in on_disk if first <= y <= last], last


def main():
    case, datadir, result, columns = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4].split(",")
    part, keys, weight, where, order, yearly, fixed = CASES[case]
    years, nominal_last = panel_years(part, datadir)
    latest = years[-1]
    codes = ", ".join(f"'{int(n):02d}'" for n in part.split("+"))
    db = sqlite3.connect(":memory:")
    load(db, "person", find(datadir, "person.dbf"))
    unit_table = "loadcntl" if keys == ["personid"] else "jobsect"
    for y in years:
        folder = find(datadir, "year" + y)
        for t in {"loadcntl", "dec31m", unit_table} | {t for _, t, _ in yearly}:
            load(db, f"{t}_{y}", find(folder, t + ".dbf"))

    universe = f"SELECT personid FROM person WHERE wave21 = '0' AND panel21 IN ({codes})"
    units = " UNION ".join(
        f"SELECT {', '.join('t.' + k for k in keys)} FROM {unit_table}_{y} t "
        f"JOIN ({universe}) u ON u.personid = t.personid" for y in years)
    select = [f"s.{k}" for k in keys]
    joins = []
    for y in years:
        joins.append(f"LEFT JOIN dec31m_{y} w_{y} ON w_{y}.personid = s.personid")
        select.append(f"COALESCE(w_{y}.{weight}, 0) AS a{weight}_{y}")
    for name, table, code in fixed:
        joins.append(f"LEFT JOIN {table} f_{table} ON f_{table}.personid = s.personid")
        select.append(f"COALESCE(f_{table}.{name}, {code!r}) AS {name}")
    for name, table, code in yearly:
        for y in years:
            alias = f"{table}_{y}_j"
            if f"JOIN {table}_{y} {alias}" not in " ".join(joins):
                on = " AND ".join(f"{alias}.{k} = s.{k}" for k in keys
                                  if k != "jobid" or table == "jobsect")
                joins.append(f"LEFT JOIN {table}_{y} {alias} ON {on}")
            select.append(f"COALESCE({alias}.{name}, {code!r}) AS {name}_{y}")
    sql = f"SELECT * FROM (SELECT {', '.join(select)} FROM ({units}) s {' '.join(joins)})"
    every = [tuple(norm(v) for v in row) for row in db.execute(sql)]
    if where:
        sql += " WHERE " + where.format(age="age26", latest=latest)
    sql += " ORDER BY " + (order.format(age="age26", latest=latest) if order else ", ".join(keys))
    want_columns = keys + [f"a{weight}_{y}" for y in years] + [n for n, _, _ in fixed] + [
        f"{n}_{y}" for n, _, _ in yearly for y in years]
    want = [tuple(norm(v) for v in row) for row in db.execute(sql)]

    got, problems = compare(result, columns, want_columns, want, len(keys), bool(order))

    # What the case is about must be in the data.
    others = db.execute(
        f"SELECT COUNT(*) FROM person WHERE wave21 <> '0' AND panel21 IN ({codes}) AND personid IN "
        f"({' UNION '.join(f'SELECT personid FROM loadcntl_{y}' for y in years)})").fetchone()[0]
    weights = [want_columns.index(f"a{weight}_{y}") for y in years]
    unweighted = sum(1 for r in every if any(r[i] == 0 for i in weights))
    if others == 0:
        problems.append("no person of the panel's households who is not longitudinal")
    if unweighted == 0:
        problems.append("no unit without a year-end record in one of the years")
    if case == "beyond" and nominal_last <= int(latest):
        problems.append(f"the panel ends in {nominal_last}, within the data (to {latest})")
    print(f"{len(got)} rows over {years[0]}-{latest}; {others} persons not longitudinal left out, "
          f"{unweighted} units with a weight of 0 in some year")
    for p in problems[:20]:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
