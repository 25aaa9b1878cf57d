// The web edition in headless Chromium, served from 127.0.0.1: the page's
// API gives varnelo-cli's bytes for a seed, its button gives one filler of
// the chosen kind per character, a long text leaves the page responsive, a
// seeded call leaves the unseeded ones unpredictable, refusals and a core that
// fails to load get messages of their own, a reload works with the server
// gone, and no request leaves the page's origin.
// Usage: node web_page_test.js VARNELO_CLI SITE_DIRECTORY
'use strict';

const { execFileSync, spawn } = require('child_process');
const net = require('net');
const { Browser } = require('./Browser');

const [cli, site] = process.argv.slice(2);

const kAlphabets = {
  digit: '0123456789',
  lower: 'abcdefghijklmnopqrstuvwxyz',
  upper: 'ABCDEFGHIJKLMNOPQRSTUVWXYZ',
  mixed: '1234567890abcdefghijklmnopqrstuvwxyz',
};
const kCaptions = { digit: '随机数字', lower: '随机字母（小写）', upper: '随机字母（大写）', mixed: '随机数字+字母' };

// CJK, full-width punctuation, emoji with skin tone, a flag, a ZWJ family, a
// keycap, a combining accent, a Thai syllable with its marks, a tab, and
// every kind of line break.
const kMixedText = '你好，世界 hello\r\nworld\n😀👍🏻🇨🇳👨‍👩‍👧 1️⃣ e\u0301 กำ\u0e49\r\u2028tab\there\u2029end\r\n';

const kSeedCases = [
  { name: 'digits', kind: 'digit', seed: '12345', text: kMixedText },
  { name: 'lowercase', kind: 'lower', seed: '0', text: kMixedText },
  { name: 'uppercase beyond 2^53', kind: 'upper', seed: '9007199254740993', text: kMixedText },
  { name: 'mixed at 2^64 - 1', kind: 'mixed', seed: '18446744073709551615', text: kMixedText },
  { name: 'code points', kind: 'mixed', seed: '77', unit: 'code-point', text: kMixedText },
  { name: 'code points, digits', kind: 'digit', seed: '5', unit: 'code-point', text: kMixedText },
  { name: 'long text', kind: 'lower', seed: '424242', text: kMixedText.repeat(20000) },
  { name: 'empty text', kind: 'digit', seed: '1', text: '' },
  { name: 'only line breaks', kind: 'digit', seed: '1', text: '\r\n\n\r\u2028' },
];

let failures = 0;
let passes = 0;
function check(name, ok, detail = '') {
  if (ok) {
    passes += 1;
    console.log(`ok: ${name}`);
  } else {
    failures += 1;
    console.log(`FAILED: ${name}${detail ? `: ${detail}` : ''}`);
  }
}

function cliOutput({ text, kind, seed, unit }) {
  const args = ['-k', kind, '--seed', seed];
  if (unit) args.push('--unit', unit);
  return execFileSync(cli, args, { input: Buffer.from(text, 'utf8'), maxBuffer: 1 << 28 });
}

// The clusters of a text without its line breaks, as the browser's own
// segmenter sees them (Node's segments copy the whole text each: keep it short).
function clustersOf(text) {
  return [...new Intl.Segmenter('zh', { granularity: 'grapheme' })
    .segment(text.replace(/[\r\n\u2028\u2029]/g, ''))].map((part) => part.segment);
}

