#!/usr/bin/python3
"""Independent checks of the output files, for the writers' tests.

  check_outputs.py lint LAY LAB COD          the program text for the statistics package
  check_outputs.py reread LAY DAT RESULT     the data file read by the layout's positions
  check_outputs.py dic DIC RESULT PROGDIR L  the dictionary's entries against the catalogue rows

Exits 1 with one line per fault on standard output. Written apart from the program: it reads the
tables with dbfread and knows the files only from their documented form.
"""
import re
import sys
from decimal import Decimal

from dbfread import DBF

faults = []


def fault(msg):
    faults.append(msg)


def read_lines(path, width):
    data = open(path, 'rb').read()
    if data and not data.endswith(b'\r\n'):
        fault(f'{path}: does not end in CR LF')
    lines = data.split(b'\r\n')[:-1] if data else []
    for i, raw in enumerate(lines, 1):
        if len(raw) != width:
            fault(f'{path}:{i}: {len(raw)} characters, not {width}')
        if b'\r' in raw or b'\n' in raw or b'\x1a' in raw:
            fault(f'{path}:{i}: stray line-end or end-of-file byte')
    return [raw.decode('cp1252') for raw in lines]


NAME = re.compile(r'^[A-Za-z_][A-Za-z0-9_]{0,31}$')


def tokens(path, lines):
    """Tokens of the package's program text: comments dropped (they must close), strings kept
    whole with doubled quotes undone (a string may not span lines), ';' and '=' apart."""
    text = '\n'.join(lines)
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if text.startswith('/*', i):
            end = text.find('*/', i + 2)
            if end < 0:
                fault(f'{path}: comment never closed: {text[i:i + 50]!r}')
                return out
            i = end + 2
        elif c == '"':
            j = i + 1
            s = ''
            while True:
                if j >= len(text) or text[j] == '\n':
                    fault(f'{path}: string not closed on its line: {text[i:i + 50]!r}')
                    return out
                if text[j] == '"':
                    if text.startswith('""', j):
                        s += '"'
                        j += 2
                        continue
                    break
                s += text[j]
                j += 1
            out.append(('str', s))
            i = j + 1
        elif c.isspace():
            i += 1
        elif c in ';=@':
            out.append((c, c))
            i += 1
        else:
            m = re.compile(r'[^\s;="@/]+').match(text, i)
            if not m:
                fault(f'{path}: unexpected {text[i:i + 20]!r}')
                return out
            out.append(('word', m.group()))
            i = m.end()
    return out


def lint_lay(path):
    toks = tokens(path, read_lines(path, 130))
    items = []
    i = 0
    while i < len(toks):
        if toks[i][0] != '@' or i + 3 >= len(toks):
            fault(f'{path}: expected "@", found {toks[i][1]!r}')
            return items
        start, name, informat = (t[1] for t in toks[i + 1:i + 4])
        if not start.isdigit():
            fault(f'{path}: start column {start!r}')
        if not NAME.match(name):
            fault(f'{path}: name {name!r}')
        m = re.fullmatch(r'(\$char(\d+)\.)|((\d+)\.(\d*))', informat, re.I)
        if not m:
            fault(f'{path}: informat {informat!r} of {name}')
            return items
        width = int(m.group(2) or m.group(4))
        items.append((int(start), name, informat, width, m.group(1) is not None))
        i += 4
    return items


def lint_lab(path, lay_names):
    toks = tokens(path, read_lines(path, 96))
    if not toks or toks[-1][0] != ';':
        fault(f'{path}: the statement does not end in ";"')
        return
    body = toks[:-1]
    if not body:
        return
    if body[0] != ('word', 'LABEL'):
        fault(f'{path}: does not begin with LABEL')
        return
    body = body[1:]
    if len(body) % 3:
        fault(f'{path}: label pairs incomplete')
    for k in range(0, len(body) - 2, 3):
        name, eq, label = body[k:k + 3]
        if eq[0] != '=' or label[0] != 'str' or not NAME.match(name[1]):
            fault(f'{path}: bad label {name[1]!r} {eq[1]!r} {label[1]!r}')
        elif name[1] not in lay_names:
            fault(f'{path}: {name[1]} is not in the layout')
        if len(label[1]) > 256:
            fault(f'{path}: label of {name[1]} longer than 256')


