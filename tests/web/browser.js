// Shared pieces of the browser tests and the benchmark: a static server
// for build-web on 127.0.0.1, Debian's headless chromium, and a page whose
// console (where the game's log goes) can be waited on.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// Serves the files of root (no listing, nothing outside root). With gzip,
// answers that the browser accepts compressed are sent gzipped, as a static
// host would. Resolves to {url, server, sent} once listening; sent counts
// the bytes of every answer body.
function serve(root, { gzip = false } = {}) {
  const stats = { sent: 0, requests: [] };
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(req.url.split('?')[0]);
    const file = path.resolve(root, '.' + (rel.endsWith('/') ? rel + 'index.html' : rel));
    if (!file.startsWith(path.resolve(root) + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
      if (gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        body = zlib.gzipSync(body, { level: 9 });
        headers['Content-Encoding'] = 'gzip';
      }
      stats.sent += body.length;
      stats.requests.push(rel);
      res.writeHead(200, headers);
      res.end(body);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({ url: `http://127.0.0.1:${server.address().port}`, server, stats }));
  });
}

// Debian's chromium, headless with software WebGL, in a fresh profile, with
// every background connection off (the machine has no network).
async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qh-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.QH_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    protocolTimeout: 600000,
    args: [
      '--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-default-apps', '--disable-extensions', '--no-first-run', '--disable-quic',
      '--no-default-browser-check', '--mute-audio', `--user-data-dir=${profile}`, ...extraArgs,
    ],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page with its console kept: lines (every console text, in order),
// problems (console errors and warnings, page errors, failed requests).
async function openPage(browser, { width = 800, height = 640 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const log = { lines: [], problems: [], waiters: [] };
  const note = (text) => {
    log.lines.push(text);
    for (const w of log.waiters.slice()) w();
  };
  page.on('console', (m) => {
    const type = m.type();
    if (type === 'error' || type === 'warn' || type === 'warning') log.problems.push(`console ${type}: ${m.text()}`);
    note(m.text());
  });
  page.on('pageerror', (e) => log.problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => log.problems.push(`request failed: ${r.url()} ${r.failure() && r.failure().errorText}`));
  page.on('response', (r) => {
    if (r.status() >= 400) log.problems.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  page.qhLog = log;
  return page;
}

// Index of the next log line (for waiting on lines after a step).
function mark(page) {
  return page.qhLog.lines.length;
}

// Waits for a log line matching re at or after index from; the failure
// names the step that was waited for and the last lines seen.
function waitLog(page, re, { from = 0, timeout = 60000, step = String(re) } = {}) {
  const log = page.qhLog;
  return new Promise((resolve, reject) => {
    let timer = null;
    const check = () => {
      for (let i = from; i < log.lines.length; i++) {
        const m = re.exec(log.lines[i]);
        if (m) {
          clearTimeout(timer);
          log.waiters.splice(log.waiters.indexOf(check), 1);
          resolve({ index: i, match: m });
          return true;
        }
      }
      return false;
    };
    if (check()) return;
    log.waiters.push(check);
    timer = setTimeout(() => {
      log.waiters.splice(log.waiters.indexOf(check), 1);
      reject(new Error(`timed out after ${timeout / 1000} s waiting for ${step} (${re}); last lines:\n  ` +
        log.lines.slice(-12).join('\n  ')));
    }, timeout);
  });
}

// Reads canvas pixels right after the game's next frame (a display-frame
// callback queued behind the game's own, before the picture is cleared):
// an array of [r, g, b, a] for the given canvas points.
function readPixels(page, points) {
  return page.evaluate((pts) => new Promise((resolve) => {
    requestAnimationFrame(() => {
      const c = document.getElementById('canvas');
      const copy = document.createElement('canvas');
      copy.width = c.width;
      copy.height = c.height;
      const g = copy.getContext('2d', { willReadFrequently: true });
      g.drawImage(c, 0, 0);
      const all = g.getImageData(0, 0, c.width, c.height).data;
      resolve(pts.map(([x, y]) => Array.from(all.slice((y * c.width + x) * 4, (y * c.width + x) * 4 + 4))));
    });
  }), points);
}

// The longest wait for one step on a loaded machine (software WebGL).
const STEP_MS = 90000;

// Holds key until the log shows a line matching re, then lets go. A press
// the game does not answer (its last release fell between two polls, so
// its latch never opened) is released and made again, with a longer gap.
async function pressUntil(page, key, re, step) {
  const at = mark(page);
  for (let attempt = 1; attempt <= 8; attempt++) {
    await page.keyboard.down(key);
    try {
      return await waitLog(page, re, { from: at, timeout: attempt === 8 ? STEP_MS : 4000, step });
    } catch (e) {
      if (attempt === 8) throw e;
    } finally {
      await page.keyboard.up(key);
    }
    try {
      return await waitLog(page, re, { from: at, timeout: 200 * attempt, step });
    } catch (e) {
      // not yet: press again
    }
  }
  return null;
}

module.exports = { serve, launch, openPage, mark, waitLog, readPixels, pressUntil, STEP_MS };