// One filler of the kind after each cluster; gives what is wrong (or '') and
// where in the output each character, cluster or filler, begins.
function fillerPerCluster(clusters, output, kind) {
  const starts = new Set();
  let at = 0;
  for (const cluster of clusters) {
    if (!output.startsWith(cluster, at)) return { problem: `expected "${cluster}" at ${at}`, starts };
    starts.add(at);
    at += cluster.length;
    if (!kAlphabets[kind].includes(output[at] ?? '')) return { problem: `no ${kind} filler at ${at}`, starts };
    starts.add(at);
    at += 1;
  }
  return { problem: at === output.length ? '' : `${output.length - at} units left over`, starts };
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function startServer(port) {
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', site],
    { stdio: 'ignore' });
  process.once('exit', () => server.kill());
  for (let tries = 0; tries < 100; ++tries) {
    const up = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (up) return server;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('the web server did not start');
}

async function testSeeds(page) {
  for (const testCase of kSeedCases) {
    const options = JSON.stringify({ seed: testCase.seed, unit: testCase.unit });
    const web = await page.evaluate(
      `Varnelo.generate(${JSON.stringify(testCase.text)}, '${testCase.kind}', ${options})`);
    const expected = cliOutput(testCase);
    const actual = Buffer.from(web, 'utf8');
    check(`same bytes as varnelo-cli: ${testCase.name}`, actual.equals(expected),
      `${actual.length} bytes, varnelo-cli ${expected.length}`);
  }
  const refused = await page.evaluate(
    `Varnelo.generate('a', 'digit', { seed: '18446744073709551616' }).then(() => 'accepted', (e) => e.name)`);
  check('a seed beyond 2^64 - 1 is refused', refused === 'RangeError', refused);
  const unseeded = await page.evaluate(
    `Promise.all([Varnelo.generate('${'好'.repeat(64)}', 'mixed'), Varnelo.generate('${'好'.repeat(64)}', 'mixed')])`);
  check('without a seed two runs differ', unseeded[0] !== unseeded[1] && unseeded[0].length === 128);
}

// In the page: readBox(box) scrolls a result box from its start to its end,
// a little less than the pieces in the page at a time, as a user would, and
// gives the text of every piece it saw, in order, with where each one ends;
// `gaps` counts the places where a piece did not begin where the one before
// it ended.
const kReadBox = `
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  async function readBox(box) {
    const seen = new Map();
    box.scrollTop = 0;
    await frame();
    await frame();
    for (let step = 0; step < 100000; ++step) {
      const pieces = [...box.children].filter((child) => child.dataset.piece !== undefined);
      for (const piece of pieces) seen.set(Number(piece.dataset.at), piece.textContent);
      if (pieces.length === 0 || box.scrollTop + box.clientHeight >= box.scrollHeight - 1) break;
      const last = pieces[pieces.length - 1];
      const before = box.scrollTop;
      box.scrollTop = Math.max(before + 1, last.offsetTop + last.offsetHeight - box.clientHeight / 2);
      await frame();
      await frame();
    }
    let text = '';
    let gaps = 0;
    const ends = [];
    for (const [at, piece] of [...seen].sort((a, b) => a[0] - b[0])) {
      if (at !== text.length) gaps += 1;
      text += piece;
      ends.push(text.length);
    }
    return { text, ends, gaps };
  }`;

// Presses "生成" and waits for the result; the box's text as a user scrolling
// through it sees it.
const kPress = `(async () => {
  ${kReadBox}
  const button = document.getElementById('Button5');
  const box = document.getElementById('Memo2');
  button.click();
  while (button.disabled || box.hasAttribute('aria-busy')) await new Promise((resolve) => setTimeout(resolve, 10));
  const { text, ends, gaps } = await readBox(box);
  return { output: text, ends, gaps };
})()`;

async function testButton(page) {
  const first = await page.evaluate(`({
    input: document.getElementById('Memo1').value,
    checked: document.querySelector('input[name=kind]:checked').value,
    labels: [...document.querySelectorAll('#GroupBox2 label')].map((label) => label.textContent.trim()),
    copy: document.getElementById('copy').textContent,
    // At 360 pixels: nothing wider than the screen, no control cut off.
    fits: document.documentElement.scrollWidth <= innerWidth &&
      [...document.querySelectorAll('textarea, #Memo2, fieldset, label, button')].every((element) => {
        const box = element.getBoundingClientRect();
        const parent = element.parentElement.getBoundingClientRect();
        return box.width > 0 && box.left >= 0 && box.right <= innerWidth && box.top >= parent.top - 1 &&
          box.bottom <= parent.bottom + 1;
      }) })`);
  check('the default text and kind', first.input === '你好，你好，你好' && first.checked === 'digit');
  check('the four captions in the window\'s order',
    JSON.stringify(first.labels) === JSON.stringify(Object.values(kCaptions)), first.labels.join(' '));
  check('a "复制" button', first.copy === '复制');
  check('every control fits a 360-pixel screen', first.fits);
  const { output } = await page.evaluate(kPress);
  check('"生成" on the default text', /^你\d好\d，\d你\d好\d，\d你\d好\d$/.test(output), output);
  await page.call('Emulation.setFocusEmulationEnabled', { enabled: true });
  await page.browser.send('Browser.grantPermissions',
    { origin: new URL(await page.evaluate('location.href')).origin, permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] });
  const copied = await page.evaluate(`(async () => {
    document.getElementById('copy').click();
    while (document.getElementById('status').textContent !== '已复制') await new Promise((resolve) => setTimeout(resolve, 10));
    return navigator.clipboard.readText();
  })()`);
  check('"复制" puts the result on the clipboard', copied === output, copied);

  // Long enough for the box to cut it into pieces: none may split a character.
  const base = '表情😀👍🏻🇨🇳👨‍👩‍👧 e\u0301 a\u0308\u0301\r\n第二行\n1️⃣ abc';
  const clusters = Array(3000).fill(clustersOf(base)).flat();
  for (const kind of Object.keys(kAlphabets)) {
    await page.evaluate(`document.getElementById('Memo1').value = ${JSON.stringify(base)}.repeat(3000);
      [...document.querySelectorAll('#GroupBox2 label')]
        .find((label) => label.textContent.trim() === ${JSON.stringify(kCaptions[kind])}).click()`);
    const { output, ends } = await page.evaluate(kPress);
    const { problem, starts } = fillerPerCluster(clusters, output, kind);
    check(`"生成" with ${kCaptions[kind]}: one filler per character`, problem === '', problem);
    const split = ends.filter((end) => end < output.length && !starts.has(end));
    check(`the box's ${ends.length} pieces split no character`, ends.length > 1 && split.length === 0,
      split.slice(0, 5).join(' '));
  }
  await testCopy(page, base, clusters);
}

