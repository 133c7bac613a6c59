// What the page shows around the reference's bytes, as a student meets it:
// no verdict or output outlives its input, files are read as often as they
// are chosen, hidden bytes are shown, a page opened without its folder or
// without JavaScript says so, a preview never becomes input, results come
// into view, the caret and labels of a report stay on a phone's screen,
// fonts and focus follow the reader, every box and verdict names its bytes,
// CRs lost by a paste are told about, and typing keeps up with long input.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { test } = require('node:test');
const {
  PAGE, PRIMORA, SHOTS, native, timings, openPage, finish, shownResult, typeAndRun, loadFile, shot, assertOffline, smooth98,
  numbers19, keystrokeMs,
} = require('./support.js');

async function verdictOf(page) { return page.getAttribute('#verdicts', 'data-verdict'); }

async function compareWith(page, stdout) {
  await page.fill('#mine-stdout', stdout);
  await finish(page, () => page.click('#compare'));
  return verdictOf(page);
}

test('no verdict outlives its input: a new input, a run, Generate and Cancel clear or mark it', async (t) => {
  const page = await openPage(t);
  await typeAndRun(page, '12\n0\n');
  assert.equal(await compareWith(page, native(PRIMORA, [], '12\n0\n').stdout), 'same');
  assert.equal(await page.locator('#verdicts .verdict.same').count(), 1);

  // A changed input clears the verdict and marks the outputs as earlier ones.
  await page.fill('#input', '13\n0\n');
  assert.equal(await page.locator('#verdicts .verdict').count(), 0);
  assert.equal(await verdictOf(page), null);
  assert.match(await page.textContent('#stale-note'), /earlier input/);
  assert.ok(await page.$eval('#output-section', (s) => s.classList.contains('stale')));
  assert.deepEqual(await typeAndRun(page, '13\n0\n'), native(PRIMORA, [], '13\n0\n'));
  assert.equal(await page.locator('#verdicts .verdict').count(), 0);
  assert.ok(!(await page.isVisible('#stale-note')));

  // So does Generate.
  assert.equal(await compareWith(page, native(PRIMORA, [], '13\n0\n').stdout), 'same');
  await page.fill('#seed', '7');
  await finish(page, () => page.click('#generate-seed'));
  assert.equal(await page.locator('#verdicts .verdict').count(), 0);
  assert.ok(await page.isVisible('#stale-note'));

  // Cancel leaves the earlier run's output marked as such.
  await typeAndRun(page, '12\n0\n');
  await page.setInputFiles('#input-file', { name: 'long.txt', mimeType: 'text/plain',
    buffer: Buffer.from(`${smooth98()}\n`.repeat(20000)) });
  await page.waitForFunction(() => document.getElementById('input-source').textContent.includes('long.txt'));
  await page.click('#run');
  await page.waitForSelector('#cancel:not([disabled])');
  await page.click('#cancel');
  assert.match(await page.textContent('#stale-note'), /earlier run/);
  await shot(page, 'stale-after-cancel');
  assertOffline(page);
});

test('choosing the same file again reads it again, also after typing in the box', async (t) => {
  const page = await openPage(t);
  await loadFile(page, '#input-file', 'myinput.txt', '12\n0\n');
  assert.equal(await page.inputValue('#input-file'), '', 'the control is emptied after each read');
  await finish(page, () => page.click('#run'));
  assert.deepEqual(await shownResult(page), native(PRIMORA, [], '12\n0\n'));
  // The file changed on disk, and is chosen again under the same name.
  await page.setInputFiles('#input-file', { name: 'myinput.txt', mimeType: 'text/plain', buffer: Buffer.from('15\n0\n') });
  await page.waitForFunction(() => document.getElementById('input').value === '15\n0\n');
  await finish(page, () => page.click('#run'));
  assert.deepEqual(await shownResult(page), native(PRIMORA, [], '15\n0\n'));
  await page.fill('#input', '7\n0\n');
  assert.equal(await page.textContent('#input-source'), 'the text box');
  await page.setInputFiles('#input-file', { name: 'myinput.txt', mimeType: 'text/plain', buffer: Buffer.from('15\n0\n') });
  await page.waitForFunction(() => document.getElementById('input-source').textContent.includes('myinput.txt'));
  await finish(page, () => page.click('#run'));
  assert.deepEqual(await shownResult(page), native(PRIMORA, [], '15\n0\n'));
  assertOffline(page);
});

