// The DuckDB peer of the command benchmark: runs the SQL that command_bench writes for the sqlite3
// shell, turned into DuckDB's forms (imports as COPY, no PRAGMA lines).
//
//   node duckdb_peer.mjs DB_FILE SQL_FILE [THREADS]
//
// THREADS is a number of threads for DuckDB (`SET threads`), or absent for its default (every
// core). Prints the milliseconds the statements took inside this process: from before the first to
// after the last, without node's start, the database's opening and its closing; then, when the last
// statement returned rows, the first value of its first row.
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { DuckDBInstance } from '@duckdb/node-api';

const [dbFile, sqlFile, threads] = process.argv.slice(2);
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
if (threads !== undefined) await con.run(`SET threads=${Number.parseInt(threads, 10)};`);
const t0 = performance.now();
let last = null;
for (const s of statements) last = await con.runAndReadAll(s);
const ms = performance.now() - t0;
const rows = last ? last.getRows() : [];
con.closeSync();
db.closeSync();
console.log(rows.length > 0 && rows[0].length > 0 ? `${ms.toFixed(1)} ${rows[0][0]}` : ms.toFixed(1));
