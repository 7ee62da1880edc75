CREATE TABLE '/q/q.dbf' (personid C(8) ,jobid N(2) ,ailwcp26_1999 N(10,4) defa 0,ailwcp26_2000 N(10,4) defa 0,indus29_1999 C(2) defa REPLICATE('9',2),indus29_2000 C(2) defa REPLICATE('9',2))
SELECT personid FROM person WHERE wave21="0" AND panel21="03" INTO TABLE '/velk/queries/temp/X1A5Z9J1' PLAIN NOCONSOLE 
 SELECT jobsect1999.personid,jobsect1999.jobid FROM FORCE X1A5Z9J1 INNER JOIN jobsect1999 ON jobsect1999.personid = X1A5Z9J1.personid UNION SELECT jobsect2000.personid,jobsect2000.jobid FROM FORCE X1A5Z9J1 INNER JOIN jobsect2000 ON jobsect2000.personid = X1A5Z9J1.personid  INTO TABLE '/velk/queries/temp/X1A5Z9J2' PLAIN NOCONSOLE
SELECT X1A5Z9J2.personid,X1A5Z9J2.jobid,ilwcp26 ailwcp26,indus29 FROM FORCE X1A5Z9J2 LEFT JOIN dec31m ON dec31m.personid = X1A5Z9J2.personid LEFT JOIN jobsect ON jobsect.personid = X1A5Z9J2.personid AND jobsect.jobid = X1A5Z9J2.jobid INTO TABLE '/velk/queries/temp/X1A5Z9J3' PLAIN NOCONSOLE 
SELECT X1A5Z9J2.personid,X1A5Z9J2.jobid,ailwcp26,indus29 FROM FORCE X1A5Z9J2  INNER JOIN X1A5Z9J3 ON X1A5Z9J3.personid=X1A5Z9J2.personid AND X1A5Z9J3.jobid=X1A5Z9J2.jobid INTO TABLE '/velk/queries/temp/X1A52000.dbf' PLAIN NOCONSOLE 
REPLACE personid WITH  X1A52000.personid,jobid WITH  X1A52000.jobid,ailwcp26_2000 WITH  X1A52000.ailwcp26,indus29_2000 WITH X1A52000.indus29
SELECT X1A5Z9J2.personid,X1A5Z9J2.jobid,ilwcp26 ailwcp26,indus29 FROM FORCE X1A5Z9J2 LEFT JOIN dec31m ON dec31m.personid = X1A5Z9J2.personid LEFT JOIN jobsect ON jobsect.personid = X1A5Z9J2.personid AND jobsect.jobid = X1A5Z9J2.jobid INTO TABLE '/velk/queries/temp/X1A5Z9J3' PLAIN NOCONSOLE 
SELECT X1A5Z9J2.personid,X1A5Z9J2.jobid,ailwcp26,indus29 FROM FORCE X1A5Z9J2  INNER JOIN X1A5Z9J3 ON X1A5Z9J3.personid=X1A5Z9J2.personid AND X1A5Z9J3.jobid=X1A5Z9J2.jobid INTO TABLE '/velk/queries/temp/X1A51999.dbf' PLAIN NOCONSOLE 
REPLACE ALL ailwcp26_1999 WITH  X1A51999.ailwcp26,indus29_1999 WITH X1A51999.indus29
-- relation key: personid + STR(jobid)
