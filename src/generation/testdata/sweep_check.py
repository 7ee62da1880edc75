"""The sweep over every unit of analysis, every type of analysis it is offered in and every
variable it offers, answered independently of the program.

`plan` lists the runs: for each unit and type, the variables the unit offers (read from the
catalogue sources: a variable's theme level and that level's offer flag for the unit and type),
split over as many runs as the 254 columns and the 32 command strings of 254 characters allow.
One line per run:  KIND|UNIT|WEIGHT|SPAN|VAR,VAR,...|KNOWN  where KIND is cross, years or panel,
SPAN the years (comma-separated) or the panel ("2", "2+3"), and KNOWN empty or the reason the run is a
known fault.

`check` answers one run's question from the .dbf files (dbfread into SQLite, the joins written
here from the links of the catalogue's table list) and compares every column of every row with
the result table the program wrote. Prints the differences as "column: expected X, got Y" and
exits 1 when there are any.

`same` compares two result tables field by field and row by row (a query run just after its
definition and the same query saved, opened again and run).

usage: sweep_check.py plan
       sweep_check.py same FIRST.dbf SECOND.dbf
       sweep_check.py check KIND UNIT WEIGHT SPAN VARS DATADIR RESULT.dbf COLUMN,...
"""
import csv
import re
import sqlite3
import sys
from pathlib import Path

from dbfread import DBF

from cross_section_check import find, load, norm

CATALOGUE = Path(__file__).resolve().parents[3] / "catalogue"

# The spans the sweep asks for. Marital status and certificates histories are not kept per year;
# a query on them covers every usable year up to the latest chosen one, so a short span is chosen.
CROSS_YEARS = ["2000", "2001"]
LONG_YEARS = ["2000", "2001"]
HISTORY_YEARS = ["1992", "1993"]
PANEL = "2"
HISTORY_PANEL = "1"
FIRST_LONGITUDINAL_YEAR = 1992
WEIGHTS = {"cross": "icswt26", "years": "icswt26", "panel": "ilgwt26"}
# Per unit and type, a weight other than the usual one: the longitudinal weight of a by-years
# person query limits the sample to the panel of the latest year.
WEIGHT_OF = {("years", "01"): "ilgwt26", ("cross", "07"): "iefwt26", ("cross", "08"): "icfwt26",
             ("cross", "11"): "ihhwt26", ("panel", "02"): "ilwcp26"}

# Room per run: the result's column limit and the command strings (32 of 254 characters), with
# a margin for the parts of a command that do not grow with the variables.
MAX_COLUMNS = 254
MAX_COMMAND = 32 * 254 - 1200

# Every unit is offered the identifiers of every table (the theme of identifiers is flagged for
# all of them); one of a table below the unit gives each unit one row per row of that table.
BELOW = ("refused E00020: an identifier of a table below the unit, offered to every unit by the "
         "theme of identifiers, would give a unit one row per row of that table")


def rows(name):
    with open(CATALOGUE / f"{name}.csv", newline="", encoding="utf-8") as f:
        r = csv.reader(f)
        header = [h.split()[0].lower() for h in next(r)]
        return [dict(zip(header, row)) for row in r]


def logical(v):
    return v.strip().upper() in ("T", "Y", ".T.")


