// The result box. A text of millions of characters in one text area would
// hold the page for seconds while the browser lays all of it out; here it is
// cut into pieces that the browser lays out only when they scroll into view
// (content-visibility), added a few hundred per task. Pieces end between two
// characters that stand alone, so no character is split over two of them,
// and copying takes the text itself, never the breaks between the pieces.
'use strict';

(() => {
  const kPiece = 4096; // units per piece, about a screenful on a phone
  const kPiecesPerTask = 64;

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

  // The pieces of a text given as parts, in order. A piece never spans more
  // than two parts' worth of joining: what is left of a part goes in front
  // of the next one.
  function* pieces(parts) {
    let rest = '';
    for (let i = 0; i < parts.length; ++i) {
      const text = rest + parts[i];
      const last = i === parts.length - 1;
      let at = 0;
      for (;;) {
        const end = pieceEnd(text, at + kPiece);
        if (end >= text.length && !last) break;
        yield text.slice(at, end);
        at = end;
        if (at >= text.length) break;
      }
      rest = text.slice(at);
    }
  }

  class OutputBox {
    constructor(element) {
      this.element = element;
      this.text = '';
      this.shown = 0; // increases with every new text, so that an old one stops adding pieces
      element.addEventListener('copy', (event) => this.copy(event));
      element.addEventListener('keydown', (event) => {
        if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'a') {
          event.preventDefault();
          this.selectAll();
        }
      });
    }

    get value() { return this.text; }

    // Replaces the box's text, given as parts (Varnelo.generateParts);
    // resolves once the first screenful is in place.
    show(parts) {
      const shown = ++this.shown;
      this.text = parts.reduce((text, part) => text + part, '');
      this.element.replaceChildren();
      // An estimate of a piece's height until it has been laid out once.
      const style = getComputedStyle(this.element);
      const lineHeight = parseFloat(style.lineHeight) || 24;
      const perLine = Math.max(1, (this.element.clientWidth - 16) / (0.7 * parseFloat(style.fontSize)));
      const height = `auto ${Math.ceil(kPiece / perLine) * lineHeight}px`;
      const next = pieces(parts);
      const addPieces = () => {
        if (shown !== this.shown) return;
        const fragment = document.createDocumentFragment();
        for (let count = 0; count < kPiecesPerTask; ++count) {
          const { value, done } = next.next();
          if (done) {
            this.element.append(fragment);
            return;
          }
          const piece = document.createElement('div');
          piece.textContent = value;
          piece.style.containIntrinsicSize = height;
          fragment.append(piece);
        }
        this.element.append(fragment);
        setTimeout(addPieces, 0);
      };
      addPieces();
      return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    }

    selectAll() {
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
      event.clipboardData.setData('text/plain', whole ? this.text : selection.toString().replace(/\n/g, ''));
      event.preventDefault();
    }
  }

  window.OutputBox = OutputBox;
})();
