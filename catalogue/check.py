#!/usr/bin/python3
"""Self-check of the catalogue sources.

    /usr/bin/python3 catalogue/check.py [catalogue-dir] [--requirements DIR]

Parses every table by its header and checks each value against its field's type and width (widths in
Windows-1252 bytes), the tags files, the toolbar pictures, and the rules that tie the tables together
(keys, themes, code sets, weights, messages, translations). Prints one line per fault and exits 1 when
there is any; exits 0 when the catalogue is clean. When a directory of requirement texts is given (or
the default one exists), every message code they name must have a row; without it the check uses its
own list.
"""

import csv
import io
import pathlib
import re
import sys

DEFAULT_REQUIREMENTS = None  # a directory of requirement texts, given with --requirements

SYSTEMDB = ['tblsyscf', 'tblmess1', 'tbltrans', 'tbloper', 'tblsctxt', 'tblwhere', 'tblordby']
FREE = ['tblanaly', 'tbltheme', 'tblsthem', 'tblssthm', 'tblvarbi', 'tblcdebi', 'tblwgt', 'tbltable',
        'tblyear', 'tblPanel', 'tblparms']
EMPTY = ['tblwhere', 'tblordby', 'tblyear', 'tblPanel', 'tblparms']
REQUIRED_TAGS = {
    'tblmess1': {'cmesscode'}, 'tblvarbi': {'v_name', 'themevar', 'nsequence', 'c_codeset'},
    'tbltheme': {'ct_code'}, 'tblsthem': {'ct_code'}, 'tblssthm': {'ct_code'}, 'tblcdebi': {'c_set'},
    'tblyear': {'cyeara', 'cyeard'}, 'tbltable': {'tablename'},
}
# Message codes the program shows through the message table (the single-copy refusal E00012 is
# the program's own text: the table is not open yet when it is shown).
MESSAGE_CODES = """E00002 E00003 E00004 E00005 E00006 E00007 E00008 E00009 E00010 E00011 E00013 E00014 E00015 E00016 E00017 E00020 E00030 E00031 E00032 E00033 E00106 E00107 E00120 E00121 E00123
I00001 I00002 I00003 I00004 I00008 I00010 I00011 I00012 I00013 I00014 I00015 I00016 I00017 I00018 I00019
I00020 I00021 I00022 I00023 I00024 I00026 I00027 I00029 I00031 I00033 I00034 I00035 I00036 I00037 I00038
I00039 I00041 I00042 I00043 I00044 I00045 I00046 I00048 I00049 I00050 I00051 I00052 I00053 I00054 I00055
I00056 I00057 I00058 I00059 I00060 I00070 I00071 I00072 I00073 I00074 Q00001 Q00003 Q00004 Q00005 Q00006 Q00007 Q00008 Q00009 Q00010
W00001 W00002 W00003 W00004 W00005 W00006 W00007 W00020""".split()
NOT_IN_TABLE = {'E00012'}
OPERATORS = [('equals', 'égal'), ('not equals', 'pas égal'), ('more than', 'plus que'), ('less than', 'moins que')]
TYPE_WORDS = {'Character': 'Caractère', 'Date': 'Date', 'Text': 'Texte', 'Numeric': 'Numérique', 'Decimal': 'Décimal'}
# Names every result may carry and that must resolve through the dictionary.
REQUIRED_VARIABLES = ['year', 'year99', 'year26', 'year25', 'personid', 'jobid', 'abscid', 'spellid', 'familyid',
                      'cfid', 'hhldid', 'relatvid', 'comptype', 'marid', 'certid', 'mnjob28', 'resp99', 'panel21',
                      'wave21', 'd31hh26', 'd31fam26', 'd31cf26', 'famid26', 'cfid26', 'mjine26', 'mjice26',
                      'mjieh26', 'age26', 'income25']
FIXED_TABLES = {'loadcntl': ('T', '99'), 'dec31m': ('T', '26'), 'dec31hh': ('T', '25'), 'marstat': ('F', None),
               'certifct': ('F', None), 'person': ('F', None)}
