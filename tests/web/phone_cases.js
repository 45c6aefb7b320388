// Phone cases of the browser test: phone-shaped pages with touch only, the
// portrait layout read back, the page's own messages (loading bar, no
// WebGL, lost graphics, the game closed) and what a phone reads from the
// site (manifest, icon).
'use strict';
const { launch, openPage, mark, waitLog, readPixels, STEP_MS } = require('./browser');

function check(ok, what) {
  if (!ok) throw new Error(what);
}

const nextFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// A phone: a touch screen of w x h CSS pixels at the given pixel ratio,
// opened on the page (which fills it) and waited on until the title.
async function openPhone(t, { width = 390, height = 844, dpr = 3, query = '' } = {}) {
  const page = await openPage(t.browser, { width, height });
  await page.setViewport({ width, height, deviceScaleFactor: dpr, isMobile: true, hasTouch: true });
  await page.goto(`${t.url}/index.html?${query}`);
  await waitLog(page, /^\s*\d+> Screen: title$/, { timeout: STEP_MS, step: 'the title screen on the phone' });
  return page;
}

// The game's virtual screen on the canvas: units across (800, or 512 when
// taller than wide), CSS pixels per unit, and the trimmed edges of very
// tall or very wide views, as the renderer derives them.
async function view(page) {
  const r = await page.$eval('#canvas', (c) => {
    const b = c.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height, buffer: [c.width, c.height] };
  });
  const units = r.height > r.width ? 512 : 800;
  const perUnit = r.width / units;
  let w = units, h = r.height / perUnit, dx = 0, dy = 0;
  if (h > 2 * w) { h -= 32; dy = 32; }
  if (w > 2 * h) { w -= 32; dx = 32; }
  // Page point of virtual point (x, y).
  const at = (x, y) => ({ x: r.left + (x + dx) * perUnit, y: r.top + (y + dy) * perUnit });
  // Canvas buffer pixel of virtual point (x, y).
  const pixel = (x, y) => {
    const k = r.buffer[0] / r.width;
    return [Math.round((x + dx) * perUnit * k), Math.round((y + dy) * perUnit * k)];
  };
  return { w, h, dx, dy, perUnit, at, pixel, css: r };
}

// Touch through the browser's own touch events, several fingers at once.
// hold() puts exactly the given fingers on the screen: new ones touch,
// missing ones lift, moved ones slide.
function fingers(page) {
  let cdp = null;
  let now = [];
  const send = async (type, points) => {
    if (!cdp) cdp = await page.createCDPSession();
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id })) });
  };
  return {
    async hold(points) {
      const stay = now.filter((p) => points.some((q) => q.id === p.id));
      if (stay.length < now.length) await send('touchEnd', stay);
      const moved = points.filter((q) => stay.some((p) => p.id === q.id && (p.x !== q.x || p.y !== q.y)));
      if (moved.length) await send('touchMove', stay.map((p) => points.find((q) => q.id === p.id)));
      if (points.length > stay.length) await send('touchStart', points);
      now = points.slice();
    },
    async lift() {
      if (now.length) await send('touchEnd', []);
      now = [];
    },
  };
}

// Taps a point until the log shows re: a tap between two polls of a busy
// page can read as nothing, so it is made again with a longer hold.
async function tapUntil(page, point, re, step) {
  const f = fingers(page);
  const at = mark(page);
  for (let attempt = 1; attempt <= 6; attempt++) {
    await f.hold([{ ...point, id: 1 }]);
    try {
      await waitLog(page, re, { from: at, timeout: 300 * attempt, step });
    } catch (e) {
      // held long enough for a poll: lift and look again
    }
    await f.lift();
    try {
      return await waitLog(page, re, { from: at, timeout: attempt === 6 ? STEP_MS : 3000, step });
    } catch (e) {
      if (attempt === 6) throw e;
    }
  }
  return null;
}

// From the title to a round by touch: the start button, then the speed
// list's selected entry (it sits on the list's base line).
async function startRoundByTouch(page) {
  let v = await view(page);
  await tapUntil(page, v.at(v.w / 2, v.h - 96), /Screen: speed$/, 'the speed menu after a tap on start');
  v = await view(page);
  const portrait = v.h > v.w;
  const entry = portrait ? v.at(164, v.h - 180) : v.at(228, v.h - 128);
  await tapUntil(page, entry, /Screen: round$/, 'a round after a tap on the selected speed');
}

