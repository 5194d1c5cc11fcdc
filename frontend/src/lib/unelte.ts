// Tool calls in stored messages: their labels, the calls of a message and the results by call.
import type { ApelUnealta, Mesaj } from './tipuri';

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

/** Tool data arrives as JSON text or as a value; text is read first. */
function dateUnelte(unelte: unknown): unknown {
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
