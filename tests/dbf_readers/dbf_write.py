"""Writes fixture tables with the python dbf library, for the engine to read back.

    dbf_write.py DIR

Writes into DIR:
    v30.dbf + v30.fpt   version 0x30 table with memo and null fields
    v83.dbf + v83.dbt   version 0x83 table with memo
    vf5.dbf + vf5.fpt   version 0xF5 table with memo

The contents are fixed; the engine's test knows them. Keep the two in step.
"""
import datetime
import decimal
import os
import sys

import dbf

LONG_MEMO = ''.join('line %04d of a long memo\r\n' % i for i in range(120))
# Memos of version 0x83 end at the first end-of-text mark; 511 bytes put that mark on the last byte of the
# first 512-byte block, and the second mark on the first byte of the next.
V83_EDGE_MEMO = 'x' * 511


def new_table(version, path, specs, **options):
    """A table of `version` (the first byte of a table with a memo) made by the library.

    The library names its table kinds; each kind's class starts from the version byte of its
    header template and sets its memo bits on it. Where two kinds write the same byte, the plainer
    (the one the other builds on) is taken.
    """
    kinds = [(len(c.__mro__), kind) for kind, c in dbf.table_types.items()
             if c._dbfTableHeader[0] | c._yesMemoMask == version]
    if not kinds:
        raise SystemExit('the dbf library makes no table of version 0x%02X' % version)
    return dbf.Table(path, specs, dbf_type=min(kinds)[1], **options)


def v30(path):
    # Every field is nullable. This library gives a field the null bit of its position among all
    # fields, while the format hands bits out by rank among the nullable fields; the two agree only
    # when every field takes nulls.
    t = new_table(0x30, path, 'name C(12) null; amount N(8,2) null; flag L null; born D null; '
                            'note M null; cnt I null; ratio B null; stamp T null; price Y null',
                  codepage='cp1252')
    t.open(dbf.READ_WRITE)
    t.append(('R\xe9mi', decimal.Decimal('9.6'), True, datetime.date(1996, 2, 29),
              'line one\r\nline two', -42, 0.125, datetime.datetime(2000, 12, 31, 1, 2, 3),
              decimal.Decimal('-7.0625')))
    t.append()
    with t[1] as rec:
        for name in t.field_names:
            setattr(rec, name, dbf.Null)
    t.append()  # blank
    t.append(dict(name='gone', note=LONG_MEMO))
    dbf.delete(t[3])
    t.append(dict(name='partial', note='kept'))
    with t[4] as rec:
        rec.amount = dbf.Null
        rec.stamp = dbf.Null
    t.close()


def v83(path):
    t = new_table(0x83, path, 'name C(10); amount N(6,1); flag L; born D; note M')
    t.open(dbf.READ_WRITE)
    t.append(('abc', 3.5, False, datetime.date(2001, 1, 2), LONG_MEMO))
    t.append(('x', -1.0, True, None, ''))
    t.append(('gone', 0, False, None, 'short'))
    dbf.delete(t[2])
    t.append(('edge', 9999.9, True, datetime.date(1999, 12, 31), V83_EDGE_MEMO))
    t.close()


def vf5(path):
    t = new_table(0xF5, path, 'name C(10); note M; amount N(5,0)')
    t.open(dbf.READ_WRITE)
    t.append(('one', LONG_MEMO, 17))
    t.append(('two', 'second', -3))
    t.close()


def main():
    out = sys.argv[1]
    v30(os.path.join(out, 'v30.dbf'))
    v83(os.path.join(out, 'v83.dbf'))
    vf5(os.path.join(out, 'vf5.dbf'))


if __name__ == '__main__':
    main()
