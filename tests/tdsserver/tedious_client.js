// Runs a list of steps through tedious on one connection and prints, as JSON, what tedious
// reported for each: rows, row counts, errors and messages. The Python tests choose the steps
// and check what comes back, so that this file holds no expectations of its own.
//   node tedious_client.js CONFIG.json    with {"port": 1433, "password": "...", "steps": [...]}
// A step is {"batch": sql}, {"sql": sql, "params": [[name, type, value]]} (sp_executesql),
// {"prepare": sql, "params": [[name, type]], "executions": [{name: value}]}; any of them may
// add "cancel": "first-row" or "cancel": milliseconds, or "timeout": milliseconds.
// {"pause": true} prints "paused" and goes on when a line comes on stdin, so that the test can
// change the server between two steps. {"reset": true} resets the connection as a pool does
// (tedious's reset) and reports whether the server acknowledged the reset. "options" are given
// to tedious's connection as they are. The connection's own messages (the login's errors above all) come back as "messages".
'use strict';

const fs = require('fs');
const readline = require('readline');
const { Connection, Request, TYPES } = require('tedious');

const config = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const messages = [];
const lines = readline.createInterface({ input: process.stdin })[Symbol.asyncIterator]();

function connect() {
  const connection = new Connection({
    server: '127.0.0.1',
    authentication: {
      type: 'default',
      options: { userName: config.user || 'sa', password: config.password },
    },
    options: {
      // The certificate is not checked (trustServerCertificate); a name keeps Node from
      // warning that TLS's server name is an address.
      serverName: 'localhost',
      port: config.port,
      database: config.database || 'master',
      encrypt: config.encrypt === undefined ? true : config.encrypt,
      trustServerCertificate: true,
      tdsVersion: config.tdsVersion || '7_4',
      connectTimeout: 10000,
      requestTimeout: 0,
      cancelTimeout: 5000,
      ...config.options,
    },
  });
  connection.on('errorMessage', (token) => messages.push(message(token)));
  connection.on('infoMessage', (token) => messages.push(message(token)));
  return new Promise((resolve) => {
    connection.on('connect', (error) => resolve({ connection, error }));
    connection.connect();
  });
}

function message(token) {
  return { number: token.number, state: token.state, class: token.class, message: token.message };
}

function described(error) {
  if (!error) {
    return null;
  }
  return {
    code: error.code || null,
    number: error.number === undefined ? null : error.number,
    state: error.state === undefined ? null : error.state,
    class: error.class === undefined ? null : error.class,
    message: error.message,
  };
}

// Each request's report: its rows (values only), the count of each statement that had one,
// its informational messages and how it ended.
function request(connection, step, sql, run) {
  return new Promise((resolve) => {
    const report = { rows: [], counts: [] };
    const req = new Request(sql, (error, rowCount) => {
      report.error = described(error);
      report.rowCount = rowCount === undefined ? null : rowCount;
      resolve(report);
    });
    if (step.timeout) {
      req.setTimeout(step.timeout);
    }
    req.on('row', (columns) => {
      report.rows.push(columns.map((column) => column.value));
      if (step.cancel === 'first-row' && report.rows.length === 1) {
        connection.cancel();
      }
    });
    req.on('doneInProc', (rowCount) => {
      if (rowCount !== undefined) {
        report.counts.push(rowCount);
      }
    });
    req.on('done', (rowCount) => {
      if (rowCount !== undefined) {
        report.counts.push(rowCount);
      }
    });
    if (typeof step.cancel === 'number') {
      setTimeout(() => connection.cancel(), step.cancel);
    }
    run(req);
  });
}

function addParameters(req, params) {
  for (const [name, type, value] of params || []) {
    req.addParameter(name, TYPES[type], value);
  }
}

async function prepared(connection, step) {
  const reports = [];
  const req = new Request(step.prepare, () => {});
  for (const [name, type] of step.params) {
    req.addParameter(name, TYPES[type]);
  }
  const ready = new Promise((resolve) => req.on('prepared', resolve));
  const rows = [];
  req.on('row', (columns) => rows.push(columns.map((column) => column.value)));
  let finished;
  req.on('requestCompleted', () => finished && finished());
  connection.prepare(req);
  await ready;
  for (const values of step.executions) {
    rows.length = 0;
    const done = new Promise((resolve) => {
      finished = resolve;
    });
    connection.execute(req, values);
    await done;
    reports.push({ rows: rows.slice() });
  }
  await new Promise((resolve) => {
    finished = resolve;
    connection.unprepare(req);
  });
  return { executions: reports, handle: req.handle };
}

function reset(connection) {
  let acknowledged = false;
  const onAck = () => {
    acknowledged = true;
  };
  connection.on('resetConnection', onAck);
  return new Promise((resolve) => {
    connection.reset((error) => {
      connection.removeListener('resetConnection', onAck);
      resolve({ error: described(error), acknowledged });
    });
  });
}

async function main() {
  const { connection, error } = await connect();
  const result = { connect: described(error), steps: [] };
  if (!error) {
    for (const step of config.steps || []) {
      if (step.pause) {
        process.stdout.write('paused\n');
        await lines.next();
        result.steps.push({});
      } else if (step.reset) {
        result.steps.push(await reset(connection));
      } else if (step.prepare) {
        result.steps.push(await prepared(connection, step));
      } else if (step.batch !== undefined) {
        result.steps.push(await request(connection, step, step.batch,
          (req) => connection.execSqlBatch(req)));
      } else {
        result.steps.push(await request(connection, step, step.sql, (req) => {
          addParameters(req, step.params);
          connection.execSql(req);
        }));
      }
    }
    connection.close();
  }
  result.messages = messages;
  process.stdout.write(JSON.stringify(result) + '\n');
  process.stdin.destroy();
}

main();
