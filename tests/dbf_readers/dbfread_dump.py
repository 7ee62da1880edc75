"""Prints a dBase table as the dbfread library sees it, in a stable ASCII form.

    dbfread_dump.py TABLE

Lines:
    version 0xVV
    count N                     records the header counts, deleted ones included
    field NAME TYPE LEN DEC 0xFLAGS
    live NAME=VALUE ...         one line per record not marked deleted, in file order
    deleted NAME=VALUE ...      one line per record marked deleted, in file order

Values are Python reprs (ascii-escaped): str for C and memo texts, int or float for N, bool or None
for L, datetime.date or None for D, Decimal for Y, datetime for T. dbfread does not apply the hidden
null-flags field: it shows its bytes as a field of its own (_NullFlags=b'..').
"""
import sys

from dbfread import DBF


def line(kind, rec):
    return kind + ''.join(' %s=%s' % (k, ascii(v)) for k, v in rec.items())


def main():
    table = DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')
    out = ['version 0x%02X' % table.header.dbversion, 'count %d' % table.header.numrecords]
    for f in table.fields:
        # The descriptor's flags byte is the low byte of what dbfread calls reserved1.
        out.append('field %s %s %d %d 0x%02X' % (f.name, f.type, f.length, f.decimal_count,
                                                 f.reserved1 & 0xFF))
    out.extend(line('live', r) for r in table.records)
    out.extend(line('deleted', r) for r in table.deleted)
    sys.stdout.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
