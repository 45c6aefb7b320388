// Web build against desktop build, side by side in one run: frames a
// second on the title and in a round at 800 x 600 (the game's own count,
// QH_FPS_LOG=1, and for the page also the browser's display frames), the
// time from opening the page to its first drawn title frame, and what the
// page downloads (raw and gzip). Figures, never a pass or fail.
//
//   node bench.js <desktop quillhop binary> <build-web folder> [seconds]
// Needs DISPLAY (an X server for the desktop game) and xdotool.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const browser = require('../../tests/web/browser');

const [, , GAME, WEB, SECS = '6'] = process.argv;
const SAMPLES = Math.max(2, parseInt(SECS, 10));
const STEP_MS = 120000;

const loadavg = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const median = (v) => {
  const s = v.slice().sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};

// Frame-rate lines after index from: skips the first (a partial second),
// then takes up to SAMPLES, stopping early at a line matching stop.
async function sampleRates(log, wait, from, stop) {
  const rates = [];
  let at = from, skipped = false;
  while (rates.length < SAMPLES) {
    const got = await wait(/Frame rate: ([\d.]+) frames a second|Screen: (\w+)$/, at);
    at = got.index + 1;
    if (got.match[2]) {
      if (stop.test(got.match[0])) break;
      continue;
    }
    if (!skipped) {
      skipped = true;
      continue;
    }
    rates.push(parseFloat(got.match[1]));
  }
  return rates;
}

// A log kept from a stream of lines, with waiting as in the browser test.
function lineLog() {
  const log = { lines: [], problems: [], waiters: [] };
  const page = { qhLog: log };
  return {
    page,
    add(text) {
      log.lines.push(text);
      for (const w of log.waiters.slice()) w();
    },
    wait: (re, from, step) => browser.waitLog(page, re, { from, timeout: STEP_MS, step: step || String(re) }),
  };
}

function xdo(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
}

async function desktop() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'qh-bench-home-'));
  const game = spawn(GAME, [], { env: { ...process.env, QH_FPS_LOG: '1', QUILLHOP_HOME: home }, stdio: ['ignore', 'pipe', 'inherit'] });
  const log = lineLog();
  let rest = '';
  game.stdout.on('data', (d) => {
    const parts = (rest + d).split('\n');
    rest = parts.pop();
    parts.forEach(log.add);
  });
  try {
    // The second window is the game's (the first, small one is gone).
    let at = (await log.wait(/Opened Window/, 0)).index + 1;
    await log.wait(/Opened Window/, at, 'the game window');
    at = (await log.wait(/Screen: title$/, 0, 'the title')).index;
    const title = await sampleRates(log, log.wait, at, /$^/);
    const ids = xdo('search', '--name', '^Quillhop$').split('\n');
    xdo('windowfocus', '--sync', ids[ids.length - 1]);
    for (const screen of ['speed', 'round']) {
      const from = log.page.qhLog.lines.length;
      for (let attempt = 1; ; attempt++) {
        xdo('keydown', 'Return', 'sleep', '0.1', 'keyup', 'Return');
        try {
          await browser.waitLog(log.page, new RegExp(`Screen: ${screen}$`), { from, timeout: 3000 });
          break;
        } catch (e) {
          if (attempt === 10) throw e;
        }
      }
    }
    at = log.page.qhLog.lines.length;
    const round = await sampleRates(log, log.wait, at, /Screen: over$/);
    return { title, round };
  } finally {
    game.kill('SIGTERM');
    await new Promise((r) => game.once('exit', r));
    fs.rmSync(home, { recursive: true, force: true });
  }
}

