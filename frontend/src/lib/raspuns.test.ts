import { describe, expect, it } from 'vitest';
import { aplicaEveniment, raspunsNou, type RaspunsViu } from './raspuns';
import type { Ev } from './tipuri';

function ruleaza(evenimente: Ev[], r: RaspunsViu | null = raspunsNou()) {
  const urmari = evenimente.map((e) => aplicaEveniment(r, e));
  return { r, urmari };
}

describe('aplicaEveniment', () => {
  it('builds the live answer from a typical stream', () => {
    const { r, urmari } = ruleaza([
      { tip: 'gandire', text: 'Mă ' },
      { tip: 'gandire', text: 'gândesc' },
      { tip: 'unealta', unealta: 'listeaza' },
      { tip: 'rezultat', unealta: 'listeaza', text: 'a.txt' },
      { tip: 'text', text: 'Am ' },
      { tip: 'text', text: '<b>găsit</b>' },
      { tip: 'gata', tokeni: 12 },
      { tip: 'inchis' },
    ]);
    expect(r).toEqual({
      text: 'Am <b>găsit</b>',
      gandire: 'Mă gândesc',
      pasi: [{ unealta: 'listeaza', stare: 'gata', rezultat: 'a.txt' }],
    });
    expect(urmari).toEqual(['', '', '', '', '', '', '', 'inchis']);
  });

  it('a result marks the last working step of the same tool', () => {
    const { r } = ruleaza([
      { tip: 'unealta', unealta: 'ruleaza' },
      { tip: 'unealta', unealta: 'listeaza' },
      { tip: 'unealta', unealta: 'ruleaza' },
      { tip: 'rezultat', unealta: 'ruleaza', text: 'ok' },
    ]);
    expect(r!.pasi.map((p) => p.stare)).toEqual(['lucreaza', 'lucreaza', 'gata']);
    aplicaEveniment(r, { tip: 'rezultat', unealta: 'ruleaza', text: 'doi' });
    expect(r!.pasi.map((p) => [p.stare, p.rezultat])).toEqual([
      ['gata', 'doi'],
      ['lucreaza', undefined],
      ['gata', 'ok'],
    ]);
  });

  it('a result without a working step of that tool changes nothing', () => {
    const { r } = ruleaza([
      { tip: 'unealta', unealta: 'listeaza' },
      { tip: 'rezultat', unealta: 'ruleaza', text: 'x' },
    ]);
    expect(r!.pasi).toEqual([{ unealta: 'listeaza', stare: 'lucreaza' }]);
  });

  it.each<[Ev, string]>([
    [{ tip: 'aprobare', cerere_id: 'c', unealta: 'scrie_fisier' }, 'aprobare'],
    [{ tip: 'eroare', text: 'serverul a căzut' }, 'eroare'],
    [{ tip: 'oprit' }, 'oprit'],
    [{ tip: 'gata' }, ''],
    [{ tip: 'necunoscut', text: 'x' }, ''],
  ])('%j leaves the text alone', (ev, urmare) => {
    const r = raspunsNou();
    expect(aplicaEveniment(r, ev)).toBe(urmare);
    expect(r).toEqual(raspunsNou());
  });

  it('without a live answer only the end of the answer counts', () => {
    for (const tip of ['text', 'gandire', 'unealta', 'rezultat', 'aprobare', 'eroare', 'gata']) {
      expect(aplicaEveniment(null, { tip, text: 'x' })).toBe('ignorat');
    }
    expect(aplicaEveniment(null, { tip: 'oprit' })).toBe('oprit');
    expect(aplicaEveniment(null, { tip: 'inchis' })).toBe('inchis');
  });

  it('a stopped answer ends with "oprit" then "inchis", and nothing before changes', () => {
    const { r, urmari } = ruleaza([
      { tip: 'text', text: 'Încep ' },
      { tip: 'unealta', unealta: 'ruleaza' },
      { tip: 'oprit' },
      { tip: 'inchis' },
    ]);
    expect(urmari).toEqual(['', '', 'oprit', 'inchis']);
    expect(r).toEqual({ text: 'Încep ', gandire: '', pasi: [{ unealta: 'ruleaza', stare: 'lucreaza' }] });
  });
});