FIXED_UNITS = {'01': 'loadcntl', '07': 'dec31fam', '08': 'dec31cf', '11': 'dec31hh'}
FORMS = {'frmsubtheme', 'frmsubsubtheme', 'frmvariables', 'frmwhere', 'frmfind', 'frmstatus', 'frmoptions',
         'frmweight', 'frmabout', 'frmbrowse', 'tbrretrieval'}
PROPERTIES = {'caption', 'tooltiptext', 'controlsource', 'rowsource'}
PADS = {'mnuquery', 'mnuview', 'mnucmdrestrict', 'mnucmdorderby', 'mnucmdbrowse', 'mnucmdchooselang',
        'mnucmddatadir', 'mnucmdhelp'}
POPUPS = {'query': 9, 'view': 3, 'browse': 2, 'help': 2}
MULTI = {'FrmWhere.PageFrame1.PgeRestrict.CmdAndOr.Caption': 2, 'FrmVariables.Caption': 3}
ANDOR = 'FrmWhere.PageFrame1.PgeRestrict.CmdAndOr.Caption'
TOOLBAR_ICONS = ['exit', 'open', 'save', 'saveas', 'new', 'view', 'preview', 'find', 'help']
PAGE_ICONS = ['orderby', 'orderby2']
PLACEHOLDER = re.compile(r'\{\{[A-Z]+\}\}')
HEADER = re.compile(r'^(?P<name>[A-Za-z][A-Za-z0-9_]*) (?P<type>C|N|L|D|M|I)(\((?P<w>\d+)(,(?P<d>\d+))?\))?'
                    r'(?P<null> NULL)?( DEFAULT (?P<default>.+))?$')


