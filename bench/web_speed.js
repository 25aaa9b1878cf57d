// The web edition in headless Chromium: what a first visit transfers (as
// served, and gzipped as a static host would send it), and "生成" at 1e6 and
// 1e7 units of two texts as a user drives it, from the click to the first and
// to the last piece of the result in the box, with the longest task the
// page's main thread ran meanwhile, each as a median and range over the runs;
// beside a plain JavaScript implementation over Intl.Segmenter on the main
// thread. Given several sites (a build of this tree and one of an earlier
// commit, say), it alternates between them, so that their figures come from
// the same run and the same load.
// Usage: NODE_PATH=/usr/share/nodejs node bench/web_speed.js [SITE…] (default build/web)
// VARNELO_BENCH_RUNS (3) sets the runs per site, size and text;
// VARNELO_BENCH_UNITS (1e6,1e7) the sizes.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');
const zlib = require('zlib');
const { Browser } = require('../tests/web/Browser');

const sites = (process.argv.length > 2 ? process.argv.slice(2) : ['build/web']).map((site) => path.resolve(site));
const servers = [];
const load = () => require('os').loadavg().map((value) => value.toFixed(2)).join(' ');

// The same job in plain JavaScript: line breaks out, one filler per cluster.
// Intl.Segmenter copies its whole input for every segment, so it gets slices
// of about a thousand units, cut before a character that begins a cluster of
// its own (ASCII, a CJK ideograph).
const kPlain = `function plainGenerate(text) {
  const alphabet = '1234567890abcdefghijklmnopqrstuvwxyz';
  const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
  const kept = text.replace(/[\\r\\n\\u2028\\u2029]/g, '');
  const parts = [];
  for (let at = 0; at < kept.length;) {
    let end = Math.min(kept.length, at + 1000);
    while (end < kept.length && !/[\\x20-\\x7e\\u4e00-\\u9fff]/.test(kept[end])) ++end;
    for (const { segment } of segmenter.segment(kept.slice(at, end)))
      parts.push(segment, alphabet[Math.floor(Math.random() * 36)]);
    at = end;
  }
  return parts.join('');
}`;

// The two texts: one of CJK and ASCII, and one of lines of CJK, ASCII, emoji
// (with a skin tone) and a combining mark, which the input box lays out line
// by line.
const kTexts = {
  'CJK and ASCII': '春眠不觉晓，处处闻啼鸟。Spring sleep, 123 birds. ',
  lines: '你好，世界！hello, world 😀👍🏻 e\\u0301\\n',
};