def lint_cod(path, lay):
    toks = tokens(path, read_lines(path, 254))
    if toks[:3] != [('word', 'PROC'), ('word', 'FORMAT'), (';', ';')]:
        fault(f'{path}: does not begin with PROC FORMAT;')
        return
    # Variables of the layout by short name (and a weight column's name without its "a").
    char_of = {}
    for _, name, _, _, char in lay:
        short = name.split('_')[0]
        char_of[short] = char
        char_of.setdefault(short[1:], char)
    i = 3
    while i < len(toks):
        if toks[i] != ('word', 'VALUE'):
            fault(f'{path}: expected VALUE, found {toks[i][1]!r}')
            return
        fmt = toks[i + 1][1]
        i += 2
        char = fmt.startswith('$')
        bare = fmt[1:] if char else fmt
        if not NAME.match(bare) or len(fmt) > 32 or bare[-1].isdigit():
            fault(f'{path}: format name {fmt!r}')
        if not bare.endswith('f') or bare[:-1] not in char_of:
            fault(f'{path}: format {fmt} names no variable of the layout')
        elif char_of[bare[:-1]] != char:
            fault(f'{path}: format {fmt} and the layout disagree on character data')
        seen = set()
        while i < len(toks) and toks[i][0] != ';':
            code, eq, label = toks[i:i + 3]
            i += 3
            if eq[0] != '=' or label[0] != 'str':
                fault(f'{path}: bad pair in {fmt}: {code[1]!r} {eq[1]!r}')
                return
            if char != (code[0] == 'str'):
                fault(f'{path}: code {code[1]!r} of {fmt} quoted wrongly')
            key = code[1]
            if not char:
                try:
                    key = Decimal(code[1])
                except Exception:
                    fault(f'{path}: code {code[1]!r} of {fmt} is no number')
            if key in seen:
                fault(f'{path}: code {code[1]!r} twice in {fmt}')
            seen.add(key)
            if len(label[1]) > 200:
                fault(f'{path}: label longer than 200 in {fmt}')
        if not seen:
            fault(f'{path}: empty clause {fmt}')
        i += 1


def lint(lay_path, lab_path, cod_path):
    lay = lint_lay(lay_path)
    lint_lab(lab_path, {name for _, name, _, _, _ in lay})
    lint_cod(cod_path, lay)
    return lay


def reread(lay_path, dat_path, result_path):
    lay = lint_lay(lay_path)
    table = DBF(result_path, encoding='cp1252', lowernames=True)
    # The hidden null-flags field of a table with nullable columns is no column of the result.
    names = [f.name for f in table.fields if f.name != '_nullflags']
    if [n for _, n, _, _, _ in lay] != names:
        fault(f'layout names {[n for _, n, _, _, _ in lay]} are not the columns {names}')
        return
    rows = list(table)
    data = open(dat_path, 'rb').read().decode('cp1252').split('\r\n')[:-1]
    if len(data) != len(rows):
        fault(f'{len(data)} data lines for {len(rows)} rows')
    for r, (line, row) in enumerate(zip(data, rows), 1):
        end = max(s + w - 1 for s, _, _, w, _ in lay) if lay else 0
        if len(line) != end:
            fault(f'line {r}: {len(line)} characters, the layout covers {end}')
        for start, name, informat, width, char in lay:
            piece = line[start - 1:start - 1 + width]
            want = row[name]
            if char:
                if piece.rstrip() != str(want).rstrip():
                    fault(f'line {r} {name}: read {piece!r}, the table holds {want!r}')
            else:
                try:
                    got = Decimal(piece.strip())
                except Exception:
                    fault(f'line {r} {name}: {piece!r} is no number')
                    continue
                if got != Decimal(str(want)):
                    fault(f'line {r} {name}: read {got}, the table holds {want!r}')


