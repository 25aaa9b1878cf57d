// Cuts a long result, as it comes part by part, into the pieces the result
// box draws one at a time. Pieces end between two characters that stand
// alone, so that no character is split over two of them.
'use strict';

(() => {
  const kPiece = 4096; // units per piece
  // The first piece, more than the box shows at once at any width: the first
  // frame lays out only that much.
  const kFirstPiece = 1024;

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

  // A piece never spans more than two parts' worth of joining: what is left
  // of a part goes in front of the next one.
  class TextPieces {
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

  window.TextPieces = TextPieces;
})();