// "生成" as a user drives it: the text set into the input box, the kind
// chosen, the button clicked. Times from the click to the first piece in the
// result box and to the last one (a box that says it is busy: once it no
// longer does; any other: once its pieces hold the whole result's length),
// with the longest task the page's main thread ran meanwhile; then to the end
// of the result drawn once the box is scrolled to its end, and the longest
// task while it was.
async function press(page, units, line) {
  await page.call('Page.bringToFront'); // a page in the background gets no frames
  return page.evaluate(`(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const line = '${line}';
    const input = document.getElementById('Memo1');
    const text = line.repeat(Math.ceil(${units} / line.length)).slice(0, ${units});
    // Laying out a new text in the input box takes the page a while: only
    // when it changes, and before the clock starts.
    if (input.value !== text) {
      input.value = text;
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }
    document.getElementById('RadioButton4').click();
    const box = document.getElementById('Memo2');
    box.replaceChildren();
    box.scrollTop = 0;
    // The result's length, from a run before the one timed.
    const expected = (await Varnelo.generate(input.value, 'mixed')).length;
    for (let wait = 0; wait < 5; ++wait) await frame();
    await new Promise((resolve) => setTimeout(resolve, 500));
    const tasks = [];
    const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries()));
    observer.observe({ type: 'longtask' });
    let first = 0;
    let last = 0;
    let length = 0;
    let busy = false;
    const watcher = new MutationObserver((records) => {
      const now = performance.now();
      for (const record of records) {
        if (record.type === 'attributes') {
          if (!box.hasAttribute('aria-busy')) last = now;
          continue;
        }
        for (const node of record.addedNodes) {
          if (node.textContent.length > 0) first = first || now;
          length += node.textContent.length;
        }
      }
      if (!busy && length >= expected) last = last || now;
    });
    watcher.observe(box, { childList: true, attributes: true, attributeFilter: ['aria-busy'] });
    const button = document.getElementById('Button5');
    const clicked = performance.now();
    button.click();
    busy = box.getAttribute('aria-busy') === 'true';
    const status = document.getElementById('status');
    while (button.disabled || (last === 0 && status.textContent === '')) await new Promise((resolve) => setTimeout(resolve, 20));
    watcher.disconnect();
    // The end of the result, as a user who scrolls to it sees it.
    const scrolled = performance.now();
    let end = 0;
    for (let tries = 0; tries < 50 && end === 0; ++tries) {
      box.scrollTop = box.scrollHeight;
      await frame();
      const piece = box.lastElementChild;
      if (piece && piece.textContent.length > 0 && box.scrollTop + box.clientHeight >= box.scrollHeight - 1) {
        end = performance.now() - scrolled;
      }
    }
    await frame();
    observer.disconnect();
    // The tasks while the box filled, and those while it was scrolled to its end.
    const filling = tasks.filter((task) => task.startTime < scrolled).map((task) => task.duration);
    const scrolling = tasks.filter((task) => task.startTime >= scrolled).map((task) => task.duration);
    return { units: input.value.length, expected, first: first - clicked, all: last - clicked, end,
      longest: Math.max(0, ...filling), over50: filling.filter((duration) => duration > 50).length,
      longestScrolling: Math.max(0, ...scrolling), status: status.textContent };
  })()`);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const spread = (values, digits = 0) => `median ${median(values).toFixed(digits)}, ` +
  `${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)}`;

// The plain JavaScript job on the page's main thread, for comparison.
async function plain(page, units, line) {
  return page.evaluate(`(() => {
    ${kPlain}
    const line = '${line}';
    const text = line.repeat(Math.ceil(${units} / line.length)).slice(0, ${units});
    text.charCodeAt(0);
    const started = performance.now();
    plainGenerate(text).charCodeAt(0);
    return performance.now() - started;
  })()`);
}

async function openSite(browser, site) {
  const port = 8700 + Math.floor(Math.random() * 200);
  const origin = `http://127.0.0.1:${port}/`;
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', site],
    { stdio: 'ignore' });
  servers.push(server);
  for (let tries = 0; tries < 100; ++tries) {
    const up = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (up) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const page = await browser.newPage(360, 740);
  await page.open(origin);
  await page.evaluate('navigator.serviceWorker.ready');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return { page, origin };
}

async function main() {
  const browser = await Browser.start();
  try {
    console.log(`load average at the start: ${load()}`);
    const opened = [];
    for (const site of sites) {
      const before = browser.requests.length;
      const transferredBefore = browser.transferred;
      const { page, origin } = await openSite(browser, site);
      const files = [...new Set(browser.requests.slice(before).filter((url) => url.startsWith(origin)))]
        .map((url) => path.join(site, new URL(url).pathname === '/' ? 'index.html' : new URL(url).pathname));
      const gzipped = files.filter((file) => fs.existsSync(file))
        .reduce((sum, file) => sum + zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length, 0);
      const core = fs.statSync(path.join(site, 'varnelo_core.wasm')).size;
      console.log(`${site}: first visit: ${files.length} files, ` +
        `${((browser.transferred - transferredBefore) / 1024).toFixed(1)} KB transferred as served, ` +
        `${(gzipped / 1024).toFixed(1)} KB gzipped; core module ${(core / 1024).toFixed(1)} KB`);
      opened.push({ site, page });
    }
    const runs = Number(process.env.VARNELO_BENCH_RUNS || 3); // per site, size and text, alternating
    const sizes = (process.env.VARNELO_BENCH_UNITS || '1e6,1e7').split(',').map(Number);
    for (const units of sizes) {
      for (const [name, line] of Object.entries(kTexts)) {
        const results = new Map(opened.map(({ site }) => [site, []]));
        for (let run = 0; run < runs; ++run) {
          for (const { site, page } of opened) {
            const result = await press(page, units, line);
            results.get(site).push(result);
            console.log(`${units} units, ${name}, ${site}: click to first piece ${result.first.toFixed(0)} ms, ` +
              `to the last piece in the box ${result.all.toFixed(0)} ms (${result.expected} units); ` +
              `longest main-thread task meanwhile ${result.longest.toFixed(0)} ms, ${result.over50} over 50 ms; ` +
              `end drawn ${result.end.toFixed(0)} ms after scrolling to it, longest task then ` +
              `${result.longestScrolling.toFixed(0)} ms` +
              (result.status ? `; status "${result.status}"` : '') + `; load average ${load()}`);
          }
        }
        for (const [site, list] of results) {
          console.log(`summary: ${units} units, ${name}, ${site} (${list.length} runs): first piece ` +
            `${spread(list.map((result) => result.first))} ms; last piece ` +
            `${spread(list.map((result) => result.all))} ms; longest task ` +
            `${spread(list.map((result) => result.longest))} ms; end after scrolling ` +
            `${spread(list.map((result) => result.end))} ms (longest task ` +
            `${spread(list.map((result) => result.longestScrolling))} ms)`);
        }
      }
      // At 1e7 units it takes minutes on a loaded machine.
      if (units <= 1e6 || process.env.VARNELO_BENCH_PLAIN_1E7) {
        const line = kTexts.lines;
        console.log(`${units} units, plain JavaScript over Intl.Segmenter on the main thread: ` +
          `${(await plain(opened[0].page, units, line)).toFixed(0)} ms`);
      }
    }
    console.log(`load average at the end: ${load()}`);
  } finally {
    for (const server of servers) server.kill();
    await browser.close();
  }
}

main();
