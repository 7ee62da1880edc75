"""Prints the row count and a checksum of a result, so that the query-run benchmark can show that
ours and the peers' queries give the same rows: a .dbf read with dbfread, or a CSV file with a
header line as the peers write it.

usage: /usr/bin/python3 check_rows.py RESULT.dbf|RESULT.csv

The checksum is over the rows sorted, each with its columns in the order of the file (the peers
write them in our order: a .dbf holds longer names cut to ten characters, so names cannot be
matched); every value is trimmed, and a value that reads as a number is written with four
decimals, so that 1, 1.0 and '01' agree whichever side typed the column.
"""
import csv
import hashlib
import sys

from dbfread import DBF


def norm(v):
    s = "" if v is None else str(v).strip()
    try:
        return "%.4f" % float(s)
    except ValueError:
        return s


def rows_of(path):
    if path.lower().endswith(".dbf"):
        table = DBF(path, encoding="cp1252", char_decode_errors="replace")
        names = [f.lower() for f in table.field_names if not f.startswith("_")]
        return names, ([r[f] for f in table.field_names if not f.startswith("_")] for r in table)
    f = open(path, newline="", encoding="cp1252")
    reader = csv.reader(f)
    names = [n.lower() for n in next(reader)]
    return names, reader


def main():
    names, rows = rows_of(sys.argv[1])
    lines = sorted("|".join(norm(v) for v in row) for row in rows)
    digest = hashlib.sha1(str(len(names)).encode())
    for line in lines:
        digest.update(b"\n" + line.encode())
    print(len(lines), digest.hexdigest()[:16])


if __name__ == "__main__":
    main()