class Checker:
    def __init__(self, root, requirements):
        self.root = root
        self.requirements = requirements
        self.faults = []
        self.tables = {}

    def fault(self, where, text):
        self.faults.append(f'{where}: {text}')

    # -- files and values ---------------------------------------------------------------------

    def path_of(self, table):
        return self.root / ('systemdb' if table in SYSTEMDB else '.') / f'{table}.csv'

    def load(self, table):
        path = self.path_of(table)
        where = str(path.relative_to(self.root))
        if not path.exists():
            self.fault(where, 'file missing')
            return None
        try:
            text = path.read_text(encoding='utf-8')
        except UnicodeDecodeError as e:
            self.fault(where, f'not UTF-8 ({e})')
            return None
        if text.startswith('\ufeff'):
            self.fault(where, 'starts with a byte order mark')
        try:
            rows = list(csv.reader(io.StringIO(text, newline=''), strict=True))
        except csv.Error as e:
            self.fault(where, f'not well-formed CSV ({e})')
            return None
        if not rows:
            self.fault(where, 'no header row')
            return None
        fields = []
        for h in rows[0]:
            m = HEADER.match(h)
            if not m:
                self.fault(where, f'header field {h!r} is not "name TYPE[(w[,d])][ NULL][ DEFAULT expr]"')
                continue
            f = m.groupdict()
            t, w, d = f['type'], f['w'], f['d']
            if t in ('C', 'N') and w is None:
                self.fault(where, f'field {f["name"]}: type {t} needs a width')
            if t not in ('C', 'N') and w is not None:
                self.fault(where, f'field {f["name"]}: type {t} takes no width')
            if t == 'C' and d is not None:
                self.fault(where, f'field {f["name"]}: C takes no decimals')
            if t == 'C' and w and not 1 <= int(w) <= 254:
                self.fault(where, f'field {f["name"]}: width {w} outside 1..254')
            if t == 'N' and w and (int(w) > 20 or (d and int(d) >= int(w) - 1)):
                self.fault(where, f'field {f["name"]}: bad numeric size N({w},{d})')
            limit = 128 if table in SYSTEMDB else 10
            if len(f['name']) > limit:
                self.fault(where, f'field name {f["name"]} longer than {limit} characters')
            fields.append(f)
        names = [f['name'].lower() for f in fields]
        for n in set(names):
            if names.count(n) > 1:
                self.fault(where, f'field {n} named twice')
        records = []
        for i, r in enumerate(rows[1:], start=2):
            if len(r) != len(fields):
                self.fault(f'{where} row {i}', f'{len(r)} values for {len(fields)} fields')
                continue
            rec = {}
            for f, v in zip(fields, r):
                self.value(f'{where} row {i} {f["name"]}', f, v)
                rec[f['name'].lower()] = v
            rec['_row'] = i
            records.append(rec)
        self.tables[table] = records
        return records

    def value(self, where, f, v):
        t = f['type']
        if t == 'M':
            if v.startswith('@file:'):
                p = self.root / v[len('@file:'):]
                if not p.is_file():
                    self.fault(where, f'memo file {v[6:]} missing')
                    return
                v = p.read_text(encoding='utf-8')
            self.cp1252(where, v)
            return
        if '\n' in v or '\r' in v:
            self.fault(where, 'line break outside a memo field')
        if v == '' and f['null']:
            return
        if t == 'C':
            n = self.cp1252(where, v)
            if n is not None and n > int(f['w']):
                self.fault(where, f'{v!r} is {n} bytes, field holds {f["w"]}')
        elif t == 'N':
            if v == '':
                return
            m = re.fullmatch(r'-?(\d+)(\.(\d+))?', v)
            if not m:
                self.fault(where, f'{v!r} is not a number')
                return
            w, d = int(f['w']), int(f['d'] or 0)
            if m.group(3) and len(m.group(3)) > d:
                self.fault(where, f'{v!r} has more than {d} decimals')
            text = f'{float(v):.{d}f}' if d else str(int(float(v)))
            if len(text) > w:
                self.fault(where, f'{v!r} does not fit N({w},{d})')
        elif t == 'L':
            if v not in ('T', 'F'):
                self.fault(where, f'logical {v!r} is not T or F')
        elif t == 'D':
            if v and not re.fullmatch(r'\d{8}', v):
                self.fault(where, f'date {v!r} is not yyyymmdd')
        elif t == 'I':
            if not re.fullmatch(r'-?\d+', v):
                self.fault(where, f'{v!r} is not an integer')

    def cp1252(self, where, v):
        try:
            return len(v.encode('cp1252'))
        except UnicodeEncodeError as e:
            self.fault(where, f'character {v[e.start]!r} is not in Windows-1252')
            return None

    def tags(self, table, fields):
        path = self.path_of(table).with_suffix('.tags')
        where = str(path.relative_to(self.root))
        found = set()
        if not path.exists():
            if table in REQUIRED_TAGS:
                self.fault(where, 'file missing')
            return
        for i, line in enumerate(path.read_text(encoding='utf-8').splitlines(), start=1):
            if not line.strip():
                continue
            parts = line.split('\t')
            name = parts[0]
            if not re.fullmatch(r'[A-Za-z][A-Za-z0-9_]{0,9}', name):
                self.fault(f'{where} line {i}', f'tag name {name!r} is not a name of at most 10 characters')
            if name.lower() in found:
                self.fault(f'{where} line {i}', f'tag {name} declared twice')
            found.add(name.lower())
            if len(parts) < 2 or not parts[1].strip():
                self.fault(f'{where} line {i}', 'no key expression')
                continue
            for ident in re.findall(r'[A-Za-z_][A-Za-z0-9_]*', parts[1]):
                if ident.lower() not in fields and ident.upper() not in ('STR', 'UPPER', 'LOWER', 'DTOS', 'ALLTRIM'):
                    self.fault(f'{where} line {i}', f'key expression names {ident}, not a field of {table}')
            rest = parts[2:]
            if rest and rest[0] == 'DESCENDING':
                rest = rest[1:]
            if rest and not rest[0].startswith('FOR '):
                self.fault(f'{where} line {i}', f'unexpected {rest[0]!r} (DESCENDING or FOR expr)')
            if len(rest) > 1:
                self.fault(f'{where} line {i}', 'too many columns')
        missing = REQUIRED_TAGS.get(table, set()) - found
        if missing:
            self.fault(where, f'required tags missing: {", ".join(sorted(missing))}')

    # -- rules between tables ------------------------------------------------------------------

    def run(self):
        for t in SYSTEMDB + FREE:
            recs = self.load(t)
            if recs is not None:
                fields = {k for k in (recs[0] if recs else self.header_names(t))} - {'_row'}
                self.tags(t, fields)
        for t in EMPTY:
            if self.tables.get(t):
                self.fault(t, 'must ship empty')
        self.settings()
        self.messages()
        self.operators()
        self.translations()
        self.units_and_tables()
        self.themes()
        self.dictionary()
        self.icons()
        return self.faults

    def header_names(self, table):
        with open(self.path_of(table), newline='', encoding='utf-8') as f:
            head = next(csv.reader(f), [])
        return {h.split()[0].lower() for h in head if h.split()}

    def settings(self):
        rows = self.tables.get('tblsyscf') or []
        if len(rows) != 1:
            self.fault('tblsyscf', f'must hold exactly one record, holds {len(rows)}')
        for r in rows:
            if r['cchosenlang'] not in ('E', 'F'):
                self.fault('tblsyscf', 'cchosenlang must be E or F')
            d = r['cdatadir']
            if d and not PLACEHOLDER.fullmatch(d) and not d.endswith(('\\', '/')):
                self.fault('tblsyscf', 'cdatadir must end in a path separator')
        if len(self.tables.get('tblsctxt') or []) != 1:
            self.fault('tblsctxt', 'must hold exactly one record')

    def required_codes(self):
        if self.requirements and self.requirements.is_dir():
            found = set()
            for p in self.requirements.glob('*.md'):
                found |= set(re.findall(r'\b[EIQWS]\d{5}\b', p.read_text(encoding='utf-8')))
            return found - NOT_IN_TABLE
        return set(MESSAGE_CODES)

    def messages(self):
        rows = self.tables.get('tblmess1') or []
        codes = [r['cmesscode'] for r in rows]
        for r in rows:
            where = f'tblmess1 row {r["_row"]}'
            if not re.fullmatch(r'[EIQW]\d{5}', r['cmesscode']):
                self.fault(where, f'code {r["cmesscode"]!r} is not a kind letter E, I, Q or W and five digits')
            if not r['cmesstexte'].strip() or not r['cmesstextf'].strip():
                self.fault(where, f'{r["cmesscode"]} needs an English and a French text')
            if r['cmesscode'] in NOT_IN_TABLE:
                self.fault(where, f'{r["cmesscode"]} is the program\'s own text, not a table row')
        for c in set(codes):
            if codes.count(c) > 1:
                self.fault('tblmess1', f'code {c} appears {codes.count(c)} times')
        for c in sorted(self.required_codes() - set(codes)):
            self.fault('tblmess1', f'no row for message {c}')

    def operators(self):
        rows = self.tables.get('tbloper') or []
        got = [(r['valuee'], r['valuef']) for r in rows]
        if got != OPERATORS:
            self.fault('tbloper', f'rows must be {OPERATORS} in this order, are {got}')
        for lang in (0, 1):
            words = [g[lang] for g in got]
            for i, a in enumerate(words):
                for b in words[:i]:
                    if a in b:
                        self.fault('tbloper', f'{a!r} is contained in {b!r} and must be stored before it')

    def translations(self):
        rows = self.tables.get('tbltrans') or []
        seen = set()
        for r in rows:
            where = f'tbltrans row {r["_row"]}'
            p, t, no, multi = r['property'], r['typeofob'], int(r['valueno'] or 0), r['multival'] == 'T'
            key = (p.lower(), t, no if (multi or t == '3') else 0)
            if key in seen:
                self.fault(where, f'{p} ({t}, {no}) translated twice')
            seen.add(key)
            if not r['valuee'].strip() and not r['valuef'].strip():
                self.fault(where, 'empty texts')
            if r['variable'] not in ('', 'gcfnamewithoutpath', 'gcyearrange'):
                self.fault(where, f'variable {r["variable"]!r} is neither gcfnamewithoutpath nor gcyearrange')
            if t == '1':
                parts = p.split('.')
                if parts[0].lower() not in FORMS:
                    self.fault(where, f'{p}: {parts[0]} is not a form or the toolbar')
                if len(parts) < 2 or parts[-1].lower() not in PROPERTIES:
                    self.fault(where, f'{p}: property must be one of Caption, ToolTipText, ControlSource, RowSource')
                if parts[-1].lower() in ('controlsource', 'rowsource'):
                    self.binding(where, r)
                if multi:
                    if p not in MULTI:
                        self.fault(where, f'{p}: only {", ".join(MULTI)} take several values (path spelled exactly)')
                    elif not 1 <= no <= MULTI[p]:
                        self.fault(where, f'{p}: value number {no} outside 1..{MULTI[p]}')
                elif p.lower() in (k.lower() for k in MULTI):
                    self.fault(where, f'{p}: must be a multi-valued row')
            elif t == '2':
                if p not in PADS:
                    self.fault(where, f'{p} is not a pad of the main menu')
            elif t == '3':
                if p not in POPUPS:
                    self.fault(where, f'{p} is not a popup of the main menu')
                elif not 1 <= no <= POPUPS[p]:
                    self.fault(where, f'{p}: bar {no} outside 1..{POPUPS[p]}')
            else:
                self.fault(where, f'typeofob {t} is never applied')
        for (p, n) in MULTI.items():
            for v in range(1, n + 1):
                if (p.lower(), '1', v) not in seen:
                    self.fault('tbltrans', f'no value {v} for {p}')
        if ('tbrretrieval.cmdchooselang.caption', '1', 0) not in seen:
            self.fault('tbltrans', 'no row for TbrRetrieval.CmdChooseLang.Caption')
        for pad in PADS:
            if (pad, '2', 0) not in seen:
                self.fault('tbltrans', f'no prompt for pad {pad}')
        for pop, n in POPUPS.items():
            for b in range(1, n + 1):
                if (pop, '3', b) not in seen:
                    self.fault('tbltrans', f'no prompt for bar {b} of popup {pop}')

    def binding(self, where, r):
        """A field binding names table.field in both languages, the French one the _f twin."""
        for lang, v in (('e', r['valuee']), ('f', r['valuef'])):
            m = re.fullmatch(r'(\w+)\.(\w+)', v)
            if not m:
                self.fault(where, f'binding {v!r} is not table.field')
                continue
            table, field = m.group(1), m.group(2).lower()
            cols = self.header_names(table) if (self.root / f'{table}.csv').exists() or \
                (self.root / 'systemdb' / f'{table}.csv').exists() else set()
            if field not in cols:
                self.fault(where, f'binding {v!r}: no field {field} in {table}')
            elif not field.endswith(lang):
                self.fault(where, f'binding {v!r} is not the field of its language')

    def units_and_tables(self):
        tbl = {r['tablename']: r for r in self.tables.get('tbltable') or []}
        units = self.tables.get('tblanaly') or []
        weights = [r['weight'] for r in self.tables.get('tblwgt') or []]
        varbi = {r['v_name']: r for r in self.tables.get('tblvarbi') or []}
        names = [r['tablename'] for r in self.tables.get('tbltable') or []]
        for n in set(names):
            if names.count(n) > 1:
                self.fault('tbltable', f'table {n} listed twice')
        enums = [r['e_num'] for r in tbl.values()]
        for e in set(enums):
            if enums.count(e) > 1:
                self.fault('tbltable', f'e_num {e} used twice')
        for name, (islong, e) in FIXED_TABLES.items():
            r = tbl.get(name)
            if not r:
                self.fault('tbltable', f'no row for {name}')
            elif r['islong'] != islong or (e and r['e_num'] != e):
                self.fault('tbltable', f'{name}: islong must be {islong}' + (f' and e_num {e}' if e else ''))
        for name, r in tbl.items():
            where = f'tbltable {name}'
            if r['parent'] and r['parent'] not in tbl:
                self.fault(where, f'parent {r["parent"]} is not a listed table')
            ch = [r['chldkey1'], r['chldkey2'], r['chldkey3']]
            pa = [r['parkey1'], r['parkey2'], r['parkey3']]
            used = [c for c in ch if c]
            if ch[:len(used)] != used:
                self.fault(where, 'child keys must be filled from the first, without gaps')
            for c, p in zip(ch, pa):
                if bool(c) != bool(p):
                    self.fault(where, f'child key {c!r} and parent key {p!r} must be paired')
            for k in used + [r['uniqueid']] * bool(r['uniqueid']):
                if k not in varbi:
                    self.fault(where, f'key {k} has no dictionary row')
            if r['islong'] == 'T':
                y = f'year{r["e_num"]}'
                if y not in varbi or varbi[y]['r_entity'] != name:
                    self.fault(where, f'its year field {y} must be a dictionary row of {name}')
                elif varbi[y]['v_typee'] != 'Numeric' or varbi[y]['v_length'] not in ('4', '4.0'):
                    self.fault(where, f'{y} must be Numeric 4')
            par = tbl.get(r['parent'])
            if par:
                for p in pa:
                    if p and p not in varbi:
                        self.fault(where, f'parent key {p} has no dictionary row')
                    elif p and varbi[p]['r_entity'] not in (r['parent'], 'loadcntl', 'jobsect'):
                        self.fault(where, f'parent key {p} is not a field of {r["parent"]}')
        nos = [u['cunitanno'] for u in units]
        if [u['lchosen'] for u in units].count('T') != 1 or (units and units[0]['lchosen'] != 'T'):
            self.fault('tblanaly', 'exactly the first unit must be chosen')
        for n in set(nos):
            if nos.count(n) > 1:
                self.fault('tblanaly', f'unit {n} listed twice')
        for no, t in FIXED_UNITS.items():
            if not any(u['cunitanno'] == no and u['ctbleanal'] == t for u in units):
                self.fault('tblanaly', f'unit {no} must have the control table {t}')
        for u in units:
            where = f'tblanaly unit {u["cunitanno"]}'
            if not re.fullmatch(r'\d\d', u['cunitanno']):
                self.fault(where, 'unit number must be two digits')
            t = tbl.get(u['ctbleanal'])
            if not t:
                self.fault(where, f'control table {u["ctbleanal"]} is not in tbltable')
            elif u['llong'] == 'T':
                if t['chldkey1'] != 'personid':
                    self.fault(where, 'a longitudinal unit needs personid as the first key of its table')
                if u['ctbleanal'] != 'loadcntl' and not t['parent']:
                    self.fault(where, 'the table of a longitudinal unit must name its parent')
            if u['csweight'] not in weights:
                self.fault(where, f'csweight {u["csweight"]} is not a row of tblwgt')
            if u['lcross'] == 'F' and u['llong'] == 'F':
                self.fault(where, 'offered to no type of analysis')
        for w in weights:
            v = varbi.get(w)
            if len(w) > 8:
                self.fault('tblwgt', f'{w} longer than 8 characters')
            if not v:
                self.fault('tblwgt', f'weight {w} has no dictionary row')
            elif v['r_entity'] != 'dec31m' or v['ct_code'][:3] != '012':
                self.fault('tblwgt', f'weight {w} must be a dec31m field under a 012 theme')
        for w in ('icswt26', 'ilbwt26', 'ilgwt26', 'ilwcp26'):
            if w not in weights:
                self.fault('tblwgt', f'no row for {w}')

    def themes(self):
        units = [u['cunitanno'] for u in self.tables.get('tblanaly') or []]
        cross = {u['cunitanno'] for u in self.tables.get('tblanaly') or [] if u['lcross'] == 'T'}
        long_ = {u['cunitanno'] for u in self.tables.get('tblanaly') or [] if u['llong'] == 'T'}
        levels = {'tbltheme': {}, 'tblsthem': {}, 'tblssthm': {}}
        for t in levels:
            for r in self.tables.get(t) or []:
                where = f'{t} {r["ct_code"]}'
                if r['ct_code'] in levels[t]:
                    self.fault(where, 'code listed twice')
                levels[t][r['ct_code']] = r
                for u in units:
                    for f in (f'luanaly{u}', f'luanalyl{u}'):
                        if f not in r:
                            self.fault(where, f'no offer flag {f}')
                if r['lchosen'] != 'F':
                    self.fault(where, 'ships unticked')
                for u in units:
                    if r.get(f'luanaly{u}') == 'T' and u not in cross:
                        self.fault(where, f'offered cross-sectionally to unit {u}, which has no cross-sectional queries')
                    if r.get(f'luanalyl{u}') == 'T' and u not in long_:
                        self.fault(where, f'offered longitudinally to unit {u}, which has no longitudinal queries')
        shape = {'tbltheme': r'(0[1-9]|[1-9]0)000', 'tblsthem': r'\d\d[1-9]00', 'tblssthm': r'\d\d[1-9][1-9]\d'}
        parent = {'tblsthem': 'tbltheme', 'tblssthm': 'tblsthem'}
        for t, rows in levels.items():
            for code, r in rows.items():
                where = f'{t} {code}'
                if not re.fullmatch(shape[t], code):
                    self.fault(where, 'code does not have the shape of its level')
                if t in parent:
                    p = levels[parent[t]].get(r['cpar_tcode'])
                    if not p:
                        self.fault(where, f'parent {r["cpar_tcode"]} missing')
                        continue
                    if not code.startswith(r['cpar_tcode'][:3 if t == 'tblssthm' else 2]):
                        self.fault(where, f'code does not begin like its parent {r["cpar_tcode"]}')
                    for u in units:
                        for f in (f'luanaly{u}', f'luanalyl{u}'):
                            if r.get(f) == 'T' and p.get(f) != 'T':
                                self.fault(where, f'offered by {f} but its parent {r["cpar_tcode"]} is not')
        self.levels = levels

    def dictionary(self):
        varbi = self.tables.get('tblvarbi') or []
        cdebi = self.tables.get('tblcdebi') or []
        tbl = {r['tablename']: r for r in self.tables.get('tbltable') or []}
        levels = getattr(self, 'levels', {'tblsthem': {}, 'tblssthm': {}})
        with_kids = {r['cpar_tcode'] for r in levels['tblssthm'].values()}
        sets = {}
        for c in cdebi:
            sets.setdefault(c['c_set'], []).append(c)
        names = [v['v_name'] for v in varbi]
        for n in set(names):
            if names.count(n) > 1:
                self.fault('tblvarbi', f'variable {n} listed twice')
        for n in REQUIRED_VARIABLES:
            if n not in names:
                self.fault('tblvarbi', f'no row for {n}')
        used_sets = set()
        for v in varbi:
            n = v['v_name']
            where = f'tblvarbi {n}'
            if not re.fullmatch(r'[a-z][a-z0-9]{0,9}', n):
                self.fault(where, 'name must be lower case letters and digits, at most 10, no underscore')
            for phrase in [w for pair in OPERATORS for w in pair]:
                if phrase in n:
                    self.fault(where, f'name holds the operator words {phrase!r}')
            if TYPE_WORDS.get(v['v_typee']) != v['v_typef']:
                self.fault(where, f'type words {v["v_typee"]!r}/{v["v_typef"]!r} are not a known pair')
            m = re.fullmatch(r'(\d+)(\.(\d))?', v['v_length'])
            if not m:
                self.fault(where, f'length code {v["v_length"]!r} is not w or w.d')
            else:
                w, d = int(m.group(1)), int(m.group(3) or 0)
                if v['v_typee'] == 'Decimal' and not 0 < d < w - 1:
                    self.fault(where, 'a Decimal length needs decimals that leave room for the point')
                if v['v_typee'] != 'Decimal' and d:
                    self.fault(where, 'only Decimal lengths carry decimals')
                if v['v_typee'] == 'Date' and w != 8:
                    self.fault(where, 'a Date is 8 characters (yyyymmdd)')
            if v['crange']:
                rm = re.fullmatch(r'(-?\d+(\.\d+)?):(-?\d+(\.\d+)?)', v['crange'])
                if not rm or float(rm.group(1)) >= float(rm.group(3)):
                    self.fault(where, f'range {v["crange"]!r} is not lower:upper with lower below upper')
            if v['r_entity'] not in tbl:
                self.fault(where, f'source table {v["r_entity"]} is not in tbltable')
            ct = v['ct_code']
            if ct in levels['tblsthem']:
                if ct in with_kids:
                    self.fault(where, f'hangs on sub theme {ct}, which has sub sub themes')
                if ct[3] != '0':
                    self.fault(where, f'theme code {ct} found among the sub themes but read as a sub sub theme')
            elif ct in levels['tblssthm']:
                if ct[3] == '0':
                    self.fault(where, f'theme code {ct} found among the sub sub themes but read as a sub theme')
            else:
                self.fault(where, f'theme {ct} is neither a sub theme nor a sub sub theme')
            labour = ct[:3] in ('053', '054')
            if labour != (v['r_entity'] in ('labrsumm', 'jobsect', 'employer') and n not in ('jobid',)):
                self.fault(where, 'labour themes (053, 054) hold exactly the labour summary, job and employer fields')
            for f in ('lchosen', 'lorderby'):
                if v[f] != 'F':
                    self.fault(where, f'{f} ships false')
            for f in ('nsqlno', 'nsequence'):
                if v[f] not in ('0', ''):
                    self.fault(where, f'{f} ships 0')
            cs = v['c_codeset']
            if cs:
                used_sets.add(cs)
                if cs != n:
                    self.fault(where, f'code set {cs} must carry the variable\'s own name')
                if cs not in sets:
                    self.fault(where, f'code set {cs} has no rows in tblcdebi')
                self.codes(v, sets.get(cs, []))
        for s in sorted(set(sets) - used_sets):
            self.fault('tblcdebi', f'code set {s} belongs to no variable')

    def codes(self, v, rows):
        w = int(float(v['v_length'])) if re.fullmatch(r'\d+(\.\d)?', v['v_length']) else 0
        seen = set()
        for c in rows:
            where = f'tblcdebi {c["c_set"]} {c["c_value"]!r}'
            val = c['c_value']
            if val in seen:
                self.fault(where, 'code listed twice in its set')
            seen.add(val)
            if not val or ' ' in val:
                self.fault(where, 'a code is not empty and holds no blank')
            is_range = ':' in val
            if (c['c_range'] == 'T') != is_range:
                self.fault(where, 'c_range must be true exactly when the code is a range lower:upper')
            if c['c_rsvflg'] not in ('0', '1'):
                self.fault(where, 'c_rsvflg must be 0 or 1')
            for f in ('c_codevale', 'c_codevalf'):
                if not c[f].startswith(val + ' ') or not c[f][len(val) + 1:].strip():
                    self.fault(where, f'{f} must begin with the code, a blank and the label')
            parts = val.split(':') if is_range else [val]
            for p in parts:
                if v['v_typee'] in ('Numeric', 'Decimal', 'Date') and not re.fullmatch(r'\d+(\.\d+)?', p):
                    self.fault(where, f'code of a {v["v_typee"]} variable must be a number')
                if not is_range and len(p) > w:
                    self.fault(where, f'code wider than the variable ({w})')


