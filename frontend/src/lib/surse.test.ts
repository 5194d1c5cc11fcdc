import { describe, expect, it } from 'vitest';
import { afisate, colectii, cuvantSurse, etichetaStareSursa, totalFragmente } from './surse';
import type { Sursa } from './tipuri';

const s = (id: string, nume: string, cale: string, colectie: string, fragmente: number): Sursa => ({
  id,
  nume,
  tip: 'folder',
  cale,
  colectie,
  descriere: '',
  activa: true,
  stare: 'indexat',
  detalii: '',
  fragmente,
});

const surse = [
  s('1', 'Proiect', '/home/ana/Proiect', 'Toate sursele', 1200),
  s('2', 'manual', '/docs/Manual.pdf', 'Documente', 34),
  s('3', 'note', '/home/ana/note', 'Personal', 0),
  s('4', 'retete', '/home/ana/retete', 'Documente', 1),
];

describe('colectii', () => {
  it('"Toate sursele" first with every source, then others in order of first appearance', () => {
    expect(colectii(surse)).toEqual([
      { nume: 'Toate sursele', numar: 4 },
      { nume: 'Documente', numar: 2 },
      { nume: 'Personal', numar: 1 },
    ]);
  });
  it('an empty list still offers "Toate sursele"', () => {
    expect(colectii([])).toEqual([{ nume: 'Toate sursele', numar: 0 }]);
  });
});

describe('afisate', () => {
  it.each([
    ['Toate sursele', '', ['1', '2', '3', '4']],
    ['Documente', '', ['2', '4']],
    ['Toate sursele', 'ANA', ['1', '3', '4']],
    // The name and the path are searched as one text.
    ['Toate sursele', 'manual/docs', ['2']],
    ['Documente', 'note', []],
    ['Toate sursele', 'nimic', []],
  ])('%s / %j', (colectie, cautare, ids) => {
    expect(afisate(surse, colectie, cautare).map((x) => x.id)).toEqual(ids);
  });
});

describe('counts and labels', () => {
  it('the total sums every source whatever the collection', () => {
    expect(totalFragmente(surse)).toBe(1235);
    expect(totalFragmente([])).toBe(0);
  });
  it.each([
    [0, ' surse'],
    [1, ' sursă'],
    [2, ' surse'],
  ])('%d sources', (n, cuvant) => {
    expect(cuvantSurse(n)).toBe(cuvant);
  });
  it.each([
    ['indexat', 'Indexat', 'ok'],
    ['indexare', 'Se indexează…', 'atentie'],
    ['esuat', 'Eșuat', 'rau'],
    ['nou', 'În așteptare', ''],
    ['ciudat', 'ciudat', ''],
  ])('state %s', (stare, text, stil) => {
    expect(etichetaStareSursa(stare)).toEqual({ text, stil });
  });
});
