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
'use strict';

(() => {
  const kinds = ['digit', 'lower', 'upper', 'mixed'];
  const units = ['grapheme', 'code-point'];
  const kSlice = 1 << 18; // units per message to the worker
  const pending = new Map();
  let worker = null;
  let nextRequest = 1;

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

  function failAll(error) {
    for (const slices of pending.values()) slices.end(error);
    pending.clear();
    worker = null;
  }

  function receive({ data }) {
    const slices = pending.get(data.id);
    if (!slices) return;
    if ('part' in data) {
      slices.push(data.part);
      return;
    }
    pending.delete(data.id);
    if (data.done) slices.end();
    else slices.end(data.badInput ? new RangeError(data.error) : new Error(data.error));
  }

  function generator() {
    if (worker) return worker;
    worker = new Worker('generate-worker.js');
    worker.onmessage = receive;
    // A worker that fails to load or runs out of memory takes its requests
    // with it; the next request starts a fresh one.
    worker.onerror = (event) => {
      event.preventDefault();
      const failed = worker;
      failAll(new Error(event.message || 'the generator stopped'));
      failed.terminate();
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

  // UTF-16 units of a slice of text, in a buffer that is handed to the
  // worker rather than copied, and that it copies straight into the core.
  function unitsOf(text, from, to) {
    const slice = new Uint16Array(to - from);
    for (let i = from; i < to; ++i) slice[i - from] = text.charCodeAt(i);
    return slice;
  }

  function generateStream(text, kind = 'digit', { seed, unit = 'grapheme' } = {}) {
    if (typeof text !== 'string') throw new TypeError('text must be a string');
    const kindIndex = kinds.indexOf(kind);
    if (kindIndex < 0) throw new RangeError(`kind must be one of ${kinds.join(', ')}`);
    const unitIndex = units.indexOf(unit);
    if (unitIndex < 0) throw new RangeError(`unit must be one of ${units.join(', ')}`);
    if (typeof seed === 'bigint') seed = seed.toString();
    if (seed !== undefined && typeof seed !== 'string') throw new TypeError('seed must be a decimal string');
    const id = nextRequest++;
    const slices = new Slices();
    pending.set(id, slices);
    const target = generator();
    target.postMessage({ id, head: { id, kind: kindIndex, unit: unitIndex, seed, length: text.length } });
    // One slice per task: copying a long text for the worker in one go would
    // hold the page up.
    (async () => {
      for (let at = 0; at < text.length && pending.has(id); at += kSlice) {
        if (at > 0) await nextTask();
        if (worker !== target) break;
        const slice = unitsOf(text, at, Math.min(text.length, at + kSlice));
        target.postMessage({ id, slice }, [slice.buffer]);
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

  window.Varnelo = Object.freeze({ generate, generateParts, generateStream, kinds: Object.freeze([...kinds]) });
})();