def icon(checker, path, size):
    where = str(path.relative_to(checker.root))
    lines = path.read_text(encoding='utf-8').splitlines()
    palette, grid, i = {'.': None}, [], 0
    while i < len(lines) and lines[i].strip():
        m = re.fullmatch(r'(\S) #([0-9a-fA-F]{6})', lines[i])
        if not m:
            checker.fault(f'{where} line {i + 1}', f'palette line {lines[i]!r} is not "<char> #rrggbb"')
        elif m.group(1) in palette:
            checker.fault(f'{where} line {i + 1}', f'colour {m.group(1)!r} defined twice (or is ".")')
        else:
            palette[m.group(1)] = m.group(2)
        i += 1
    grid = [ln for ln in lines[i + 1:] if ln != ''] if i < len(lines) else []
    if len(palette) < 2:
        checker.fault(where, 'no colours')
    if len(grid) != size or any(len(g) != size for g in grid):
        checker.fault(where, f'picture must be {size} rows of {size} characters')
    for r, g in enumerate(grid, start=1):
        for ch in g:
            if ch not in palette:
                checker.fault(where, f'row {r}: character {ch!r} is not in the palette')
                break


def check_icons(checker):
    bmp = checker.root / 'bmp'
    for name in TOOLBAR_ICONS:
        p = bmp / f'{name}.txt'
        if not p.exists():
            checker.fault(f'bmp/{name}.txt', 'missing')
        else:
            icon(checker, p, 16)
    for name in PAGE_ICONS:
        p = bmp / f'{name}.txt'
        if not p.exists():
            checker.fault(f'bmp/{name}.txt', 'missing')
        else:
            icon(checker, p, 32)


Checker.icons = check_icons


def main(argv):
    root = pathlib.Path(__file__).resolve().parent
    requirements = DEFAULT_REQUIREMENTS
    args = list(argv)
    if '--requirements' in args:
        i = args.index('--requirements')
        requirements = pathlib.Path(args[i + 1])
        del args[i:i + 2]
    if args:
        root = pathlib.Path(args[0]).resolve()
    faults = Checker(root, requirements).run()
    for f in faults:
        print(f)
    if faults:
        print(f'{len(faults)} fault(s)', file=sys.stderr)
        return 1
    print('catalogue clean')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
