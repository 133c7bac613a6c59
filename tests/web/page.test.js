// The browser page in headless Chromium, opened from disk as a student opens
// it, driven through its own controls. Every result is checked byte for byte
// against the native programs of a native build on the same input.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const {
  PAGE, PRIMORA, JUDGE, native, timings, openPage, finish, shownResult, typeAndRun, shot, assertOffline, smooth98,
} = require('./support.js');

// primora-judge's instance for seed: its first random case, as --list shows it.
function judgeInstance(seed) {
  const r = native(JUDGE, ['--list', '-n', '1', '--seed', String(seed)]);
  assert.equal(r.status, 0, r.stderr);
  const block = r.stdout.split(`random 1 (seed ${seed})\n`)[1];
  assert.ok(block, r.stdout);
  const lines = [];
  for (const line of block.split('\n')) {
    if (!line.startsWith('  ')) break;
    lines.push(`${line.slice(2)}\n`);
  }
  return lines.join('');
}

// primora-judge's first-difference report on standard output, judging a
// program that writes stdout whatever its input.
function judgeReport(input, stdout) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'primora-page-'));
  const file = (name, bytes) => { fs.writeFileSync(path.join(dir, name), bytes); return path.join(dir, name); };
  const inputFile = file('input', input);
  // The program sees nothing of this folder from its box, so it carries its
  // output in itself, every byte as an octal escape of printf.
  const octal = [...Buffer.from(stdout)].map((b) => `\\${b.toString(8).padStart(3, '0')}`).join('');
  const program = file('program.sh', `#!/bin/sh\ncat >/dev/null\nprintf '${octal}'\n`);
  fs.chmodSync(program, 0o755);
  const r = native(JUDGE, ['-n', '0', '--numbers', '0', '--max-failures', '1000', '--input', inputFile, program]);
  fs.rmSync(dir, { recursive: true });
  const block = r.stdout.split(`FAIL file ${inputFile}\n`)[1].split('\n');
  const start = block.findIndex((line) => line.startsWith('  stdout differs'));
  const end = block.findIndex((line, i) => i > start && !line.startsWith('    '));
  return block.slice(start, end).map((line) => `${line.slice(2)}\n`).join('');
}

const MAX_PAGE_BYTES = 1.5e6;

test('loads from disk: version as the help text shows it, first result soon after load, small', async (t) => {
  const page = await openPage(t, { viewport: { width: 1280, height: 800 } });
  const help = native(PRIMORA, ['-h']).stderr.split('\n')[1];
  assert.equal(await page.textContent('#version'), help);
  await finish(page, () => page.click('#run'));
  assert.deepEqual(await shownResult(page), native(PRIMORA, [], '360\n0\n'));
  const dir = path.dirname(PAGE);
  timings.page_bytes = fs.readdirSync(dir).reduce((n, f) => n + fs.statSync(path.join(dir, f)).size, 0);
  assert.ok(timings.page_bytes <= MAX_PAGE_BYTES, `the page loads ${timings.page_bytes} bytes`);
  assertOffline(page);
  const unnamed = await page.$$eval('input, textarea, button, progress', (controls) => controls
    .filter((c) => !c.labels?.length && !c.getAttribute('aria-label') && !c.textContent.trim())
    .map((c) => c.id));
  assert.deepEqual(unnamed, [], 'controls without a label');
  await shot(page, 'loaded');
  await page.setViewportSize({ width: 390, height: 844 });
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390, 'no sideways scrolling on a phone');
  await shot(page, 'phone');
});

test('the first result after load, over fresh loads', async (t) => {
  const ms = [];
  for (let i = 0; i < 9; ++i) {
    const page = await openPage(t);
    await finish(page, () => page.click('#run'));
    ms.push(await page.evaluate(() => performance.now() - performance.getEntriesByType('navigation')[0].loadEventEnd));
    assertOffline(page);
    await page.context().close();
  }
  ms.sort((a, b) => a - b);
  timings.first_result_after_load_ms = { median: ms[4], min: ms[0], max: ms[8], loads: 9 };
});

test('a smooth 98-digit number, run by Ctrl+Enter', async (t) => {
  const page = await openPage(t);
  const input = `${smooth98()}\n0\n`;
  assert.deepEqual(await typeAndRun(page, input), native(PRIMORA, [], input));
  const ms = [];
  for (let i = 0; i < 15; ++i) {
    await finish(page, () => page.click('#run'));
    ms.push(Number(await page.getAttribute('body', 'data-last-ms')));
  }
  ms.sort((a, b) => a - b);
  timings.smooth_98_compute_ms = { median: ms[7], min: ms[0], max: ms[14] };
  await shot(page, 'smooth-98');
});

test('an input ending in a wrong line, with line ends made visible', async (t) => {
  const page = await openPage(t);
  const input = '12\n1000000\n007\n12 \n';
  const result = await typeAndRun(page, input);
  assert.deepEqual(result, native(PRIMORA, [], input));
  assert.equal(result.status, 100);
  await page.check('#show-ends');
  assert.match(await page.textContent('#stdout'), /je:↵\n/);
  assert.equal(await page.textContent('#explanation'), 'Line 4 is wrong at its 3rd byte: a space. A line holds digits only, with no space before, between or after them.');
  await shot(page, 'wrong-line');
});