test('"show line ends" marks CR, BOM, tab, NUL and a missing final line end in the input', async (t) => {
  const page = await openPage(t);
  const input = Buffer.from('\xEF\xBB\xBF360\n12\r\n\t5\x00\n0', 'latin1');
  await page.setInputFiles('#input-file', { name: 'windows.txt', mimeType: 'text/plain', buffer: input });
  await page.waitForFunction(() => document.getElementById('input-source').textContent.includes('windows.txt'));
  assert.ok(!(await page.isVisible('#input-view')));
  await page.check('#show-ends');
  const marks = await page.$$eval('#input-view .mark', (spans) => spans.map((s) => s.getAttribute('aria-label')));
  assert.deepEqual(marks, ['byte order mark', 'line end', 'carriage return (CR)', 'line end', 'tab', 'NUL byte',
    'line end', 'no line end at the end']);
  assert.match(await page.textContent('#input-view'), /^BOM360↵\n12CR↵\n→5NUL↵\n0⌀ no line end$/);
  await finish(page, () => page.click('#run'));
  assert.equal(await page.textContent('#stderr'), 'Error: Chybny vstup!↵\n');
  assert.match(await page.textContent('#explanation'), /^Line 1 is wrong at its 1st byte: a byte order mark \(BOM\)/);
  await shot(page, 'input-marked');
  assertOffline(page);
});

test('a lone index.html, or one without JavaScript, says what to do', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'primora-lone-'));
  t.after(() => fs.rmSync(dir, { recursive: true }));
  fs.copyFileSync(PAGE, path.join(dir, 'index.html'));
  const url = pathToFileURL(path.join(dir, 'index.html')).href;
  const page = await openPage(t, { url, started: false });
  assert.match(await page.textContent('#status-text'), /Unpack the whole folder, then open index\.html\./);
  await page.waitForFunction(() => document.body.dataset.startFailed === 'true', null, { timeout: 5000 });
  assert.equal(await page.textContent('#status-text'), 'The page cannot start: primora-worker.js, view.js, page.js, '
    + 'style.css are missing beside index.html. Unpack the whole folder, then open index.html.');
  await shot(page, 'lone-index');

  // Without JavaScript the status box agrees with the banner.
  const off = await openPage(t, { javaScriptEnabled: false, started: false });
  assert.ok(await off.isVisible('noscript .alert'));
  assert.equal(await off.innerText('#status'), 'JavaScript is off for this page, so it cannot run the reference. '
    + 'Turn JavaScript on for this file, then reload it.');
  await shot(off, 'javascript-off');

  // The page itself starts well within the 3 s.
  const whole = await openPage(t);
  await whole.waitForTimeout(3200);
  assert.equal(await whole.textContent('#status-text'), 'Ready.');
  assertOffline(whole);
});

