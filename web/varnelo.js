// window.Varnelo.generate(text, kind, { seed, unit }): what "生成" does, in a
// worker so that the page never waits for it. Kinds and units are named as
// varnelo-cli's -k and --unit; a seed (a decimal string up to 2^64 - 1) gives
// the same output as varnelo-cli --seed for the same text.
// window.Varnelo.generateParts: the same, as the slices the worker sends; a
// caller that shows a long result piece by piece never joins them, which
// would copy all of it at once.
'use strict';

(() => {
  const kinds = ['digit', 'lower', 'upper', 'mixed'];
  const units = ['grapheme', 'code-point'];
  const kSlice = 1 << 18; // units per message to the worker
  const pending = new Map();
  let worker = null;
  let nextRequest = 1;

  function failAll(error) {
    for (const request of pending.values()) request.reject(error);
    pending.clear();
    worker = null;
  }

  function receive({ data }) {
    const request = pending.get(data.id);
    if (!request) return;
    if ('part' in data) {
      request.parts.push(data.part);
      return;
    }
    pending.delete(data.id);
    if (data.done) request.resolve(request.parts);
    else request.reject(data.badInput ? new RangeError(data.error) : new Error(data.error));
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

  async function generateParts(text, kind = 'digit', { seed, unit = 'grapheme' } = {}) {
    if (typeof text !== 'string') throw new TypeError('text must be a string');
    const kindIndex = kinds.indexOf(kind);
    if (kindIndex < 0) throw new RangeError(`kind must be one of ${kinds.join(', ')}`);
    const unitIndex = units.indexOf(unit);
    if (unitIndex < 0) throw new RangeError(`unit must be one of ${units.join(', ')}`);
    if (typeof seed === 'bigint') seed = seed.toString();
    if (seed !== undefined && typeof seed !== 'string') throw new TypeError('seed must be a decimal string');
    const id = nextRequest++;
    const result = new Promise((resolve, reject) => pending.set(id, { resolve, reject, parts: [] }));
    const target = generator();
    target.postMessage({ id, head: { id, kind: kindIndex, unit: unitIndex, seed, length: text.length } });
    // One slice per task: copying a long text for the worker in one go would
    // hold the page up.
    for (let at = 0; at < text.length && pending.has(id); at += kSlice) {
      if (at > 0) await nextTask();
      if (worker !== target) break;
      target.postMessage({ id, slice: text.slice(at, at + kSlice) });
    }
    return result;
  }

  // Joined with +, which links the slices instead of copying them.
  const generate = (...request) => generateParts(...request).then((parts) => parts.reduce((text, part) => text + part, ''));

  window.Varnelo = Object.freeze({ generate, generateParts, kinds: Object.freeze([...kinds]) });
})();
