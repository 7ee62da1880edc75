#!/usr/bin/python3
"""Tests of check.py: the shipped catalogue passes, and each planted fault is reported."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
NO_REQUIREMENTS = ['--requirements', '/nonexistent']


def run(root):
    r = subprocess.run([sys.executable, str(HERE / 'check.py'), str(root)] + NO_REQUIREMENTS,
                       capture_output=True, text=True)
    return r.returncode, r.stdout


def edit(rel, old, new):
    def apply(root):
        p = root / rel
        text = p.read_text(encoding='utf-8')
        assert old in text, f'{old!r} not in {rel}'
        p.write_text(text.replace(old, new, 1), encoding='utf-8')
    return apply


# (what is planted, how, a part of the fault line that must appear; None: must stay clean)
CASES = [
    ('value wider than its field', edit('tblwgt.csv', 'icswt26\n', 'icswt26xx\n'), "is 9 bytes, field holds 8"),
    ('character outside Windows-1252', edit('systemdb/tbloper.csv', 'plus que', 'plus\u2009que'), 'not in Windows-1252'),
    # an accented letter is one byte: 40 characters fit C(40), 41 do not
    ('accented text that fits', edit('tblanaly.csv', 'Personne-emploi', 'Personne-emploi' + 'é' * 25), None),
    ('accented text one byte too long', edit('tblanaly.csv', 'Personne-emploi', 'Personne-emploi' + 'é' * 26),
     'is 41 bytes, field holds 40'),
    ('bad logical', edit('tblanaly.csv', '01,Person,Personne,loadcntl,T', '01,Person,Personne,loadcntl,Y'), 'is not T or F'),
    ('number with too many decimals', edit('tbltable.csv', ',99\n', ',99.5\n'), 'more than 0 decimals'),
    ('row with a missing value', edit('tblwgt.csv', 'weight C(8)\n', 'weight C(8),extra L\n'), '1 values for 2 fields'),
    ('bad header', edit('tblwgt.csv', 'weight C(8)', 'weight X(8)'), 'is not "name TYPE'),
    ('missing message', edit('systemdb/tblmess1.csv', 'I00058,', 'I00958,'), 'no row for message I00058'),
    ('operators out of order', edit('systemdb/tbloper.csv', 'equals,égal\nnot equals,pas égal',
                                    'not equals,pas égal\nequals,égal'), 'must be stored before it'),
    ('AND/OR path spelled in another case', edit('systemdb/tbltrans.csv', 'FrmWhere.PageFrame1.PgeRestrict.CmdAndOr.Caption,1,1',
                                                 'frmwhere.PageFrame1.PgeRestrict.CmdAndOr.Caption,1,1'), 'take several values'),
    ('binding to a missing field', edit('systemdb/tbltrans.csv', 'tblvarbi.v_longf', 'tblvarbi.v_longx'), 'no field v_longx'),
    ('unknown menu bar', edit('systemdb/tbltrans.csv', 'help,3,2,', 'help,3,7,'), 'bar 7 outside'),
    ('code label not led by its code', edit('tblcdebi.csv', 'sex26,1,1 Male', 'sex26,1,Male'), 'must begin with the code'),
    ('range row not flagged', edit('tblcdebi.csv', 'wkswk28,0:52,0:52 Number of weeks,0:52 Nombre de semaines,T',
                                   'wkswk28,0:52,0:52 Number of weeks,0:52 Nombre de semaines,F'), 'c_range must be true'),
    ('variable on a theme with sub sub themes', edit('tblvarbi.csv', ',05410,jobsect,', ',05400,jobsect,'), 'which has sub sub themes'),
    ('labour field outside the labour themes', edit('tblvarbi.csv', ',05300,labrsumm,', ',02100,labrsumm,'), 'labour themes'),
    ('key without a dictionary row', edit('tbltable.csv', 'loadcntl,personid,,,personid,,,spellid', 'loadcntl,personid,,,personid,,,spellx'),
     'key spellx has no dictionary row'),
    ('unit weight not offered', edit('tblanaly.csv', 'dec31hh,T,F,ihhwt26', 'dec31hh,T,F,ihhwt99'), 'is not a row of tblwgt'),
    ('sub theme offered where its theme is not', edit('tbltheme.csv', '04000,,Histories,Historiques,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,T',
                                                      '04000,,Histories,Historiques,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F'),
     'but its parent 04000 is not'),
    ('picture with a stray colour', edit('bmp/help.txt', 'kkkk', 'kkzk'), "character 'z' is not in the palette"),
    ('picture of the wrong size', edit('bmp/new.txt', '................\n', '...............\n'), 'must be 16 rows of 16'),
    ('settings with two records', edit('systemdb/tblsyscf.csv', '{{DATADIR}},E,T,T,T,T,T,T,F,T\n',
                                       '{{DATADIR}},E,T,T,T,T,T,T,F,T\n,F,T,T,T,T,T,T,F,T\n'), 'exactly one record'),
    ('template not empty', edit('tblparms.csv', 'cPanel C(7)\n', 'cPanel C(7)\n01,F,,T,F,0\n'), 'must ship empty'),
    ('missing required tag', edit('tblvarbi.tags', 'nsequence\tnsequence\n', ''), 'required tags missing: nsequence'),
]


class CheckTest(unittest.TestCase):
    def test_shipped_catalogue_is_clean(self):
        code, out = run(HERE)
        self.assertEqual(code, 0, out)

    def test_planted_faults_are_reported(self):
        for what, plant, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                root = pathlib.Path(tmp) / 'catalogue'
                shutil.copytree(HERE, root, ignore=shutil.ignore_patterns('__pycache__'))
                plant(root)
                code, out = run(root)
                if expected is None:
                    self.assertEqual(code, 0, f'{what}: {out}')
                    continue
                self.assertEqual(code, 1, f'{what}: no fault reported')
                self.assertIn(expected, out, f'{what}: {out}')


if __name__ == '__main__':
    unittest.main()