async function web() {
  const { url, server, stats } = await browser.serve(WEB, { gzip: true });
  const b = await browser.launch();
  try {
    const page = await browser.openPage(b);
    // When the title's first frame is shown: the display frame after the
    // one whose update logged the title.
    await page.evaluateOnNewDocument(() => {
      window.qhBench = { frames: 0, title: 0 };
      const log = console.log;
      console.log = function (text, ...more) {
        if (!window.qhBench.title && /Screen: title$/.test(String(text)))
          requestAnimationFrame(() => { window.qhBench.title = performance.now(); });
        return log.call(this, text, ...more);
      };
      const count = () => { window.qhBench.frames++; requestAnimationFrame(count); };
      requestAnimationFrame(count);
    });
    const wait = (re, from, step) => browser.waitLog(page, re, { from, timeout: STEP_MS, step: step || String(re) });
    await page.goto(`${url}/index.html?size=800x600&QH_FPS_LOG=1`);
    let at = (await wait(/Screen: title$/, 0, 'the title')).index;
    await page.waitForFunction(() => window.qhBench.title > 0);
    const firstTitleMs = await page.evaluate(() => window.qhBench.title);
    const downloaded = { gzip: stats.sent, raw: stats.requests.reduce((n, f) => n + fs.statSync(path.join(WEB, f.endsWith('/') ? f + 'index.html' : f)).size, 0), files: stats.requests.slice() };
    const browserFps = async (ms) => {
      const a = await page.evaluate(() => [window.qhBench.frames, performance.now()]);
      await page.waitForFunction((n0, t0, wait) => performance.now() - t0 >= wait, { polling: 100 }, a[0], a[1], ms);
      const z = await page.evaluate(() => [window.qhBench.frames, performance.now()]);
      return (z[0] - a[0]) * 1000 / (z[1] - a[1]);
    };
    // Time the page's main thread spends in each loop pass (update, render
    // and the WebGL calls it queues), through the loop's own hooks.
    const startPassTiming = () => page.evaluate(() => {
      window.qhPass = { n: 0, ms: 0 };
      let t0 = 0;
      Module.preMainLoop = () => { t0 = performance.now(); };
      Module.postMainLoop = () => { window.qhPass.n++; window.qhPass.ms += performance.now() - t0; };
    });
    const passMs = () => page.evaluate(() => window.qhPass.ms / Math.max(1, window.qhPass.n));
    await startPassTiming();
    const title = await sampleRates({}, wait, at, /$^/);
    const titlePass = await passMs();
    const titleDisplay = await browserFps(2000);
    await page.focus('#canvas');
    for (const screen of ['speed', 'round']) {
      const from = page.qhLog.lines.length;
      for (let attempt = 1; ; attempt++) {
        await page.keyboard.down('Enter');
        await new Promise((r) => setTimeout(r, 100));   // a held key, as a player's press
        await page.keyboard.up('Enter');
        try {
          await browser.waitLog(page, new RegExp(`Screen: ${screen}$`), { from, timeout: 3000 });
          break;
        } catch (e) {
          if (attempt === 10) throw e;
        }
      }
    }
    at = page.qhLog.lines.length;
    await startPassTiming();
    const roundDisplay = browserFps(2000);
    const round = await sampleRates({}, wait, at, /Screen: over$/);
    const roundPass = await passMs();
    return { title, round, titleDisplay, titlePass, roundPass, roundDisplay: await roundDisplay, firstTitleMs, downloaded, problems: page.qhLog.problems };
  } finally {
    await b.close();
    server.close();
  }
}

(async () => {
  const startLoad = loadavg();
  const d = await desktop();
  const w = await web();
  const fmt = (v) => `${median(v).toFixed(1)} (${v.map((x) => x.toFixed(0)).join(' ')})`;
  const pct = (a, b) => `${(100 * median(a) / median(b)).toFixed(0)} %`;
  console.log(`Web build against desktop build at 800 x 600, ${SAMPLES} one-second samples each (median, samples)`);
  console.log(`  title: desktop ${fmt(d.title)} fps, web ${fmt(w.title)} fps = ${pct(w.title, d.title)} of desktop (browser display frames ${w.titleDisplay.toFixed(1)} a second, page main thread ${w.titlePass.toFixed(1)} ms a pass)`);
  console.log(`  round: desktop ${fmt(d.round)} fps, web ${fmt(w.round)} fps = ${pct(w.round, d.round)} of desktop (browser display frames ${w.roundDisplay.toFixed(1)} a second, page main thread ${w.roundPass.toFixed(1)} ms a pass)`);
  console.log(`  first title frame: ${(w.firstTitleMs / 1000).toFixed(2)} s after opening the page from 127.0.0.1 (goal 3 s)`);
  console.log(`  downloaded: ${(w.downloaded.raw / 1e6).toFixed(2)} MB raw, ${(w.downloaded.gzip / 1e6).toFixed(2)} MB gzip (goal 4 MB) in ${w.downloaded.files.join(' ')}`);
  if (w.problems.length) console.log(`  page problems: ${w.problems.join('; ')}`);
  console.log(`  load average: ${startLoad} before, ${loadavg()} after`);
  process.exit(0);
})().catch((e) => {
  console.error(`bench failed: ${e.stack || e}`);
  process.exit(1);
});
