// Browser cases of the player's files and the score exchange: saves that
// survive a reload, the online tables from the reference score server on
// 127.0.0.1, and a page whose storage fails. Each case serves its own copy
// of build-web on a port of its own, so it starts with a storage of its
// own (storage belongs to the page's origin).
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, openPage, mark, waitLog, pressUntil, STEP_MS } = require('./browser');

const SOURCE = path.resolve(__dirname, '../..');
const ROOT = path.resolve(process.argv[2] || path.join(SOURCE, 'build-web'));
const FOLDER = '/quillhop';
const SETTINGS = `${FOLDER}/Settings.sav`;
const SCORES = `${FOLDER}/Save_11_Quillhop.sav`;

function check(ok, what) {
  if (!ok) throw new Error(what);
}

// A copy of build-web with the page's server.cfg replaced, served on a
// port of its own; closed by the case's cleanup.
async function ownCopy(t, serverCfg) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qh-web-'));
  fs.cpSync(ROOT, dir, { recursive: true });
  if (serverCfg !== undefined) fs.writeFileSync(path.join(dir, 'server.cfg'), serverCfg);
  // A page of the same origin that runs no game, to reach its storage.
  fs.writeFileSync(path.join(dir, 'blank.html'), '<!doctype html><title>blank</title><link rel="icon" href="data:,">\n');
  const served = await serve(dir);
  t.cleanup.push(() => {
    served.server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return served.url;
}

// Opens the page and waits for the title screen.
async function openGame(t, url, beforeLoad) {
  const page = await openPage(t.browser);
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(`${url}/index.html?size=800x600`);
  await waitLog(page, /^\s*\d+> Screen: title$/, { timeout: STEP_MS, step: 'the title screen after loading' });
  await page.focus('#canvas');
  return page;
}

// What IndexedDB holds for one file of the player's folder (read from the
// page), as an array of little-endian 32-bit integers; null when absent.
function storedInts(page, file) {
  return page.evaluate((folder, key) => new Promise((resolve, reject) => {
    const open = indexedDB.open(folder);
    open.onerror = () => reject(new Error(`IndexedDB ${folder} cannot be opened`));
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve(null); return; }
      const get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(key);
      get.onsuccess = () => {
        db.close();
        const e = get.result;
        if (!e || !e.contents) { resolve(null); return; }
        const v = new DataView(e.contents.buffer, e.contents.byteOffset, e.contents.byteLength);
        const ints = [];
        for (let i = 0; i + 4 <= e.contents.byteLength; i += 4) ints.push(v.getInt32(i, true));
        resolve(ints);
      };
      get.onerror = () => { db.close(); reject(new Error(`reading ${key}`)); };
    };
  }), FOLDER, file);
}

// Waits until the stored copy of file satisfies ok(ints).
async function waitStored(page, file, ok, step) {
  const deadline = Date.now() + STEP_MS;
  for (;;) {
    const ints = await storedInts(page, file);
    if (ints && ok(ints)) return ints;
    check(Date.now() < deadline, `timed out waiting for ${step}; stored ${file}: ${ints ? ints.slice(0, 4) : 'none'}`);
    await page.waitForFunction(() => true);   // let the page run a little
    await new Promise((r) => setImmediate(r));
  }
}

// Sets the online name (entries 50..55 of Settings.sav, two 6-bit codes
// each) in the stored settings, as the options screen would have.
function storeName(page, name) {
  const code = (c) => (/[0-9]/.test(c) ? c.charCodeAt(0) - 48 + 2 : /[A-Z]/.test(c) ? c.charCodeAt(0) - 65 + 12 : 0);
  const entries = [0, 0, 0, 0, 0, 0];
  for (let k = 0; k < 12 && k < name.length; k++) entries[k >> 1] |= code(name[k]) << (k % 2 ? 8 : 0);
  return page.evaluate((folder, key, values) => new Promise((resolve, reject) => {
    const open = indexedDB.open(folder);
    open.onerror = () => reject(new Error('IndexedDB cannot be opened'));
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction(['FILE_DATA'], 'readwrite');
      const store = tx.objectStore('FILE_DATA');
      const get = store.get(key);
      get.onsuccess = () => {
        const e = get.result;
        const v = new DataView(e.contents.buffer, e.contents.byteOffset, e.contents.byteLength);
        values.forEach((x, i) => v.setInt32((50 + i) * 4, x, true));
        e.timestamp = new Date();
        store.put(e, key);
      };
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onabort = () => { db.close(); reject(new Error('the settings could not be stored')); };
    };
  }), FOLDER, SETTINGS, entries);
}

// A python3 server on 127.0.0.1 (any free port) that prints its port;
// resolves once it listens.
function helperServer(t, args, portLine) {
  const proc = spawn('python3', args, { stdio: ['ignore', 'pipe', 'ignore'] });
  t.cleanup.push(() => proc.kill());
  return new Promise((resolve, reject) => {
    let out = '';
    proc.on('exit', (code) => reject(new Error(`${args[0]} ended (${code}) before listening`)));
    proc.stdout.on('data', (d) => {
      out += d;
      const m = portLine.exec(out);
      if (m) resolve(Number(m[1]));
    });
  });
}

