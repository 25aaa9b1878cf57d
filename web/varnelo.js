// window.Varnelo.generate(text, kind, { seed, unit }): what "生成" does, in a
// worker so that the page never waits for it. Kinds and units are named as
// varnelo-cli's -k and --unit; a seed (a decimal string up to 2^64 - 1) gives
// the same output as varnelo-cli --seed for the same text.
// window.Varnelo.generateStream: the same, as the slices the worker sends,
// each as soon as it comes (for await … of); the worker sends them once the
// whole result is made, the first one short, so that a caller can show the
// start of a long result before the rest has come over.
// window.Varnelo.generateParts: the slices all together; a caller that shows a
// long result piece by piece never joins them, which would copy all of it.
// A failure that a page tells its user about in its own words carries a
// reason: 'too-long' (a RangeError: the text is too long for this device),
// 'core' (the core could not be loaded; the next request loads it again), or
// 'kind', 'unit', 'seed', 'options', 'text' for an argument refused.
'use strict';

(() => {
  const kinds = ['digit', 'lower', 'upper', 'mixed'];
  const units = ['grapheme', 'code-point'];
  const kSlice = 1 << 18; // units per message to the worker
  // The longest string Chromium's engine makes (Firefox's and Safari's are
  // longer). A result has up to twice the text's units, and the page holds
  // it as one string: a text whose result could pass this is refused at once.
  const kLongestString = 2 ** 29 - 24;
  const kLongestText = Math.floor(kLongestString / 2);
  const pending = new Map();
  let worker = null;
  let workerReady = false; // its core has loaded
  let nextRequest = 1;

  function failure(Type, reason, message) {
    const error = new Type(message);
    error.reason = reason;
    return error;
  }
  const tooLong = (message) => failure(RangeError, 'too-long', message);
  const coreFailed = (message) => failure(Error, 'core', `the core could not be loaded (${message}); ` +
    'the next request tries again');

  // The slices of one result in the order they come, for await … of; an
  // error ends them.
  class Slices {
    constructor() {
      this.queue = [];
      this.ended = false;
      this.error = null;
      this.wake = null;
    }

    push(slice) {
      this.queue.push(slice);
      this.notify();
    }

    end(error = null) {
      this.ended = true;
      this.error = error;
      this.notify();
    }

    notify() {
      if (this.wake) this.wake();
      this.wake = null;
    }

    async *[Symbol.asyncIterator]() {
      for (let at = 0; ; ++at) {
        while (at >= this.queue.length && !this.ended) await new Promise((resolve) => { this.wake = resolve; });
        if (at < this.queue.length) {
          const slice = this.queue[at];
          this.queue[at] = undefined; // read once: not kept for the whole result
          yield slice;
        } else if (this.error) {
          throw this.error;
        } else {
          return;
        }
      }
    }
  }

  // Ends a worker and every request it had; the next request starts a fresh
  // one, which loads the core again.
  function retire(error) {
    const failed = worker;
    for (const slices of pending.values()) slices.end(error);
    pending.clear();
    worker = null;
    failed?.terminate();
  }

  function receive({ data }) {
    if (data.ready) {
      workerReady = true;
      return;
    }
    if (data.coreFailed !== undefined && data.coreFailed !== false) {
      retire(coreFailed(typeof data.coreFailed === 'string' ? data.coreFailed : data.error));
      return;
    }
    const slices = pending.get(data.id);
    if (!slices) return;
    if ('part' in data) {
      slices.push(data.part);
      return;
    }
    pending.delete(data.id);
    if (data.done) slices.end();
    else slices.end(data.reason ? failure(RangeError, data.reason, data.error) : new Error(data.error));
  }

  function generator() {
    if (worker) return worker;
    worker = new Worker('generate-worker.js');
    workerReady = false;
    worker.onmessage = receive;
    // A worker whose scripts fail to load, or that runs out of memory, takes
    // its requests with it.
    worker.onerror = (event) => {
      event.preventDefault();
      const message = event.message || 'the generator stopped';
      retire(workerReady ? tooLong(message) : coreFailed(message));
    };
    return worker;
  }

  // The next task, without the few milliseconds a timer may wait.
  const taskChannel = new MessageChannel();
  const waiting = [];
  taskChannel.port1.onmessage = () => waiting.shift()();
  const nextTask = () => new Promise((resolve) => {
    waiting.push(resolve);
    taskChannel.port2.postMessage(null);
  });

  function generateStream(text, kind = 'digit', options = {}) {
    if (typeof text !== 'string') throw failure(TypeError, 'text', 'text must be a string');
    const kindIndex = kinds.indexOf(kind);
    if (kindIndex < 0) {
      throw failure(RangeError, 'kind', `kind ${JSON.stringify(String(kind))} is not one of ${kinds.join(', ')}`);
    }
    if (options === undefined) options = {};
    if (typeof options !== 'object' || options === null) {
      throw failure(TypeError, 'options', `options must be an object such as { seed: '42', unit: 'grapheme' }, ` +
        `or left out, not ${options === null ? 'null' : typeof options}`);
    }
    let { seed, unit = 'grapheme' } = options;
    const unitIndex = units.indexOf(unit);
    if (unitIndex < 0) {
      throw failure(RangeError, 'unit', `unit ${JSON.stringify(String(unit))} is not one of ${units.join(', ')}`);
    }
    if (typeof seed === 'bigint') seed = seed.toString();
    if (seed !== undefined && typeof seed !== 'string') throw failure(TypeError, 'seed', 'seed must be a decimal string');
    if (text.length > kLongestText) {
      throw tooLong(`a text of ${text.length} units is too long: its result could pass the ` +
        `${kLongestString} units a string can hold (the most is ${kLongestText})`);
    }
    const id = nextRequest++;
    const slices = new Slices();
    pending.set(id, slices);
    const target = generator();
    target.postMessage({ id, head: { id, kind: kindIndex, unit: unitIndex, seed, length: text.length } });
    // One slice per task: copying a long text for the worker in one go would
    // hold the page up. A slice goes as a string, which the message copies
    // whole; reading it unit by unit into an array here took some 25 ms a
    // slice of the page's thread, and the worker does that instead.
    (async () => {
      for (let at = 0; at < text.length && pending.has(id); at += kSlice) {
        if (at > 0) await nextTask();
        if (worker !== target) break;
        target.postMessage({ id, slice: text.slice(at, Math.min(text.length, at + kSlice)) });
      }
    })();
    return slices;
  }

  async function generateParts(...request) {
    const parts = [];
    for await (const part of generateStream(...request)) parts.push(part);
    return parts;
  }

  // Joined with +, which links the slices instead of copying them.
  const generate = (...request) => generateParts(...request).then((parts) => parts.reduce((text, part) => text + part, ''));

  // The worker starts with the page, so that its module is compiled and
  // ready by the time the first text comes.
  generator();

  window.Varnelo = Object.freeze({
    generate, generateParts, generateStream, kinds: Object.freeze([...kinds]), longestText: kLongestText,
  });
})();