// Select all and copy in the result box give the whole result, every piece
// of it drawn or not, without a break between pieces; a selection from the
// first piece, scrolled to the last one, copies exactly what lies between.
async function testCopy(page, base, baseClusters) {
  const repeats = 12000;
  await page.evaluate(`document.getElementById('Memo1').value = ${JSON.stringify(base)}.repeat(${repeats});
    document.getElementById('RadioButton4').click()`);
  const { output, ends, gaps } = await page.evaluate(kPress);
  check(`scrolling through the box shows each of its ${ends.length} pieces, one after the other`,
    ends.length > 100 && gaps === 0, `${gaps} gaps`);
  const { problem } = fillerPerCluster(Array(repeats / 3000).fill(baseClusters).flat(), output, 'mixed');
  check('the text scrolled through is the whole result', problem === '', problem);

  const key = async (key, code, commands = []) => {
    for (const type of ['keyDown', 'keyUp']) {
      await page.call('Input.dispatchKeyEvent', { type, key, code, modifiers: 2,
        windowsVirtualKeyCode: code.charCodeAt(3), commands: type === 'keyDown' ? commands : [] });
    }
  };
  const clipboard = () => page.evaluate('navigator.clipboard.readText()');
  // The clipboard emptied before the keys, not after: writeText settles later.
  await page.evaluate(`(async () => {
    await navigator.clipboard.writeText('');
    document.getElementById('Memo2').focus();
  })()`);
  await key('a', 'KeyA');
  await key('c', 'KeyC', ['copy']);
  const copied = await clipboard();
  check(`select all and copy in the box give the whole result (${output.length} units)`, copied === output,
    `${copied.length} units copied`);

  const partial = await page.evaluate(`(async () => {
    ${kReadBox}
    const box = document.getElementById('Memo2');
    box.scrollTop = 0;
    await frame();
    const start = box.querySelector('[data-piece]').firstChild;
    // From the first character after the first filler: 情 (a boundary inside 😀 would copy half of it).
    getSelection().setBaseAndExtent(start, 2, start, 2);
    box.scrollTop = box.scrollHeight;
    for (let wait = 0; wait < 5; ++wait) { box.scrollTop = box.scrollHeight; await frame(); }
    const pieces = box.querySelectorAll('[data-piece]');
    const end = pieces[pieces.length - 1];
    getSelection().extend(end.firstChild, end.textContent.length - 3);
    await frame();
    return { from: Number(start.parentNode.dataset.at) + 2, to: Number(end.dataset.at) + end.textContent.length - 3,
      kept: start.isConnected };
  })()`);
  await key('c', 'KeyC', ['copy']);
  const copiedPart = await clipboard();
  check('a selection scrolled over many pieces copies what lies between its ends',
    partial.kept && partial.to > output.length - 10 && copiedPart === output.slice(partial.from, partial.to),
    `${JSON.stringify(partial)}: ${copiedPart.length} units`);
  await page.evaluate('getSelection().removeAllRanges()');
}