// Reads the title's logo back: along three rows through its letters, the
// first and last columns of logo green. The logo is as wide as the view
// allows (16 units clear at each side) or as tall as the menu below it
// allows; its letters fill columns 40..980 of its 1024-pixel cell.
async function logoSpan(page, v) {
  let a = (v.w - 32) / 1024;
  if (a * 512 > v.h - 196) a = (v.h - 196) / 512;
  const want = [v.w / 2 + (40 - 512) * a, v.w / 2 + (980 - 512) * a];
  const buffer = v.css.buffer;
  const points = [];
  const rows = [450, 505, 560].map((r) => v.pixel(0, 16 + a * (256 + r - 512))[1]);
  for (const y of rows) for (let x = 0; x < buffer[0]; x += 2) points.push([x, y]);
  const px = await readPixels(page, points);
  let first = Infinity, last = -Infinity;
  px.forEach(([r, g, b], i) => {
    if (g > r + 20 && g > b + 10) {
      first = Math.min(first, points[i][0]);
      last = Math.max(last, points[i][0]);
    }
  });
  const unit = buffer[0] / (v.w + v.dx);   // buffer pixels per unit
  return { want, got: [first / unit - v.dx, last / unit - v.dx], units: v.w };
}

// The logo lies inside the view, within 4% of where the layout puts it.
async function checkLogo(page, what) {
  const deadline = Date.now() + STEP_MS;
  for (;;) {
    const v = await view(page);
    const s = await logoSpan(page, v);
    const tol = 0.04 * (s.want[1] - s.want[0]);
    const fits = s.got[0] >= 2 && s.got[1] <= s.units - 2;
    if (fits && Math.abs(s.got[0] - s.want[0]) <= tol && Math.abs(s.got[1] - s.want[1]) <= tol) return s;
    check(Date.now() < deadline, `${what}: the logo spans ${s.got.map(Math.round)} of ${Math.round(s.units)} units, ` +
      `want ${s.want.map(Math.round)} (a view of ${Math.round(v.w)} x ${Math.round(v.h)})`);
    await nextFrame(page);
  }
}

