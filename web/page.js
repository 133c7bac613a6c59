// The page's controls: input from the box or a file, runs and instances in
// the worker, the three streams shown as they are, and the comparison with
// a student's own output.
'use strict';

const SHOWN_BYTES = 256 * 1024;  // longer streams are cut on screen, not in downloads
const BUSY_DELAY_MS = 150;       // progress and Cancel appear for jobs longer than this
const PREVIEW_BYTES = 256 * 1024; // longer files are shown in part in their text box

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The worker starts from a Blob URL: from file:// a browser refuses worker
// scripts loaded from disk, but not one made from a script already loaded.
function startWorker() {
  const source = `(${primoraWorker.toString()})();`;
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const w = new Worker(url);
  // The URL is let go once the worker answers: by then it has read its script.
  let urlHeld = true;
  w.onmessage = (event) => {
    if (urlHeld) URL.revokeObjectURL(url);
    urlHeld = false;
    onWorkerMessage(event.data);
  };
  w.onerror = (event) => {
    event.preventDefault();
    finishJob();
    setStatus(`The worker failed: ${event.message || 'unknown error'}`);
  };
  w.postMessage({ kind: 'version', id: 0 });
  return w;
}

let worker = startWorker();
let nextId = 1;
let job = null;   // { id, kind, started, timer, done }
const shown = { stdout: new Uint8Array(0), stderr: new Uint8Array(0) };

function setStatus(text) { $('status-text').textContent = text; }

function send(kind, message, done) {
  if (job) cancelJob('Cancelled by a new request.');
  job = { id: nextId++, kind, started: performance.now(), done };
  job.timer = setTimeout(() => {
    $('progress').hidden = false;
    $('progress').removeAttribute('value');
    $('cancel').disabled = false;
  }, BUSY_DELAY_MS);
  setBusy(true);
  setStatus(kind === 'generate' ? 'Generating…' : 'Running…');
  worker.postMessage({ kind, id: job.id, ...message });
}

function finishJob() {
  if (job) clearTimeout(job.timer);
  job = null;
  $('progress').hidden = true;
  $('cancel').disabled = true;
  setBusy(false);
}

function cancelJob(text) {
  worker.terminate();
  worker = startWorker();
  finishJob();
  setStatus(text);
}

function setBusy(busy) {
  document.body.classList.toggle('busy', busy);
  $('output-section').setAttribute('aria-busy', String(busy));
}

function onWorkerMessage(message) {
  if (message.kind === 'version') {
    if (!$('version').textContent && !job) setStatus('Ready.');
    $('version').textContent = `Version ${message.version}`;
    return;
  }
  if (!job || message.id !== job.id) return;
  if (message.kind === 'progress') {
    $('progress').max = message.total;
    $('progress').value = message.done;
    const percent = message.total > 0 ? Math.floor((100 * message.done) / message.total) : 100;
    setStatus(`Running… ${percent} % of the input read`);
    return;
  }
  const done = job.done;
  const elapsed = performance.now() - job.started;
  finishJob();
  done(message, elapsed);
  // Finished jobs are counted, so that a script driving the page can wait for one.
  document.body.dataset.jobs = String(Number(document.body.dataset.jobs ?? 0) + 1);
}

// ---- Showing streams ----

// Line ends and trailing blanks made visible, the text itself unchanged.
function appendMarked(pre, text) {
  const lines = text.split('\n');
  lines.forEach((line, i) => {
    const last = i === lines.length - 1;
    let body = line;
    let cr = '';
    if (body.endsWith('\r')) { body = body.slice(0, -1); cr = '\r'; }
    const trimmed = body.replace(/[ \t]+$/, '');
    pre.append(trimmed);
    for (const c of body.slice(trimmed.length)) pre.append(mark(c === ' ' ? '·' : '→', c));
    if (cr) pre.append(mark('␍', cr));
    if (!last) pre.append(mark('↵', '\n'), '\n');
  });
}

function mark(symbol, original) {
  const span = document.createElement('span');
  span.className = 'mark';
  span.textContent = symbol;
  span.dataset.byte = original;
  span.setAttribute('aria-label', { ' ': 'space', '\t': 'tab', '\r': 'carriage return', '\n': 'line end' }[original]);
  return span;
}

function render(pre, bytes) {
  pre.textContent = '';
  const cut = bytes.length > SHOWN_BYTES;
  const text = decoder.decode(cut ? bytes.subarray(0, SHOWN_BYTES) : bytes);
  if ($('show-ends').checked) appendMarked(pre, text);
  else pre.append(text);
  if (cut) {
    const note = document.createElement('span');
    note.className = 'cut';
    note.textContent = `\n[${bytes.length - SHOWN_BYTES} more bytes: download to see them all]`;
    pre.append(note);
  }
  pre.classList.toggle('empty', bytes.length === 0);
}

function showStreams(result) {
  shown.stdout = result.stdout;
  shown.stderr = result.stderr;
  render($('stdout'), result.stdout);
  render($('stderr'), result.stderr);
  $('exit-status').textContent = String(result.status);
  $('exit-status').dataset.status = String(result.status);
}

$('show-ends').addEventListener('change', () => {
  render($('stdout'), shown.stdout);
  render($('stderr'), shown.stderr);
});

for (const button of document.querySelectorAll('button.copy')) {
  button.addEventListener('click', async () => {
    const text = decoder.decode(shown[button.dataset.stream]);
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      const area = document.createElement('textarea');
      area.value = text;
      document.body.append(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    }
    setStatus(`Copied ${button.dataset.stream}.`);
  });
}

