// The page's controls: input from the box or a file, runs and instances in
// the worker, the three streams shown as they are, and the comparison with
// a student's own output. Every result shown belongs to one input: a change
// of the input clears the verdicts and marks the outputs as earlier ones.
'use strict';

window.primoraPage = true;  // for the start-up check in index.html

const BUSY_DELAY_MS = 150;       // progress and Cancel appear for jobs longer than this
const PREVIEW_BYTES = 256 * 1024; // longer files are shown in part, read-only, in their text box
const ANNOUNCE_EVERY_MS = 5000;  // a screen reader hears a run's progress no more often than this

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();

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
const BOXES = ['input', 'mine-stdout', 'mine-stderr'];

// The status as shown, and as a screen reader hears it: each new status at
// once, progress at most every ANNOUNCE_EVERY_MS.
let lastAnnounced = -Infinity;
function setStatus(text, progress = false) {
  $('status-text').textContent = text;
  const now = performance.now();
  if (progress && now - lastAnnounced < ANNOUNCE_EVERY_MS) return;
  lastAnnounced = now;
  $('announce').textContent = text;
}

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
  markStale('From an earlier run: the last run was cancelled, so these may not belong to the input above.');
  setStatus(text);
}

function setBusy(busy) {
  document.body.classList.toggle('busy', busy);
  $('output-section').setAttribute('aria-busy', String(busy));
}

function onWorkerMessage(message) {
  if (message.kind === 'version') {
    if (!document.body.dataset.started && !job) setStatus('Ready.');
    document.body.dataset.started = 'true';
    $('version').textContent = `Version ${message.version}`;
    return;
  }
  if (!job || message.id !== job.id) return;
  if (message.kind === 'progress') {
    $('progress').max = message.total;
    $('progress').value = message.done;
    const percent = message.total > 0 ? Math.floor((100 * message.done) / message.total) : 100;
    setStatus(`Running… ${percent} % of the input read`, true);
    return;
  }
  const done = job.done;
  const elapsed = performance.now() - job.started;
  finishJob();
  done(message, elapsed);
  // Finished jobs are counted, so that a script driving the page can wait for one.
  document.body.dataset.jobs = String(Number(document.body.dataset.jobs ?? 0) + 1);
}

// ---- Results and the input they belong to ----

// The verdicts go with the input and the outputs they compared; the outputs
// stay, marked, until a run replaces them.
function clearVerdicts() {
  $('verdicts').replaceChildren();
  delete $('verdicts').dataset.verdict;
}

function markStale(text) {
  clearVerdicts();
  if (!$('exit-status').textContent) return;  // nothing shown yet
  $('output-section').classList.add('stale');
  $('stale-note').textContent = text;
  $('stale-note').hidden = false;
}

function inputChanged() {
  markStale('For an earlier input: run again to see the results for the input above.');
  $('generator-note').hidden = true;
}

// ---- Showing bytes, marked while "show line ends" is on ----

function show(pre, bytes) { render(pre, bytes, $('show-ends').checked); }

// The marked view under a text box: shown and drawn while "show line ends" is on.
function renderBoxView(id) {
  const view = $(`${id}-view`);
  view.hidden = !$('show-ends').checked;
  if (view.hidden) views.delete(view);
  else show(view, bytesOf(id));
}

function showStreams(result) {
  shown.stdout = result.stdout;
  shown.stderr = result.stderr;
  show($('stdout'), result.stdout);
  show($('stderr'), result.stderr);
  $('exit-status').textContent = String(result.status);
  $('exit-status').dataset.status = String(result.status);
  $('explanation').textContent = result.explanation ?? '';
  $('explanation').hidden = !result.explanation;
  $('output-section').classList.remove('stale');
  $('stale-note').hidden = true;
}

$('show-ends').addEventListener('change', () => {
  show($('stdout'), shown.stdout);
  show($('stderr'), shown.stderr);
  for (const id of BOXES) renderBoxView(id);
});
for (const id of ['stdout', 'stderr', ...BOXES.map((b) => `${b}-view`)]) {
  $(id).addEventListener('scroll', onViewScroll);
}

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

// Bytes loaded from a file (or made by the generator) per text box. A box
// that shows a whole file drops them once edited; a box that shows part of
// one is read-only until "edit as text" drops the rest.
const fileBytes = new Map();

function bytesOf(id) { return fileBytes.get(id) ?? encoder.encode($(id).value); }

// What each box's bytes come from, as its "Using:" line and the verdicts say.
const TEXT_BOX = 'the text box';
const sources = Object.fromEntries(BOXES.map((id) => [id, TEXT_BOX]));

function describeSource(id, text) {
  sources[id] = text;
  $(`${id}-source`).textContent = text;
  if (text !== TEXT_BOX) $(`${id}-paste-note`).hidden = true;
}

function boxChanged(id) {
  if (id === 'input') inputChanged();
  else clearVerdicts();
  renderBoxView(id);
}

// A text box keeps LF line ends only: text with CRs, pasted, dropped, or
// left from a file by an edit, changes on the way in, and the note says so.
function noteLineEnds(id, text, how) {
  const ends = text.includes('\r\n') ? 'CR LF' : text.includes('\r') ? 'CR' : null;
  if (ends === null) return;
  const note = $(`${id}-paste-note`);
  note.textContent = how === 'edited'
    ? `The file had ${ends} line ends; the box keeps LF only, so your edit dropped them. Choose the file again to `
      + 'test its bytes as they are.'
    : `The ${how} text had ${ends} line ends; the box keeps LF only. Choose the file to test its bytes as they are.`;
  note.hidden = false;
  setStatus(note.textContent);
}