const CASES = [
  {
    // A touch-only player on a phone held upright plays rounds to game
    // over: a thumb held low at either side walks, the other thumb on the
    // middle button hops (both at once), the frog catches something and
    // the round ends on the gate it walks into.
    name: 'phone_touch_round_to_game_over',
    async run(t) {
      const page = await openPhone(t, { width: 390, height: 844, dpr: 1, query: 'QH_PLAYER_LOG=1&QH_INPUT_LOG=1&QH_FPS_LOG=1' });
      const f = fingers(page);
      let score = 0, lastEnd = 0;
      for (let round = 1; round <= 4 && score === 0; round++) {
        if (round === 1) {
          await startRoundByTouch(page);
        } else {
          await waitLog(page, /Screen: speed$/, { from: lastEnd, timeout: STEP_MS, step: 'the speed menu after a round' });
          const v = await view(page);
          await tapUntil(page, v.h > v.w ? v.at(164, v.h - 180) : v.at(228, v.h - 128), /Screen: round$/, `round ${round} after a tap on the speed`);
        }
        const v = await view(page);
        const low = v.h - Math.min(v.h * 0.3, v.w * 0.45) / 2;
        const left = { ...v.at(v.w * 0.15, low), id: 1 }, right = { ...v.at(v.w * 0.85, low), id: 1 };
        const hop = { ...v.at(v.w * 0.5, low), id: 2 };
        const start = mark(page);
        // Walk right and left, hopping all the while, until something is
        // caught (or the frog is struck), then into the left gate.
        const over = waitLog(page, /Round over: speed \d+, score (\d+)/, { from: start, timeout: 3 * STEP_MS, step: `round ${round} over` });
        let done = false;
        over.then(() => { done = true; }, () => { done = true; });
        const caught = () => page.qhLog.lines.slice(start).some((l) => /Player: \d+ points/.test(l));
        for (let leg = 0; leg < 12 && !done && !caught(); leg++) {
          const walk = leg % 2 ? left : right;
          await f.hold([walk, hop]);
          // Two steps of the walk (96 units), or the round over.
          const walked = waitLog(page, /Player: x \d+/, { from: mark(page), timeout: 20000, step: 'the frog walking' })
            .then((m) => waitLog(page, /Player: x \d+/, { from: m.index + 1, timeout: 20000, step: 'the frog walking on' }));
          await Promise.race([walked, over]).catch(() => {});
        }
        if (!done) await f.hold([left, hop]);
        const end = await over;
        await f.lift();
        lastEnd = end.index;
        score = parseInt(end.match[1], 10);
        const lines = page.qhLog.lines.slice(start, end.index);
        check(lines.some((l) => /Input: touch (left|right) down/.test(l)) && lines.some((l) => /Input: touch hop down/.test(l)),
          `round ${round}: the touch controls never read as held:\n  ${lines.filter((l) => /Input:/.test(l)).slice(-10).join('\n  ')}`);
        const xs = lines.map((l) => /Player: x (\d+)/.exec(l)).filter(Boolean).map((m) => +m[1]);
        check(xs.length >= 2 && Math.max(...xs) - Math.min(...xs) >= 96, `round ${round}: the frog hardly moved (x ${xs.join(', ')})`);
        check(lines.some((l) => /Player: hop at/.test(l)), `round ${round}: the frog never hopped`);
      }
      check(score > 0, 'four touch-only rounds scored nothing');
      return page;
    },
  },
  {
    // Phones upright and on their side, at pixel ratios 1 to 3, and one
    // turned both ways: the title's logo is drawn whole, inside the view,
    // at the size the layout gives it (a picture loaded in portrait used to
    // come out 1.5625 times too wide, cut at both sides).
    name: 'phone_portrait_layout_read_back',
    async run(t) {
      let page = null;
      for (const [w, h, dpr] of [[360, 740, 1], [844, 390, 2], [390, 844, 3]]) {
        if (page) await page.close();
        page = await openPhone(t, { width: w, height: h, dpr });
        await checkLogo(page, `${w} x ${h} at ${dpr}x`);
      }
      for (const [w, h] of [[844, 390], [390, 844]]) {
        await page.setViewport({ width: w, height: h, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
        await checkLogo(page, `turned to ${w} x ${h}`);
      }
      return page;
    },
  },
  {
    // On a slow link (1 Mbit/s) the page is never blank: the bar shows the
    // download, then the start-up, and goes only once the title is drawn.
    name: 'loading_bar_until_title',
    async run(t) {
      const page = await openPage(t.browser, { width: 390, height: 844 });
      await page.evaluateOnNewDocument(() => {
        window.qhSeen = { statuses: [], hiddenBeforeTitle: 0, titleAt: 0, hiddenAt: 0, samples: 0 };
        const log = console.log.bind(console);
        console.log = (...a) => {
          if (!window.qhSeen.titleAt && /Screen: title$/.test(String(a[0]))) window.qhSeen.titleAt = performance.now();
          log(...a);
        };
        const sample = () => {
          const l = document.getElementById('loading');
          if (l) {
            const seen = window.qhSeen;
            seen.samples++;
            const shown = getComputedStyle(l).display !== 'none';
            const text = document.getElementById('status').textContent;
            if (!seen.statuses.includes(text)) seen.statuses.push(text);
            if (!shown && !seen.titleAt) seen.hiddenBeforeTitle++;
            if (!shown && seen.titleAt && !seen.hiddenAt) seen.hiddenAt = performance.now();
          }
          if (!window.qhSeen.hiddenAt) requestAnimationFrame(sample);
        };
        document.addEventListener('DOMContentLoaded', sample);
      });
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 40, downloadThroughput: 1e6 / 8, uploadThroughput: 1e6 / 8 });
      await page.goto(`${t.url}/index.html`);
      await waitLog(page, /Screen: title$/, { timeout: 2 * STEP_MS, step: 'the title over a 1 Mbit/s link' });
      await waitLog(page, /Page: title shown, loading bar hidden/, { timeout: STEP_MS, step: 'the bar going with the title' });
      const deadline = Date.now() + STEP_MS;
      let seen;
      while (!(seen = await page.evaluate(() => window.qhSeen)).hiddenAt) {
        check(Date.now() < deadline, 'the loading bar never went after the title');
        await nextFrame(page);
      }
      check(seen.hiddenBeforeTitle === 0, `the loading bar was gone in ${seen.hiddenBeforeTitle} of ${seen.samples} frames before the title`);
      check(seen.statuses.some((x) => /^Downloading… \d+%$/.test(x)), `no download progress shown: ${seen.statuses}`);
      check(seen.statuses.includes('Starting…'), `no start-up shown after the download: ${seen.statuses}`);
      check(seen.hiddenAt >= seen.titleAt, 'the bar went before the title');
      return page;
    },
  },
  {
    // A browser without WebGL: the page says so in words, offers to try
    // again, and the game is not started.
    name: 'no_webgl_message',
    async run(t) {
      const page = await openPage(t.browser, { width: 390, height: 844 });
      await page.evaluateOnNewDocument(() => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return /webgl/.test(kind) ? null : get.call(this, kind, ...rest);
        };
      });
      await page.goto(`${t.url}/index.html`);
      await waitLog(page, /Page: no WebGL, the game was not started/, { timeout: STEP_MS, step: 'the page noticing there is no WebGL' });
      const shown = await page.evaluate(() => {
        const l = document.getElementById('loading'), b = document.getElementById('again');
        const r = l.getBoundingClientRect();
        return { text: document.getElementById('status').textContent, visible: getComputedStyle(l).display !== 'none',
          inside: r.left >= 0 && r.right <= innerWidth && r.top >= 0 && r.bottom <= innerHeight,
          button: getComputedStyle(b).display !== 'none' && b.textContent };
      });
      check(shown.visible && shown.inside, `the message is not on screen: ${JSON.stringify(shown)}`);
      check(/needs WebGL/.test(shown.text), `the message does not say what is missing: ${shown.text}`);
      check(shown.button === 'Try again', `no way to try again: ${shown.button}`);
      check(!page.qhLog.lines.some((l) => /Screen: /.test(l)), 'the game started without WebGL');
      return page;
    },
  },
  {
    // The graphics taken away in the middle of the title: the page says
    // so, and when they come back the game draws its title again.
    name: 'lost_graphics_come_back',
    async run(t) {
      const page = await openPhone(t, { width: 390, height: 844, dpr: 1 });
      let at = mark(page);
      await page.evaluate(() => {
        window.qhLose = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
        window.qhLose.loseContext();
      });
      await waitLog(page, /Renderer: graphics context lost/, { from: at, timeout: STEP_MS, step: 'the game hearing the graphics are lost' });
      const during = await page.evaluate(() => ({ text: document.getElementById('status').textContent,
        visible: getComputedStyle(document.getElementById('loading')).display !== 'none' }));
      check(during.visible && /graphics were lost/.test(during.text), `no word while the graphics are lost: ${JSON.stringify(during)}`);
      at = mark(page);
      await page.evaluate(() => window.qhLose.restoreContext());
      await waitLog(page, /Renderer: graphics context back/, { from: at, timeout: STEP_MS, step: 'the graphics coming back' });
      await checkLogo(page, 'the title after the graphics came back');
      const after = await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display);
      check(after === 'none', 'the lost-graphics message stayed');
      // The browser's own notes about calls on the lost context are expected.
      page.qhLog.problems = page.qhLog.problems.filter((p) => !/CONTEXT_LOST_WEBGL|WebGL context was lost|lose_context/i.test(p));
      return page;
    },
  },
  {
    // Quitting on the title (Escape) leaves no dead frame: the page offers
    // to play again, and that starts the game anew.
    name: 'quit_offers_play_again',
    async run(t) {
      const page = await openPage(t.browser);
      await page.goto(`${t.url}/index.html?size=800x600`);
      await waitLog(page, /Screen: title$/, { timeout: STEP_MS, step: 'the title screen' });
      await waitLog(page, /Back keys ready/, { timeout: STEP_MS, step: 'the title taking back keys' });
      await page.focus('#canvas');
      await page.keyboard.down('Escape');
      const closed = await waitLog(page, /Closing OpenGL Window/, { timeout: STEP_MS, step: 'the game closing after Escape' });
      await page.keyboard.up('Escape');
      await page.waitForFunction(() => getComputedStyle(document.getElementById('again')).display !== 'none', { timeout: STEP_MS });
      const text = await page.$eval('#status', (e) => e.textContent);
      check(/closed/.test(text), `the page does not say the game closed: ${text}`);
      await Promise.all([page.waitForNavigation({ timeout: STEP_MS }), page.click('#again')]);
      await waitLog(page, /Screen: title$/, { from: closed.index + 1, timeout: STEP_MS, step: 'the title again after Play again' });
      return page;
    },
  },
  {
    // What a phone reads to put the game on its home screen: the manifest
    // (full screen, the game's name) and its icons, real PNGs of the sizes
    // it names.
    name: 'manifest_and_icons',
    async run(t) {
      const page = await openPage(t.browser);
      await page.goto(`${t.url}/index.html?size=800x600`);
      await waitLog(page, /Screen: title$/, { timeout: STEP_MS, step: 'the title screen' });
      const found = await page.evaluate(async () => {
        const link = document.querySelector('link[rel=manifest]');
        const url = new URL(link.getAttribute('href'), location.href);
        const m = await (await fetch(url)).json();
        const icons = [];
        for (const i of m.icons) {
          const r = await fetch(new URL(i.src, url));
          const bytes = new Uint8Array(await r.arrayBuffer());
          const dv = new DataView(bytes.buffer);
          icons.push({ sizes: i.sizes, type: r.headers.get('content-type'), png: String.fromCharCode(...bytes.slice(1, 4)),
            w: dv.getUint32(16), h: dv.getUint32(20) });
        }
        return { m, icons };
      });
      check(found.m.name === 'Quillhop' && found.m.display === 'fullscreen', `manifest: ${JSON.stringify(found.m)}`);
      check(found.icons.length >= 2, 'fewer than two icons');
      for (const i of found.icons) {
        check(i.png === 'PNG' && `${i.w}x${i.h}` === i.sizes, `icon ${JSON.stringify(i)} is not the PNG it claims`);
      }
      check(found.icons.some((i) => i.w >= 192), 'no icon of 192 pixels or more for a home screen');
      return page;
    },
  },
  {
    // A standard-layout gamepad on the page: Start on the title opens the
    // speed menu and starts a round; in the round Back pauses, Back again
    // resumes, and that same press held on does not pause again.
    name: 'gamepad_start_and_back',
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
      const set = (i, down) => page.evaluate((b, d) => Object.assign(window.qhPad.buttons[b], { pressed: d, value: d ? 1 : 0 }), i, down);
      // Holds button i until re matches (a press between two polls of a busy
      // page can be missed: it is made again).
      const pressUntil = async (i, re, step) => {
        const at = mark(page);
        for (let attempt = 1; ; attempt++) {
          await set(i, true);
          try {
            return await waitLog(page, re, { from: at, timeout: attempt === 6 ? STEP_MS : 3000, step });
          } catch (e) {
            if (attempt === 6) throw e;
          } finally {
            await set(i, false);
            await nextFrame(page);
          }
        }
      };
      const START = 9, BACK = 8;
      await pressUntil(START, /Screen: speed$/, 'the speed menu after Start on the title');
      const round = await pressUntil(START, /Screen: round$/, 'a round after Start on the speed menu');
      await waitLog(page, /Back keys ready/, { from: round.index, timeout: STEP_MS, step: 'the round taking back keys' });
      const pause = await pressUntil(BACK, /Screen: pause$/, 'the pause menu after Back');
      await waitLog(page, /Back keys ready/, { from: pause.index, timeout: STEP_MS, step: 'the pause menu taking back keys' });
      const at = mark(page);
      await set(BACK, true);
      await waitLog(page, /Screen: round$/, { from: at, timeout: STEP_MS, step: 'the round again after Back on the pause menu' });
      for (let i = 0; i < 30; i++) await nextFrame(page);   // Back still held for 30 display frames
      await set(BACK, false);
      const paused = page.qhLog.lines.slice(at).filter((l) => /Screen: pause$/.test(l));
      check(paused.length === 0, 'the press of Back that resumed paused the round again');
      return page;
    },
  },
];

module.exports = { CASES, openPhone, view, fingers, tapUntil, startRoundByTouch };
