// Small text helpers shared by the screens.
import type { ApelUnealta, Mesaj } from './tipuri';

/** Trims, then keeps the first `limita` UTF-16 units followed by "…" when longer. */
export function scurteaza(text: string | null | undefined, limita: number): string {
  const t = (text ?? '').trim();
  return t.length > limita ? t.slice(0, limita) + '…' : t;
}

const ETICHETE_UNELTE: Record<string, string> = {
  citeste_fisier: 'citește fișier',
  listeaza: 'listează',
  cauta_in_cunostinte: 'caută în knowledge base',
  scrie_fisier: 'scrie fișier',
  ruleaza: 'rulează',
};

export function etichetaUnealta(nume: string | undefined): string {
  const n = nume ?? '';
  return Object.hasOwn(ETICHETE_UNELTE, n) ? ETICHETE_UNELTE[n] : n;
}

/** The folder of a file write's target, separator kept; "" for other tools or a bare name. */
export function folderDin(unealta: string, tinta: string): string {
  if (unealta !== 'scrie_fisier') return '';
  const i = Math.max(tinta.lastIndexOf('/'), tinta.lastIndexOf('\\'));
  return i < 0 ? '' : tinta.slice(0, i + 1);
}

/** The last non-empty part of a path split at "/" and "\"; the whole path when none. */
export function numeDinCale(cale: string): string {
  const parti = cale.split(/[/\\]/).filter((p) => p !== '');
  return parti.length ? parti[parti.length - 1] : cale;
}

/** Tool data arrives as JSON text or as a value; text is read first. */
export function dateUnelte(unelte: unknown): unknown {
  if (typeof unelte === 'string') {
    if (unelte === '') return null;
    try {
      return JSON.parse(unelte);
    } catch {
      return null;
    }
  }
  return unelte ?? null;
}

/** The tool calls of an assistant message; none when the data is not a list. */
export function apeluriDin(unelte: unknown): ApelUnealta[] {
  const d = dateUnelte(unelte);
  if (!Array.isArray(d)) return [];
  return d.filter((x) => x && typeof x === 'object') as ApelUnealta[];
}

/** Results of tool messages by the id of the call they answer. */
export function rezultatePeId(mesaje: Mesaj[]): Map<string, string> {
  const m = new Map<string, string>();
  for (const x of mesaje) {
    if (x.rol !== 'tool') continue;
    const d = dateUnelte(x.unelte);
    if (d && typeof d === 'object' && !Array.isArray(d)) {
      const id = (d as { id?: unknown }).id;
      if (typeof id === 'string' && !m.has(id)) m.set(id, x.text ?? '');
    }
  }
  return m;
}

export type FelLinie = 'plus' | 'minus' | '';

/** A preview split into lines; only "+" or "-" in the first position colours a line. */
export function liniiDiff(diff: string): { text: string; fel: FelLinie }[] {
  return (diff ?? '').split('\n').map((text) => ({
    text,
    fel: text.startsWith('+') ? 'plus' : text.startsWith('-') ? 'minus' : '',
  }));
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

export type Stil = 'ok' | 'atentie' | 'rau' | '';

/** The connection label of the header. */
export function etichetaConexiune(stare: string): { text: string; stil: Stil } {
  if (stare === 'conectat') return { text: 'conectat', stil: 'ok' };
  if (stare === 'verific') return { text: 'verific…', stil: '' };
  return { text: 'deconectat', stil: stare === 'deconectat' ? 'rau' : '' };
}
