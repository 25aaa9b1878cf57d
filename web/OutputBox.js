// The result box. A result of millions of characters laid out whole would
// hold the page for seconds, and so would thousands of pieces of it in the
// page, which the browser walks on every frame. The box keeps the result as
// pieces of text (TextPieces.js) and puts in the page only those in view and
// about a screen around them, between empty blocks as tall as the pieces
// they stand for: measured once drawn, estimated from the drawn ones before.
// The browser draws the text. Copying takes the result itself, never the
// breaks between pieces, and all of what is selected, drawn or not. While
// pieces are still coming, the box says so with aria-busy.
'use strict';

(() => {
  // Past some 33 million pixels Chromium's layout runs out of numbers: the
  // blocks for pieces not drawn are scaled to keep the whole under this.
  const kTallest = 8e6;

  // A promise and what settles it.
  function settler() {
    const handle = {};
    handle.promise = new Promise((resolve, reject) => Object.assign(handle, { resolve, reject }));
    return handle;
  }

  class OutputBox {
    constructor(element) {
      this.element = element;
      this.shown = 0; // increases with every new text, so that an old one stops adding pieces
      this.frame = 0; // a drawing asked for the next frame
      this.width = element.clientWidth;
      this.clear();
      this.complete = Promise.resolve('');
      this.completed = true;
      element.addEventListener('scroll', () => this.drawSoon(), { passive: true });
      // Another width wraps every piece anew: their heights are measured again.
      new ResizeObserver(() => {
        if (element.clientWidth !== this.width) {
          this.width = element.clientWidth;
          this.forgetHeights();
        }
        this.drawSoon();
      }).observe(element);
      // A selection may reach beyond the box, or begin outside it.
      document.addEventListener('copy', (event) => this.copy(event));
      element.addEventListener('keydown', (event) => {
        if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'a') {
          event.preventDefault();
          this.selectAll();
        }
      });
    }

    // The text so far; all of it once `complete` has resolved.
    get value() { return this.text; }

    clear() {
      this.text = '';
      this.pieces = []; // the text cut, without what is left of its last part
      this.starts = []; // where each piece begins in the text
      this.length = 0; // units in pieces
      this.drawn = new Map(); // piece → its block in the page
      this.forgetHeights();
      this.element.replaceChildren();
    }

    forgetHeights() {
      this.heights = new Array(this.pieces.length).fill(0); // 0 until drawn
      this.measuredHeight = 0;
      this.measuredUnits = 0;
    }

    // Replaces the box's text, given as parts, an array or as they come
    // (Varnelo.generateStream); resolves once the first screenful is in
    // place, and `complete` with the whole text once every part is in the box.
    show(parts) {
      const shown = ++this.shown;
      const first = settler();
      const whole = settler();
      whole.promise.catch(() => {}); // a caller may wait for the first screenful only
      this.clear();
      this.complete = whole.promise;
      this.completed = false;
      this.element.setAttribute('aria-busy', 'true');
      const cutter = new window.TextPieces();
      let firstShown = false;
      const add = (part, last) => {
        for (const piece of cutter.cut(part, last)) {
          this.starts.push(this.length);
          this.pieces.push(piece);
          this.heights.push(0);
          this.length += piece.length;
        }
        if (firstShown) {
          this.drawSoon();
        } else if (this.pieces.length > 0 || last) {
          // The first screenful at once, and the promise once it is on the screen.
          firstShown = true;
          this.draw();
          requestAnimationFrame(() => setTimeout(() => first.resolve(), 0));
        }
      };
      (async () => {
        for await (const part of parts) {
          if (shown !== this.shown) return;
          this.text += part;
          add(part, false);
        }
        if (shown !== this.shown) return;
        add('', true);
        this.completed = true;
        this.element.removeAttribute('aria-busy');
        whole.resolve(this.text);
      })().catch((error) => {
        if (shown === this.shown) this.element.removeAttribute('aria-busy');
        first.reject(error);
        whole.reject(error);
      });
      return first.promise;
    }

    drawSoon() {
      if (!this.frame) this.frame = requestAnimationFrame(() => this.draw());
    }

    // Puts in the page the pieces in view and about a screen on either side,
    // and those that hold the ends of a selection, so that it survives
    // scrolling; a piece in view stays where it was on the screen.
    draw() {
      cancelAnimationFrame(this.frame);
      this.frame = 0;
      const box = this.element;
      const count = this.pieces.length;
      if (count === 0) return;
      const perUnit = this.perUnit();
      const height = (index) => this.heights[index] || this.pieces[index].length * perUnit;
      const scale = Math.min(1, kTallest / (this.length * perUnit));
      const view = box.clientHeight;

      // The first piece in view, and where its top is from the view's.
      let anchor = -1;
      let offset = 0;
      for (const [index, block] of this.drawn) {
        const top = block.offsetTop - box.scrollTop;
        if (top < view && top + block.offsetHeight > 0 && (anchor < 0 || index < anchor)) {
          anchor = index;
          offset = top;
        }
      }
      if (anchor < 0) { // scrolled past every piece drawn: where the blocks say
        let y = this.firstChildTop() - box.scrollTop;
        anchor = 0;
        while (anchor + 1 < count && y + height(anchor) * scale <= 0) y += height(anchor++) * scale;
        offset = y;
      }
      const margin = Math.max(view, 200);
      let first = anchor;
      for (let above = offset; first > 0 && above > -margin;) above -= height(--first);
      let last = anchor;
      for (let below = offset + height(anchor); last + 1 < count && below < view + margin;) below += height(++last);

      const wanted = new Set();
      for (let index = first; index <= last; ++index) wanted.add(index);
      const selection = getSelection();
      for (const node of [selection.anchorNode, selection.focusNode]) {
        const block = this.blockOf(node);
        if (block?.dataset.piece !== undefined) wanted.add(Number(block.dataset.piece));
      }
      const blocks = [];
      const drawn = new Map();
      let next = 0;
      for (const index of [...wanted].sort((a, b) => a - b)) {
        if (index > next) blocks.push(this.gap(next, index, height, scale));
        const block = this.drawn.get(index) || this.pieceBlock(index);
        drawn.set(index, block);
        blocks.push(block);
        next = index + 1;
      }
      if (next < count) blocks.push(this.gap(next, count, height, scale));
      this.place(blocks);
      this.drawn = drawn;

      for (const [index, block] of drawn) {
        if (this.heights[index]) continue;
        this.heights[index] = block.offsetHeight;
        this.measuredHeight += this.heights[index];
        this.measuredUnits += this.pieces[index].length;
      }
      const top = drawn.get(anchor).offsetTop - offset;
      if (Math.abs(box.scrollTop - top) >= 1) box.scrollTop = top;
    }

    // Pixels per unit: as drawn so far, or a guess from the font before that.
    perUnit() {
      if (this.measuredUnits > 0) return this.measuredHeight / this.measuredUnits;
      const style = getComputedStyle(this.element);
      const lineHeight = parseFloat(style.lineHeight) || 24;
      const perLine = Math.max(1, (this.element.clientWidth - 16) / (0.7 * parseFloat(style.fontSize)));
      return lineHeight / perLine;
    }

    // Where the first piece, or the block for it, begins: below the padding.
    firstChildTop() {
      const child = this.element.firstElementChild;
      return child ? child.offsetTop : parseFloat(getComputedStyle(this.element).paddingTop) || 0;
    }

    // An empty block as tall as the pieces from `from` to `to`; the one in
    // the page already if it stands for the same (scrolling within the drawn
    // pieces then changes nothing in the page).
    gap(from, to, height, scale) {
      let sum = 0;
      for (let index = from; index < to; ++index) sum += height(index);
      const tall = `${sum * scale}px`;
      for (const child of this.element.children) {
        if (child.dataset.piece === undefined && child.dataset.to === String(to) &&
          child.dataset.at === String(this.starts[from]) && child.style.height === tall) return child;
      }
      const block = document.createElement('div');
      block.dataset.at = this.starts[from];
      block.dataset.to = to;
      block.style.height = tall;
      return block;
    }

    pieceBlock(index) {
      const block = document.createElement('div');
      block.dataset.at = this.starts[index];
      block.dataset.piece = index;
      block.textContent = this.pieces[index];
      return block;
    }

    // Makes `blocks` the box's children, without taking out those that stay
    // (a selection in them would be lost).
    place(blocks) {
      const staying = new Set(blocks);
      for (const child of [...this.element.children]) if (!staying.has(child)) child.remove();
      let at = this.element.firstChild;
      for (const block of blocks) {
        if (block === at) at = at.nextSibling;
        else this.element.insertBefore(block, at);
      }
    }

    // The box's child that holds `node`, if any.
    blockOf(node) {
      while (node && node.parentNode !== this.element) node = node.parentNode;
      return node;
    }

    // Where in the text a boundary in the box lies.
    positionOf(node, offset) {
      if (node === this.element) {
        const child = this.element.children[offset];
        return child ? Number(child.dataset.at) : this.text.length;
      }
      const block = this.blockOf(node);
      const at = Number(block.dataset.at);
      if (block.dataset.piece === undefined) return at;
      if (node.nodeType === Node.TEXT_NODE) return at + offset;
      return offset === 0 ? at : at + block.textContent.length;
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

    // What is selected of the box comes from the text, drawn or not; what is
    // selected around it, as the browser gives it.
    copy(event) {
      const selection = getSelection();
      if (selection.rangeCount === 0) return;
      const range = selection.getRangeAt(0);
      if (!range.intersectsNode(this.element)) return;
      const all = document.createRange();
      all.selectNodeContents(this.element);
      const before = range.compareBoundaryPoints(Range.START_TO_START, all) < 0;
      const after = range.compareBoundaryPoints(Range.END_TO_END, all) > 0;
      const from = before ? 0 : this.positionOf(range.startContainer, range.startOffset);
      const to = after ? this.text.length : this.positionOf(range.endContainer, range.endOffset);
      let text = from === 0 && to === this.text.length ? this.text : this.text.slice(from, Math.max(from, to));
      if (before || after) {
        const around = (set) => {
          const part = range.cloneRange();
          set(part);
          selection.removeAllRanges();
          selection.addRange(part);
          return selection.toString();
        };
        if (before) text = `${around((part) => part.setEndBefore(this.element)).replace(/\n*$/, '\n')}${text}`;
        if (after) text = `${text}${around((part) => part.setStartAfter(this.element)).replace(/^\n*/, '\n')}`;
        selection.removeAllRanges();
        selection.addRange(range);
      }
      event.clipboardData.setData('text/plain', text);
      event.preventDefault();
    }
  }

  window.OutputBox = OutputBox;
})();
