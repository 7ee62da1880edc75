// The DuckDB peer of the command benchmark: runs the SQL that command_bench writes for the sqlite3
// shell, turned into DuckDB's forms (imports as COPY, no PRAGMA lines).
//
//   node duckdb_peer.mjs DB_FILE SQL_FILE
import { readFileSync } from 'node:fs';
import { DuckDBInstance } from '@duckdb/node-api';

const [dbFile, sqlFile] = process.argv.slice(2);
const statements = [];
for (const line of readFileSync(sqlFile, 'utf8').split('\n')) {
  const t = line.trim();
  if (t === '' || t.startsWith('PRAGMA')) continue;
  const m = t.match(/^\.import --csv --skip 1 (\S+) (\S+)$/);
  // DuckDB takes `year` as an output name only after AS.
  statements.push(m ? `COPY ${m[2]} FROM '${m[1]}' (HEADER);` : t.replace(/ year(,| FROM)/g, ' AS year$1'));
}
const db = await DuckDBInstance.create(dbFile);
const con = await db.connect();
for (const s of statements) await con.run(s);
