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
  return { w, h, perUnit, at, pixel, css: r };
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

const CASES = [
  {
    // A touch-only player on a phone held upright plays rounds to game
    // over: a thumb held low at either side walks, the other thumb on the
    // middle button hops (both at once), the frog catches something and
    // the round ends on the gate it walks into.
    name: 'phone_touch_round_to_game_over',
    async run(t) {
      const page = await openPhone(t, { width: 390, height: 844, dpr: 2, query: 'QH_PLAYER_LOG=1&QH_INPUT_LOG=1' });
      const f = fingers(page);
      let score = 0;
      for (let round = 1; round <= 4 && score === 0; round++) {
        if (round > 1) await waitLog(page, /Screen: speed$/, { from: mark(page), timeout: STEP_MS, step: 'the speed menu after a round' }).catch(() => {});
        if (round === 1) await startRoundByTouch(page);
        else {
          const v = await view(page);
          const portrait = v.h > v.w;
          await tapUntil(page, portrait ? v.at(164, v.h - 180) : v.at(228, v.h - 128), /Screen: round$/, `round ${round} after a tap on the speed`);
        }
        const v = await view(page);
        const low = v.h - Math.min(v.h * 0.3, v.w * 0.45) / 2;
        const left = { ...v.at(v.w * 0.15, low), id: 1 }, right = { ...v.at(v.w * 0.85, low), id: 1 };
        const hop = { ...v.at(v.w * 0.5, low), id: 2 };
        const start = mark(page);
        // Walk right and left, hopping all the while, until something is
        // caught (or the frog is struck), then into the left gate.
        const caught = waitLog(page, /Player: \d+ points/, { from: start, timeout: 40000, step: 'points for a catch' }).catch(() => null);
        const over = waitLog(page, /Round: over, score (\d+)/, { from: start, timeout: 3 * STEP_MS, step: `round ${round} over` });
        let done = false;
        over.then(() => { done = true; }, () => { done = true; });
        let gotPoints = false;
        caught.then((m) => { if (m) gotPoints = true; });
        for (let leg = 0; leg < 12 && !done && !gotPoints; leg++) {
          const walk = leg % 2 ? left : right;
          await f.hold([walk]);
          await f.hold([walk, hop]);
          const legAt = mark(page);
          await waitLog(page, /Player: x \d+/, { from: legAt, timeout: STEP_MS, step: 'the frog walking' }).catch(() => {});
          await waitLog(page, /Player: x \d+/, { from: mark(page), timeout: 8000, step: 'the frog walking on' }).catch(() => {});
          await f.hold([walk]);
        }
        if (!done) await f.hold([left, hop]);
        const end = await over;
        await f.lift();
        score = parseInt(end.match[1], 10);
        const lines = page.qhLog.lines.slice(start, end.index);
        check(lines.some((l) => /Input: touch left down/.test(l)) && lines.some((l) => /Input: touch hop down/.test(l)),
          `round ${round}: the touch controls never read as held:\n  ${lines.filter((l) => /Input:/.test(l)).slice(-10).join('\n  ')}`);
        const xs = lines.map((l) => /Player: x (\d+)/.exec(l)).filter(Boolean).map((m) => +m[1]);
        check(xs.length >= 2 && Math.max(...xs) - Math.min(...xs) >= 96, `round ${round}: the frog hardly moved (x ${xs.join(', ')})`);
        check(lines.some((l) => /Player: hop at/.test(l)), `round ${round}: the frog never hopped`);
      }
      check(score > 0, 'four touch-only rounds scored nothing');
      return page;
    },
  },
];

module.exports = { CASES, openPhone, view, fingers, tapUntil, startRoundByTouch };