function setPreview(id, preview) {
  $(id).readOnly = preview;
  $(`${id}-edit`).hidden = !preview;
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
    setPreview(id, more > 0);
    fileBytes.set(id, bytes);
    describeSource(id, `the file ${file.name} (${bytes.length} bytes, exactly as stored)`);
    boxChanged(id);
    setStatus(`Loaded ${file.name}.`);
  });
}

for (const id of BOXES) {
  const edit = document.createElement('button');
  edit.type = 'button';
  edit.id = `${id}-edit`;
  edit.hidden = true;
  edit.textContent = 'edit as text (drops the rest of the file)';
  $(id).after(edit);
  edit.addEventListener('click', () => {
    $(id).value = decoder.decode(fileBytes.get(id).subarray(0, PREVIEW_BYTES));
    fileBytes.delete(id);
    setPreview(id, false);
    describeSource(id, TEXT_BOX);
    boxChanged(id);
    $(id).focus();
  });
  $(id).addEventListener('input', () => {
    if ($(id).readOnly) return;
    const file = fileBytes.get(id);
    fileBytes.delete(id);
    if (file?.includes(13)) noteLineEnds(id, decoder.decode(file), 'edited');
    if ($(id).value === '') $(`${id}-paste-note`).hidden = true;
    describeSource(id, TEXT_BOX);
    boxChanged(id);
  });
  $(id).addEventListener('paste', (event) => noteLineEnds(id, event.clipboardData.getData('text/plain'), 'pasted'));
  $(id).addEventListener('drop', (event) => {
    if (event.dataTransfer.files.length > 0) {
      // A file dropped on the box is used as a file, not opened by the browser.
      event.preventDefault();
      loadFile(id, event.dataTransfer.files[0]);
    } else {
      noteLineEnds(id, event.dataTransfer.getData('text/plain'), 'dropped');
    }
  });
}

for (const zone of document.querySelectorAll('.drop')) {
  const id = zone.dataset.target;
  const control = zone.querySelector('input[type=file]');
  control.addEventListener('change', () => {
    if (control.files.length > 0) loadFile(id, control.files[0]);
    // Emptied, so that choosing the same file again, changed or not, reads it again.
    control.value = '';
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

// Brings a result into view and gives it the focus, for screen readers too.
function reveal(element) {
  element.scrollIntoView({ block: 'start' });
  element.focus({ preventScroll: true });
}

function run() {
  clearVerdicts();
  send('run', { input: bytesOf('input') }, (message, elapsed) => {
    showStreams(message);
    document.body.dataset.lastMs = message.ms.toFixed(3);
    setStatus(`Ran the reference: exit status ${message.status}, ${timing(message, elapsed)}.`);
    reveal($('output-heading'));
  });
}

function parseSeed(text) {
  const t = text.trim();
  if (!/^[0-9]+$/.test(t) || Number(t) > 0xffffffff) return null;
  return Number(t);
}

// The instance goes into the input box; the generator's banner, its
// standard error, into a note of its own.
function generate(seed) {
  $('seed').value = String(seed);
  send('generate', { seed }, (message, elapsed) => {
    $('input').value = decoder.decode(message.stdout);
    setPreview('input', false);
    fileBytes.set('input', message.stdout);
    $('input-file').value = '';
    describeSource('input', `the instance for seed ${seed}`);
    boxChanged('input');
    const note = $('generator-note');
    note.textContent = '';
    const banner = document.createElement('pre');
    banner.id = 'generator-banner';
    banner.textContent = decoder.decode(message.stderr);
    note.append(`The generator made the instance above for seed ${seed}; Run now solves it. The generator wrote:`,
      banner);
    note.hidden = false;
    setStatus(`Generated the instance for seed ${seed}, ${timing(message, elapsed)}. Run now solves it.`);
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

function verdict(title, same, detail, source) {
  const block = document.createElement('div');
  block.className = `verdict ${same ? 'same' : 'differs'}`;
  const head = document.createElement('h3');
  head.textContent = `${title}: ${same ? 'matches the reference' : 'differs'}`;
  block.append(head);
  if (source) {
    const compared = document.createElement('p');
    compared.className = 'note compared';
    compared.textContent = `Compared: ${source === TEXT_BOX ? 'the text box, with LF line ends only' : source}.`;
    block.append(compared);
  }
  if (detail) block.append(reportPre(detail));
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
  const compared = { stdout: sources['mine-stdout'], stderr: sources['mine-stderr'] };
  clearVerdicts();
  send('compare', { input: bytesOf('input'), actual }, (message, elapsed) => {
    showStreams(message.expected);
    const blocks = message.streams.map((s) => verdict(STREAM_NAMES[s.name], s.same, s.report, compared[s.name]));
    let allSame = message.streams.every((s) => s.same);
    if (statusText !== '') {
      const expected = message.expected.status;
      const same = Number(statusText) === expected;
      allSame &&= same;
      blocks.push(verdict('Exit status', same, same ? '' : `expected ${expected}, yours ${Number(statusText)}`));
    }
    $('verdicts').replaceChildren(...blocks);
    $('verdicts').dataset.verdict = allSame ? 'same' : 'differs';
    scrollToCarets($('verdicts'));
    document.body.dataset.lastCompareMs = message.compareMs.toFixed(3);
    setStatus(`Compared: ${allSame ? 'everything compared matches' : 'a difference was found'}, ${timing(message, elapsed)}.`);
    reveal($('verdicts'));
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
$('use-stderr').addEventListener('change', () => {
  $('stderr-fields').hidden = !$('use-stderr').checked;
  clearVerdicts();
});
$('mine-status').addEventListener('input', clearVerdicts);
window.addEventListener('resize', () => scrollToCarets($('verdicts')));
document.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    if ($('compare-section').contains(document.activeElement)) compare();
    else run();
  }
  if (event.key === 'Escape' && job) cancelJob('Cancelled.');
});
