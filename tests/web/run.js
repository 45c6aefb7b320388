// The browser test: serves build-web on 127.0.0.1 and plays the page in
// Debian's headless chromium. Each case is one entry of CASES and gets a
// fresh page; after every case the page must have shown no console error
// or warning, no page error and no failed request.
//
//   node run.js [build-web folder] [case name ...]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, launch, openPage, mark, waitLog, readPixels, pressUntil } = require('./browser');

const ROOT = path.resolve(process.argv[2] || path.join(__dirname, '../../build-web'));
const ONLY = process.argv.slice(3);
const STEP_MS = 90000;   // one step on a loaded machine (software WebGL)

function check(ok, what) {
  if (!ok) throw new Error(what);
}

// Opens the game at 800 x 600 and waits for its title screen.
async function openGame(t, { touch = false, query = '' } = {}) {
  const page = await openPage(t.browser);
  if (touch) await page.setViewport({ width: 800, height: 640, hasTouch: true });
  await page.goto(`${t.url}/index.html?size=800x600${query}`);
  await waitLog(page, /^\s*\d+> Screen: title$/, { timeout: STEP_MS, step: 'the title screen after loading' });
  await page.focus('#canvas');
  return page;
}

// Where a point of the 800 x 600 canvas is on the page.
async function onPage(page, x, y) {
  const r = await page.$eval('#canvas', (c) => { const b = c.getBoundingClientRect(); return [b.left, b.top]; });
  return [r[0] + x, r[1] + y];
}

