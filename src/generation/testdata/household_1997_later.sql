SELECT (d31hh26) hhldid ,dec31hh.year25 year,ihhwt26 aihhwt26,region26 FROM FORCE loadcntl INNER JOIN dec31m   ON dec31m.personid = loadcntl.personid and ihhwt26 > 0 AND dec31m.year26 = loadcntl.year99 AND loadcntl.year99=1997 AND dec31m.year26 = 1997 INNER JOIN dec31hh  ON dec31hh.hhldid = dec31m.d31hh26 AND dec31hh.year25 = dec31m.year26 AND dec31m.year26=1997 AND dec31hh.year25 = 1997 WHERE dec31m.mjieh26 = '1' ORDER BY hhldid  INTO TABLE '/velk/queries/temp/X1A5Z9J1' PLAIN NOCONSOLE
SELECT X1A5Z9J1.hhldid,X1A5Z9J1.year,aihhwt26,region26 FROM FORCE X1A5Z9J1  INTO TABLE '/velk/queries/temp/X1A5Z9J2' PLAIN NOCONSOLE
SELECT * FROM X1A5Z9J2 INTO TABLE '/velk/queries/temp/X1A5Z9J3' PLAIN NOCONSOLE
APPEND FROM '/velk/queries/temp/X1A5Z9J3.dbf'
-- not listed, on X1A5Z9J2: REPLACE region26 WITH NVL(region26, '99') ALL
