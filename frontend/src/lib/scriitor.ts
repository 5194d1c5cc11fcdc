// Draws a text that only grows (an answer arriving piece by piece) without laying the whole of
// it out again per piece: one block per finished line, created once, and one block for the
// line still growing. Text only ever goes in as text nodes.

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

  /** Brings the drawing up to date with `text`, which extends what was drawn before. */
  sincronizeaza(text: string): void {
    if (text.length < this.consumat || !this.coada) {
      this.el.replaceChildren();
      const b = this.bloc('');
      this.coada = b.firstChild as Text;
      this.el.append(b);
      this.consumat = 0;
    }
    if (text.length === this.consumat) return;
    const parti = text.slice(this.consumat).split('\n');
    this.consumat = text.length;
    if (parti.length === 1) {
      this.coada.appendData(parti[0]);
      return;
    }
    // The growing line is finished; the new lines go after it and the last becomes the tail.
    this.coada.appendData(parti[0]);
    const f = this.el.ownerDocument.createDocumentFragment();
    for (let i = 1; i < parti.length; i++) f.append(this.bloc(parti[i]));
    this.el.append(f);
    this.coada = this.el.lastChild!.firstChild as Text;
  }
}
