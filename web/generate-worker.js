// The generator's thread. A request comes as a head (kind, unit, seed and the
// text's length) and the text in slices, written unit by unit into the
// core's memory; the result goes back in slices of text, the first
// one short, so that the page can show the start of it before the rest has
// come over. Slices keep every message small, so that neither thread's part
// of a long text holds the page's main thread for long. The worker says once
// whether its core loaded ({ ready } or { coreFailed }); a worker whose core
// failed fails every request the same way, and the page starts a fresh one.
'use strict';

importScripts('varnelo_core.js');

const kSlice = 1 << 18; // units per result message
const kFirstSlice = 1 << 13; // more than a screenful
const core = createVarneloCore();
const decoder = new TextDecoder('utf-16le', { fatal: true });
const requests = new Map();

// A request refused, for the reason the page's API gives ('seed', 'too-long').
function badInput(reason, message) {
  const error = new RangeError(message);
  error.reason = reason;
  return error;
}

function writeUnits(module, at, text) {
  const heap = module.HEAPU16;
  for (let i = 0; i < text.length; ++i) heap[at + i] = text.charCodeAt(i);
}

// TextDecoder refuses a lone surrogate; such a slice is read unit by unit.
function readUnits(units) {
  try {
    return decoder.decode(units);
  } catch {
    const parts = [];
    for (let i = 0; i < units.length; i += 8192)
      parts.push(String.fromCharCode.apply(null, units.subarray(i, i + 8192)));
    return parts.join('');
  }
}

// The most the core's memory can hold: the text, then room for twice as much.
const kLargestRequest = 2 ** 31;

// Reads a seed into the module's memory at `at` (8 bytes).
function readSeed(module, digits, at) {
  const text = module._malloc(2 * digits.length + 2);
  writeUnits(module, text >>> 1, digits);
  const read = module._VarneloReadSeed(text, digits.length, at);
  module._free(text);
  if (!read) throw badInput('seed', `seed "${digits}" is not a decimal number from 0 to 18446744073709551615`);
}

// The seed (8 bytes), the text, then room for twice as much: the result. A
// bad seed is refused before any of the text has come.
function begin(module, { id, kind, unit, seed, length }) {
  const size = 8 + 6 * length + 2;
  const buffer = size <= kLargestRequest ? module._malloc(size) : 0;
  if (!buffer) throw badInput('too-long', 'the text is too long for this device');
  requests.set(id, { kind, unit, seeded: seed !== undefined, length, buffer, text: buffer + 8, filled: 0 });
  if (seed !== undefined) readSeed(module, seed, buffer);
}

function finish(module, id, request) {
  requests.delete(id);
  const { kind, unit, length, buffer, text, seeded } = request;
  try {
    const written = module._VarneloGenerate(text, length, kind, unit, text + 2 * length, seeded ? buffer : 0);
    const start = (text >>> 1) + length;
    const result = module.HEAPU16.subarray(start, start + written);
    for (let at = 0; at < written;) {
      let end = Math.min(written, at + (at === 0 ? kFirstSlice : kSlice));
      // A surrogate pair stays in one slice.
      if (end < written && result[end - 1] >= 0xd800 && result[end - 1] <= 0xdbff) end -= 1;
      postMessage({ id, part: readUnits(result.subarray(at, end)) });
      at = end;
    }
    postMessage({ id, done: true });
  } finally {
    module._free(buffer);
  }
}

core.then(() => postMessage({ ready: true }), (error) => postMessage({ coreFailed: String(error.message || error) }));

onmessage = async ({ data }) => {
  let module = null;
  try {
    module = await core;
  } catch (error) {
    postMessage({ id: data.id, error: String(error.message || error), coreFailed: true });
    return;
  }
  try {
    const request = requests.get(data.id);
    if (data.head) {
      begin(module, data.head);
    } else if (request) {
      writeUnits(module, (request.text >>> 1) + request.filled, data.slice);
      request.filled += data.slice.length;
    }
    const current = requests.get(data.id);
    if (current && current.filled === current.length) finish(module, data.id, current);
  } catch (error) {
    const failed = requests.get(data.id);
    if (failed) module._free(failed.buffer);
    requests.delete(data.id);
    postMessage({ id: data.id, error: String(error.message || error), reason: error.reason });
  }
};
