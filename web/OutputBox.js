// The result box. A text of millions of characters in one text area would
// hold the page for seconds while the browser lays all of it out; here it is
// cut into pieces that the browser lays out only when they scroll into view
// (content-visibility), added for a few milliseconds per task, as
// many as fit in that time, so that no task holds the page up. Pieces end
// between two characters that stand alone, so no character is split over two
// of them, and copying takes the text itself, never the breaks between them.
'use strict';

(() => {
  const kPiece = 4096; // units per piece
  // The first piece, more than the box shows at once at any width: the first
  // frame lays out only that much.
  const kFirstPiece = 1024;
  // Pieces are added for this long per task, then the page has its turn: well
  // under the 50 ms that makes a task a long one, with room for laying out
  // what was added. How many that is depends on the device and its load.
  const kTaskMs = 12;

  // A letter or digit (every filler is one) before something that cannot
  // join it: ASCII, CJK or a full-width form.
  function standsAlone(code) {
    return (code >= 0x20 && code < 0x7f) || (code >= 0x3000 && code <= 0x9fff) ||
      (code >= 0xff00 && code <= 0xffef);
  }
  function isAlphanumeric(code) {
    return (code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a);
  }

  // Where a piece of `text` that should end near `at` ends; `text.length`
  // if there is no place before that.
  function pieceEnd(text, at) {
    for (let end = Math.max(at, 1); end < Math.min(text.length, at + 512); ++end)
      if (isAlphanumeric(text.charCodeAt(end - 1)) && standsAlone(text.charCodeAt(end))) return end;
    if (at >= text.length) return text.length;
    // A text with no such place nearby: at least a surrogate pair stays whole.
    const code = text.charCodeAt(at);
    return code >= 0xdc00 && code <= 0xdfff ? at + 1 : at;
  }

  // Cuts a text that comes part by part into pieces. A piece never spans
  // more than two parts' worth of joining: what is left of a part goes in
  // front of the next one.
  class Cutter {
    constructor() {
      this.rest = '';
      this.size = kFirstPiece;
    }

    // The pieces that `part` completes; with `last`, every piece left.
    * cut(part, last = false) {
      const text = this.rest + part;
      let at = 0;
      while (at < text.length) {
        const end = pieceEnd(text, at + this.size);
        if (end >= text.length && !last) break;
        yield text.slice(at, end);
        at = end;
        this.size = kPiece;
      }
      this.rest = text.slice(at);
    }
  }

  // A promise and what settles it.
  function settler() {
    const handle = {};
    handle.promise = new Promise((resolve, reject) => Object.assign(handle, { resolve, reject }));
    return handle;
  }

  class OutputBox {
    constructor(element) {
      this.element = element;
      this.text = '';
      this.shown = 0; // increases with every new text, so that an old one stops adding pieces
      this.complete = Promise.resolve('');
      this.completed = true;
      element.addEventListener('copy', (event) => this.copy(event));
      element.addEventListener('keydown', (event) => {
        if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'a') {
          event.preventDefault();
          this.selectAll();
        }
      });
    }

    // The text so far; all of it once `complete` has resolved.
    get value() { return this.text; }

    // Replaces the box's text, given as parts, an array or as they come
    // (Varnelo.generateStream); resolves once the first screenful is in
    // place, and `complete` with the whole text once every part has come
    // (the box may still be adding their pieces).
    show(parts) {
      const shown = ++this.shown;
      const first = settler();
      const whole = settler();
      whole.promise.catch(() => {}); // a caller may wait for the first screenful only
      this.text = '';
      this.complete = whole.promise;
      this.completed = false;
      this.element.replaceChildren();
      // An estimate of a piece's height until it has been laid out once.
      const style = getComputedStyle(this.element);
      const lineHeight = parseFloat(style.lineHeight) || 24;
      const perLine = Math.max(1, (this.element.clientWidth - 16) / (0.7 * parseFloat(style.fontSize)));
      const height = `auto ${Math.ceil(kPiece / perLine) * lineHeight}px`;

      const cutter = new Cutter();
      const received = []; // parts not cut into pieces yet
      const pieces = []; // pieces not in the box yet
      let ended = false;
      let scheduled = false;
      let firstShown = false;
      let painted = false;
      // Parts are cut only as their pieces are needed, a part or so at a time.
      const next = () => {
        while (pieces.length === 0 && (received.length > 0 || (ended && cutter.rest !== ''))) {
          const part = received.length > 0 ? received.shift() : '';
          pieces.push(...cutter.cut(part, ended && received.length === 0));
        }
        return pieces.shift();
      };
      const more = () => pieces.length > 0 || received.length > 0 || (ended && cutter.rest !== '');
      // Adds pieces for kTaskMs per task; the first task only the first
      // piece, which fills the box, and the next ones once that has been
      // drawn, so that it shows as soon as possible.
      const schedule = () => {
        if (!painted || scheduled || !more()) return;
        scheduled = true;
        setTimeout(addPieces, 0);
      };
      const addPieces = () => {
        scheduled = false;
        if (shown !== this.shown) return;
        const started = performance.now();
        let added = 0;
        for (let value = next(); value !== undefined; value = next()) {
          const piece = document.createElement('div');
          piece.textContent = value;
          piece.style.containIntrinsicSize = height;
          this.element.append(piece);
          added += 1;
          if (!firstShown || performance.now() - started >= kTaskMs) break;
        }
        if (!firstShown && added === 0 && !ended) return; // nothing whole to show yet
        if (!firstShown) {
          firstShown = true;
          requestAnimationFrame(() => setTimeout(() => {
            painted = true;
            first.resolve();
            schedule();
          }, 0));
        } else {
          schedule();
        }
      };

      (async () => {
        for await (const part of parts) {
          if (shown !== this.shown) return;
          this.text += part;
          received.push(part);
          if (firstShown) schedule();
          else addPieces();
        }
        if (shown !== this.shown) return;
        ended = true;
        this.completed = true;
        whole.resolve(this.text);
        if (firstShown) schedule();
        else addPieces();
      })().catch((error) => {
        first.reject(error);
        whole.reject(error);
      });
      return first.promise;
    }

    // Once every part is in: a selection of part of it would copy only that.
    selectAll() {
      if (!this.completed) {
        const shown = this.shown;
        this.complete.then(() => shown === this.shown && this.selectAll(), () => {});
        return;
      }
      const range = document.createRange();
      range.selectNodeContents(this.element);
      const selection = getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    }

    // The whole box selected gives the whole text, whether or not every piece
    // is in place yet; a part of it gives what is selected, without the
    // breaks between pieces (the text itself has none).
    copy(event) {
      const selection = getSelection();
      if (selection.rangeCount === 0) return;
      const range = selection.getRangeAt(0);
      const all = document.createRange();
      all.selectNodeContents(this.element);
      const whole = range.compareBoundaryPoints(Range.START_TO_START, all) <= 0 &&
        range.compareBoundaryPoints(Range.END_TO_END, all) >= 0;
      event.clipboardData.setData('text/plain', whole && this.completed ? this.text : selection.toString().replace(/\n/g, ''));
      event.preventDefault();
    }
  }

  window.OutputBox = OutputBox;
})();