// The reference score server with the game's own keyword.
function scoreServer(t, extraArgs = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qh-scores-'));
  t.cleanup.push(() => fs.rmSync(dir, { recursive: true, force: true }));
  return helperServer(t, [path.join(SOURCE, 'tools/scoreserver.py'), '--port', '0',
    '--config', path.join(SOURCE, 'Data/11/server.cfg'), '--db', path.join(dir, 'scores.sqlite3'), ...extraArgs],
  /Listening on 127\.0\.0\.1:(\d+)/);
}

// One round played with keys: start, walk into the left gate hopping,
// until the game is back on the speed menu.
async function playRound(page) {
  await pressUntil(page, 'Enter', /Screen: speed$/, 'the speed menu after Enter on the title');
  await pressUntil(page, 'Enter', /Screen: round$/, 'a round after Enter on the speed menu');
  const at = mark(page);
  const kb = page.keyboard;
  await kb.down('ArrowLeft');
  await kb.down('Space');
  await waitLog(page, /Screen: speed$/, { from: at, timeout: 2 * STEP_MS, step: 'the speed menu after the round' });
  await kb.up('Space');
  await kb.up('ArrowLeft');
}

// Runs body(t) with t.cleanup run afterwards, whatever happened.
function withCleanup(body) {
  return async (t) => {
    const own = { ...t, cleanup: [] };
    try {
      return await body(own);
    } finally {
      for (const f of own.cleanup.reverse()) f();
    }
  };
}

