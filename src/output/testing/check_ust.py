#!/usr/bin/python3
"""Recomputes the figures of a univariate statistics report from the result rows and the catalogue,
read with dbfread, and compares them with the numbers printed in the report.

usage: check_ust.py REPORT CATALOGUE_DIR SECTION_TABLE:WEIGHT_COLUMN...
One table per section of the report, in order. Exits 1 with the differences, 0 when all agree."""
import math
import re
import sys
from fractions import Fraction

import dbfread

problems = []


def rnd(x, d):
    q = Fraction(x) * 10 ** d
    n = math.floor(abs(q) + Fraction(1, 2))
    return Fraction(n if q >= 0 else -n, 10 ** d)


def num(text):
    text = text.strip().replace(",", "")
    return Fraction(text) if text else None


def table(path):
    return list(dbfread.DBF(path, encoding="cp1252", char_decode_errors="strict",
                            ignore_missing_memofile=True, lowernames=True))


def text_of(v):
    return "" if v is None else str(v)


def frac(v):
    if v is None or v == "":
        return Fraction(0)
    return Fraction(str(v))


def expect(what, got, want):
    if got != want:
        problems.append(f"{what}: report {got}, recomputed {want}")


def details(lines, at):
    """The (frequency, estimate, percent) of the detail lines from `at` to the separator."""
    rows = []
    while at < len(lines) and not lines[at].startswith("=" * 95):
        line = lines[at]
        if (len(line) >= 81 and re.fullmatch(r"[\d,]+", line[54:65].strip())
                and re.fullmatch(r"-?[\d,]+", line[68:81].strip())):
            rows.append((line[:50].rstrip(), num(line[54:65]), num(line[68:81]), num(line[86:91])))
        at += 1
    return rows, at


def pct(part, whole):
    return None if whole == 0 else rnd(100 * Fraction(part) / whole, 1)


def figures(groups, total):
    return [(len(ws), rnd(sum(ws, Fraction(0)), 0), pct(sum(ws, Fraction(0)), total)) for ws in groups]


def check_rows(what, printed, want):
    expect(what + " rows", len(printed), len(want))
    for i, (p, w) in enumerate(zip(printed, want)):
        expect(f"{what} row {i + 1} ({p[0]})", p[1:], w)


def check_numeric(name, var, codes, values, weights, lines, at, what):
    length = Fraction(str(var["v_length"]))
    w, d = int(length), int(round((length - int(length)) * 10))
    reserved = []
    for c in codes:
        if c["c_rsvflg"] == "1":
            m = re.match(r"\s*([-+]?(\d+\.?\d*|\.\d+))", c["c_value"] or "")
            reserved.append(Fraction(m.group(1)) if m else None)
    na = Fraction(int("9" * (w - 1 if (var["v_typee"].strip().lower() == "decimal" or d) else w)),
                  10 ** d)
    na_apart = na not in reserved
    groups = {"pos": [], "neg": [], "zero": [], "na": []}
    res_groups = [[] for _ in reserved]
    for v, wt in zip(values, weights):
        if v in reserved:
            res_groups[reserved.index(v)].append(wt)
        elif na_apart and v == na:
            groups["na"].append(wt)
        else:
            groups["pos" if v > 0 else "neg" if v < 0 else "zero"].append(wt)
    total = sum(weights, Fraction(0))
    order = [groups["pos"], groups["neg"], groups["zero"]]
    if groups["na"]:
        order.append(groups["na"])
    start = at
    printed, at = details(lines, at)
    valid = groups["pos"] + groups["neg"]
    vweight = sum(valid, Fraction(0))
    # Table 1 ends where the mean, the note or the distribution begins.
    mean_line = next((i for i in range(start, at) if "(weighted)" in lines[i] or "(pondérée)" in lines[i]),
                     None)
    check_rows(what, printed[:len(order) + len(reserved)], figures(order + res_groups, total))
    if vweight == 0:
        expect(what + " note", mean_line is None, True)
        return
    wsum = sum((v * wt for v, wt in zip(values, weights)
                if (v > 0 or v < 0) and v not in reserved and not (na_apart and v == na)), Fraction(0))
    mean = wsum / vweight
    expect(what + " mean", num(lines[mean_line][51:]), rnd(mean, d))
    stubs = [p for p in printed[len(order) + len(reserved):]]
    crange = (var["crange"] or "").strip()
    if ":" not in crange:
        expect(what + " ranges", stubs, [])
        return
    lo, hi = [frac(re.match(r"\s*([-+]?[\d.]*)", s).group(1) or 0) for s in crange.split(":", 1)]
    lo = max(lo, 0)
    if not lo < hi:
        expect(what + " ranges", stubs, [])
        return
    bounds = [lo] + [min(max(rnd(mean * f, d), lo), hi) for f in
                     (Fraction(1, 2), Fraction(2, 3), Fraction(4, 5), Fraction(10, 11), 1,
                      Fraction(11, 10), Fraction(5, 4), Fraction(3, 2), 2)] + [hi]
    distinct = [bounds[0]] + [b for i, b in enumerate(bounds[1:]) if b != bounds[i]]
    want_stubs = []
    for j in range(len(distinct) - 1):
        left = "(" if j or distinct[0] == 0 else "["
        want_stubs.append(f"{left}{float(distinct[j]):.{d}f}, {float(distinct[j + 1]):.{d}f}]")
    cells = [[] for _ in range(len(distinct) - 1)]
    outside = []
    for v, wt in zip(values, weights):
        if not (v > 0) or v in reserved or (na_apart and v == na):
            continue
        for j in range(len(cells)):
            if (distinct[j] <= v if j == 0 else distinct[j] < v) and v <= distinct[j + 1]:
                cells[j].append(wt)
                break
        else:
            outside.append(wt)
    expect(what + " stubs", [s[0] for s in stubs[:len(cells)]], want_stubs)
    check_rows(what + " ranges", stubs, figures(cells + ([outside] if outside else []), vweight))