// The page's main thread while ten million units are generated and shown in
// the page's result box: it goes on running other tasks (a timer's), which it
// could not if the work were done there. How long its longest task took is a
// figure for the note, not a pass mark: bench/web_speed.js measures it. (The
// input box is the browser's own text area; the text is handed over directly.)
async function testResponsive(page) {
  const result = await page.evaluate(`(async () => {
    ${kScratchBox}
    const text = '你好，hello😀'.repeat(1e6);
    text.charCodeAt(0); // the test's own text, made whole before it starts
    await new Promise((resolve) => setTimeout(resolve, 100));
    const tasks = [];
    const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries().map((entry) => entry.duration)));
    observer.observe({ type: 'longtask' });
    let ticks = 0;
    const timer = setInterval(() => { ticks += 1; }, 10);
    const parts = await Varnelo.generateParts(text, 'mixed');
    const ticksWhileGenerating = ticks;
    const box = new OutputBox(scratchBox());
    await box.show(parts);
    await box.complete;
    box.element.remove();
    clearInterval(timer);
    observer.disconnect();
    return { units: text.length, length: box.value.length, ticksWhileGenerating, longest: Math.max(0, ...tasks) };
  })()`);
  console.log(`note: longest main-thread task while generating and showing ${result.units} units: ` +
    `${result.longest.toFixed(0)} ms`);
  // Nine characters in ten units: 😀 is two.
  check('ten million units, nine million characters, get their fillers', result.units === 1e7 && result.length === 1.9e7);
  check('the main thread runs other tasks while the worker generates', result.ticksWhileGenerating >= 5,
    `${result.ticksWhileGenerating} timer ticks`);
}

// In the page: a result box of its own, shaped as the page's, so that a test
// does not share the page's box.
const kScratchBox = `
  function scratchBox() {
    const element = document.createElement('div');
    element.style.cssText = 'position: relative; height: 10rem; overflow-y: auto; white-space: pre-wrap; ' +
      'overflow-wrap: anywhere; line-height: 1.5; width: 20rem';
    return document.body.appendChild(element);
  }`;

// The box shows the start of a result while the rest is still coming, and
// has all of it once the rest has come; a request that fails before its
// first slice fails the box's show, as the page's error message needs.
async function testFirstScreen(page) {
  const result = await page.evaluate(`(async () => {
    ${kScratchBox}
    ${kReadBox}
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    const head = 'a1'.repeat(6000);
    const tail = 'b2'.repeat(6000);
    async function* parts() { yield head; await held; yield tail; }
    const box = new OutputBox(scratchBox());
    await box.show(parts());
    const early = { text: box.element.textContent, completed: box.completed, busy: box.element.getAttribute('aria-busy') };
    release();
    const complete = await box.complete;
    const shown = (await readBox(box.element)).text;
    const refused = await box.show(Varnelo.generateStream('a', 'digit', { seed: '18446744073709551616' }))
      .then(() => 'shown', (error) => error.name);
    box.element.remove();
    return { early, complete: complete === head + tail, text: shown === head + tail, refused };
  })()`);
  check('the first screenful shows before the rest of the result has come',
    result.early.text.length > 0 && 'a1'.repeat(6000).startsWith(result.early.text) && !result.early.completed &&
    result.early.busy === 'true', `${result.early.text.length} units shown`);
  check('then the box has the whole result', result.complete && result.text);
  check('a refused request fails the box\'s show', result.refused === 'RangeError', result.refused);
}