const CASES = [
  {
    // A round's score file reaches IndexedDB, and after a reload the game
    // starts from it: the round is counted and the tables are those saved.
    name: 'saves_survive_reload',
    run: withCleanup(async (t) => {
      const url = await ownCopy(t);
      const page = await openGame(t, url);
      await waitLog(page, /Player files in \[\/quillhop\]/, { step: 'the player folder in browser storage' });
      await waitLog(page, /Scores: \[local\] 0 rounds played/, { step: 'a first start with no rounds' });
      await playRound(page);
      const saved = await waitStored(page, SCORES, (ints) => ints[0] === 1, 'the score file of the round in IndexedDB');
      check(saved.length === 22697, `stored score file has ${saved.length} integers, not 22697`);
      const speed = saved[1];
      const at = mark(page);
      await page.reload();
      const loaded = await waitLog(page, /Scores: \[local\] (\d+) rounds played, speed (\d+) best (-?\d+) latest (-?\d+)/,
        { from: at, timeout: STEP_MS, step: 'the scores read after the reload' });
      const [, rounds, sp, best, latest] = loaded.match.map(Number);
      check(rounds === 1 && sp === speed, `after the reload: ${loaded.match[0]}; stored speed ${speed}`);
      // After the settings and their check, the tables, with a running
      // check after every entry i where i % 37 == 1.
      const at37 = (i) => 101 + i + (i > 1 ? Math.floor((i - 2) / 37) + 1 : 0);
      const [sb, sl] = [saved[at37(speed * 20)], saved[at37(speed * 20 + 5)]];
      check(best === sb && latest === sl, `after the reload best ${best} latest ${latest}; stored best ${sb} latest ${sl}`);
      check(!page.qhLog.lines.slice(at).some((l) => /Checksum Error|No scores yet/.test(l)), 'the reloaded scores were not taken');
      return page;
    }),
  },
  {
    // A copy that fails part-way (every copy's second file refused, so its
    // first went into the transaction) leaves the previous copy whole: the
    // round never reaches storage, and the reloaded game starts from the
    // copy before it, without a checksum error.
    name: 'failed_copy_keeps_previous',
    run: withCleanup(async (t) => {
      const url = await ownCopy(t);
      let page = await openGame(t, url);
      await page.waitForFunction(() => Module.qhSaves.kept >= 2 && !Module.qhSaves.busy, { timeout: STEP_MS });
      const before = await storedInts(page, SCORES);
      check(before && before[0] === 0, `the first score file is not stored: ${before && before.slice(0, 2)}`);
      await page.evaluate(() => {
        const put = IDBObjectStore.prototype.put;
        let n = 0;
        IDBObjectStore.prototype.put = function (...args) {
          n++;
          if (n % 2 === 0) throw new DOMException('storage gone', 'UnknownError');
          return put.apply(this, args);
        };
      });
      const at = mark(page);
      await playRound(page);
      await waitLog(page, /Note shown: Settings and scores will not be kept: browser storage unavailable$/,
        { from: at, timeout: STEP_MS, step: 'the note for the failed copy' });
      // Both files of the round's save: two copies, both refused.
      await page.waitForFunction(() => Module.qhSaves.refused >= 2 && !Module.qhSaves.busy, { timeout: STEP_MS });
      const after = await storedInts(page, SCORES);
      check(JSON.stringify(after) === JSON.stringify(before), `the stored score file changed: rounds ${after && after[0]}`);
      const reloadAt = mark(page);
      await page.reload();
      await waitLog(page, /Scores: \[local\] 0 rounds played/, { from: reloadAt, timeout: STEP_MS, step: 'the previous copy read after the reload' });
      check(!page.qhLog.lines.slice(reloadAt).some((l) => /Checksum Error/.test(l)), 'a mixed copy after the reload');
      return page;
    }),
  },
  {
    // With an online name set, the start-up exchange goes to the server
    // named by the page's server.cfg while the game runs on. The reference
    // server's tables arrive (it answers tables only to a record it could
    // read). A server that allows only another origin, one that never
    // answers and one whose reply is too large give one log line each and
    // no tables; the game answers keys while it waits.
    name: 'online_tables_from_reference_server',
    run: withCleanup(async (t) => {
      const servers = [
        { what: 'the reference server', start: () => scoreServer(t), outcome: /Scores: \[online\] tables received/ },
        { what: 'a server for another origin', start: () => scoreServer(t, ['--allow-origin', 'http://elsewhere.invalid']),
          outcome: /HTTP: \[connect\] no reply/ },
        { what: 'a silent server', start: () => helperServer(t, [path.join(SOURCE, 'tests/persist_servers.py'), 'silence'], /PORT (\d+)/),
          outcome: /HTTP: \[timeout\] no complete reply within 10 s/, playsOn: true },
        { what: 'a 5 MiB reply', start: () => helperServer(t, [path.join(SOURCE, 'tests/persist_servers.py'), 'big'], /PORT (\d+)/),
          outcome: /HTTP: \[size\] reply too large: more than 1048576 bytes/ },
      ];
      let page = null;
      for (const c of servers) {
        if (page) await page.close();
        const port = await c.start();
        const url = await ownCopy(t, `host=127.0.0.1\nport=${port}\n`);
        page = await openGame(t, url);
        await page.waitForFunction(() => Module.qhSaves.kept >= 2 && !Module.qhSaves.busy, { timeout: STEP_MS });
        await page.goto(`${url}/blank.html`);   // the game gone, its origin kept
        await storeName(page, 'WEB1');
        const start = mark(page);
        await page.goto(`${url}/index.html?size=800x600`);
        const sent = await waitLog(page, /Sending Highscores/,
          { from: start, timeout: STEP_MS, step: `the start-up exchange with ${c.what}` });
        if (c.playsOn) {
          await waitLog(page, /Screen: title$/, { from: sent.index, timeout: STEP_MS, step: 'the title screen while waiting' });
          await page.focus('#canvas');
          await pressUntil(page, 'Enter', /Screen: speed$/, `the speed menu while waiting for ${c.what}`);
          check(!page.qhLog.lines.slice(start).some((l) => c.outcome.test(l)),
            `the exchange with ${c.what} ended before the keys were answered`);
        }
        await waitLog(page, c.outcome, { from: sent.index, timeout: STEP_MS, step: `the outcome with ${c.what}` });
        const lines = page.qhLog.lines.slice(start);
        check(lines.filter((l) => /HTTP: \[/.test(l)).length === (/HTTP/.test(String(c.outcome)) ? 1 : 0),
          `${c.what}: failure lines ${lines.filter((l) => /HTTP: \[/.test(l))}`);
        check(lines.some((l) => /tables received/.test(l)) === /tables/.test(String(c.outcome)), `${c.what}: tables`);
        // The browser reports a refused or abandoned request itself.
        page.qhLog.problems = page.qhLog.problems.filter(
          (p) => !/CORS|Access-Control|Scores\.php|Failed to load resource: net::ERR_FAILED/.test(p));
      }
      return page;
    }),
  },
  {
    // Storage that cannot be used: the game says so once, on screen, and
    // plays on.
    name: 'storage_unavailable_note',
    run: withCleanup(async (t) => {
      const cases = [
        { what: 'no IndexedDB', why: 'browser storage unavailable',
          setup: () => Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('blocked', 'SecurityError'); } }) },
        { what: 'quota exceeded', why: 'browser storage full',
          setup: () => { IDBObjectStore.prototype.put = function () { throw new DOMException('full', 'QuotaExceededError'); }; } },
      ];
      let last = null;
      for (const c of cases) {
        if (last) await last.close();
        const url = await ownCopy(t);
        const page = await openGame(t, url, c.setup);
        await waitLog(page, new RegExp(`Note shown: Settings and scores will not be kept: ${c.why}$`),
          { timeout: STEP_MS, step: `the note for ${c.what}` });
        await pressUntil(page, 'Enter', /Screen: speed$/, `the game playing on after ${c.what}`);
        check(page.qhLog.lines.filter((l) => /Note shown:/.test(l)).length === 1, `${c.what}: the note shown more than once`);
        check(page.qhLog.problems.length === 0, `${c.what}: ${page.qhLog.problems}`);
        last = page;
      }
      return last;
    }),
  },
];

module.exports = { CASES };