class Catalogue:
    def __init__(self):
        self.units = {u["cunitanno"]: u for u in rows("tblanaly")}
        self.tables = {}
        for t in rows("tbltable"):
            self.tables[t["tablename"]] = {
                "islong": logical(t["islong"]), "parent": t["parent"],
                "child": [k for k in (t["chldkey1"], t["chldkey2"], t["chldkey3"]) if k],
                "parents": [k for k in (t["parkey1"], t["parkey2"], t["parkey3"]) if k],
                "uniqueid": t["uniqueid"], "e_num": t["e_num"]}
        self.vars = rows("tblvarbi")
        self.var = {v["v_name"]: v for v in self.vars}
        self.level = {}
        for name in ("tblsthem", "tblssthm"):
            for t in rows(name):
                self.level[t["ct_code"]] = t

    def control(self, unit):
        return self.units[unit]["ctbleanal"]

    def keys(self, unit):
        t = self.tables[self.control(unit)]
        return t["child"] + ([t["uniqueid"]] if t["uniqueid"] else [])

    def offered(self, unit, kind):
        """The variables a unit offers for a type of analysis, in display order (theme code,
        then name): those whose theme level is flagged for the unit and type, but for the
        reference year and the unit's own keys, which every result holds anyway."""
        flag = ("luanalyl" if kind != "cross" else "luanaly") + unit
        keys = set(self.keys(unit)) | {"year"}
        out = []
        for v in self.vars:
            level = self.level.get(v["ct_code"])
            if v["v_name"] in keys or level is None or not logical(level[flag]):
                continue
            out.append(v)
        out.sort(key=lambda v: (v["ct_code"], v["v_name"]))
        return [v["v_name"] for v in out]

    def ancestors(self, table):
        out = []
        while table and table in self.tables:
            out.append(table)
            table = self.tables[table]["parent"]
        return out

    def labour(self, name):
        return self.var[name]["ct_code"][:3] in ("053", "054")

    def main_job(self, kind, unit, names):
        """A person (or, cross-sectionally, a family or household) query with a labour variable
        reports on each person's main job."""
        units = ("01", "07", "08", "11") if kind == "cross" else ("01",)
        return unit in units and any(self.labour(n) for n in names)

    def below(self, kind, unit, name, main_job):
        """Whether a variable's table holds several rows for one unit of analysis: a table with
        rows of its own (a unique identifier) that is neither the unit's table nor above it."""
        table = self.var[name]["r_entity"]
        mine = self.ancestors(self.control(unit))
        if main_job:
            mine = mine + ["jobsect"]
        chain = self.ancestors(table)
        return any(self.tables[t]["uniqueid"] and t not in mine for t in chain)

    def width(self, name):
        w, _, d = self.var[name]["v_length"].partition(".")
        return int(w), int(d[:1] or 0)

    def not_applicable(self, name):
        kind = self.var[name]["v_typee"]
        w, d = self.width(name)
        if kind in ("Character", "Date", "Text"):
            return "9" * w
        if kind == "Numeric":
            return float("9" * w)
        if kind == "Decimal":
            return round((10 ** (w - 1) - 1) / 10 ** d, d)
        return None

    def yearly(self, name):
        return self.tables[self.var[name]["r_entity"]]["islong"]


def span(kind, unit, cat):
    history = not cat.tables[cat.control(unit)]["islong"]
    if kind == "cross":
        return ",".join(CROSS_YEARS)
    if kind == "years":
        return ",".join(HISTORY_YEARS if history else LONG_YEARS)
    return HISTORY_PANEL if history else PANEL


def data_years(datadir):
    return sorted(int(m.group(1)) for p in Path(datadir).iterdir()
                  if (m := re.fullmatch(r"year(\d{4})", p.name.lower())))


def years_of(kind, unit, spanned, on_disk, cat):
    """The years a run covers. A longitudinal query on a history (marital status, certificates)
    covers every usable year up to the latest chosen one; none before 1992."""
    if kind == "panel":
        numbers = [int(n) for n in spanned.split("+")]
        first, last = 1992 + 3 * (numbers[-1] - 1), 1992 + 3 * (numbers[0] - 1) + 6
        years = [y for y in on_disk if first <= y <= last]
    else:
        years = [int(y) for y in spanned.split(",")]
    if kind != "cross" and not cat.tables[cat.control(unit)]["islong"]:
        years = [y for y in on_disk if FIRST_LONGITUDINAL_YEAR <= y <= max(years)]
    return [str(y) for y in years]


def room(kind, names, cat, nyears):
    """Columns and create-command characters a run's variables take."""
    columns, text = 0, 0
    for n in names:
        each = nyears if kind != "cross" and cat.yearly(n) else 1
        columns += each
        text += each * (len(n) + 6 + 40)
    return columns, text