// A new result replaces one whose parts are still coming at once, and the
// old one's later parts add nothing.
async function testReplace(page) {
  const result = await page.evaluate(`(async () => {
    ${kScratchBox}
    ${kReadBox}
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    const old = ['x1'.repeat(30000), 'y2'.repeat(30000), 'z3'.repeat(30000)];
    async function* slowly() { yield old[0]; await held; yield old[1]; yield old[2]; }
    const box = new OutputBox(scratchBox());
    await box.show(slowly());
    const replacement = ['你1好2'.repeat(5000), '世3界4'.repeat(5000)];
    await box.show(replacement);
    const shownFirst = box.element.querySelector('[data-piece]').textContent;
    await box.complete;
    release();
    for (let wait = 0; wait < 10; ++wait) await frame();
    const { text, gaps } = await readBox(box.element);
    box.element.remove();
    const whole = replacement.join('');
    return { first: shownFirst.length > 0 && whole.startsWith(shownFirst), value: box.value === whole,
      text: text === whole, gaps, busy: box.element.hasAttribute('aria-busy') };
  })()`);
  check('a new result replaces an unfinished one at once', result.first && !result.busy, JSON.stringify(result));
  check('and the old one adds nothing after that', result.value && result.text && result.gaps === 0,
    JSON.stringify(result));
}

async function testOffline(page, server, origin) {
  const controlled = await page.evaluate(`navigator.serviceWorker.ready.then(() =>
    navigator.serviceWorker.controller !== null || new Promise((resolve) =>
      navigator.serviceWorker.addEventListener('controllerchange', () => resolve(true))))`);
  check('a service worker controls the page', controlled === true);
  server.kill();
  await new Promise((resolve) => server.once('exit', resolve));
  await page.open(origin, true);
  const testCase = kSeedCases[3];
  const web = await page.evaluate(`Varnelo.generate(${JSON.stringify(testCase.text)}, '${testCase.kind}', { seed: '${testCase.seed}' })`);
  check('a reload with the server stopped still generates', Buffer.from(web, 'utf8').equals(cliOutput(testCase)));
}

// The manifest that lets the page be installed: a name, and icons that load
// at the sizes it gives.
async function testManifest(page) {
  const { errors, data } = await page.call('Page.getAppManifest');
  const manifest = JSON.parse(data || '{}');
  check('the web app manifest reads without errors', errors.length === 0 && manifest.name === 'Varnelo',
    errors.map((error) => error.message).join(' '));
  const icons = await page.evaluate(`Promise.all(${JSON.stringify(manifest.icons || [])}.map((icon) =>
    new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve(icon.sizes === 'any' || icon.sizes === image.naturalWidth + 'x' + image.naturalHeight);
      image.onerror = () => resolve(false);
      image.src = icon.src;
    })))`);
  check(`its ${icons.length} icons load at their sizes`, icons.length >= 2 && icons.every(Boolean), icons.join(' '));
}

// The page's Content-Security-Policy names no source but its own, and the
// browser holds the page to it.
async function testPolicy(page) {
  const policy = await page.evaluate(`document.querySelector('meta[http-equiv="Content-Security-Policy"]').content`);
  const sources = policy.split(';').flatMap((directive) => directive.trim().split(/\s+/).slice(1));
  const others = sources.filter((source) => !["'self'", "'none'", "'wasm-unsafe-eval'"].includes(source));
  check('the Content-Security-Policy allows only the page\'s own files', others.length === 0, others.join(' '));
  const refused = await page.evaluate(`new Promise((resolve) => {
    document.addEventListener('securitypolicyviolation', (event) => resolve(event.effectiveDirective), { once: true });
    fetch('http://localhost:9/elsewhere').catch(() => {});
  })`);
  check('a request elsewhere is refused', refused === 'connect-src', refused);
}

