"""Independent reads and writes of query definition file sets, for the query files' tests.

    query_set.py dump TABLE         prints the table as python dbfread sees it
    query_set.py old DIR NAME       writes NAME.SQT, NAME.SPT, NAME.SYT with python dbf as an
                                    early version laid them out (no nsequence; a parameter file
                                    with cunitanaly, llong and cchosenlan only)

dump prints:
    field NAME TYPE LEN DEC
    live NAME=VALUE ...       one line per record not marked deleted, in file order
    deleted N                 the number of records marked deleted
Values are Python reprs: str for C (trailing blanks kept), int for N, bool for L; None is a null
(dbfread reads a C field that holds only blanks or zero bytes as given, so a null weight shows as
its stored bytes unless the null flags are applied: they are applied here).
"""
import os
import sys

import dbf as pydbf
from dbfread import DBF


def null_fields(table):
    # The hidden null-flags field gives each nullable field a bit, by rank among them.
    nullable = [f.name for f in table.fields if f.type != '0' and (f.reserved1 & 0xFF) & 0x02]
    return nullable


def dump(path):
    table = DBF(path, encoding='cp1252', char_decode_errors='strict', raw=False,
                ignore_missing_memofile=True)
    nullable = null_fields(table)
    out = []
    for f in table.fields:
        if f.type == '0':
            continue
        out.append('field %s %s %d %d' % (f.name, f.type, f.length, f.decimal_count))
    for rec in table.records:
        flags = rec.get('_NullFlags')
        bits = int.from_bytes(flags, 'little') if isinstance(flags, (bytes, bytearray)) else 0
        parts = []
        for name, value in rec.items():
            if name == '_NullFlags':
                continue
            if name in nullable and bits & (1 << nullable.index(name)):
                value = None
            parts.append(' %s=%s' % (name, ascii(value)))
        out.append('live' + ''.join(parts))
    out.append('deleted %d' % len(list(table.deleted)))
    sys.stdout.write('\n'.join(out) + '\n')


def old(directory, name):
    base = directory + '/' + name
    t = pydbf.Table(base + '.SPT', 'cunitanaly C(2); llong L; cchosenlan C(1)', dbf_type='db3')
    t.open(pydbf.READ_WRITE)
    t.append(('01', False, 'E'))
    t.close()
    t = pydbf.Table(base + '.SQT', 'lchosen L; lorderby L; v_name C(10)', dbf_type='db3')
    t.open(pydbf.READ_WRITE)
    t.append((True, False, 'age26'))
    t.append((True, True, 'sex26'))
    t.append((False, False, 'year'))
    t.close()
    t = pydbf.Table(base + '.SYT', 'lchosen L; cyear C(4)', dbf_type='db3')
    t.open(pydbf.READ_WRITE)
    t.append((True, '1996'))
    t.close()
    # The library names its files .dbf; the set's files carry their own extensions.
    for ext in ('.SPT', '.SQT', '.SYT'):
        if os.path.exists(base + ext + '.dbf'):
            os.replace(base + ext + '.dbf', base + ext)


def main():
    if sys.argv[1] == 'dump':
        dump(sys.argv[2])
    else:
        old(sys.argv[2], sys.argv[3])


if __name__ == '__main__':
    main()
