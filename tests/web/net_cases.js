// Browser case of the framework's requests: the probe page (net_probe.cpp,
// built into build-web/tests/web) sends a POST with a binary body and a
// GET of a whole body through the browser's fetch to a recording server on
// 127.0.0.1 (tests/round_server.py), which keeps every request it got.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, openPage, waitLog, STEP_MS } = require('./browser');

const SOURCE = path.resolve(__dirname, '../..');
const ROOT = path.resolve(process.argv[2] || path.join(SOURCE, 'build-web'));

function check(ok, what) {
  if (!ok) throw new Error(what);
}

// round_server.py in a folder of its own; resolves to {port, dir}.
function roundServer(t, args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qh-rounds-'));
  const proc = spawn('python3', [path.join(SOURCE, 'tests/round_server.py'), dir, ...args],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  t.cleanup.push(() => {
    proc.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return new Promise((resolve, reject) => {
    let out = '';
    proc.on('exit', (code) => reject(new Error(`round_server.py ended (${code}) before listening`)));
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /PORT (\d+)/.exec(out);
      if (m) resolve({ port: Number(m[1]), dir });
    });
  });
}

const CASES = [
  {
    name: 'net_post_and_bytes',
    async run(outer) {
      const t = { ...outer, cleanup: [] };
      try {
        return await postAndBytes(t);
      } finally {
        for (const f of t.cleanup.reverse()) f();
      }
    },
  },
];

// The probe's requests as the server got them and as the page got the replies.
async function postAndBytes(t) {
  const round = Buffer.alloc(300);
  for (let i = 0; i < round.length; i++) round[i] = (i * 7 + 3) & 0xff;
  const roundFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'qh-round-')), 'round.qhr');
  fs.writeFileSync(roundFile, round);
  t.cleanup.push(() => fs.rmSync(path.dirname(roundFile), { recursive: true, force: true }));
  const server = await roundServer(t, ['--download', roundFile]);
  // The probe page in a folder of its own, with the empty server.cfg the
  // page's start-up asks for beside it.
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'qh-probe-'));
  for (const f of ['net_probe.html', 'net_probe.js', 'net_probe.wasm']) {
    fs.copyFileSync(path.join(ROOT, 'tests/web', f), path.join(site, f));
  }
  fs.writeFileSync(path.join(site, 'server.cfg'), '');
  const probe = await serve(site);
  t.cleanup.push(() => {
    probe.server.close();
    fs.rmSync(site, { recursive: true, force: true });
  });

  const page = await openPage(t.browser);
  await page.goto(`${probe.url}/net_probe.html?server=127.0.0.1:${server.port}`);
  await waitLog(page, /Probe: done/, { timeout: STEP_MS, step: 'the probe\'s three requests' });
  const lines = page.qhLog.lines.join('\n');
  check(/Probe: post reply OnlineScores\{x\{UPLD1\{900\{/.test(lines), `the POST's framed reply did not come:\n${lines}`);
  check(lines.includes(`Probe: bytes 300 ${round.toString('hex')}`), `the whole body did not come byte for byte:\n${lines}`);
  check(/HTTP: \[request\] refused: body of 65537 bytes, more than 65536/.test(lines),
    `the oversized body was not refused:\n${lines}`);

  const kept = fs.readdirSync(server.dir).sort().map((f) => fs.readFileSync(path.join(server.dir, f)));
  const posts = kept.filter((r) => r.subarray(0, 5).toString() === 'POST ');
  check(posts.length === 1, `${posts.length} POSTs reached the server (the oversized one must not)`);
  const post = posts[0];
  const cut = post.indexOf('\r\n\r\n');
  const head = post.subarray(0, cut).toString('latin1');
  const body = post.subarray(cut + 4);
  check(head.startsWith('POST /Replay.php?Game=0011&Score=a*!U!*b*!A!*c HTTP/1.1\r\n'), `request line: ${head}`);
  check(/\r\ncontent-type: application\/octet-stream\r\n/i.test(head), `no octet-stream type in:\n${head}`);
  check(/\r\ncontent-length: 512\r\n/i.test(head), `no Content-Length 512 in:\n${head}`);
  const want = Buffer.alloc(512);
  for (let i = 0; i < 512; i++) want[i] = i & 0xff;
  check(body.equals(want), `the body is not the bytes sent (${body.length} bytes)`);
  const gets = kept.filter((r) => r.subarray(0, 4).toString() === 'GET ');
  check(gets.length === 1 && gets[0].toString('latin1').startsWith('GET /Replay.php?Game=0011&Speed=2&Rank=1 HTTP/1.1'),
    'the GET of the round did not reach the server as sent');
  return page;
}

module.exports = { CASES };
