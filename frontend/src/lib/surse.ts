// The knowledge base: collections, the shown sources, totals and state labels.
import type { Sursa } from './tipuri';
import type { Stil } from './text';

export const TOATE = 'Toate sursele';

export function colectii(surse: Sursa[]): { nume: string; numar: number }[] {
  const rez = [{ nume: TOATE, numar: surse.length }];
  const vazute = new Map<string, { nume: string; numar: number }>();
  for (const s of surse) {
    const c = s.colectie ?? '';
    if (c === TOATE) continue;
    let x = vazute.get(c);
    if (!x) {
      x = { nume: c, numar: 0 };
      vazute.set(c, x);
      rez.push(x);
    }
    x.numar++;
  }
  return rez;
}

export function afisate(surse: Sursa[], colectie: string, cautare: string): Sursa[] {
  const c = cautare.toLowerCase();
  return surse.filter(
    (s) =>
      (colectie === TOATE || s.colectie === colectie) &&
      (c === '' || ((s.nume ?? '') + (s.cale ?? '')).toLowerCase().includes(c)),
  );
}

export function totalFragmente(surse: Sursa[]): number {
  return surse.reduce((t, s) => t + (Number(s.fragmente) || 0), 0);
}

export function cuvantSurse(n: number): string {
  return n === 1 ? ' sursă' : ' surse';
}

export function etichetaStareSursa(stare: string): { text: string; stil: Stil } {
  switch (stare) {
    case 'indexat':
      return { text: 'Indexat', stil: 'ok' };
    case 'indexare':
      return { text: 'Se indexează…', stil: 'atentie' };
    case 'esuat':
      return { text: 'Eșuat', stil: 'rau' };
    case 'nou':
      return { text: 'În așteptare', stil: '' };
    default:
      return { text: stare, stil: '' };
  }
}
