import { describe, expect, it } from 'vitest';
import { filtreaza, grupaDe, grupeaza } from './grupare';
import type { Conversatie } from './tipuri';

const H = 3_600_000;
const conv = (id: string, titlu: string, atinsa: Date): Conversatie => ({
  id,
  titlu,
  model: 'm',
  mod: 'aprobare',
  acces: 'citire',
  gandire: true,
  creata: atinsa.toISOString(),
  atinsa: atinsa.toISOString(),
});

describe('grupaDe', () => {
  const acum = new Date(2026, 11, 15, 10, 0);
  it.each([
    ['touched today just after midnight', new Date(2026, 11, 15, 0, 0, 1), 'Astăzi'],
    ['touched a minute ago', new Date(acum.getTime() - 60_000), 'Astăzi'],
    ['30 hours ago, not today', new Date(acum.getTime() - 30 * H), 'Ieri'],
    ['yesterday late evening', new Date(2026, 11, 14, 23, 0), 'Ieri'],
    ['47 hours ago: one whole day still', new Date(acum.getTime() - 47 * H), 'Ieri'],
    ['48 hours ago', new Date(acum.getTime() - 48 * H), '7 zile anterioare'],
    ['7 days and 20 hours ago', new Date(acum.getTime() - (7 * 24 + 20) * H), '7 zile anterioare'],
    ['8 days ago', new Date(acum.getTime() - 8 * 24 * H), 'Mai vechi'],
  ])('%s', (_, moment, grupa) => {
    expect(grupaDe(moment.toISOString(), acum)).toBe(grupa);
  });

  it('a moment that cannot be read goes to the oldest group', () => {
    expect(grupaDe('', acum)).toBe('Mai vechi');
  });
});

describe('grupeaza and filtreaza', () => {
  const acum = new Date(2026, 11, 15, 10, 0);
  const lista = [
    conv('a', 'Raport lunar', new Date(acum.getTime() - H)),
    conv('b', 'Script de BACKUP', new Date(acum.getTime() - 9 * 24 * H)),
    conv('c', 'Backup vechi', new Date(acum.getTime() - 2 * H)),
    conv('d', 'Ieri', new Date(acum.getTime() - 26 * H)),
  ];

  it('keeps the fixed group order and the list order, leaving out empty groups', () => {
    const g = grupeaza(lista, acum);
    expect(g.map((x) => [x.nume, x.conversatii.map((c) => c.id)])).toEqual([
      ['Astăzi', ['a', 'c']],
      ['Ieri', ['d']],
      ['Mai vechi', ['b']],
    ]);
  });

  it.each([
    ['', ['a', 'b', 'c', 'd']],
    ['BACKUP', ['b', 'c']],
    ['backup', ['b', 'c']],
    ['raport l', ['a']],
    ['nimic', []],
  ])('search %j', (cautare, ids) => {
    expect(filtreaza(lista, cautare).map((c) => c.id)).toEqual(ids);
  });

  it('no groups at all for an empty list', () => {
    expect(grupeaza([], acum)).toEqual([]);
  });
});