for (const button of document.querySelectorAll('button.download')) {
  button.addEventListener('click', () => {
    const name = button.dataset.stream;
    const url = URL.createObjectURL(new Blob([shown[name]], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = `${name}.txt`;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  });
}

// ---- Inputs: text boxes and files ----

// Bytes loaded from a file per text box, dropped when the box is edited.
const fileBytes = new Map();

function bytesOf(id) { return fileBytes.get(id) ?? encoder.encode($(id).value); }

function describeSource(id, text) {
  if (id === 'input') $('input-source').textContent = text;
}

function loadFile(id, file) {
  file.arrayBuffer().then((buffer) => {
    const bytes = new Uint8Array(buffer);
    // A text box with megabytes in it makes the page sluggish: long files
    // are shown in part, and used whole.
    const more = bytes.length - PREVIEW_BYTES;
    $(id).value = more > 0
      ? `${decoder.decode(bytes.subarray(0, PREVIEW_BYTES))}\n[… ${more} more bytes of ${file.name} not shown]`
      : decoder.decode(bytes);
    fileBytes.set(id, bytes);
    describeSource(id, `the file ${file.name} (${bytes.length} bytes, exactly as stored)`);
    setStatus(`Loaded ${file.name}.`);
  });
}

for (const id of ['input', 'mine-stdout', 'mine-stderr']) {
  $(id).addEventListener('input', () => {
    fileBytes.delete(id);
    describeSource(id, 'the text box');
  });
}

for (const zone of document.querySelectorAll('.drop')) {
  const id = zone.dataset.target;
  const control = zone.querySelector('input[type=file]');
  control.addEventListener('change', () => {
    if (control.files.length > 0) loadFile(id, control.files[0]);
  });
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    if (event.dataTransfer.files.length > 0) loadFile(id, event.dataTransfer.files[0]);
  });
}

// ---- Run, generate, compare ----

function timing(message, elapsed) {
  return `computed in ${message.ms.toFixed(1)} ms, shown after ${elapsed.toFixed(0)} ms`;
}

function run() {
  send('run', { input: bytesOf('input') }, (message, elapsed) => {
    showStreams(message);
    document.body.dataset.lastMs = message.ms.toFixed(3);
    setStatus(`Ran the reference: exit status ${message.status}, ${timing(message, elapsed)}.`);
  });
}

function parseSeed(text) {
  const t = text.trim();
  if (!/^[0-9]+$/.test(t) || Number(t) > 0xffffffff) return null;
  return Number(t);
}

function generate(seed) {
  $('seed').value = String(seed);
  send('generate', { seed }, (message, elapsed) => {
    $('input').value = decoder.decode(message.stdout);
    fileBytes.set('input', message.stdout);
    describeSource('input', `the instance for seed ${seed}`);
    showStreams(message);
    setStatus(`Generated the instance for seed ${seed}, ${timing(message, elapsed)}.`);
  });
}

function randomSeed() { return crypto.getRandomValues(new Uint32Array(1))[0]; }

function generateFromField() {
  const seed = parseSeed($('seed').value);
  if (seed === null) {
    setStatus('A seed is a whole number from 0 to 4294967295.');
    $('seed').focus();
    return;
  }
  generate(seed);
}

const STREAM_NAMES = { stdout: 'Standard output', stderr: 'Standard error' };

function verdict(title, same, detail) {
  const block = document.createElement('div');
  block.className = `verdict ${same ? 'same' : 'differs'}`;
  const head = document.createElement('h3');
  head.textContent = `${title}: ${same ? 'matches the reference' : 'differs'}`;
  block.append(head);
  if (detail) {
    const pre = document.createElement('pre');
    pre.textContent = detail;
    block.append(pre);
  }
  return block;
}

function compare() {
  const statusText = $('mine-status').value.trim();
  if (statusText !== '' && !/^[0-9]+$/.test(statusText)) {
    setStatus('An exit status is a whole number, such as 0 or 100.');
    $('mine-status').focus();
    return;
  }
  const actual = {
    stdout: bytesOf('mine-stdout'),
    stderr: $('use-stderr').checked ? bytesOf('mine-stderr') : null,
  };
  send('compare', { input: bytesOf('input'), actual }, (message, elapsed) => {
    showStreams(message.expected);
    const blocks = message.streams.map((s) => verdict(STREAM_NAMES[s.name], s.same, s.report));
    let allSame = message.streams.every((s) => s.same);
    if (statusText !== '') {
      const expected = message.expected.status;
      const same = Number(statusText) === expected;
      allSame &&= same;
      blocks.push(verdict('Exit status', same, same ? '' : `expected ${expected}, yours ${Number(statusText)}`));
    }
    $('verdicts').replaceChildren(...blocks);
    $('verdicts').dataset.verdict = allSame ? 'same' : 'differs';
    setStatus(`Compared: ${allSame ? 'everything compared matches' : 'a difference was found'}, ${timing(message.expected, elapsed)}.`);
  });
}

$('run').addEventListener('click', run);
$('generate').addEventListener('click', () => generate(randomSeed()));
$('generate-seed').addEventListener('click', generateFromField);
$('seed').addEventListener('keydown', (event) => {
  if (event.key === 'Enter') generateFromField();
});
$('compare').addEventListener('click', compare);
$('cancel').addEventListener('click', () => cancelJob('Cancelled.'));
$('use-stderr').addEventListener('change', () => { $('stderr-fields').hidden = !$('use-stderr').checked; });
document.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    if ($('compare-section').contains(document.activeElement)) compare();
    else run();
  }
  if (event.key === 'Escape' && job) cancelJob('Cancelled.');
});
