// The DuckDB peer of the query-run benchmark: runs the statements of one SQL file (one statement a
// line, or several lines ending with a semicolon) against a database file.
//
//   node duckdb_run.mjs DB_FILE SQL_FILE
//
// With VELK_STATEMENT_MS set to a file, appends to it the milliseconds the statements took inside
// this process (from before the first to after the last: without node's start, the opening and
// the closing checkpoint).
import { appendFileSync, readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { DuckDBInstance } from '@duckdb/node-api';

const [database, file] = process.argv.slice(2);
const instance = await DuckDBInstance.create(database);
const connection = await instance.connect();
const t0 = performance.now();
for (const statement of readFileSync(file, 'utf8').split(/;\s*\n/)) {
  if (statement.trim() !== '') await connection.run(statement);
}
const ms = performance.now() - t0;
if (process.env.VELK_STATEMENT_MS) appendFileSync(process.env.VELK_STATEMENT_MS, `${ms.toFixed(1)}\n`);