def plan():
    cat = Catalogue()
    out = []
    for unit, u in cat.units.items():
        for kind in ("cross", "years", "panel"):
            if not logical(u["lcross"] if kind == "cross" else u["llong"]):
                continue
            weight = WEIGHT_OF.get((kind, unit), WEIGHTS[kind])
            spanned = span(kind, unit, cat)
            nyears = len(years_of(kind, unit, spanned, list(range(1990, 2005)), cat))
            names = cat.offered(unit, kind)
            # The main job's identifier goes with the labour variables, which report on it.
            if "jobid" in names and any(cat.labour(n) for n in names) and cat.main_job(
                    kind, unit, names):
                names.remove("jobid")
                at = next(i for i, n in enumerate(names) if cat.labour(n))
                names.insert(at, "jobid")
            # A variable of a table below the unit (several rows for one unit), a known fault,
            # takes a run of its own, so that it hides no other variable's fault.
            mj = cat.main_job(kind, unit, names)
            alone = [n for n in names if cat.below(kind, unit, n, mj)]
            names = [n for n in names if n not in alone]
            runs, current = [], []
            for n in names:
                c, t = room(kind, current + [n], cat, nyears)
                if current and (c + 2 * nyears + 8 > MAX_COLUMNS or t > MAX_COMMAND):
                    runs.append(current)
                    current = []
                current.append(n)
            if current:
                runs.append(current)
            for r in runs:
                out.append(f"{kind}|{unit}|{weight}|{spanned}|{','.join(r)}|")
            # The default weight, on a few variables; for the person unit cross-sectionally also
            # with a labour variable, which changes it.
            few = [runs[0][:4]]
            if kind == "cross" and unit == "01":
                few.append(few[0] + [next(n for n in names if cat.labour(n))])
            for r in few:
                out.append(f"{kind}|{unit}|default|{spanned}|{','.join(r)}|")
            # Spans whose default weight differs: a pair of panels, years of two blocks.
            other = {"panel": "2+3", "years": "1998,2001"}.get(kind)
            if other and cat.tables[cat.control(unit)]["islong"]:
                out.append(f"{kind}|{unit}|default|{other}|{','.join(runs[0][:4])}|")
            for n in alone:
                out.append(f"{kind}|{unit}|{weight}|{spanned}|{n}|{BELOW}")
    print("\n".join(out))


class Data:
    """The survey tables in SQLite, loaded as a question needs them: `person` once, a year's
    table as <table>_<year>."""

    def __init__(self, datadir, cat):
        self.datadir, self.cat = datadir, cat
        self.db = sqlite3.connect(":memory:")
        self.loaded = set()

    def table(self, name, year):
        alias = name if not self.cat.tables[name]["islong"] else f"{name}_{year}"
        if alias not in self.loaded:
            folder = self.datadir if alias == name else find(self.datadir, "year" + year)
            load(self.db, alias, find(folder, name + ".dbf"))
            self.loaded.add(alias)
        return alias


def link(cat, data, table, year, main_job, unit):
    """The SQL that finds, for the unit rows of `u` (the unit's keys, and `personid`), the row of
    `table` in `year` that the unit's variables of that table come from: joined along the
    catalogue's links up to what the unit row already names."""
    control = cat.control(unit)
    t = cat.tables[table]
    alias = data.table(table, year)
    mine = cat.ancestors(control)
    if table == "loadcntl":
        return [f"LEFT JOIN {alias} AS x_{table} ON x_{table}.personid = u.personid"], f"x_{table}"
    if table in mine:
        # The unit's own table or one above it: matched on the keys it shares with the unit.
        conds = [f"x_{table}.{k} = u.{k}" for k in t["child"] + [t["uniqueid"]] if k]
        return [f"LEFT JOIN {alias} AS x_{table} ON {' AND '.join(conds)}"], f"x_{table}"
    if main_job and table == "jobsect":
        joins, parent = link(cat, data, "labrsumm", year, main_job, unit)
        return joins + [f"LEFT JOIN {alias} AS x_jobsect ON x_jobsect.personid = u.personid "
                        f"AND x_jobsect.jobid = {parent}.mnjob28"], "x_jobsect"
    parent = t["parent"]
    # The tables that hang from the person's sample record hang from the person: the unit row
    # names the person, whether or not the year holds that record.
    joins, p = ([], "u") if parent == "loadcntl" else link(cat, data, parent, year, main_job, unit)
    conds = [f"x_{table}.{c} = {p}.{k}" for c, k in zip(t["child"], t["parents"])]
    return joins + [f"LEFT JOIN {alias} AS x_{table} ON {' AND '.join(conds)}"], f"x_{table}"


