// Draws a text that only grows (an answer arriving piece by piece) without laying the whole of
// it out again per piece: one block per finished line, created once, and one block for the
// line still growing. Text only ever goes in as text nodes. A large jump (a whole answer at
// once, or a replay after a reconnect) is drawn a slice per call, so that no frame lays out
// more than a slice.

export class ScriitorLinii {
  private consumat = 0;
  private coada: Text | null = null;

  constructor(
    private readonly el: HTMLElement,
    private readonly clasa: string,
  ) {}

  private bloc(text: string): HTMLElement {
    const d = this.el.ownerDocument.createElement('div');
    d.className = this.clasa;
    d.append(this.el.ownerDocument.createTextNode(text));
    return d;
  }

  /**
   * Brings the drawing up to date with `text`, which extends what was drawn before, drawing at
   * most `limita` more UTF-16 units; true once all of it is drawn.
   */
  sincronizeaza(text: string, limita = Infinity): boolean {
    if (text.length < this.consumat || !this.coada) {
      this.el.replaceChildren();
      const b = this.bloc('');
      this.coada = b.firstChild as Text;
      this.el.append(b);
      this.consumat = 0;
    }
    if (text.length === this.consumat) return true;
    let sfarsit = text.length;
    if (sfarsit - this.consumat > limita) {
      sfarsit = this.consumat + Math.max(1, limita);
      // A character outside the basic plane is never split between two slices.
      const c = text.charCodeAt(sfarsit - 1);
      if (c >= 0xd800 && c <= 0xdbff) sfarsit++;
    }
    const parti = text.slice(this.consumat, sfarsit).split('\n');
    this.consumat = sfarsit;
    if (parti.length === 1) {
      this.coada.appendData(parti[0]);
      return sfarsit === text.length;
    }
    // The growing line is finished; the new lines go after it and the last becomes the tail.
    this.coada.appendData(parti[0]);
    const f = this.el.ownerDocument.createDocumentFragment();
    for (let i = 1; i < parti.length; i++) f.append(this.bloc(parti[i]));
    this.el.append(f);
    this.coada = this.el.lastChild!.firstChild as Text;
    return sfarsit === text.length;
  }
}