def main():
    report, catalogue = sys.argv[1], sys.argv[2]
    raw = open(report, "rb").read()
    lines = raw.decode("cp1252").split("\r\n")
    expect("last line ends with CR LF", lines[-1], "")
    lines = lines[:-1]
    for i, line in enumerate(lines):
        if len(line) != 96:
            problems.append(f"line {i + 1} is {len(line)} wide")
    lines = [l.rstrip() for l in lines]
    variables = {v["v_name"].strip(): v for v in table(f"{catalogue}/tblvarbi.dbf")}
    codes = {}
    for c in table(f"{catalogue}/tblcdebi.dbf"):
        codes.setdefault(c["c_set"].strip(), []).append(c)
    starts = [i for i, l in enumerate(lines) if l.startswith("Note:")] + [len(lines)]
    sections = sys.argv[3:]
    expect("sections", len(starts) - 1, len(sections))
    for s, spec in enumerate(sections):
        path, weight_column = spec.rsplit(":", 1)
        rows = table(path)
        part = lines[starts[s]:starts[s + 1]]
        weights = [frac(r[weight_column]) for r in rows]
        count = next((l for l in part if l.startswith(("Number of records", "Nombre d'enreg"))), None)
        if not rows:
            expect(f"section {s + 1} counts", count, None)
            continue
        expect(f"section {s + 1} records", num(count.split("=")[1]), len(rows))
        summed = next(l for l in part if l.startswith(("Sum of weights", "Somme des poids")))
        expect(f"section {s + 1} weight sum", num(summed.split("=")[1]), rnd(sum(weights), 0))
        for i, line in enumerate(part):
            if not line.startswith("Variable: "):
                continue
            column = line[len("Variable: "):].split(" - ")[0].lower()
            name = column.split("_")[0]
            var = variables[name]
            kind = var["v_typee"].strip().lower()
            detail = re.search(r"\(([^)]*)\)   ", part[i + 1]).group(1)
            what = f"section {s + 1} {column}({detail})"
            cset = codes.get(name, [])
            if kind == "character":
                vals = [text_of(r[column]).rstrip() for r in rows]
                keys = sorted({(c["c_value"] or "").rstrip() for c in cset if not c["c_range"]})
                if not keys:
                    continue
                groups = [[w for v, w in zip(vals, weights) if v == k] for k in keys]
                printed, _ = details(part, i + 2)
                total = sum((w for v, w in zip(vals, weights) if v in keys), Fraction(0))
                check_rows(what, printed, figures(groups, total))
            elif kind == "date":
                a, b = {"yyyy": (0, 4), "aaaa": (0, 4), "mm": (4, 6), "dd": (6, 8), "jj": (6, 8)}[detail]
                vals = [text_of(r[column]).ljust(8)[a:b] for r in rows]
                keys = sorted(set(vals))
                groups = [[w for v, w in zip(vals, weights) if v == k] for k in keys]
                printed, _ = details(part, i + 2)
                check_rows(what, printed, figures(groups, sum(weights, Fraction(0))))
            elif kind in ("numeric", "decimal"):
                vals = [frac(r[column]) for r in rows]
                check_numeric(name, var, cset, vals, weights, part, i + 2, what)
    if problems:
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
