// What the browser tests share: headless Chromium on the unpacked page from
// file://, the native programs to compare with, and the page driven through
// its own controls.
//
// Environment: PRIMORA_PAGE (the page's index.html), PRIMORA_NATIVE_DIR (the
// native build holding primora and primora-judge), PRIMORA_SHOTS (where the
// screenshots and timings go), optionally CHROMIUM (the browser; else found
// on PATH).
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { before, after } = require('node:test');
const { chromium } = require('playwright-core');

const PAGE = process.env.PRIMORA_PAGE;
const NATIVE_DIR = process.env.PRIMORA_NATIVE_DIR;
const SHOTS = process.env.PRIMORA_SHOTS;
const PRIMORA = NATIVE_DIR && path.join(NATIVE_DIR, 'primora');
const JUDGE = NATIVE_DIR && path.join(NATIVE_DIR, 'primora-judge');

function findBrowser() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no Chromium found: install it or set CHROMIUM');
}

function native(program, args, input) {
  const r = spawnSync(program, args, { input: input ?? Buffer.alloc(0), maxBuffer: 64 << 20 });
  if (r.error) throw r.error;
  return { stdout: r.stdout.toString('latin1'), stderr: r.stderr.toString('latin1'), status: r.status };
}

// Timings of this test file, written beside the screenshots at its end.
const timings = {};
const browser = {};

before(() => {
  assert.ok(PAGE && fs.existsSync(PAGE), `PRIMORA_PAGE is not a built page: ${PAGE}`);
  for (const program of [PRIMORA, JUDGE]) {
    assert.ok(program && fs.existsSync(program), `no native ${program} in PRIMORA_NATIVE_DIR: ${NATIVE_DIR}`);
  }
  fs.mkdirSync(SHOTS, { recursive: true });
  return chromium
    .launch({
      executablePath: findBrowser(),
      // Chromium's sandbox cannot start as root; everyone else keeps it.
      chromiumSandbox: process.getuid?.() !== 0,
      args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    })
    .then((b) => { browser.instance = b; });
});

after(async () => {
  if (browser.instance) await browser.instance.close();
  if (SHOTS && Object.keys(timings).length > 0) {
    const name = path.basename(require.main?.filename ?? 'page', '.test.js');
    fs.writeFileSync(path.join(SHOTS, `timings-${name}.json`), `${JSON.stringify(timings, null, 2)}\n`);
  }
});

// A fresh page from file:// (by default the page under test); every request
// it makes is recorded, and every error on its console or its worker's,
// the browser's own reports (such as a blocked request) included.
async function openPage(t, { url = pathToFileURL(PAGE).href, viewport = { width: 900, height: 900 },
  javaScriptEnabled = true, started = true } = {}) {
  const context = await browser.instance.newContext({ acceptDownloads: true, viewport, javaScriptEnabled });
  t.after(() => context.close());
  const page = await context.newPage();
  page.requests = [];
  page.errors = [];
  page.on('request', (r) => page.requests.push(r.url()));
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.cdp = await context.newCDPSession(page);
  page.cdp.on('Log.entryAdded', ({ entry }) => {
    if (entry.level === 'error') page.errors.push(`${entry.source}: ${entry.text}`);
  });
  await page.cdp.send('Log.enable');
  await page.goto(url);
  if (started) await page.waitForFunction(() => document.getElementById('version').textContent !== '');
  return page;
}

async function jobsDone(page) { return Number((await page.getAttribute('body', 'data-jobs')) ?? 0); }

// Does what act() does to the page and waits for the job it starts to end.
async function finish(page, act) {
  const before = await jobsDone(page);
  await act();
  await page.waitForFunction((n) => Number(document.body.dataset.jobs ?? 0) > n, before, { timeout: 60000 });
}

async function shownResult(page) {
  return {
    stdout: await page.textContent('#stdout'),
    stderr: await page.textContent('#stderr'),
    status: Number(await page.textContent('#exit-status')),
  };
}

async function typeAndRun(page, input) {
  await page.fill('#input', input);
  await finish(page, () => page.press('#input', 'Control+Enter'));
  return shownResult(page);
}

// Loads bytes through a file control and waits until the page names the file.
async function loadFile(page, control, name, bytes) {
  await page.setInputFiles(control, { name, mimeType: 'text/plain', buffer: Buffer.from(bytes) });
  if (control === '#input-file') {
    await page.waitForFunction((n) => document.getElementById('input-source').textContent.includes(`file ${n} `), name);
  } else {
    await page.waitForFunction((c) => document.querySelector(c).value === '', control);
  }
}

function shot(page, name) { return page.screenshot({ path: path.join(SHOTS, `${name}.png`), fullPage: true }); }

// No request left the machine, and the console stayed clean.
function assertOffline(page) {
  for (const url of page.requests) assert.match(url, /^(file|blob|data):/, `the page requested ${url}`);
  assert.deepEqual(page.errors, []);
}

// A number of exactly 98 digits whose prime factors all lie below 1,000,000:
// the largest primes below it, then factors of 2 until the length is right.
function smooth98() {
  const isPrime = (n) => {
    for (let d = 2; d * d <= n; ++d) if (n % d === 0) return false;
    return true;
  };
  let n = 1n;
  for (let p = 999999; n.toString().length < 92; --p) if (isPrime(p)) n *= BigInt(p);
  while (n.toString().length < 98) n *= 2n;
  return n.toString();
}

// count numbers of 19 digits, one a line, then the line 0: 20 bytes a number.
function numbers19(count) {
  let s = 19;
  const next = () => { s = (s * 1103515245 + 12345) % 2147483648; return s; };
  const lines = [];
  for (let i = 0; i < count; ++i) {
    let t = String(1 + (next() % 9));
    while (t.length < 19) t += String(next() % 10);
    lines.push(`${t}\n`);
  }
  return `${lines.join('')}0\n`;
}

// Types count digits at the end of the text box selector, one at a time, and
// gives each keystroke's time in ms: from the key event to the first moment
// after the frame that shows it.
async function keystrokeMs(page, selector, count) {
  await page.focus(selector);
  await page.evaluate((s) => {
    const box = document.querySelector(s);
    box.setSelectionRange(box.value.length, box.value.length);
    window.keystrokeMs = [];
    if (box.timed) return;
    box.timed = true;
    box.addEventListener('keydown', (event) => {
      requestAnimationFrame(() => setTimeout(() => window.keystrokeMs.push(performance.now() - event.timeStamp)));
    });
  }, selector);
  for (let i = 0; i < count; ++i) {
    await page.keyboard.press(String((i * 7) % 10));
    await page.waitForFunction((n) => window.keystrokeMs.length > n, i);
  }
  return page.evaluate(() => window.keystrokeMs);
}

module.exports = {
  PAGE, PRIMORA, JUDGE, SHOTS, native, timings, openPage, jobsDone, finish, shownResult, typeAndRun, loadFile,
  shot, assertOffline, smooth98, numbers19, keystrokeMs,
};
