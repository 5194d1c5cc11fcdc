// Small formats of shown and saved text: a shortened text, a Romanian number, a server address.

/** Trims, then keeps the first `limita` UTF-16 units followed by "…" when longer. */
export function scurteaza(text: string | null | undefined, limita: number): string {
  const t = (text ?? '').trim();
  return t.length > limita ? t.slice(0, limita) + '…' : t;
}

const NUMAR = new Intl.NumberFormat('ro-RO');

/** A whole number with the Romanian digit grouping ("12.345"). */
export function numarRo(n: number | null | undefined): string {
  return NUMAR.format(Number.isFinite(n as number) ? (n as number) : 0);
}

/** A server address as saved: trimmed, without any "/" at its end. */
export function curataServer(s: string): string {
  return s.trim().replace(/\/+$/, '');
}