// A seeded call draws from a generator of its own: the unseeded calls after
// it, in two loads of the page, still differ.
async function testSeededThenUnseeded(page, origin) {
  const text = '好'.repeat(64);
  const runs = [];
  for (let load = 0; load < 2; ++load) {
    await page.open(origin, load > 0);
    runs.push(await page.evaluate(`(async () => {
      const seeded = await Varnelo.generate('${text}', 'mixed', { seed: '42' });
      return { seeded, unseeded: await Varnelo.generate('${text}', 'mixed') };
    })()`));
  }
  check('a seed gives the same result in two loads of the page', runs[0].seeded === runs[1].seeded);
  check('an unseeded call after a seeded one differs between two loads of the page',
    runs[0].unseeded !== runs[1].unseeded && runs[0].unseeded.length === 128, runs[0].unseeded);
}

// The page's own words for what a user can meet, shown in the status line.
const kTooLong = '生成失败：文字太长，这台设备的内存放不下。';
const kUnknownKind = '生成失败：不认识所选的随机字符种类。';
const kNoCore = '生成失败：网页的核心部分没能加载，请重新加载网页后再试。';

// Presses "生成" and gives the status line once the press is over.
const kPressForStatus = `(async () => {
  const button = document.getElementById('Button5');
  button.click();
  while (button.disabled) await new Promise((resolve) => setTimeout(resolve, 10));
  return document.getElementById('status').textContent;
})()`;

// The page with its status line in view, as VARNELO_SCREENSHOTS/NAME.png when
// that names a directory: a record of each message for a person to look at.
async function screenshot(page, name) {
  const directory = process.env.VARNELO_SCREENSHOTS;
  if (!directory) return;
  await page.evaluate(`document.getElementById('status').scrollIntoView({ block: 'end' })`);
  const { data } = await page.call('Page.captureScreenshot', { format: 'png' });
  require('fs').writeFileSync(require('path').join(directory, `${name}.png`), Buffer.from(data, 'base64'));
}

// Arguments that are refused each get a message of their own, and a text too
// long for the page is refused before any work, as it is passed.
async function testRefusals(page) {
  const refusals = await page.evaluate(`(async () => {
    const outcome = (call) => call().then(() => 'accepted', (error) =>
      ({ name: error.name, reason: error.reason, message: error.message }));
    const at = (units) => {
      const text = ' '.repeat(units);
      try {
        Varnelo.generateStream(text, 'digit');
        return 'accepted';
      } catch (error) {
        return { name: error.name, reason: error.reason, message: error.message };
      }
    };
    return {
      kind: await outcome(() => Varnelo.generate('a', 'hex')),
      unit: await outcome(() => Varnelo.generate('a', 'digit', { unit: 'word' })),
      nullOptions: await outcome(() => Varnelo.generate('a', 'digit', null)),
      numberOptions: await outcome(() => Varnelo.generate('a', 'digit', 5)),
      longest: Varnelo.longestText,
      tooLong: [Varnelo.longestText + 1, 2.7e8, 3.6e8].map(at),
    };
  })()`);
  check('an unknown kind: a RangeError of its own, not "too long"', refusals.kind.name === 'RangeError' &&
    refusals.kind.reason === 'kind' && /kind "hex" is not one of digit, lower, upper, mixed/.test(refusals.kind.message),
    JSON.stringify(refusals.kind));
  check('an unknown unit: a RangeError of its own', refusals.unit.reason === 'unit' && /unit "word"/.test(refusals.unit.message),
    JSON.stringify(refusals.unit));
  for (const [name, value] of [['null', refusals.nullOptions], ['a number', refusals.numberOptions]]) {
    check(`${name} as the options: the API's own TypeError`, value.name === 'TypeError' && value.reason === 'options' &&
      /^options must be an object/.test(value.message), JSON.stringify(value));
  }
  console.log(`note: the longest text the page accepts: ${refusals.longest} units`);
  check('every text too long is refused as it is passed, before any work',
    refusals.tooLong.every((value) => value.name === 'RangeError' && value.reason === 'too-long'),
    JSON.stringify(refusals.tooLong));

  // Through the button: the input box answers with a text too long (laying
  // out that much in a real text area would take minutes), then a kind the
  // page does not know.
  await page.evaluate(`Object.defineProperty(document.getElementById('Memo1'), 'value',
    { configurable: true, get: () => ' '.repeat(Varnelo.longestText + 1) })`);
  const tooLong = await page.evaluate(kPressForStatus);
  check('"生成" on a text too long says so', tooLong === kTooLong, tooLong);
  await screenshot(page, 'too-long');
  await page.evaluate(`delete document.getElementById('Memo1').value;
    document.getElementById('Memo1').value = '你好';
    document.getElementById('RadioButton1').value = 'hex';
    document.getElementById('RadioButton1').checked = true`);
  const unknownKind = await page.evaluate(kPressForStatus);
  check('"生成" with a kind the page does not know says so, not "too long"', unknownKind === kUnknownKind, unknownKind);
  await screenshot(page, 'unknown-kind');
  await page.evaluate(`document.getElementById('RadioButton1').value = 'digit'`);
}

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml' };

