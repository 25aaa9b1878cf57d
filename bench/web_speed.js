// The web edition in headless Chromium: what a first visit transfers (as
// served, and gzipped as a static host would send it), and the time from
// "生成" to the first screenful of the result at 1e6 and 1e7 units (the whole
// text generated, its first slice drawn) and to all of it in the page, beside
// a plain JavaScript implementation over Intl.Segmenter on the page's main
// thread, with the longest task the page's main thread ran meanwhile.
// Usage: NODE_PATH=/usr/share/nodejs node bench/web_speed.js [build/web]
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { Browser } = require('../tests/web/Browser');

const site = path.resolve(process.argv[2] || 'build/web');
const port = 8700 + Math.floor(Math.random() * 200);
const origin = `http://127.0.0.1:${port}/`;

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

async function run(page, units) {
  return page.evaluate(`(async () => {
    ${kPlain}
    const line = '你好，世界！hello, world 😀👍🏻 e\\u0301\\n';
    const text = line.repeat(Math.ceil(${units} / line.length)).slice(0, ${units});
    text.charCodeAt(0);
    await new Promise((resolve) => setTimeout(resolve, 200));
    const tasks = [];
    const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries().map((entry) => entry.duration)));
    observer.observe({ type: 'longtask' });
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    let started = performance.now();
    const box = new OutputBox(document.getElementById('Memo2'));
    await box.show(Varnelo.generateStream(text, 'mixed'));
    const wasm = performance.now() - started;
    await box.complete;
    const complete = performance.now() - started;
    await new Promise((resolve) => setTimeout(resolve, 2000));
    observer.disconnect();
    started = performance.now();
    const plain = plainGenerate(text);
    plain.charCodeAt(0);
    const plainTime = performance.now() - started;
    return { units: text.length, wasm, complete, plain: plainTime, longest: Math.max(0, ...tasks) };
  })()`);
}

async function main() {
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', site],
    { stdio: 'ignore' });
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const browser = await Browser.start();
  try {
    const page = await browser.newPage(360, 740);
    await page.open(origin);
    await page.evaluate('navigator.serviceWorker.ready');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const files = [...new Set(browser.requests.filter((url) => url.startsWith(origin)))]
      .map((url) => path.join(site, new URL(url).pathname === '/' ? 'index.html' : new URL(url).pathname));
    const gzipped = files.filter((file) => fs.existsSync(file))
      .reduce((sum, file) => sum + zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length, 0);
    const core = fs.statSync(path.join(site, 'varnelo_core.wasm')).size;
    console.log(`first visit: ${files.length} files, ${(browser.transferred / 1024).toFixed(1)} KB transferred as ` +
      `served, ${(gzipped / 1024).toFixed(1)} KB gzipped; core module ${(core / 1024).toFixed(1)} KB`);
    for (const units of [1e6, 1e7]) {
      const result = await run(page, units);
      console.log(`${result.units} units: 生成 to first screenful ${result.wasm.toFixed(0)} ms, ` +
        `to the whole result in the box ${result.complete.toFixed(0)} ms ` +
        `(plain JavaScript over Intl.Segmenter, main thread: ${result.plain.toFixed(0)} ms); ` +
        `longest main-thread task ${result.longest.toFixed(0)} ms`);
    }
  } finally {
    server.kill();
    await browser.close();
  }
}

main();
