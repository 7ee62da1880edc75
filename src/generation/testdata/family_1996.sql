SELECT (d31hh26 + d31fam26) familyid,dec31m.year26 year,w aw,v1,v2 FROM FORCE loadcntl INNER JOIN dec31m   ON dec31m.personid = loadcntl.personid and w > 0 AND dec31m.year26 = loadcntl.year99 AND loadcntl.year99=1996 AND dec31m.year26 = 1996 LEFT JOIN t        ON t.personid = loadcntl.personid AND t.year31 = loadcntl.year99 AND loadcntl.year99=1996 AND t.year31 = 1996 WHERE dec31m.mjine26 = '1' ORDER BY familyid  INTO TABLE '/velk/queries/temp/X1A5Z9J1' PLAIN NOCONSOLE
SELECT X1A5Z9J1.familyid,X1A5Z9J1.year,aw,v1,v2 FROM FORCE X1A5Z9J1  INTO TABLE '/velk/queries/temp/X1A5Z9J2' PLAIN NOCONSOLE
SELECT * FROM X1A5Z9J2 INTO TABLE '/velk/queries/q1.dbf' DATABASE '/velk/queries/queries.dbc' PLAIN NOCONSOLE
-- not listed, on X1A5Z9J2: REPLACE v1 WITH NVL(v1, '9'), v2 WITH NVL(v2, '9') ALL
