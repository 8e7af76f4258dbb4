// DuckDB yardstick of the import benchmark: per tag of a folder of SCADA data
// files, hourly averages and daily statistics, written in long form
//   kind,start,tag,value
// kind H = average of the hour [h, h+1), HMIN, HMAX, HFIRST and HLAST its
// minimum, maximum, first and last sample; the others are over the day
// [00:00, 24:00): P = total, MIN, MAX, FIRST and LAST (the first and the last
// sample in time), COUNT (samples), RANGE (MAX - MIN).
// The column types and the dialect are given explicitly and detection is off
// (auto_detect = false): DuckDB's fastest CSV path. With detection on, the
// sniffer runs on every file and the query takes several times longer. All
// results come out of one scan of the files (grouping sets).
//
//   node bench/duckdb/import_bench.mjs wide|narrow DATA_DIR "YYYY-MM-DD HH:MM" "YYYY-MM-DD HH:MM" TAGS_FILE OUT_CSV [KINDS]
//
// TAGS_FILE holds the tag names, one a line. KINDS is a comma list of the
// kinds above (default H,P). DUCKDB_THREADS in the environment limits
// DuckDB's threads (default: one per core); DUCKDB_EXPLAIN=1 prints the plan
// to standard error first (to see the one scan). Prints one JSON line with the
// query time in seconds (files read, aggregated and written).
import { DuckDBInstance } from '@duckdb/node-api';
import { readFileSync, readdirSync } from 'node:fs';
import { performance } from 'node:perf_hooks';

// The aggregates a kind is made of, by the prefix of their column names.
const KINDS = {
  H: ['a'],
  P: ['s'],
  MIN: ['mn'],
  MAX: ['mx'],
  FIRST: ['f'],
  LAST: ['l'],
  COUNT: ['c'],
  RANGE: ['mn', 'mx'],
  HMIN: ['mn'],
  HMAX: ['mx'],
  HFIRST: ['f'],
  HLAST: ['l'],
};
const HOURLY = ['H', 'HMIN', 'HMAX', 'HFIRST', 'HLAST'];
const AGGREGATES = {
  a: (x) => `avg(${x})`,
  s: (x) => `sum(${x})`,
  mn: (x) => `min(${x})`,
  mx: (x) => `max(${x})`,
  f: (x) => `arg_min(${x}, ts)`,
  l: (x) => `arg_max(${x}, ts)`,
  c: (x) => `count(${x})`,
};

const [format, dataDir, from, to, tagsFile, outCsv, kindList = 'H,P'] = process.argv.slice(2);
const kinds = kindList.split(',').filter((k) => k.length > 0);
if (!outCsv || !['wide', 'narrow'].includes(format) || kinds.length === 0 || !kinds.every((k) => k in KINDS) ||
    new Set(kinds).size !== kinds.length) {
  console.error('usage: import_bench.mjs wide|narrow DATA_DIR FROM TO TAGS_FILE OUT_CSV [KINDS]; KINDS: a comma list of ' +
    Object.keys(KINDS).join(','));
  process.exit(2);
}
const hourlyKinds = kinds.filter((k) => HOURLY.includes(k));
const dailyKinds = kinds.filter((k) => !HOURLY.includes(k));
// Each aggregate once, in the order of the kinds that need it.
const aggregates = [...new Set(kinds.flatMap((k) => KINDS[k]))];

const tags = readFileSync(tagsFile, 'utf8').split(/\r?\n/).filter((t) => t.length > 0);
const lit = (s) => `'${String(s).replaceAll("'", "''")}'`;
const ident = (s) => `"${String(s).replaceAll('"', '""')}"`;
const files = lit(`${dataDir}/*.csv`);
const range = `ts >= TIMESTAMP ${lit(from)} AND ts < TIMESTAMP ${lit(to)}`;
const groupingSets = (by) =>
  `GROUPING SETS ((${by}date_trunc('hour', ts), date_trunc('day', ts)), (${by}date_trunc('day', ts)))`;

