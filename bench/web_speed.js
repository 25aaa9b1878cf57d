// The web edition in headless Chromium: what a first visit transfers (as
// served, and gzipped as a static host would send it), and "生成" at 1e6 and
// 1e7 units as a user drives it, from the click to the first and to the last
// piece of the result in the box, with the longest task the page's main
// thread ran meanwhile; beside a plain JavaScript implementation over
// Intl.Segmenter on the main thread. Given several sites (a build of this
// tree and one of an earlier commit, say), it alternates between them, so
// that their figures come from the same run and the same load.
// Usage: NODE_PATH=/usr/share/nodejs node bench/web_speed.js [SITE…] (default build/web)
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');
const zlib = require('zlib');
const { Browser } = require('../tests/web/Browser');

const sites = (process.argv.length > 2 ? process.argv.slice(2) : ['build/web']).map((site) => path.resolve(site));
const kRuns = 2; // per site and size, alternating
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

// "生成" as a user drives it: the text set into the input box, the kind
// chosen, the button clicked. Times from the click to the first piece in the
// result box and to the last one (once the box holds the whole result's
// length), with the page main thread's long tasks meanwhile.
async function press(page, units) {
  await page.call('Page.bringToFront'); // a page in the background gets no frames
  return page.evaluate(`(async () => {
    const line = '你好，世界！hello, world 😀👍🏻 e\\u0301\\n';
    const input = document.getElementById('Memo1');
    input.value = line.repeat(Math.ceil(${units} / line.length)).slice(0, ${units});
    input.dispatchEvent(new Event('input', { bubbles: true }));
    document.getElementById('RadioButton4').click();
    const box = document.getElementById('Memo2');
    box.replaceChildren();
    // The result's length, from a run before the one timed.
    const expected = (await Varnelo.generate(input.value, 'mixed')).length;
    await new Promise((resolve) => setTimeout(resolve, 500));
    const tasks = [];
    const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries().map((entry) => entry.duration)));
    observer.observe({ type: 'longtask' });
    let first = 0;
    let last = 0;
    let length = 0;
    const watcher = new MutationObserver((records) => {
      last = performance.now();
      first = first || last;
      for (const record of records) for (const node of record.addedNodes) length += node.textContent.length;
    });
    watcher.observe(box, { childList: true, subtree: true });
    const button = document.getElementById('Button5');
    const clicked = performance.now();
    button.click();
    const status = document.getElementById('status');
    while (button.disabled || (length < expected && status.textContent === ''))
      await new Promise((resolve) => setTimeout(resolve, 50));
    watcher.disconnect();
    observer.disconnect();
    return { units: input.value.length, length, first: first - clicked, all: last - clicked,
      longest: Math.max(0, ...tasks), over50: tasks.filter((duration) => duration > 50).length,
      status: document.getElementById('status').textContent };
  })()`);
}

// The plain JavaScript job on the page's main thread, for comparison.
async function plain(page, units) {
  return page.evaluate(`(() => {
    ${kPlain}
    const line = '你好，世界！hello, world 😀👍🏻 e\\u0301\\n';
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
    for (const units of [1e6, 1e7]) {
      for (let run = 0; run < kRuns; ++run) {
        for (const { site, page } of opened) {
          const result = await press(page, units);
          console.log(`${units} units, ${site}: click to first piece ${result.first.toFixed(0)} ms, ` +
            `to the last piece in the box ${result.all.toFixed(0)} ms (${result.length} units); ` +
            `longest main-thread task ${result.longest.toFixed(0)} ms, ${result.over50} over 50 ms` +
            (result.status ? `; status "${result.status}"` : ''));
        }
      }
      // At 1e7 units it takes minutes on a loaded machine.
      if (units <= 1e6 || process.env.VARNELO_BENCH_PLAIN_1E7) {
        console.log(`${units} units, plain JavaScript over Intl.Segmenter on the main thread: ` +
          `${(await plain(opened[0].page, units)).toFixed(0)} ms`);
      }
    }
    console.log(`load average at the end: ${load()}`);
  } finally {
    for (const server of servers) server.kill();
    await browser.close();
  }
}

main();