def default_weight(cat, kind, unit, spanned, names):
    """The weight a query takes when the user chose none."""
    control = cat.control(unit)
    if kind == "cross":
        if control != "loadcntl":
            return cat.units[unit]["csweight"]
        return "ilbwt26" if any(cat.labour(n) for n in names) else "icswt26"
    if kind == "panel":
        return "ilwcp26" if "+" in spanned else "ilgwt26"
    # By years: the same two overlapping panels over every chosen year (blocks of three years
    # from 1993) are weighed together; a history query counts its latest year only.
    chosen = [int(y) for y in spanned.split(",")]
    if control in ("marstat", "certifct"):
        return "ilwcp26"
    block = [int((y - 1993) / 3) for y in (min(chosen), max(chosen))]
    return "ilwcp26" if block[0] == block[1] else "ilgwt26"


def check(kind, unit, weight, spanned, names, datadir, result, columns):
    cat = Catalogue()
    if weight == "default":
        weight = default_weight(cat, kind, unit, spanned, names)
    years = years_of(kind, unit, spanned, data_years(datadir), cat)
    latest = years[-1]
    data = Data(datadir, cat)
    db = data.db
    control = cat.control(unit)
    keys = cat.keys(unit)
    main_job = cat.main_job(kind, unit, names)
    names = [n for n in names if n not in keys]
    if kind != "cross" and main_job and "mnjob28" not in names:
        names.append("mnjob28")  # the main job's identifier comes along
    problems, twice = [], []

    def value_rows(unit_sql, year, row_keys):
        """One row per unit row of `unit_sql` (which names u.personid and the unit's keys): the
        keys, then each variable's value in `year` (None where the unit has none)."""
        joins, at = [], {}
        for n in names:
            table = cat.var[n]["r_entity"]
            if table not in at:
                j, a = link(cat, data, table, year, main_job, unit)
                for piece in j:
                    if piece not in joins:
                        joins.append(piece)
                at[table] = a
        select = [f"u.{k}" for k in row_keys] + [f"{at[cat.var[n]['r_entity']]}.{n}"
                                                 for n in names]
        sql = f"SELECT {', '.join(select)} FROM ({unit_sql}) u {' '.join(joins)}"
        out = {}
        for r in db.execute(sql):
            k = tuple(norm(v) for v in r[:len(row_keys)])
            if k in out:
                twice.append((k, year))
            out[k] = [norm(v) for v in r[len(row_keys):]]
        return out

    def na(n, v):
        if v is None:
            return cat.not_applicable(n)
        return v

    expected = {}  # row key -> {column: value}
    if kind == "cross":
        for y in years:
            lc, dm = data.table("loadcntl", y), data.table("dec31m", y)
            base = (f"SELECT d.*, d.{weight} AS w FROM {lc} l JOIN {dm} d "
                    f"ON d.personid = l.personid WHERE l.year99 = {y} AND d.year26 = {y} "
                    f"AND d.{weight} > 0")
            group = {"dec31fam": ("familyid", "famid26", "mjine26"),
                     "dec31cf": ("cfid", "cfid26", "mjice26"),
                     "dec31hh": ("hhldid", "d31hh26", "mjieh26")}
            if control == "loadcntl":
                unit_sql, row_keys = f"SELECT personid, w FROM ({base})", ["personid"]
            elif control in group:
                key, field, earner = group[control]
                ct = data.table(control, y)
                unit_sql = (f"SELECT b.personid, b.w, b.{field} AS {key} FROM ({base}) b "
                            f"JOIN {ct} c ON c.{key} = b.{field} WHERE b.{earner} = '1'")
                row_keys = [key]
            else:
                chain = list(reversed(cat.ancestors(control)))[1:]  # below loadcntl
                joins, prev = [], "b"
                for t in chain:
                    tt = cat.tables[t]
                    a = data.table(t, y)
                    conds = [f"{t}.{c} = {prev}.{k}" for c, k in zip(tt["child"], tt["parents"])]
                    joins.append(f"JOIN {a} AS {t} ON {' AND '.join(conds)}")
                    prev = t
                unit_sql = (f"SELECT b.personid, b.w, "
                            f"{', '.join(f'{control}.{k} AS {k}' for k in keys if k != 'personid')}"
                            f" FROM ({base}) b {' '.join(joins)}")
                row_keys = keys
            extra = []
            if main_job:
                ls, js = data.table("labrsumm", y), data.table("jobsect", y)
                unit_sql = (f"SELECT u.*, COALESCE(j.jobid, (SELECT s.mnjob28 FROM {ls} s "
                            f"WHERE s.personid = u.personid ORDER BY s.rowid LIMIT 1), "
                            f"{cat.not_applicable('jobid')}) AS jobid FROM ({unit_sql}) u "
                            f"LEFT JOIN {ls} m ON m.personid = u.personid "
                            f"LEFT JOIN {js} j ON j.personid = u.personid AND j.jobid = m.mnjob28")
                extra = ["jobid"] + (["personid"] if control != "loadcntl" else [])
            weights = {tuple(norm(v) for v in r[:-1]): norm(r[-1]) for r in db.execute(
                f"SELECT {', '.join(row_keys)}, w FROM ({unit_sql})")}
            id_keys = row_keys + [k for k in extra if k not in row_keys]
            for k, vals in value_rows(unit_sql, y, id_keys).items():
                row = {"year": float(y), "a" + weight: weights[k[:len(row_keys)]]}
                row.update(dict(zip(id_keys, k)))
                for n, v in zip(names, vals):
                    if n not in ("jobid", "abscid", "spellid"):
                        row[n] = na(n, v)
                expected[(float(y),) + k[:len(row_keys)]] = row
    else:
        if kind == "years":
            lc, dm = data.table("loadcntl", latest), data.table("dec31m", latest)
            persons = (f"SELECT l.personid, d.{weight} AS w FROM {lc} l JOIN {dm} d "
                       f"ON d.personid = l.personid WHERE l.year99 = {latest} "
                       f"AND d.year26 = {latest} AND l.resp99 = '01' AND d.{weight} > 0")
            if weight == "ilgwt26":
                code = max((int(latest) - 1993) // 3, 1)
                data.table("person", latest)
                persons += (f" AND l.personid IN (SELECT personid FROM person "
                            f"WHERE panel21 = '{code:02d}')")
        else:
            data.table("person", latest)
            codes = ", ".join(f"'{int(n):02d}'" for n in spanned.split("+"))
            persons = (f"SELECT personid, 0 AS w FROM person WHERE wave21 = '0' "
                       f"AND panel21 IN ({codes})")
        unit_years = years if cat.tables[control]["islong"] else [latest]
        sample = " UNION ".join(
            f"SELECT {', '.join('t.' + k for k in keys)}, p.w FROM {data.table(control, y)} t "
            f"JOIN ({persons}) p ON p.personid = t.personid" for y in unit_years)
        db.execute(f"CREATE TABLE sample AS {sample}")
        unit_sql = "SELECT * FROM sample"
        for r in db.execute(f"SELECT {', '.join(keys)}, w FROM sample"):
            k = tuple(norm(v) for v in r[:-1])
            if k in expected:
                problems.append(f"the sample holds {k} twice")
            expected[k] = dict(zip(keys, k))
            if kind == "years":
                expected[k]["a" + weight] = norm(r[-1])
        for y in reversed(years):
            got = value_rows(unit_sql, y, keys)
            if kind == "panel":
                dm = data.table("dec31m", y)
                for r in db.execute(f"SELECT {', '.join('s.' + k for k in keys)}, "
                                    f"COALESCE(d.{weight}, 0) FROM sample s LEFT JOIN {dm} d "
                                    f"ON d.personid = s.personid"):
                    expected[tuple(norm(v) for v in r[:-1])][f"a{weight}_{y}"] = norm(r[-1])
            for k, vals in got.items():
                for n, v in zip(names, vals):
                    if cat.yearly(n):
                        expected[k][f"{n}_{y}"] = na(n, v)
                    elif y == latest:
                        expected[k][n] = na(n, v)

    want_columns = sorted({c for r in expected.values() for c in r})
    table = DBF(result, load=True, char_decode_errors="replace")
    fields = [f for f in table.field_names if not f.startswith("_")]
    if len(fields) != len(columns):
        problems.append(f"{len(fields)} fields, {len(columns)} column names")
    got_rows = [{c: norm(r[f]) for c, f in zip(columns, fields)} for r in table]
    if sorted(columns) != want_columns:
        problems.append(f"columns: expected, not in the result: "
                        f"{sorted(set(want_columns) - set(columns))}; in the result, not "
                        f"expected: {sorted(set(columns) - set(want_columns))}")
    id_columns = (["year"] if kind == "cross" else []) + (
        [{"dec31fam": "familyid", "dec31cf": "cfid", "dec31hh": "hhldid"}[control]]
        if kind == "cross" and control in ("dec31fam", "dec31cf", "dec31hh") else keys)
    got, doubled = {}, []
    for r in got_rows:
        k = tuple(r.get(c) for c in id_columns)
        if k in got:
            doubled.append(k)
        got[k] = r
    if twice:
        problems.append(f"the catalogue's links give {len(twice)} units more than one row of a "
                        f"table, first {twice[0]}")
    if doubled:
        problems.append(f"{len(doubled)} units stand more than once in the result, first "
                        f"{dict(zip(id_columns, doubled[0]))}")
    if len(got_rows) != len(expected):
        problems.append(f"rows: expected {len(expected)}, got {len(got_rows)}")
    missing = [k for k in expected if k not in got]
    extra = [k for k in got if k not in expected]
    for k in missing[:5]:
        problems.append(f"row {dict(zip(id_columns, k))}: expected, not in the result")
    for k in extra[:5]:
        problems.append(f"row {dict(zip(id_columns, k))}: in the result, not expected")
    wrong = {}
    for k, want in expected.items():
        if k not in got:
            continue
        for c, v in want.items():
            g = got[k].get(c, "(no column)")
            if isinstance(g, str) and isinstance(v, str):
                g, v = g.rstrip(), v.rstrip()
            if g != v:
                wrong.setdefault(c, []).append((k, v, g))
    for c, cases in sorted(wrong.items()):
        k, v, g = cases[0]
        problems.append(f"column {c}: {len(cases)} rows wrong; first {dict(zip(id_columns, k))}: "
                        f"expected {v!r}, got {g!r}")
    if not expected:
        problems.append("the question has no rows in the demo data")
    print(f"{kind} unit {unit} {years[0]}-{latest}: {len(got_rows)} rows, "
          f"{len(want_columns)} columns")
    for p in problems[:40]:
        print(p)
    return 1 if problems else 0


def same(first, second):
    tables = [DBF(t, load=True, char_decode_errors="replace") for t in (first, second)]
    fields = [[f for f in t.field_names if not f.startswith("_")] for t in tables]
    problems = []
    if fields[0] != fields[1]:
        problems.append(f"fields: only in the first {sorted(set(fields[0]) - set(fields[1]))}, "
                        f"only in the second {sorted(set(fields[1]) - set(fields[0]))}"
                        + ("" if set(fields[0]) != set(fields[1]) else " (in another order)"))
    rows = [[tuple(norm(r[f]) for f in fs) for r in t] for t, fs in zip(tables, fields)]
    if len(rows[0]) != len(rows[1]):
        problems.append(f"rows: {len(rows[0])}, then {len(rows[1])}")
    for i, (a, b) in enumerate(zip(*rows)):
        if a != b:
            problems.append(f"row {i + 1}: {a}, then {b}")
            break
    print(f"{len(rows[0])} rows, {len(fields[0])} fields")
    for p in problems:
        print(p)
    return 1 if problems else 0


def main():
    if sys.argv[1] == "same":
        return same(sys.argv[2], sys.argv[3])
    if sys.argv[1] == "plan":
        plan()
        return 0
    kind, unit, weight, spanned, names, datadir, result, columns = sys.argv[2:10]
    return check(kind, unit, weight, spanned, names.split(","), datadir, result,
                 columns.split(","))


if __name__ == "__main__":
    sys.exit(main())
