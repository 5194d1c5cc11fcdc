// The conversation list: search and grouping by last activity.
import type { Conversatie } from './tipuri';
import { aceeasiZi, citesteMoment } from './timp';

export const GRUPE = ['Astăzi', 'Ieri', '7 zile anterioare', 'Mai vechi'] as const;
export type NumeGrupa = (typeof GRUPE)[number];

const ZI_MS = 86_400_000;

export function filtreaza(lista: Conversatie[], cautare: string): Conversatie[] {
  if (cautare === '') return lista;
  const c = cautare.toLowerCase();
  return lista.filter((x) => (x.titlu ?? '').toLowerCase().includes(c));
}

export function grupaDe(atinsa: string, acum: Date): NumeGrupa {
  const d = citesteMoment(atinsa);
  if (!d) return 'Mai vechi';
  if (aceeasiZi(d, acum)) return 'Astăzi';
  const zile = Math.floor((acum.getTime() - d.getTime()) / ZI_MS);
  if (zile <= 1) return 'Ieri';
  if (zile <= 7) return '7 zile anterioare';
  return 'Mai vechi';
}

/** Non-empty groups in their fixed order, each keeping the list's order. */
export function grupeaza(lista: Conversatie[], acum: Date): { nume: NumeGrupa; conversatii: Conversatie[] }[] {
  const harta = new Map<NumeGrupa, Conversatie[]>(GRUPE.map((g) => [g, []]));
  for (const c of lista) harta.get(grupaDe(c.atinsa, acum))!.push(c);
  return GRUPE.filter((g) => harta.get(g)!.length > 0).map((g) => ({ nume: g, conversatii: harta.get(g)! }));
}