test('a long file is shown in part, read-only, and never run as its preview; 50,000 numbers', async (t) => {
  const page = await openPage(t);
  const input = numbers19(50000);
  const started = process.hrtime.bigint();
  const expected = native(PRIMORA, [], input);
  timings.numbers_50000_native_ms = Number(process.hrtime.bigint() - started) / 1e6;
  await loadFile(page, '#input-file', 'big.txt', input);
  assert.ok(await page.$eval('#input', (box) => box.readOnly));
  assert.ok((await page.inputValue('#input')).endsWith(`\n[… ${input.length - 256 * 1024} more bytes of big.txt not shown]`));
  await page.press('#input', 'End');
  await page.press('#input', 'Enter');
  assert.match(await page.textContent('#input-source'), /^the file big\.txt/);
  // What a screen reader hears of each run: its start, its end, and its
  // progress no more often than every 5 s.
  await page.$eval('#announce', (region) => {
    window.heard = [];
    new MutationObserver(() => window.heard.push(region.textContent)).observe(region, { childList: true });
  });
  const ms = [];
  for (let i = 0; i < 3; ++i) {
    await page.evaluate(() => { window.heard = []; });
    const t0 = Date.now();
    await finish(page, () => page.click('#run'));
    ms.push(Date.now() - t0);
    const heard = await page.evaluate(() => window.heard);
    assert.equal(heard[0], 'Running…');
    assert.match(heard.at(-1), /^Ran the reference: exit status 0, /);
    assert.ok(heard.length <= 2 + Math.floor(ms.at(-1) / 5000), JSON.stringify(heard));
  }
  ms.sort((a, b) => a - b);
  timings.numbers_50000_page_ms = { median: ms[1], min: ms[0], max: ms[2] };
  const shown = await shownResult(page);
  assert.equal(shown.status, expected.status);
  assert.equal(shown.stdout.split('\n[')[0], expected.stdout.slice(0, 256 * 1024));
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.click('button.download[data-stream=stdout]')]);
  assert.equal(fs.readFileSync(await download.path()).toString('latin1'), expected.stdout);

  // Comparing two 4 MB outputs: the student's, one byte off near its end.
  const mine = `${expected.stdout.slice(0, -3)}4\n`;
  await loadFile(page, '#mine-stdout-file', 'mine.txt', mine);
  const t0 = Date.now();
  await finish(page, () => page.click('#compare'));
  timings.compare_4mb_ms = { wall: Date.now() - t0,
    report: Number(await page.getAttribute('body', 'data-last-compare-ms')), bytes: expected.stdout.length };
  assert.equal(await page.getAttribute('#verdicts', 'data-verdict'), 'differs');

  // Editing drops the rest of the file: then the box is the input.
  await page.click('#input-edit');
  assert.ok(!(await page.$eval('#input', (box) => box.readOnly)));
  assert.equal(await page.textContent('#input-source'), 'the text box');
  assert.equal((await page.inputValue('#input')).length, 256 * 1024);
  assertOffline(page);
});

test('on a phone the first-difference report keeps its caret in view', async (t) => {
  const page = await openPage(t, { viewport: { width: 390, height: 844 } });
  const input = `${smooth98()}\n0\n`;
  await typeAndRun(page, input);
  const expected = native(PRIMORA, [], input).stdout;
  // The last digit of the header line is wrong.
  const cut = expected.indexOf(' je:');
  const wrong = `${expected.slice(0, cut - 1)}${expected[cut - 1] === '9' ? '8' : '9'}${expected.slice(cut)}`;
  assert.equal(await compareWith(page, wrong), 'differs');
  const box = await page.$eval('#verdicts pre.report', (pre) => {
    const caret = pre.querySelector('.caret').getBoundingClientRect();
    const view = pre.getBoundingClientRect();
    return { caretLeft: caret.left, caretRight: caret.right, left: view.left, right: view.right,
      scrolled: pre.scrollLeft, wide: pre.scrollWidth > pre.clientWidth };
  });
  assert.ok(box.wide, 'the report is wider than its box');
  assert.ok(box.scrolled > 0);
  assert.ok(box.caretLeft >= box.left && box.caretRight <= box.right, JSON.stringify(box));
  // The lines' labels stay in view, at the left of the report.
  const labels = await page.$$eval('#verdicts pre.report .report-label', (spans) => spans.map((span) => {
    const label = span.getBoundingClientRect();
    const view = span.parentElement.getBoundingClientRect();
    return { text: span.textContent, left: label.left - view.left, right: view.right - label.right };
  }));
  assert.deepEqual(labels.map((l) => l.text), ['  expected: ', '  actual:   ']);
  for (const l of labels) assert.ok(l.left >= 0 && l.right > 0, JSON.stringify(labels));
  await shot(page, 'phone-report');
  assertOffline(page);
});

test('after Run the results, after Compare the verdict, come into view with the focus', async (t) => {
  const page = await openPage(t, { viewport: { width: 1280, height: 800 } });
  // At the top of the window, where the student looks next.
  const inView = (id) => page.$eval(id, (e) => {
    const r = e.getBoundingClientRect();
    return r.top > -1 && r.top < window.innerHeight / 4;
  });
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  await typeAndRun(page, '360\n0\n');
  assert.ok(await inView('#output-heading'));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'output-heading');
  await compareWith(page, 'wrong\n');
  // At the end of the page the verdict cannot reach the top: wholly in view, then.
  assert.ok(await page.$eval('#verdicts', (e) => {
    const r = e.getBoundingClientRect();
    return r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight;
  }));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'verdicts');
  await shot(page, 'compared-wide');
  assertOffline(page);
});