let sql;
if (format === 'wide') {
  const header = readFileSync(`${dataDir}/${firstFile(dataDir)}`, 'utf8').split(/\r?\n/, 1)[0].split(',');
  const types = header.map((c, i) => `${lit(c)}: ${i === 0 ? "'DATE'" : i === 1 ? "'TIME'" : "'DOUBLE'"}`);
  const col = (prefix, t) => ident(`${prefix}_${t}`);
  const aggs = tags.flatMap((t) => aggregates.map((p) => `${AGGREGATES[p](ident(t))} AS ${col(p, t)}`));
  // The columns of one kind (of the hours or of the days), named by the kind and the tag.
  const dailyCols = (k) =>
    tags.map((t) => `${k === 'RANGE' ? `${col('mx', t)} - ${col('mn', t)}` : col(KINDS[k][0], t)} AS ${col(k, t)}`);
  const startText = "strftime(start, '%Y-%m-%d %H:%M')";
  const unpivot = (from_, prefix) =>
    `(UNPIVOT ${from_} ON ${tags.map((t) => `${col(prefix, t)} AS ${lit(t)}`).join(', ')} INTO NAME tag VALUE value)`;
  const ctes = [];
  const parts = [];
  if (hourlyKinds.length > 0) {
    ctes.push(`hourly AS (SELECT h AS start, ${hourlyKinds.flatMap(dailyCols).join(', ')} FROM agg WHERE h IS NOT NULL)`);
  }
  for (const k of hourlyKinds) {
    parts.push(`SELECT ${lit(k)} AS kind, ${startText} AS start, tag, value FROM ${unpivot('hourly', k)}`);
  }
  if (dailyKinds.length > 0) {
    ctes.push(`daily AS (SELECT d AS start, ${dailyKinds.flatMap(dailyCols).join(', ')} FROM agg WHERE h IS NULL)`);
  }
  for (const k of dailyKinds) {
    parts.push(`SELECT ${lit(k)} AS kind, ${startText} AS start, tag, value FROM ${unpivot('daily', k)}`);
  }
  sql = `
    COPY (
      WITH raw AS (
        SELECT "Date" + "Time" AS ts, * EXCLUDE ("Date", "Time")
        FROM read_csv(${files}, header = true, delim = ',', auto_detect = false, dateformat = '%m/%d/%Y',
                      columns = {${types.join(', ')}})
      ),
      agg AS MATERIALIZED (
        SELECT date_trunc('hour', ts) AS h, date_trunc('day', ts) AS d, ${aggs.join(', ')}
        FROM raw WHERE ${range}
        GROUP BY ${groupingSets('')}
      ),
      ${ctes.join(',\n      ')}
      ${parts.join('\n      UNION ALL\n      ')}
    ) TO ${lit(outCsv)} (HEADER, DELIMITER ',')`;
} else {
  const aggs = aggregates.map((p) => `${AGGREGATES[p]('value')} AS ${p}`);
  const valueOf = (k) => (k === 'RANGE' ? 'mx - mn' : KINDS[k][0]);
  // One line per group for the hourly average, one per group and kind for the day.
  const parts = [];
  for (const k of hourlyKinds) {
    parts.push(`SELECT ${lit(k)} AS kind, start, tag, ${valueOf(k)} AS value FROM agg WHERE hourly`);
  }
  for (const k of dailyKinds) {
    parts.push(`SELECT ${lit(k)} AS kind, start, tag, ${valueOf(k)} AS value FROM agg WHERE NOT hourly`);
  }
  sql = `
    COPY (
      WITH raw AS (
        SELECT "DateTime" AS ts, "Tag" AS tag, "Value" AS value
        FROM read_csv(${files}, header = true, delim = ',', auto_detect = false, timestampformat = '%m/%d/%Y %H:%M:%S',
                      columns = {'DateTime': 'TIMESTAMP', 'Tag': 'VARCHAR', 'Value': 'DOUBLE'})
      ),
      agg AS MATERIALIZED (
        SELECT grouping(date_trunc('hour', ts)) = 0 AS hourly,
               strftime(CASE WHEN grouping(date_trunc('hour', ts)) = 0 THEN date_trunc('hour', ts)
                             ELSE date_trunc('day', ts) END, '%Y-%m-%d %H:%M') AS start,
               tag, ${aggs.join(', ')}
        FROM raw
        WHERE ${range} AND tag IN (${tags.map(lit).join(', ')})
        GROUP BY ${groupingSets('tag, ')}
      )
      ${parts.join('\n      UNION ALL\n      ')}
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
if (process.env.DUCKDB_EXPLAIN) {
  const query = sql.replace(/^\s*COPY \(/, '').replace(/\) TO [^\n]*$/, '');
  const plan = await connection.runAndReadAll(`EXPLAIN ${query}`);
  console.error(plan.getRows().map((r) => r.join('\n')).join('\n'));
}
const t1 = performance.now();
await connection.run(sql);
const t2 = performance.now();
const threads = (await connection.runAndReadAll("SELECT current_setting('threads') AS t")).getRowObjects()[0].t;
connection.closeSync();
console.log(JSON.stringify({ open_seconds: (t1 - t0) / 1000, query_seconds: (t2 - t1) / 1000, threads: Number(threads) }));
