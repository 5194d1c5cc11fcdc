import { describe, expect, it } from 'vitest';
import { cazuri } from './cazuri';
import {
  afisate,
  colectii,
  cuProgres,
  cuvantSurse,
  fractieProgres,
  progreseInCurs,
  textProgres,
  totalFragmente,
} from './surse';
import type { ProgresIndexare, Sursa } from './tipuri';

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
  cazuri('%d sources', cuvantSurse, [
    [0, ' surse'],
    [1, ' sursă'],
    [2, ' surse'],
  ]);
});

describe('indexing progress in a row', () => {
  const p = (gata: number, total: number, fragmente: number): ProgresIndexare => ({
    id: '1',
    fisiere_gata: gata,
    fisiere_total: total,
    fragmente,
    octeti: 0,
  });

  it.each([
    [p(120, 800, 4312), 'Se indexează… 120 / 800 fișiere · 4.312 fragmente', 0.15],
    [p(0, 0, 0), 'Se indexează… 0 / 0 fișiere · 0 fragmente', 0],
    [p(2000, 2000, 1234567), 'Se indexează… 2.000 / 2.000 fișiere · 1.234.567 fragmente', 1],
    [p(5, 4, 9), 'Se indexează… 5 / 4 fișiere · 9 fragmente', 1],
  ])('%o reads %s', (progres, text, fractie) => {
    expect(textProgres(progres)).toBe(text);
    expect(fractieProgres(progres)).toBeCloseTo(fractie);
  });

  it('shows only while the source is being indexed, and a load drops finished runs', () => {
    const inCurs = { ...surse[0], stare: 'indexare' };
    const asteapta = { ...surse[1], stare: 'nou' };
    const gata = { ...surse[2], stare: 'indexat' };
    expect(cuProgres(inCurs, p(1, 2, 3))).toBe(true);
    expect(cuProgres(asteapta, { ...p(1, 2, 3), id: '2' })).toBe(true);
    expect(cuProgres(gata, { ...p(1, 2, 3), id: '3' })).toBe(false);
    expect(cuProgres(inCurs, undefined)).toBe(false);
    const progrese = {
      '1': p(1, 2, 3),
      '2': { ...p(1, 2, 3), id: '2' },
      '3': { ...p(2, 2, 5), id: '3' },
      gone: { ...p(1, 1, 1), id: 'gone' },
    };
    expect(Object.keys(progreseInCurs([inCurs, asteapta, gata], progrese)).sort()).toEqual(['1', '2']);
  });
});