// Contrast ratio of two rgb() colours, by the WCAG formula.
function contrast(a, b) {
  const luminance = (rgb) => {
    const [r, g, bl] = rgb.match(/[0-9.]+/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [dark, light] = [luminance(a), luminance(b)].sort((x, y) => x - y);
  return (light + 0.05) / (dark + 0.05);
}

test('a 24 px default font reaches every text, and the focus ring has 3:1 contrast', async (t) => {
  const page = await openPage(t);
  await page.cdp.send('Page.setFontSizes', { fontSizes: { standard: 24, fixed: 24 } });
  await page.reload();
  await page.waitForFunction(() => document.getElementById('version').textContent !== '');
  const sizes = await page.evaluate(() => Object.fromEntries(
    ['body', 'label[for=input]', '#run', '#input-file', '#seed', '#status-text', 'h2']
      .map((s) => [s, parseFloat(getComputedStyle(document.querySelector(s)).fontSize)])));
  for (const [selector, px] of Object.entries(sizes)) assert.ok(px >= 21.6, `${selector}: ${px} px`);
  assert.equal(sizes.body, 24);
  // The window alone: a whole-page screenshot loses the font setting.
  await page.screenshot({ path: path.join(SHOTS, 'font-24.png') });

  await page.focus('#input');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  const ring = await page.evaluate(() => {
    const s = getComputedStyle(document.activeElement);
    return { id: document.activeElement.id, color: s.outlineColor, style: s.outlineStyle,
      background: getComputedStyle(document.body).backgroundColor };
  });
  assert.equal(ring.style, 'solid', JSON.stringify(ring));
  assert.ok(contrast(ring.color, ring.background) >= 3, JSON.stringify(ring));
  assertOffline(page);
});

test('a file as my output is named and marked, and each verdict says what it compared', async (t) => {
  const page = await openPage(t);
  const input = '360\n0\n';
  await typeAndRun(page, input);
  const expected = native(PRIMORA, [], input);
  const crlf = expected.stdout.replace(/\n/g, '\r\n');
  await loadFile(page, '#mine-stdout-file', 'mine.txt', crlf);
  const named = `the file mine.txt (${crlf.length} bytes, exactly as stored)`;
  assert.equal(await page.textContent('#mine-stdout-source'), named);
  await page.check('#use-stderr');
  await loadFile(page, '#mine-stderr-file', 'err.txt', 'oops\r');
  assert.equal(await page.textContent('#mine-stderr-source'), 'the file err.txt (5 bytes, exactly as stored)');
  await page.check('#show-ends');
  assert.equal(await page.textContent('#mine-stdout-view'), 'Prvociselny rozklad cisla 360 je:CR↵\n2^3 x 3^2 x 5CR↵\n');
  assert.equal(await page.textContent('#mine-stderr-view'), 'oopsCR⌀ no line end');
  await finish(page, () => page.click('#compare'));
  const verdicts = () => page.$$eval('#verdicts .verdict', (blocks) => blocks.map((b) => [b.querySelector('h3').textContent,
    b.querySelector('.compared').textContent, b.querySelector('pre')?.textContent.split('\n')[0]]));
  assert.deepEqual(await verdicts(), [
    ['Standard output: differs', `Compared: ${named}.`, 'stdout differs at the 34th byte of line 1 (offset 33 from '
      + `the start); expected ${expected.stdout.length} bytes, got ${crlf.length}`],
    ['Standard error: differs', 'Compared: the file err.txt (5 bytes, exactly as stored).',
      'stderr differs at the 1st byte of line 1 (offset 0 from the start); expected 0 bytes, got 5'],
  ]);
  await shot(page, 'mine-files');

  // An edit makes the box the source, which has lost the CRs: the page says so.
  await page.focus('#mine-stdout');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('x');
  await page.keyboard.press('Backspace');
  assert.equal(await page.textContent('#mine-stdout-source'), 'the text box');
  assert.equal(await page.textContent('#mine-stdout-paste-note'), 'The file had CR LF line ends; the box keeps LF only, '
    + 'so your edit dropped them. Choose the file again to test its bytes as they are.');
  assert.equal(await page.textContent('#mine-stdout-view'), 'Prvociselny rozklad cisla 360 je:↵\n2^3 x 3^2 x 5↵\n');
  await page.uncheck('#use-stderr');
  await finish(page, () => page.click('#compare'));
  assert.deepEqual(await verdicts(),
    [['Standard output: matches the reference', 'Compared: the text box, with LF line ends only.', undefined]]);
  assertOffline(page);
});

test('text pasted or dropped with CRs is told about at once: the box keeps LF only', async (t) => {
  const page = await openPage(t);
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.evaluate(() => navigator.clipboard.writeText('360\r\n0\r\n'));
  await page.fill('#input', '');
  await page.focus('#input');
  await page.keyboard.press('Control+V');
  await page.waitForFunction(() => document.getElementById('input').value === '360\n0\n');
  const told = 'The pasted text had CR LF line ends; the box keeps LF only. Choose the file to test its bytes as they are.';
  assert.equal(await page.textContent('#input-paste-note'), told);
  assert.ok(await page.isVisible('#input-paste-note'));
  assert.equal(await page.textContent('#status-text'), told);
  await shot(page, 'pasted-crlf');
  // The file's bytes are used as they are, and the note goes.
  await loadFile(page, '#input-file', 'crlf.txt', '360\r\n0\r\n');
  assert.ok(!(await page.isVisible('#input-paste-note')));
  await finish(page, () => page.click('#run'));
  assert.equal((await shownResult(page)).status, 100);

  // Text with CR alone, dropped on my standard output.
  const dropped = await page.evaluateHandle(() => {
    const transfer = new DataTransfer();
    transfer.setData('text/plain', 'Prvociselny rozklad cisla 360 je:\r2^3 x 3^2 x 5\r');
    return transfer;
  });
  await page.dispatchEvent('#mine-stdout', 'drop', { dataTransfer: dropped });
  assert.equal(await page.textContent('#mine-stdout-paste-note'),
    'The dropped text had CR line ends; the box keeps LF only. Choose the file to test its bytes as they are.');
  assertOffline(page);
});

test('typing in a box of 50,000 numbers with line ends shown draws only the lines in sight', async (t) => {
  const page = await openPage(t, { viewport: { width: 1280, height: 800 } });
  const input = numbers19(50000);
  await page.$eval('#input', (box, text) => {
    box.value = text;
    box.dispatchEvent(new Event('input'));
  }, input);
  const median = (ms) => ms.sort((a, b) => a - b)[Math.floor(ms.length / 2)];
  const hidden = median(await keystrokeMs(page, '#input', 15));
  const t0 = Date.now();
  await page.check('#show-ends');
  await page.evaluate(() => new Promise((frame) => requestAnimationFrame(() => setTimeout(frame))));
  const toggle = Date.now() - t0;
  const shown = median(await keystrokeMs(page, '#input', 15));
  timings.typing_50000_numbers_ms = { line_ends_shown: shown, line_ends_hidden: hidden, turning_on: toggle };
  console.log(`typing into 50,000 numbers: ${shown.toFixed(0)} ms a keystroke with line ends shown, `
    + `${hidden.toFixed(0)} ms without; turning them on: ${toggle} ms`);

  // The view stands for every line of the first 256 KB, and draws those scrolled to.
  const lines = input.slice(0, 256 * 1024).split('\n');
  const drawn = () => page.textContent('#input-view');
  assert.ok((await drawn()).startsWith(`${lines[0]}↵\n${lines[1]}↵\n`));
  const scrolled = async (where) => {
    await page.$eval('#input-view', (view, at) => { view.scrollTop = at * view.scrollHeight; }, where);
    await page.evaluate(() => new Promise((frame) => requestAnimationFrame(() => requestAnimationFrame(frame))));
    return drawn();
  };
  const middle = await scrolled(0.5);
  assert.ok(middle.includes(`${lines[Math.floor(lines.length / 2)]}↵`), middle.slice(0, 200));
  assert.ok(!middle.includes(lines[0]));
  const typed = 30;
  assert.ok((await scrolled(1)).endsWith(`\n${lines.at(-1)}\n[${input.length + typed - 256 * 1024} more bytes: `
    + 'download to see them all]'));
  await shot(page, 'typing-marked');
  assertOffline(page);
});
