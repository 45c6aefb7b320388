// Browser cases of replays: rounds played with key presses in the page are
// kept in the page's storage as Replays/Last_<S>.qhr, and the desktop
// verifier gives each the score and tick count the page logged for it.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { openPage, mark, waitLog, pressUntil, STEP_MS } = require('./browser');

const SOURCE = path.resolve(__dirname, '../..');
const VERIFIER = process.env.QH_REPLAY_VERIFIER || path.join(SOURCE, 'build/tools/quillhop-replay');
const FOLDER = '/quillhop';

function check(ok, what) {
  if (!ok) throw new Error(what);
}

// The stored bytes of one file of the player's folder (null when absent).
function storedBytes(page, file) {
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
        resolve(e && e.contents ? Array.from(e.contents) : null);
      };
      get.onerror = () => { db.close(); reject(new Error(`reading ${key}`)); };
    };
  }), FOLDER, `${FOLDER}/${file}`);
}

// The claimed score and ticks of a replay file's header.
function claims(bytes) {
  const b = Buffer.from(bytes);
  return { score: b.readUInt32LE(32), ticks: b.readUInt32LE(36) };
}

const CASES = [
  {
    name: 'replay_verified',
    async run(t) {
      check(fs.existsSync(VERIFIER), `no verifier at ${VERIFIER} (build the desktop tree, or set QH_REPLAY_VERIFIER)`);
      const page = await openPage(t.browser);
      await page.goto(`${t.url}/index.html?size=800x600`);
      await waitLog(page, /^\s*\d+> Screen: title$/, { timeout: STEP_MS, step: 'the title screen after loading' });
      await page.focus('#canvas');
      await pressUntil(page, 'Enter', /Screen: speed$/, 'the speed menu after Enter on the title');
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qh-replay-'));
      try {
        for (let round = 1; round <= 2; round++) {
          const at = mark(page);
          await pressUntil(page, 'Enter', /Screen: (round|over)$/, `round ${round} after Enter on the speed menu`);
          const kb = page.keyboard;
          for (const [key, ms] of [['ArrowRight', 400], ['Space', 200], ['ArrowLeft', 300], ['Space', 300]]) {
            await kb.down(key);
            await new Promise((r) => setTimeout(r, ms));   // how long the key is held
            await kb.up(key);
          }
          await kb.down('ArrowLeft');
          await kb.down('Space');
          const over = await waitLog(page, /Round over: speed (\d), score (\d+), ticks (\d+)$/,
            { from: at, timeout: 2 * STEP_MS, step: `the end of round ${round}` });
          await kb.up('Space');
          await kb.up('ArrowLeft');
          const [speed, score, ticks] = over.match.slice(1).map(Number);
          const name = `Replays/Last_${speed}.qhr`;
          await waitLog(page, new RegExp(`Replay: \\[${name.replace('.', '\\.')}\\] kept`),
            { from: at, timeout: STEP_MS, step: `round ${round}'s replay kept` });
          await waitLog(page, /Screen: speed$/, { from: at, timeout: STEP_MS, step: `the speed menu after round ${round}` });
          // The page copies its folder to IndexedDB after the save.
          let bytes = null;
          const deadline = Date.now() + STEP_MS;
          for (;;) {
            bytes = await storedBytes(page, name);
            if (bytes && bytes.length >= 44) {
              const c = claims(bytes);
              if (c.score === score && c.ticks === ticks) break;
            }
            check(Date.now() < deadline, `IndexedDB never held round ${round}'s replay ${name}`);
            await new Promise((r) => setTimeout(r, 100));   // polling the page's storage
          }
          const file = path.join(dir, `web_round_${round}.qhr`);
          fs.writeFileSync(file, Buffer.from(bytes));
          let out;
          try {
            out = execFileSync(VERIFIER, ['verify', file], { encoding: 'utf8', timeout: 120000 });
          } catch (e) {
            throw new Error(`the verifier refused round ${round}: ${e.stderr || e.message}`);
          }
          const m = /^score (\d+) ticks (\d+)\nspeed (\d) /.exec(out);
          check(m, `the verifier printed ${JSON.stringify(out)}`);
          console.log(`  round ${round}: page speed ${speed} score ${score} ticks ${ticks}; verifier ${m.slice(1).join(' ')}`);
          check(Number(m[1]) === score && Number(m[2]) === ticks && Number(m[3]) === speed,
            `round ${round}: the verifier gives score ${m[1]} ticks ${m[2]} speed ${m[3]}, the page logged score ${score} ticks ${ticks} speed ${speed}`);
        }
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
      return page;
    },
  },
];

module.exports = { CASES };