// The site, with the core's .wasm answered with 404 until `heal` is called.
function startFailingServer(port) {
  const fs = require('fs');
  const path = require('path');
  const state = { broken: true, wasmRequests: 0 };
  const server = require('http').createServer((request, response) => {
    const name = new URL(request.url, 'http://host').pathname;
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (name.endsWith('.wasm')) state.wasmRequests += 1;
    if ((name.endsWith('.wasm') && state.broken) || !file.startsWith(site) || !fs.existsSync(file)) {
      response.writeHead(404, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-store' });
      response.end('not found');
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve({
    state, heal: () => { state.broken = false; }, close: () => server.close(),
  })));
}

// A core that cannot be loaded: the page says so in its own words and asks
// for a reload; the next press loads the core again, and then it works.
async function testCoreFailure() {
  const port = await freePort();
  const server = await startFailingServer(port);
  const browser = await Browser.start();
  try {
    const page = await browser.newPage(360, 740);
    await page.open(`http://127.0.0.1:${port}/`);
    const failed = await page.evaluate(kPressForStatus);
    check('a core that fails to load: the page asks for a reload', failed === kNoCore, failed);
    await screenshot(page, 'no-core');
    const refused = await page.evaluate(`Varnelo.generate('a').then(() => 'accepted', (error) => error.reason)`);
    check('the API says why', refused === 'core', refused);
    const requestsBefore = server.state.wasmRequests;
    server.heal();
    const status = await page.evaluate(kPressForStatus);
    const { output } = await page.evaluate(kPress);
    check('the next press loads the core again, and generates', status === '' && /^你\d好\d，\d你\d好\d，\d你\d好\d$/.test(output) &&
      server.state.wasmRequests > requestsBefore, `${status} ${output}`);
  } finally {
    await browser.close();
    server.close();
  }
}

async function main() {
  const port = await freePort();
  const origin = `http://127.0.0.1:${port}/`;
  const server = await startServer(port);
  const browser = await Browser.start();
  try {
    const page = await browser.newPage(360, 740);
    await page.open(origin);
    check('the page loads with its API', await page.evaluate('typeof window.Varnelo?.generate') === 'function');
    await testManifest(page);
    await testSeeds(page);
    await testButton(page);
    await testResponsive(page);
    await testFirstScreen(page);
    await testReplace(page);
    await testRefusals(page);
    await testSeededThenUnseeded(page, origin);
    await testCoreFailure();
    await testOffline(page, server, origin);
    const foreign = browser.requests.filter((url) => !url.startsWith(origin) && url !== 'about:blank');
    check(`no request but the page's own (${browser.requests.length} seen)`, foreign.length === 0, foreign.join(' '));
    await testPolicy(page);
  } catch (error) {
    failures += 1;
    console.log(`FAILED: ${error.stack || error}`);
  } finally {
    server.kill();
    await browser.close();
  }
  console.log(`web page: ${passes} passed, ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main();
