// A headless Chromium driven over the DevTools protocol (with Debian's
// node-ws): every page, worker and service worker it starts is attached, so
// that each of their requests is seen.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');

const kChromiumFlags = [
  '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-default-apps', '--disable-extensions', '--mute-audio', '--remote-debugging-port=0',
];

async function waitFor(what, test, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = test();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

class Browser {
  static async start(windowSize = '1280,900') {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'varnelo-chromium-'));
    const child = spawn('chromium', [...kChromiumFlags, `--user-data-dir=${profile}`,
      `--window-size=${windowSize}`, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'] });
    // A test that ends early (a failure, a timeout) leaves no browser behind.
    process.once('exit', () => child.kill());
    let log = '';
    child.stderr.on('data', (chunk) => { log += chunk; });
    const portFile = path.join(profile, 'DevToolsActivePort');
    const [port, browserPath] = (await waitFor('Chromium to start', () =>
      fs.existsSync(portFile) && fs.readFileSync(portFile, 'utf8').includes('\n') &&
      fs.readFileSync(portFile, 'utf8').trim().split('\n'))).map((line) => line.trim());
    const socket = new WebSocket(`ws://127.0.0.1:${port}${browserPath}`, { maxPayload: 1 << 30 });
    await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
    return new Browser(child, profile, socket, () => log);
  }

  constructor(child, profile, socket, log) {
    this.child = child;
    this.profile = profile;
    this.socket = socket;
    this.log = log;
    this.nextId = 1;
    this.calls = new Map();
    this.listeners = [];
    this.requests = []; // every URL any attached target asked for
    this.transferred = 0; // bytes over the network, all targets together
    this.attached = new Set();
    socket.on('message', (raw) => this.receive(JSON.parse(raw)));
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.calls.get(message.id);
      this.calls.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    if (message.method === 'Network.requestWillBeSent') this.requests.push(message.params.request.url);
    if (message.method === 'Network.loadingFinished') this.transferred += message.params.encodedDataLength;
    if (message.method === 'Target.attachedToTarget') this.prepare(message.params.sessionId);
    if (message.method === 'Target.targetCreated') {
      const { targetId, type } = message.params.targetInfo;
      // The page's own workers; the browser's own pages (its omnibox, say) are not the page's.
      const workerTypes = ['worker', 'shared_worker', 'service_worker'];
      if (workerTypes.includes(type) && !this.attached.has(targetId)) {
        this.attached.add(targetId);
        this.send('Target.attachToTarget', { targetId, flatten: true }).catch(() => {});
      }
    }
    for (const listener of this.listeners) listener(message);
  }

  // Every target is watched from its first request on: it waits until its
  // requests are reported, and its own workers are attached in turn.
  prepare(sessionId) {
    const quiet = () => {};
    this.send('Network.enable', {}, sessionId).catch(quiet);
    this.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: true, flatten: true },
      sessionId).catch(quiet);
    this.send('Runtime.runIfWaitingForDebugger', {}, sessionId).catch(quiet);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.calls.set(id, { resolve, reject, method });
      this.socket.send(JSON.stringify({ id, method, params, sessionId }));
    });
  }

  once(method, sessionId) {
    return new Promise((resolve) => {
      const listener = (message) => {
        if (message.method === method && message.sessionId === sessionId) {
          this.listeners = this.listeners.filter((other) => other !== listener);
          resolve(message.params);
        }
      };
      this.listeners.push(listener);
    });
  }

  async newPage(width, height) {
    await this.send('Target.setDiscoverTargets', { discover: true });
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    this.attached.add(targetId);
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    this.prepare(sessionId);
    const page = new Page(this, sessionId);
    await page.call('Page.enable');
    await page.call('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: width < 500 });
    return page;
  }

  async close() {
    try { await this.send('Browser.close'); } catch { /* it may be gone already */ }
    await new Promise((resolve) => {
      if (this.child.exitCode !== null) resolve();
      else this.child.once('exit', resolve);
    });
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
  }

  call(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async open(url, reload = false) {
    const loaded = this.browser.once('Page.loadEventFired', this.sessionId);
    await (reload ? this.call('Page.reload', { ignoreCache: false }) : this.call('Page.navigate', { url }));
    await loaded;
  }

  // The value of an expression (awaited if it is a promise); a thrown error
  // comes back as an Error.
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.call('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true, userGesture: true });
    if (exceptionDetails) {
      const description = exceptionDetails.exception?.description || exceptionDetails.text;
      throw new Error(description);
    }
    return result.value;
  }
}

module.exports = { Browser, waitFor };