test('a CRLF file through the file control keeps its bytes, and downloads give them back', async (t) => {
  const page = await openPage(t);
  const input = Buffer.from('360\n7\r\n0\r\n', 'latin1');
  await page.setInputFiles('#input-file', { name: 'crlf.txt', mimeType: 'text/plain', buffer: input });
  await page.waitForFunction(() => document.getElementById('input-source').textContent.includes('crlf.txt'));
  await finish(page, () => page.click('#run'));
  const expected = native(PRIMORA, [], input);
  assert.equal(expected.status, 100);
  assert.deepEqual(await shownResult(page), expected);
  for (const stream of ['stdout', 'stderr']) {
    const [download] = await Promise.all([page.waitForEvent('download'),
      page.click(`button.download[data-stream=${stream}]`)]);
    assert.equal(fs.readFileSync(await download.path()).toString('latin1'), expected[stream]);
  }
  await shot(page, 'crlf-file');
});

// Inputs where a 32-bit build could go wrong: rests, limits, line ends, the
// end of input, lines too long, bytes no text box keeps.
test('edge inputs through the file control give the native bytes', async (t) => {
  const page = await openPage(t);
  const inputs = ['1\n0\n', '0', '00\n', '01\n0\n', '999983\n1000003\n0\n', '277000831\n0001000003\n0\n',
    `${'9'.repeat(100)}\n0\n`, `${'1'.repeat(101)}\n0\n`, `${smooth98()}\n12`, '\n', '12\r\n0\r\n', '5\x00\n0\n',
    `0000${smooth98()}\n${'1'.repeat(97)}\n0\n`];
  for (const [i, text] of inputs.entries()) {
    const input = Buffer.from(text, 'latin1');
    await page.setInputFiles('#input-file', { name: `edge-${i}.txt`, mimeType: 'text/plain', buffer: input });
    await page.waitForFunction((n) => document.getElementById('input-source').textContent.includes(n), `edge-${i}.txt`);
    await finish(page, () => page.click('#run'));
    assert.deepEqual(await shownResult(page), native(PRIMORA, [], input), JSON.stringify(text));
  }
});

test('long inputs show progress and can be cancelled', async (t) => {
  const page = await openPage(t);
  const input = Buffer.from(`${smooth98()}\n`.repeat(20000));
  await page.setInputFiles('#input-file', { name: 'long.txt', mimeType: 'text/plain', buffer: input });
  await page.waitForFunction(() => document.getElementById('input-source').textContent.includes('long.txt'));
  await page.click('#run');
  await page.waitForSelector('#progress:not([hidden])');
  await page.waitForFunction(() => document.getElementById('status-text').textContent.includes('% of the input'));
  await shot(page, 'progress');
  await page.click('#cancel');
  assert.equal(await page.textContent('#status-text'), 'Cancelled.');
  // The box shows part of the file, read-only, until it is made text.
  await page.click('#input-edit');
  assert.deepEqual(await typeAndRun(page, '12\n0\n'), native(PRIMORA, [], '12\n0\n'));
});

test('a generated instance for a fixed seed goes into the input box, then runs', async (t) => {
  const page = await openPage(t);
  await finish(page, () => page.click('#run'));
  const before = await shownResult(page);
  await page.fill('#seed', '42');
  await finish(page, () => page.press('#seed', 'Enter'));
  const instance = await page.inputValue('#input');
  assert.equal(instance, judgeInstance(42));
  assert.equal(await page.textContent('#input-source'), 'the instance for seed 42');
  // The reference's output is not the instance, but the earlier run's, marked.
  assert.deepEqual(await shownResult(page), before);
  assert.ok(await page.isVisible('#stale-note'));
  assert.match(await page.textContent('#generator-note'), /Run now solves it/);
  assert.match(await page.textContent('#generator-banner'),
    /^Generate a random instance for HW2b\nGenerate [1-5] possibly large numbers?[.0-9]+\n$/);
  await shot(page, 'generated');
  await finish(page, () => page.click('#run'));
  const solved = await shownResult(page);
  assert.deepEqual(solved, native(PRIMORA, [], instance));
  assert.equal(solved.status, 0);
  assert.ok(!(await page.isVisible('#stale-note')));
  assertOffline(page);
});

test('a comparison with a deliberately wrong output, dropped as a file', async (t) => {
  const page = await openPage(t);
  const input = '360\n007\n0\n';
  const expected = native(PRIMORA, [], input);
  const wrong = expected.stdout.replace('cisla 007', 'cisla 7');
  await page.fill('#input', input);
  const dropped = await page.evaluateHandle((text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], 'mine.txt'));
    return transfer;
  }, wrong);
  await page.dispatchEvent('.drop[data-target=mine-stdout]', 'drop', { dataTransfer: dropped });
  await page.waitForFunction(() => document.getElementById('mine-stdout').value.includes('cisla 7 je'));
  await page.check('#use-stderr');
  await page.fill('#mine-stderr', '');
  await page.fill('#mine-status', '1');
  await finish(page, () => page.click('#compare'));
  assert.deepEqual(await shownResult(page), expected);
  assert.equal(await page.getAttribute('#verdicts', 'data-verdict'), 'differs');
  const verdicts = await page.$$eval('#verdicts .verdict', (blocks) => blocks.map((b) => ({
    title: b.querySelector('h3').textContent,
    report: b.querySelector('pre')?.textContent ?? '',
  })));
  assert.deepEqual(verdicts.map((v) => v.title), ['Standard output: differs',
    'Standard error: matches the reference', 'Exit status: differs']);
  assert.match(verdicts[0].report, /^stdout differs at the 27th byte of line 3 \(offset 74 from the start\)/);
  assert.equal(verdicts[0].report, judgeReport(input, wrong));
  assert.equal(verdicts[2].report, 'expected 0, yours 1');
  await shot(page, 'compared');
});
