// The generator's thread. A request comes as a head (kind, unit, seed and the
// text's length) and the text in slices of UTF-16 units, which go straight
// into the core's memory; the result goes back in slices of text, the first
// one short, so that the page can show the start of it before the rest has
// come over. Slices keep every message small, so that neither thread's part
// of a long text holds the page's main thread for long.
'use strict';

importScripts('varnelo_core.js');

const kSlice = 1 << 18; // units per result message
const kFirstSlice = 1 << 13; // more than a screenful
const core = createVarneloCore();
const decoder = new TextDecoder('utf-16le', { fatal: true });
const requests = new Map();

function badInput(message) {
  const error = new RangeError(message);
  error.badInput = true;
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

function seed(module, digits) {
  const at = module._malloc(2 * digits.length + 2);
  writeUnits(module, at >>> 1, digits);
  const seeded = module._VarneloSeed(at, digits.length);
  module._free(at);
  if (!seeded) throw badInput(`seed "${digits}" is not a decimal number from 0 to 18446744073709551615`);
}

// The text, then room for twice as much: the result.
function begin(module, { id, kind, unit, seed, length }) {
  const buffer = module._malloc(6 * length + 2);
  if (!buffer) throw badInput('the text is too long for this device');
  requests.set(id, { kind, unit, seed, length, buffer, filled: 0 });
}

function finish(module, id, request) {
  requests.delete(id);
  const { kind, unit, length, buffer } = request;
  try {
    if (request.seed !== undefined) seed(module, request.seed);
    const written = module._VarneloGenerate(buffer, length, kind, unit, buffer + 2 * length);
    const start = (buffer >>> 1) + length;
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

onmessage = async ({ data }) => {
  let module = null;
  try {
    module = await core; // a module that failed to load fails every request
    const request = requests.get(data.id);
    if (data.head) {
      begin(module, data.head);
    } else if (request) {
      module.HEAPU16.set(data.slice, (request.buffer >>> 1) + request.filled);
      request.filled += data.slice.length;
    }
    const current = requests.get(data.id);
    if (current && current.filled === current.length) finish(module, data.id, current);
  } catch (error) {
    const failed = requests.get(data.id);
    if (failed && module) module._free(failed.buffer);
    requests.delete(data.id);
    postMessage({ id: data.id, error: String(error.message || error), badInput: Boolean(error.badInput) });
  }
};