def dic(dic_path, result_path, progdir, language):
    fr = language == 'F'
    pick = (lambda row, e: row[e[:-1] + 'f']) if fr else (lambda row, e: row[e])
    lines = read_lines(dic_path, 96)
    varbi = {r['v_name'].rstrip(): r for r in DBF(f'{progdir}/tblvarbi.dbf', encoding='cp1252',
                                                   lowernames=True)}
    weights = [r['weight'].rstrip() for r in DBF(f'{progdir}/tblwgt.dbf', encoding='cp1252',
                                                 lowernames=True)]
    codes = list(DBF(f'{progdir}/tblcdebi.dbf', encoding='cp1252', lowernames=True))
    # The variables the result's columns name, one per run of neighbouring columns.
    expected, previous = [], None
    for f in DBF(result_path, lowernames=True).fields:
        short = f.name.split('_')[0]
        if short == previous:
            continue
        previous = short
        expected.append(short if short in varbi else short[1:])
    sep = '=' * 95
    body = [l.rstrip() for l in lines]
    starts = [i for i, l in enumerate(body) if l.startswith('Variable:')]
    names = [body[i][20:33].strip() for i in starts]
    if names != [n.upper() for n in expected]:
        fault(f'entries {names}, expected {[n.upper() for n in expected]}')
    for k, i in enumerate(starts):
        name = expected[k] if k < len(expected) else ''
        row = varbi.get(name)
        if row is None:
            fault(f'{name}: no catalogue row')
            continue
        end = body.index(sep, i)
        entry = body[i:end]
        length = Decimal(str(row['v_length']))
        w, d = int(length), int((length * 10) % 10)
        type_text = f"{pick(row, 'v_typee').rstrip()}({w}{'.' + str(d) if d else ''})"
        if entry[0][33:53].rstrip() != type_text:
            fault(f'{name}: type text {entry[0][33:53]!r}, catalogue {type_text!r}')
        fmt = pick(row, 'v_formate').rstrip()
        if (entry[0][53:].rstrip() != ('Format: ' + fmt if fmt else '')):
            fault(f'{name}: format {entry[0][53:]!r}, catalogue {fmt!r}')
        stub_long = 'Long nom:' + ' ' * 11 if fr else 'Long variable name: '
        if entry[2] != (stub_long + pick(row, 'v_longe').rstrip()).rstrip():
            fault(f'{name}: long name line {entry[2]!r}')
        # Blocks: a stub line and its continuation lines, up to the blank line after them.
        blocks, j = {}, 4
        while j < len(entry):
            if not entry[j]:
                j += 1
                continue
            stub = entry[j][:20].strip()
            pieces = [entry[j][20:]]
            j += 1
            while j < len(entry) and entry[j].startswith(' ' * 20):
                pieces.append(entry[j][20:])
                j += 1
            blocks[stub] = ''.join(' '.join(pieces).split())
        def words(text):
            return ''.join((text or '').split())
        want = {
            'Description:': words(pick(row, 'v_desce')),
            'Population:': words(pick(row, 'v_pope')),
            ('Gamme:' if fr else 'Range:'): words(row['crange']),
            'Codes:': ''.join(words(pick(c, 'c_codevale')) for c in codes
                              if c['c_set'].rstrip() == name and c['c_rsvflg'] == '0'
                              and not c['c_range']),
            ('Codes réservés:' if fr else 'Reserved Codes:'):
                ''.join(words(pick(c, 'c_codevale')) for c in codes
                        if c['c_set'].rstrip() == name and c['c_rsvflg'] == '1'),
        }
        for stub, ws in want.items():
            if blocks.get(stub, '') != ws:
                fault(f'{name}: {stub} {blocks.get(stub)!r} but the catalogue gives {ws!r}')
        for stub in blocks:
            if stub not in want:
                fault(f'{name}: unexpected block {stub!r}')


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    {'lint': lint, 'reread': reread, 'dic': dic}[cmd](*args)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
