// The page's explanation of a wrong input, for a table of wrong inputs: it
// shows exactly when the native solver exits with 100, and the line and the
// byte it names are where the native solver decides that the input is wrong.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { PRIMORA, native, openPage, finish, shownResult, shot, assertOffline } = require('./support.js');

// The offset of the first byte of line (from 1).
function lineStart(input, line) {
  let at = 0;
  for (let i = 1; i < line; ++i) at = input.indexOf('\n', at) + 1;
  return at;
}

// The line and the offset of the byte a sentence names; line 0 and the
// input's end for a sentence about the end of the input.
function namedStop(input, why) {
  let m = why.match(/^Line ([0-9]+) is wrong at its ([0-9]+)(st|nd|rd|th) byte:/);
  if (m) return { line: Number(m[1]), at: lineStart(input, Number(m[1])) + Number(m[2]) - 1 };
  m = why.match(/^Line ([0-9]+) is empty/);
  if (m) return { line: Number(m[1]), at: lineStart(input, Number(m[1])) };
  m = why.match(/^Line ([0-9]+) has [0-9]+ digits/);
  if (m) return { line: Number(m[1]), at: lineStart(input, Number(m[1])) + 100 };
  m = why.match(/^Line ([0-9]+), the last one/);
  if (m) return { line: Number(m[1]), at: input.length };
  return { line: 0, at: input.length };
}

const statusOf = (input) => native(PRIMORA, [], Buffer.from(input, 'latin1')).status;
const completed = (prefix) => prefix + (prefix === '' || prefix.endsWith('\n') ? '0\n' : '\n0\n');

// The native solver decides at the named byte: the bytes before it can be
// completed to an accepted input, those up to it cannot, and it reported as
// many numbers as there are lines before the named one.
function assertNativeStopsThere(input, why) {
  const stop = namedStop(input, why);
  assert.equal(statusOf(completed(input.slice(0, stop.at))), 0, `${JSON.stringify(input)}: ${why}`);
  if (stop.at < input.length) {
    const upto = input.slice(0, stop.at + 1);
    assert.equal(statusOf(`${upto}0\n`), 100, `${JSON.stringify(input)}: ${why}`);
    assert.equal(statusOf(`${upto}\n0\n`), 100, `${JSON.stringify(input)}: ${why}`);
  }
  if (stop.line > 0) {
    const reports = native(PRIMORA, [], Buffer.from(input, 'latin1')).stdout.split(' je:\n').length - 1;
    assert.equal(reports + 1, stop.line, `${JSON.stringify(input)}: ${why}`);
  }
}

const WRONG = [
  ['12\n1000000\n007\r\n0\n', /^Line 3 is wrong at its 4th byte: a carriage return \(CR\)\. Only LF may end a line/],
  ['360\r0\r', /^Line 1 is wrong at its 4th byte: a carriage return \(CR\)\. .*CR LF, and those of classic Mac OS with CR alone\.$/],
  ['12\n7\n', /^The input ends without the line 0\.$/],
  ['12\n0', /^The last line has no line end: press Enter after the 0\.$/],
  [`1\n2\n3\n4\n${'1'.repeat(101)}\n0\n`, /^Line 5 has 101 digits; at most 100 are allowed\.$/],
  ['12\n\n0\n', /^Line 2 is empty/],
  ['12\n3 4\n0\n', /^Line 2 is wrong at its 2nd byte: a space\./],
  ['-5\n0\n', /^Line 1 is wrong at its 1st byte: a sign \(-\)\./],
  ['6\n+5\n0\n', /^Line 2 is wrong at its 1st byte: a sign \(\+\)\./],
  ['12a\n0\n', /^Line 1 is wrong at its 3rd byte: the letter 'a'\./],
  ['3.5\n0\n', /^Line 1 is wrong at its 2nd byte: the character '\.'\. A line holds/],
  ['5\x00\n0\n', /^Line 1 is wrong at its 2nd byte: a NUL byte/],
  ['\xEF\xBB\xBF360\n0\n', /^Line 1 is wrong at its 1st byte: a byte order mark \(BOM\)/],
  ['', /^The input is empty/],
  ['4\n5', /^Line 2, the last one, has no line end/],
  ['7\n8\t\n0\n', /^Line 2 is wrong at its 2nd byte: a tab\./],
];
const ACCEPTED = ['12\n0\n', '0\nrubbish', `${'9'.repeat(100)}\n0\n`];

test('the explanation under the exit status, for a table of wrong inputs, agrees with the native solver', async (t) => {
  const page = await openPage(t);
  for (const [i, [text, sentence]] of [...WRONG, ...ACCEPTED.map((a) => [a, null])].entries()) {
    const input = Buffer.from(text, 'latin1');
    const name = `case-${i}.txt`;
    await page.setInputFiles('#input-file', { name, mimeType: 'text/plain', buffer: input });
    await page.waitForFunction((n) => document.getElementById('input-source').textContent.includes(n), name);
    await finish(page, () => page.click('#run'));
    const expected = native(PRIMORA, [], input);
    assert.deepEqual(await shownResult(page), expected, JSON.stringify(text));
    const why = await page.textContent('#explanation');
    assert.equal(await page.isVisible('#explanation'), expected.status === 100, JSON.stringify(text));
    if (sentence === null) {
      assert.equal(why, '', JSON.stringify(text));
      continue;
    }
    assert.match(why, sentence);
    assertNativeStopsThere(text, why);
    if (i === 0) await shot(page, 'explained');
  }
  assertOffline(page);
});
