"""Answers a longitudinal question by years independently of the program: each year's survey
tables read with dbfread into SQLite, the question written by hand in SQL (the sample of the latest
year, then one LEFT JOIN per year and table), the rows compared with the result table the program
wrote. Also checks that the demo data holds a person absent from a middle year and one who joined
after the first year. Prints the differences; exits 1 when there are any.

usage: long_check.py CASE DATADIR RESULT.dbf COLUMN,... YEAR...
"""
import sqlite3
import sys

from dbfread import DBF

from cross_section_check import differences, find, load, norm

# case: weight, panel join, restriction, order, year-dependent (name, table, code), fixed ones
CASES = {
    "person": ("ilgwt26", True, "{age}_{latest} > 30", "{age}_{latest} DESC, personid ASC",
               [("age26", "dec31m", 999), ("totin34", "incsumm", 99999999),
                ("hlth36", "hlthstat", "9")],
               [("sex21", "person", "9")]),
    "late": ("icswt26", False, None, None,
             [("age26", "dec31m", 999), ("hlth36", "hlthstat", "9")], []),
    # The reference year and the response code come from each year's loadcntl, as the person
    # sample's own year99 (the latest year) does: each year column holds its own year.
    "reference_year": ("icswt26", False, None, None,
                       [("year99", "loadcntl", 9999), ("resp99", "loadcntl", "99"),
                        ("age26", "dec31m", 999)], []),
    # Labour variables: jobsect hangs from labrsumm by the main job, whose identifier is chosen.
    "main_job": ("ilwcp26", False, None, None,
                 [("mnjob28", "labrsumm", 99), ("lfsta28", "labrsumm", "9"),
                  ("indus29", "jobsect", "99"), ("hrwge29", "jobsect", 9999.99)], []),
    # The job unit: every job the sampled persons held in any of the years, once.
    "jobs": ("ilwcp26", False, None, None, [("indus29", "jobsect", "99")], []),
}


def compare(result, columns, want_columns, want, keys, ordered):
    """The result table's rows in the expected column order (the program orders the variables by
    theme; `columns` are its long column names), sorted on the first `keys` columns unless the
    question is `ordered`, and what keeps them from the expected rows."""
    table = DBF(result, load=True)
    fields = [f for f in table.field_names if not f.startswith("_")]
    at = [columns.index(c) if c in columns else None for c in want_columns]
    rows = [[norm(r[f]) for f in fields] for r in table]
    got = [tuple(row[i] if i is not None else None for i in at) for row in rows]
    if not ordered:
        got.sort(key=lambda r: r[:keys])
    problems = differences(sorted(columns), sorted(want_columns), got, want)
    if not want:
        problems.append("the question has no rows in the demo data")
    return got, problems


def main():
    case, datadir, result, columns, years = (sys.argv[1], sys.argv[2], sys.argv[3],
                                             sys.argv[4].split(","), sys.argv[5:])
    weight, panel, where, order, yearly, fixed = CASES[case]
    latest = years[-1]
    db = sqlite3.connect(":memory:")
    load(db, "person", find(datadir, "person.dbf"))
    for y in years:
        folder = find(datadir, "year" + y)
        for t in {"loadcntl", "dec31m"} | {t for _, t, _ in yearly}:
            load(db, f"{t}_{y}", find(folder, t + ".dbf"))

    sample = (f"SELECT l.personid, d.{weight} AS w FROM loadcntl_{latest} l "
              f"JOIN dec31m_{latest} d ON d.personid = l.personid AND l.resp99 = '01' "
              f"AND d.{weight} > 0 AND d.year26 = {latest}")
    if panel:
        code = max((int(latest) - 1993) // 3, 1)
        sample += f" JOIN person p ON p.personid = l.personid AND p.panel21 = '{code:02d}'"
    keys = ["personid"]
    if case == "jobs":
        keys.append("jobid")
        sample = " UNION ".join(
            f"SELECT j.personid, j.jobid, p.w FROM ({sample}) p "
            f"JOIN jobsect_{y} j ON j.personid = p.personid" for y in years)
    select = [f"s.{k}" for k in keys] + ["s.w"]
    joins = []
    for name, table, _ in fixed:
        joins.append(f"LEFT JOIN {table} f_{table} ON f_{table}.personid = s.personid")
    for name, table, code in fixed:
        select.append(f"COALESCE(f_{table}.{name}, {code!r}) AS {name}")
    for name, table, code in yearly:
        for y in years:
            alias = f"{table}_{y}_j"
            if f"JOIN {table}_{y} {alias}" not in " ".join(joins):
                on = " AND ".join(f"{alias}.{k} = s.{k}" for k in keys if k != "jobid" or
                                  table == "jobsect")
                if case == "main_job" and table == "jobsect":
                    main = f"labrsumm_{y}_j"
                    on = f"{alias}.personid = {main}.personid AND {alias}.jobid = {main}.mnjob28"
                joins.append(f"LEFT JOIN {table}_{y} {alias} ON {on}")
            select.append(f"COALESCE({alias}.{name}, {code!r}) AS {name}_{y}")
    sql = f"SELECT {', '.join(select)} FROM ({sample}) s {' '.join(joins)}"
    sql = f"SELECT * FROM ({sql})"
    if where:
        sql += " WHERE " + where.format(age="age26", latest=latest)
    sql += " ORDER BY " + (order.format(age="age26", latest=latest) if order else
                           ", ".join(keys))
    want_columns = keys + ["a" + weight] + [n for n, _, _ in fixed] + [
        f"{n}_{y}" for n, _, _ in yearly for y in years]
    want = [tuple(norm(v) for v in row) for row in db.execute(sql)]

    got, problems = compare(result, columns, want_columns, want, len(keys), bool(order))
    # The cases the question must meet in the data: absent from a middle year, joined late.
    age = [want_columns.index(f"age26_{y}") for y in years if f"age26_{y}" in want_columns]
    middle = 0 if not age else sum(1 for r in want if any(r[age[k]] == 999 and r[age[0]] != 999 and
                                        r[age[-1]] != 999 for k in range(1, len(age) - 1)))
    late = 0 if not age else sum(1 for r in want if r[age[0]] == 999 and r[age[-1]] != 999)
    if case == "late" and (middle == 0 or late == 0):
        problems.append(f"the data holds {middle} persons absent from a middle year and {late} "
                        "who joined late")
    print(f"{len(got)} rows; {middle} absent from a middle year, {late} joined late")
    for p in problems[:20]:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
