// Draws a growing answer into the page without laying the whole of it out again per piece:
// one block per finished line, created once, and one block for the line still growing.
// Text only ever goes in as text nodes.

export class ScriitorLinii {
  private randate = 0;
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

  /** Brings the drawing up to date with the finished lines and the growing one. */
  sincronizeaza(linii: readonly string[], coada: string): void {
    if (!this.coada) {
      const b = this.bloc('');
      this.coada = b.firstChild as Text;
      this.el.append(b);
    }
    const ultimul = this.coada.parentNode as HTMLElement;
    if (this.randate < linii.length) {
      const f = this.el.ownerDocument.createDocumentFragment();
      while (this.randate < linii.length) f.append(this.bloc(linii[this.randate++]));
      this.el.insertBefore(f, ultimul);
    }
    if (this.coada.data !== coada) this.coada.data = coada;
  }
}
