// The knowledge base: collections, the shown sources, totals and state labels.
import type { ProgresIndexare, Sursa } from './tipuri';
import { etichetaDin, type Eticheta } from './etichete';
import { numarRo } from './formate';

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

const STARI_SURSA: Record<string, Eticheta> = {
  indexat: { text: 'Indexat', stil: 'ok' },
  indexare: { text: 'Se indexează…', stil: 'atentie' },
  esuat: { text: 'Eșuat', stil: 'rau' },
  nou: { text: 'În așteptare', stil: '' },
};

export function etichetaStareSursa(stare: string): Eticheta {
  return etichetaDin(STARI_SURSA, stare);
}

/** Whether a source's row shows a run's progress: it is being indexed and a report has come. */
export function cuProgres(s: Sursa, p: ProgresIndexare | undefined): p is ProgresIndexare {
  return p !== undefined && (s.stare === 'indexare' || s.stare === 'nou');
}

/** "Se indexează… 120 / 800 fișiere · 4.312 fragmente". */
export function textProgres(p: ProgresIndexare): string {
  return (
    `Se indexează… ${numarRo(p.fisiere_gata)} / ${numarRo(p.fisiere_total)} fișiere · ` +
    `${numarRo(p.fragmente)} fragmente`
  );
}

/** The share of listed files handled, from 0 to 1 (0 while nothing is listed). */
export function fractieProgres(p: ProgresIndexare): number {
  const total = Number(p.fisiere_total) || 0;
  if (total <= 0) return 0;
  return Math.min(1, Math.max(0, (Number(p.fisiere_gata) || 0) / total));
}

/**
 * The reports worth keeping after a load: those of sources still being indexed. A run that has
 * ended shows its stored outcome instead.
 */
export function progreseInCurs(
  surse: Sursa[],
  progrese: Record<string, ProgresIndexare>,
): Record<string, ProgresIndexare> {
  const rez: Record<string, ProgresIndexare> = {};
  for (const s of surse) {
    const p = progrese[s.id];
    if (cuProgres(s, p)) rez[s.id] = p;
  }
  return rez;
}
