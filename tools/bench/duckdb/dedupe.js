// The bench's DuckDB row: keeps the first occurrence of every distinct non-empty line of
// INPUT, in input order, and writes each kept line followed by CR LF to OUTPUT, on all
// cores. The DuckDB package comes from NODE_PATH (run-bench.sh installs it under build/).
//   node dedupe.js [--encoding E] [--memory-limit SIZE] [--temp-dir DIR] INPUT OUTPUT
// E is the input's encoding, and the output's: utf-8 (the default), utf-8-bom, latin-1
// (for GBK: one character a byte, so that lines compare byte for byte), utf-16le or
// utf-16be, both with their byte-order mark. --memory-limit sets DuckDB's memory_limit
// ('1GB'); --temp-dir is where it spills past it. Exits 1 with DuckDB's message when the
// query fails.
'use strict';
const fs = require('fs');
const os = require('os');
const { pipeline } = require('stream/promises');
const { Transform } = require('stream');
const { DuckDBInstance } = require('@duckdb/node-api');

// DuckDB reads each encoding as `read`, drops a byte-order mark and writes UTF-8: the
// output goes back to the input's encoding through `encode`, with its `mark` in front.
const encodings = {
  'utf-8': { read: 'utf-8', mark: '', encode: null },
  'utf-8-bom': { read: 'utf-8', mark: 'efbbbf', encode: null },
  'latin-1': { read: 'latin-1', mark: '', encode: (text) => Buffer.from(text, 'latin1') },
  'utf-16le': { read: 'utf-16', mark: 'fffe', encode: (text) => Buffer.from(text, 'utf16le') },
  'utf-16be': {
    read: 'utf-16', // which DuckDB 2.0.0 takes for little-endian only: the query fails
    mark: 'feff',
    encode: (text) => Buffer.from(text, 'utf16le').swap16(),
  },
};

function ParseArguments(argv) {
  const options = { encoding: 'utf-8', memoryLimit: null, tempDir: null, files: [] };
  for (let i = 0; i < argv.length; ++i) {
    const value = i + 1 < argv.length ? argv[i + 1] : null;
    if (argv[i] === '--encoding' && value in encodings) options.encoding = argv[++i];
    else if (argv[i] === '--memory-limit' && value) options.memoryLimit = argv[++i];
    else if (argv[i] === '--temp-dir' && value) options.tempDir = argv[++i];
    else if (argv[i].startsWith('--')) return null;
    else options.files.push(argv[i]);
  }
  return options.files.length === 2 ? options : null;
}

function SqlText(text) {
  return `'${text.replaceAll("'", "''")}'`;
}

// Each line one VARCHAR: no header, no quotes, no escapes, and a delimiter that a text
// line does not hold (in strict mode, the default, a line that held it would fail rather
// than be split). The reader would end a row at a lone CR or LF too, where the job keeps
// both inside the line; strict mode makes such a file fail rather than give other lines.
// strict_mode is left to its default on purpose: named together with new_line, DuckDB
// 2.0.0 misreads even plain CR LF files, without an error.
function ReadLines(path, encoding) {
  return `read_csv(${SqlText(path)}, columns = {'line': 'VARCHAR'}, header = false,
    quote = '', escape = '', delim = chr(1), new_line = '\\r\\n', auto_detect = false,
    encoding = ${SqlText(encodings[encoding].read)})`;
}

// DuckDB's UTF-8 file FROM as OUTPUT in `encoding`.
async function WriteInEncoding(from, output, encoding) {
  const { mark, encode } = encodings[encoding];
  const out = fs.createWriteStream(output);
  out.write(Buffer.from(mark, 'hex'));
  const convert = new Transform({
    decodeStrings: false,
    transform(chunk, unused, done) {
      done(null, encode ? encode(chunk) : chunk);
    },
  });
  await pipeline(fs.createReadStream(from, encode ? { encoding: 'utf8' } : {}), convert, out);
}

// The first occurrences of INPUT's lines, in order, to the file WRITTEN in UTF-8.
async function QueryToFile(input, written, options) {
  const instance = await DuckDBInstance.create(':memory:');
  const connection = await instance.connect();
  try {
    await connection.run(`SET threads = ${os.availableParallelism()}`);
    if (options.memoryLimit) await connection.run(`SET memory_limit = ${SqlText(options.memoryLimit)}`);
    if (options.tempDir) await connection.run(`SET temp_directory = ${SqlText(options.tempDir)}`);

    // The table's rowid is the line's place in the file: the load keeps insertion order.
    // (The reader's WITH ORDINALITY gives the same order but took three times as long.)
    await connection.run(`CREATE TABLE lines AS
      SELECT line FROM ${ReadLines(input, options.encoding)}`);
    // Empty lines are read as NULL.
    await connection.run(`COPY (SELECT line FROM lines WHERE line IS NOT NULL AND line <> ''
        GROUP BY line ORDER BY min(rowid))
      TO ${SqlText(written)} (FORMAT csv, HEADER false, QUOTE '', ESCAPE '', DELIM chr(1),
        NEW_LINE '\\r\\n')`);
  } finally {
    connection.closeSync();
    instance.closeSync();
  }
}

async function Dedupe(options) {
  const [input, output] = options.files;
  const { mark, encode } = encodings[options.encoding];
  if (!mark && !encode) return QueryToFile(input, output, options);
  const written = `${output}.utf-8`;
  try {
    await QueryToFile(input, written, options);
    await WriteInEncoding(written, output, options.encoding);
  } finally {
    fs.rmSync(written, { force: true });
  }
}

const options = ParseArguments(process.argv.slice(2));
if (!options) {
  console.error('usage: node dedupe.js [--encoding utf-8|utf-8-bom|latin-1|utf-16le|utf-16be]' +
    ' [--memory-limit SIZE] [--temp-dir DIR] INPUT OUTPUT');
  process.exit(2);
}
Dedupe(options).catch((error) => {
  console.error(`dedupe.js: ${error.message}`);
  process.exit(1);
});