const CASES = [
  {
    // The title's picture reaches the canvas: the big start button is
    // green, and the frame is a picture, not a fill.
    name: 'title_drawn',
    async run(t) {
      const page = await openGame(t);
      const grid = [];
      for (let y = 20; y < 600; y += 40) for (let x = 20; x < 800; x += 40) grid.push([x, y]);
      let px = null;
      const deadline = Date.now() + STEP_MS;
      for (;;) {
        px = await readPixels(page, [[400, 500], ...grid]);
        const [r, g, b] = px[0];
        const colours = new Set(px.slice(1).map((p) => p.slice(0, 3).join(','))).size;
        if (g > 120 && g > r + 40 && g > b + 40 && colours > 40) break;
        check(Date.now() < deadline, `the title was never drawn: start button ${px[0]}, ${colours} colours in the grid`);
      }
      return page;
    },
  },
  {
    // Without a fixed size the canvas fills the window above the controls
    // line, and its drawing buffer follows its size on the page pixel for
    // pixel (the browser never scales the picture), also after a resize.
    name: 'canvas_fills_window',
    async run(t) {
      const page = await openPage(t.browser, { width: 1000, height: 700 });
      await page.goto(`${t.url}/index.html`);
      await waitLog(page, /Screen: title$/, { timeout: STEP_MS, step: 'the title screen after loading' });
      const sizes = () => page.evaluate(() => {
        const c = document.getElementById('canvas');
        const r = c.getBoundingClientRect();
        return { css: [r.width, r.height], buffer: [c.width, c.height], controls: document.getElementById('controls').getBoundingClientRect().height };
      });
      for (const [w, h] of [[1000, 700], [640, 900]]) {
        await page.setViewport({ width: w, height: h });
        const deadline = Date.now() + STEP_MS;
        let s;
        for (;;) {
          s = await sizes();
          const fills = s.css[0] === w && Math.abs(s.css[1] + s.controls - h) <= 1;
          if (fills && s.buffer[0] === Math.round(s.css[0]) && s.buffer[1] === Math.round(s.css[1])) break;
          check(Date.now() < deadline, `at ${w} x ${h}: canvas ${s.css} on the page, buffer ${s.buffer}, controls ${s.controls} high`);
          await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
        }
      }
      return page;
    },
  },
  {
    // Arrows, Space and Backspace are the game's while the canvas has the
    // focus, and the page's (scrolling, going back) when it has not.
    name: 'keys_stay_on_canvas',
    async run(t) {
      const page = await openGame(t);
      await page.evaluate(() => {
        window.qhKeys = [];
        window.addEventListener('keydown', (e) => window.qhKeys.push(`${e.code}:${e.defaultPrevented}`));
      });
      await page.focus('#full');
      await page.keyboard.press('ArrowDown');
      await page.focus('#canvas');
      for (const k of ['ArrowDown', 'Space', 'Backspace']) await page.keyboard.press(k, { delay: 20 });
      const seen = await page.evaluate(() => window.qhKeys);
      const want = ['ArrowDown:false', 'ArrowDown:true', 'Space:true', 'Backspace:true'];
      check(JSON.stringify(seen) === JSON.stringify(want), `page defaults: got ${seen}, want ${want}`);
      return page;
    },
  },
  {
    // Keys alone: title -> speed menu -> a round, then walk into the left
    // gate hopping until the round is over and the game is back on the
    // speed menu. The audio starts with the first key press, not before.
    name: 'keys_play_round_to_game_over',
    async run(t) {
      const page = await openGame(t);
      check(!page.qhLog.lines.some((l) => /Audio Engaged/.test(l)), 'the audio started before any key was pressed');
      const kb = page.keyboard;
      await pressUntil(page, 'Enter', /Screen: speed$/, 'the speed menu after Enter on the title');
      await waitLog(page, /OpenAL Audio Engaged!/, { timeout: STEP_MS, step: 'the audio starting at the first key press' });
      await pressUntil(page, 'Enter', /Screen: round$/, 'a round after Enter on the speed menu');
      const at = mark(page);
      await kb.down('ArrowLeft');
      await kb.down('Space');
      await waitLog(page, /Screen: over$/, { from: at, timeout: 2 * STEP_MS, step: 'game over after walking into the left gate' });
      await waitLog(page, /Screen: speed$/, { from: at, timeout: STEP_MS, step: 'the speed menu after the end-of-play caption' });
      await kb.up('Space');
      await kb.up('ArrowLeft');
      return page;
    },
  },
  {
    // Options -> Help -> How to Play in the page, landscape and portrait,
    // and Escape back to Options.
    name: 'how_to_play',
    async run(t) {
      let page = null;
      for (const size of ['800x600', '536x952']) {
        if (page) await page.close();
        page = await openPage(t.browser);
        await page.goto(`${t.url}/index.html?size=${size}`);
        await waitLog(page, /^\s*\d+> Screen: title$/, { timeout: STEP_MS, step: `the title screen (${size})` });
        await page.focus('#canvas');
        await pressUntil(page, 'ArrowRight', /Choice: title 1$/, `options highlighted (${size})`);
        await pressUntil(page, 'Enter', /Screen: options$/, `the options screen (${size})`);
        // The page leaves out Fullscreen and Render Size: How to Play is the
        // tenth entry.
        for (let n = 1; n <= 9; n++) {
          await pressUntil(page, 'ArrowDown', new RegExp(`Choice: options ${n}$`), `option entry ${n} (${size})`);
        }
        const shown = await pressUntil(page, 'Enter', /Screen: howto$/, `How to Play (${size})`);
        await waitLog(page, /Back keys ready$/, { from: shown.index, timeout: STEP_MS, step: `How to Play settled (${size})` });
        await pressUntil(page, 'Escape', /Screen: options$/, `back to options from How to Play (${size})`);
      }
      return page;
    },
  },
  {
    // A finger on the title's start button opens the speed menu.
    name: 'tap_on_start',
    async run(t) {
      const page = await openGame(t, { touch: true });
      const [x, y] = await onPage(page, 400, 500);
      const at = mark(page);
      await page.touchscreen.tap(x, y);
      const first = await Promise.race([
        waitLog(page, /Screen: speed$/, { from: at, timeout: STEP_MS, step: 'the speed menu after a tap on start' }),
        waitLog(page, /Choice: /, { from: at, timeout: STEP_MS, step: 'the start button chosen by a tap' }),
      ]);
      if (!/speed/.test(first.match[0])) {
        const again = mark(page);
        await page.touchscreen.tap(x, y);
        await waitLog(page, /Screen: speed$/, { from: again, timeout: STEP_MS, step: 'the speed menu after a second tap on start' });
      }
      return page;
    },
  },
  {
    // With one finger resting on the water, a second finger on the start
    // button opens the speed menu: every finger is a pointer.
    name: 'second_finger_on_start',
    async run(t) {
      const page = await openGame(t, { touch: true });
      const [ax, ay] = await onPage(page, 400, 330);
      const [bx, by] = await onPage(page, 400, 500);
      const cdp = await page.createCDPSession();
      const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
      const a = { x: ax, y: ay, id: 1 }, b = { x: bx, y: by, id: 2 };
      const at = mark(page);
      await touch('touchStart', [a]);
      await waitLog(page, /OpenAL Audio Engaged!/, { from: at, timeout: STEP_MS, step: 'the first finger reaching the game' });
      for (let attempt = 1; ; attempt++) {
        const tap = mark(page);
        await touch('touchStart', [a, b]);
        try {
          await waitLog(page, /Screen: speed$|Choice: /, { from: tap, timeout: 4000, step: 'the second finger on start' });
        } catch (e) {
          if (attempt === 4) throw e;
        }
        await touch('touchEnd', [a]);
        try {
          await waitLog(page, /Screen: speed$/, { from: at, timeout: attempt === 4 ? STEP_MS : 1000, step: 'the speed menu after a second finger on start' });
          break;
        } catch (e) {
          if (attempt === 4) throw e;
        }
      }
      await touch('touchEnd', []);
      return page;
    },
  },
  {
    // A gamepad in the browser's standard layout: seen once at rest, then
    // its A button confirms the title's start.
    name: 'standard_gamepad_starts',
    async run(t) {
      const page = await openPage(t.browser);
      await page.evaluateOnNewDocument(() => {
        const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
        window.qhPad = { id: 'Test pad (standard)', index: 0, connected: true, mapping: 'standard', timestamp: 0,
          axes: [0, 0, 0, 0], buttons };
        navigator.getGamepads = () => [window.qhPad, null, null, null];
      });
      await page.goto(`${t.url}/index.html?size=800x600`);
      await waitLog(page, /Screen: title$/, { timeout: STEP_MS, step: 'the title screen after loading' });
      await waitLog(page, /Controller ID 'Test pad \(standard\)'/, { timeout: STEP_MS, step: 'the gamepad seen at rest' });
      const at = mark(page);
      for (let attempt = 1; ; attempt++) {
        await page.evaluate((down) => Object.assign(window.qhPad.buttons[0], { pressed: down, value: down ? 1 : 0 }), true);
        try {
          await waitLog(page, /Screen: speed$/, { from: at, timeout: attempt === 6 ? STEP_MS : 3000, step: 'the speed menu after A on the gamepad' });
          break;
        } catch (e) {
          if (attempt === 6) throw e;
        } finally {
          await page.evaluate(() => Object.assign(window.qhPad.buttons[0], { pressed: false, value: 0 }));
        }
        // Two display frames: the game's loop has polled the release.
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      }
      return page;
    },
  },
  {
    // Another window in front, or the tab hidden, freezes the game like an
    // unfocused desktop window: at most one frame each 150 ms; it plays on
    // when the page is in front again.
    name: 'page_out_of_front_pauses',
    async run(t) {
      const page = await openGame(t, { query: '&QH_FPS_LOG=1' });
      const rate = /Frame rate: ([\d.]+) frames a second/;
      const ways = [
        ['lost the focus', () => window.dispatchEvent(new FocusEvent('blur')), () => window.dispatchEvent(new FocusEvent('focus'))],
        ['hidden', () => {
          Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
          Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
          document.dispatchEvent(new Event('visibilitychange'));
        }, () => {
          delete document.hidden;
          delete document.visibilityState;
          document.dispatchEvent(new Event('visibilitychange'));
        }],
      ];
      for (const [what, away, back] of ways) {
        let at = mark(page);
        await page.evaluate(away);
        at = (await waitLog(page, new RegExp(`Page: ${what}$`), { from: at, timeout: STEP_MS, step: `the page ${what}` })).index;
        // The first count after the change still holds frames from before it.
        const first = await waitLog(page, rate, { from: at, timeout: STEP_MS, step: `a frame count after the page ${what}` });
        const paused = await waitLog(page, rate, { from: first.index + 1, timeout: STEP_MS, step: `a whole second with the page ${what}` });
        check(parseFloat(paused.match[1]) <= 7.5, `${paused.match[1]} frames a second with the page ${what}`);
        at = mark(page);
        await page.evaluate(back);
        at = (await waitLog(page, /Page: in front again$/, { from: at, timeout: STEP_MS, step: `the page back from ${what}` })).index;
        await waitLog(page, /Frame rate: ([89]|\d\d+)(\.\d)? frames/, { from: at, timeout: STEP_MS, step: `more than 7.5 frames a second back from ${what}` });
      }
      return page;
    },
  },
  {
    // F10 offers the finished frame as a PNG download of the canvas's size.
    name: 'f10_offers_png',
    async run(t) {
      const page = await openGame(t);
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qh-shots-'));
      try {
        const cdp = await page.createCDPSession();
        await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
        const at = mark(page);
        await page.keyboard.down('F10');
        const offered = await waitLog(page, /Screenshot offered: (Screenshot_\S+\.png)$/, { from: at, timeout: STEP_MS, step: 'a screenshot offered while F10 is held' });
        await page.keyboard.up('F10');
        const file = path.join(dir, offered.match[1]);
        const deadline = Date.now() + STEP_MS;
        while (!fs.existsSync(file)) {
          check(Date.now() < deadline, `the download ${offered.match[1]} never arrived in ${dir}: ${fs.readdirSync(dir)}`);
          await new Promise((r) => setTimeout(r, 100));   // polling the folder for the file
        }
        const png = fs.readFileSync(file);
        check(png.slice(1, 4).toString() === 'PNG', 'the download is not a PNG');
        const w = png.readUInt32BE(16), h = png.readUInt32BE(20);
        check(w === 800 && h === 600, `the PNG is ${w} x ${h}, not 800 x 600`);
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
      return page;
    },
  },
  // Saves that survive a reload, online tables, storage that fails.
  ...require('./saves_cases').CASES,
  // Rounds kept as replays and verified by the desktop verifier.
  ...require('./replay_cases').CASES,
  // Phones: touch-only rounds, portrait layout, the page's own messages.
  ...require('./phone_cases').CASES,
  // The framework's POST and whole-body GET through the browser's fetch.
  ...require('./net_cases').CASES,
];

async function main() {
  const { url, server } = await serve(ROOT);
  const browser = await launch();
  let passed = 0, failed = 0;
  try {
    for (const c of CASES) {
      if (ONLY.length && !ONLY.includes(c.name)) continue;
      const started = Date.now();
      let page = null;
      try {
        page = await c.run({ browser, url });
        const problems = page.qhLog.problems;
        check(problems.length === 0, `the page reported problems:\n  ${problems.join('\n  ')}`);
        passed++;
        console.log(`PASS ${c.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      } catch (e) {
        failed++;
        console.log(`FAIL ${c.name}: ${e.message}`);
      } finally {
        if (page && !page.isClosed()) await page.close();
        else if (!page) for (const p of (await browser.pages()).slice(1)) await p.close();
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 && passed > 0 ? 0 : 1);
}

main().catch((e) => {
  console.log(`FAIL harness: ${e.stack || e}`);
  process.exit(1);
});
