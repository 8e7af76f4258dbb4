// DuckDB yardstick of the import benchmark: hourly averages and daily totals
// of the tags of a folder of SCADA data files, written in long form
//   kind,start,tag,value      (kind H = hour [h, h+1), P = day [00:00, 24:00))
// The column types and the dialect are given explicitly and detection is off
// (auto_detect = false): DuckDB's fastest CSV path. With detection on, the
// sniffer runs on every file and the query takes several times longer. Both
// results come out of one scan of the files (grouping sets).
//
//   node bench/duckdb/import_bench.mjs wide|narrow DATA_DIR "YYYY-MM-DD HH:MM" "YYYY-MM-DD HH:MM" TAGS_FILE OUT_CSV
//
// TAGS_FILE holds the tag names, one a line. DUCKDB_THREADS in the
// environment limits DuckDB's threads (default: one per core). Prints one JSON
// line with the query time in seconds (files read, aggregated and written).
import { DuckDBInstance } from '@duckdb/node-api';
import { readFileSync, readdirSync } from 'node:fs';
import { performance } from 'node:perf_hooks';

const [format, dataDir, from, to, tagsFile, outCsv] = process.argv.slice(2);
if (!outCsv || !['wide', 'narrow'].includes(format)) {
  console.error('usage: import_bench.mjs wide|narrow DATA_DIR FROM TO TAGS_FILE OUT_CSV');
  process.exit(2);
}
const tags = readFileSync(tagsFile, 'utf8').split(/\r?\n/).filter((t) => t.length > 0);
const lit = (s) => `'${String(s).replaceAll("'", "''")}'`;
const ident = (s) => `"${String(s).replaceAll('"', '""')}"`;
const files = lit(`${dataDir}/*.csv`);
const range = `ts >= TIMESTAMP ${lit(from)} AND ts < TIMESTAMP ${lit(to)}`;

let sql;
if (format === 'wide') {
  const header = readFileSync(`${dataDir}/${firstFile(dataDir)}`, 'utf8').split(/\r?\n/, 1)[0].split(',');
  const types = header.map((c, i) => `${lit(c)}: ${i === 0 ? "'DATE'" : i === 1 ? "'TIME'" : "'DOUBLE'"}`);
  const aggs = tags.flatMap((t) => [`avg(${ident(t)}) AS ${ident('a_' + t)}`, `sum(${ident(t)}) AS ${ident('s_' + t)}`]);
  const unpivotCols = (prefix) => tags.map((t) => `${ident(prefix + t)} AS ${lit(t)}`).join(', ');
  sql = `
    COPY (
      WITH raw AS (
        SELECT "Date" + "Time" AS ts, * EXCLUDE ("Date", "Time")
        FROM read_csv(${files}, header = true, delim = ',', auto_detect = false, dateformat = '%m/%d/%Y',
                      columns = {${types.join(', ')}})
      ),
      agg AS (
        SELECT date_trunc('hour', ts) AS h, date_trunc('day', ts) AS d, ${aggs.join(', ')}
        FROM raw WHERE ${range}
        GROUP BY GROUPING SETS ((date_trunc('hour', ts), date_trunc('day', ts)), (date_trunc('day', ts)))
      ),
      hourly AS (SELECT h AS start, ${tags.map((t) => ident('a_' + t)).join(', ')} FROM agg WHERE h IS NOT NULL),
      daily AS (SELECT d AS start, ${tags.map((t) => ident('s_' + t)).join(', ')} FROM agg WHERE h IS NULL)
      SELECT 'H' AS kind, strftime(start, '%Y-%m-%d %H:%M') AS start, tag, value
        FROM (UNPIVOT hourly ON ${unpivotCols('a_')} INTO NAME tag VALUE value)
      UNION ALL
      SELECT 'P', strftime(start, '%Y-%m-%d %H:%M'), tag, value
        FROM (UNPIVOT daily ON ${unpivotCols('s_')} INTO NAME tag VALUE value)
    ) TO ${lit(outCsv)} (HEADER, DELIMITER ',')`;
} else {
  sql = `
    COPY (
      WITH raw AS (
        SELECT "DateTime" AS ts, "Tag" AS tag, "Value" AS value
        FROM read_csv(${files}, header = true, delim = ',', auto_detect = false, timestampformat = '%m/%d/%Y %H:%M:%S',
                      columns = {'DateTime': 'TIMESTAMP', 'Tag': 'VARCHAR', 'Value': 'DOUBLE'})
      )
      SELECT CASE WHEN grouping(date_trunc('hour', ts)) = 0 THEN 'H' ELSE 'P' END AS kind,
             strftime(CASE WHEN grouping(date_trunc('hour', ts)) = 0 THEN date_trunc('hour', ts)
                           ELSE date_trunc('day', ts) END, '%Y-%m-%d %H:%M') AS start,
             tag,
             CASE WHEN grouping(date_trunc('hour', ts)) = 0 THEN avg(value) ELSE sum(value) END AS value
      FROM raw
      WHERE ${range} AND tag IN (${tags.map(lit).join(', ')})
      GROUP BY GROUPING SETS ((tag, date_trunc('day', ts), date_trunc('hour', ts)), (tag, date_trunc('day', ts)))
    ) TO ${lit(outCsv)} (HEADER, DELIMITER ',')`;
}

function firstFile(dir) {
  // The wide header names the columns; every file of a set has the same one.
  const names = readdirSync(dir).filter((n) => n.toLowerCase().endsWith('.csv')).sort();
  if (names.length === 0) throw new Error(`no data files in ${dir}`);
  return names[0];
}

const t0 = performance.now();
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
if (process.env.DUCKDB_THREADS) await connection.run(`SET threads = ${Number(process.env.DUCKDB_THREADS)}`);
const t1 = performance.now();
await connection.run(sql);
const t2 = performance.now();
const threads = (await connection.runAndReadAll("SELECT current_setting('threads') AS t")).getRowObjects()[0].t;
connection.closeSync();
console.log(JSON.stringify({ open_seconds: (t1 - t0) / 1000, query_seconds: (t2 - t1) / 1000, threads: Number(threads) }));
