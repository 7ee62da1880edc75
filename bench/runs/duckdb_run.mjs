// The DuckDB peer of the query-run benchmark: runs the statements of one SQL file (one statement a
// line, or several lines ending with a semicolon) against a database file.
//
//   node duckdb_run.mjs DB_FILE SQL_FILE
import { readFileSync } from 'node:fs';
import { DuckDBInstance } from '@duckdb/node-api';

const [database, file] = process.argv.slice(2);
const instance = await DuckDBInstance.create(database);
const connection = await instance.connect();
for (const statement of readFileSync(file, 'utf8').split(/;\s*\n/)) {
  if (statement.trim() !== '') await connection.run(statement);
}
