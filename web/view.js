// Bytes shown as they are: line ends, CRs, tabs, NULs, BOMs and trailing
// spaces made visible, long views drawn only where they are in sight, and
// the first-difference report with its caret and labels kept in view.
'use strict';

window.primoraView = true;  // for the start-up check in index.html

const SHOWN_BYTES = 256 * 1024;  // longer streams are cut on screen, not in downloads
const WHOLE_VIEW_LINES = 2000;   // a marked view of more lines draws those in sight and a screenful around

const decoder = new TextDecoder();
// Keeps a byte order mark as U+FEFF, so that it can be shown.
const exactDecoder = new TextDecoder('utf-8', { ignoreBOM: true });

const MARKS = {
  '\n': ['↵', 'line end'],
  '\r': ['CR', 'carriage return (CR)'],
  '\t': ['→', 'tab'],
  ' ': ['·', 'space'],
  '\0': ['NUL', 'NUL byte'],
  '\uFEFF': ['BOM', 'byte order mark'],
};

function mark(symbol, label, original) {
  const span = document.createElement('span');
  span.className = symbol.length > 1 ? 'mark named' : 'mark';
  span.textContent = symbol;
  span.dataset.byte = original;
  span.setAttribute('aria-label', label);
  return span;
}

// The text with line ends, CRs, tabs, NULs, BOMs, other control bytes and
// trailing spaces made visible, and a missing final line end marked.
function appendMarked(pre, text, complete) {
  const lines = text.split('\n');
  lines.forEach((line, i) => {
    const last = i === lines.length - 1;
    const body = line.replace(/[ \t\r]+$/, '');
    let plain = '';
    for (const c of body) {
      const code = c.charCodeAt(0);
      const symbol = c === ' ' ? null : MARKS[c] ?? ((code < 0x20 || code === 0x7f)
        ? [`\\x${code.toString(16).padStart(2, '0')}`, 'control byte'] : null);
      if (symbol) {
        pre.append(plain, mark(symbol[0], symbol[1], c));
        plain = '';
      } else {
        plain += c;
      }
    }
    pre.append(plain);
    for (const c of line.slice(body.length)) pre.append(mark(MARKS[c][0], MARKS[c][1], c));
    if (!last) pre.append(mark(MARKS['\n'][0], MARKS['\n'][1], '\n'), '\n');
    else if (line !== '' && complete) pre.append(mark('⌀ no line end', 'no line end at the end', ''));
  });
}

// Marked views, each with its text and where its lines start; a long one
// draws only the lines around those in sight, and again as it scrolls.
const views = new Map();

function lineStarts(text) {
  const starts = [0];
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

function gap(lines, height) {
  const span = document.createElement('span');
  span.className = 'gap';
  span.style.height = `${lines * height}px`;
  return span;
}

function drawView(pre) {
  const view = views.get(pre);
  const count = view.starts.length;
  const top = pre.scrollTop;
  pre.textContent = '';
  let first = 0;
  let last = count;
  if (count > WHOLE_VIEW_LINES) {
    // Lines are all of one height, measured once the view has drawn some.
    view.lineHeight ??= parseFloat(getComputedStyle(pre).lineHeight) || 20;
    // Lines in sight when the view is full: it may still be empty now.
    const sight = Math.ceil(parseFloat(getComputedStyle(pre).maxHeight) / view.lineHeight) || 40;
    first = Math.max(0, Math.min(count - sight, Math.floor(top / view.lineHeight)) - sight);
    last = Math.min(count, first + 3 * sight);
    pre.append(gap(first, view.lineHeight));
  }
  view.first = first;
  view.last = last;
  const lines = document.createDocumentFragment();
  appendMarked(lines, view.text.slice(view.starts[first], last < count ? view.starts[last] : undefined),
    view.complete && last === count);
  pre.append(lines);
  if (last < count) pre.append(gap(count - last, view.lineHeight));
  if (view.note) pre.append(view.note);
  if (count > WHOLE_VIEW_LINES && !view.measured) {
    // Marks in a fallback font can make lines taller than the style says.
    view.measured = true;
    const [above, below] = pre.querySelectorAll('.gap');
    const height = (below ? below.offsetTop : pre.scrollHeight) - above.offsetTop - above.offsetHeight;
    if (height > 0) view.lineHeight = height / (last - first);
    above.style.height = `${first * view.lineHeight}px`;
    if (below) below.style.height = `${(count - last) * view.lineHeight}px`;
  }
  pre.scrollTop = top;
}

function onViewScroll(event) {
  const pre = event.currentTarget;
  const view = views.get(pre);
  if (!view || view.starts.length <= WHOLE_VIEW_LINES || view.pending) return;
  view.pending = true;
  requestAnimationFrame(() => {
    view.pending = false;
    if (views.get(pre) !== view) return;
    const shownFirst = pre.scrollTop / view.lineHeight;
    const sight = pre.clientHeight / view.lineHeight;
    if ((view.first > 0 && shownFirst < view.first + sight / 2) ||
        (view.last < view.starts.length && shownFirst + sight > view.last - sight / 2)) drawView(pre);
  });
}

// Bytes as text in pre, cut after SHOWN_BYTES, and marked if asked.
function render(pre, bytes, marked) {
  const cut = bytes.length > SHOWN_BYTES;
  const part = cut ? bytes.subarray(0, SHOWN_BYTES) : bytes;
  let note = null;
  if (cut) {
    note = document.createElement('span');
    note.className = 'cut';
    note.textContent = `\n[${bytes.length - SHOWN_BYTES} more bytes: download to see them all]`;
  }
  if (marked) {
    const text = exactDecoder.decode(part);
    const old = views.get(pre);
    views.set(pre, { text, starts: lineStarts(text), complete: !cut, note, lineHeight: old?.lineHeight,
      measured: old?.measured });
    drawView(pre);
  } else {
    views.delete(pre);
    pre.textContent = decoder.decode(part);
    if (note) pre.append(note);
  }
  pre.classList.toggle('empty', bytes.length === 0);
}

// The report with its caret in a span of its own, so that it can be scrolled
// to, and its lines' labels in spans that stay in view as the lines scroll.
function reportPre(report) {
  const pre = document.createElement('pre');
  pre.className = 'report';
  pre.tabIndex = 0;
  const caretLine = report.match(/^( *)\^$/m);
  if (!caretLine) {
    pre.textContent = report;
    return pre;
  }
  // The first line, where and how long, stays in view and wraps while the
  // rest scrolls sideways to the caret.
  const head = document.createElement('span');
  head.className = 'report-head';
  const firstEnd = report.indexOf('\n') + 1;
  head.textContent = report.slice(0, firstEnd);
  pre.append(head);
  const at = caretLine.index + caretLine[1].length;
  for (const line of report.slice(firstEnd, caretLine.index).split(/(?<=\n)/)) {
    const label = line.match(/^ *(expected|actual): */);
    if (label) {
      const span = document.createElement('span');
      span.className = 'report-label';
      span.textContent = label[0];
      pre.append(span, line.slice(label[0].length));
    } else {
      pre.append(line);
    }
  }
  const caret = document.createElement('span');
  caret.className = 'caret';
  caret.textContent = '^';
  pre.append(report.slice(caretLine.index, at), caret, report.slice(at + 1));
  return pre;
}

// Scrolls each report sideways so that its caret, and the bytes above it,
// are in view however narrow the screen.
function scrollToCarets(container) {
  for (const pre of container.querySelectorAll('pre.report')) {
    const caret = pre.querySelector('.caret');
    if (caret) pre.scrollLeft = Math.max(0, caret.offsetLeft - pre.clientWidth / 2);
  }
}
