import { describe, expect, it } from 'vitest';
import { cazuri } from './cazuri';
import { curataServer, numarRo, scurteaza } from './formate';

describe('scurteaza counts UTF-16 units after trimming', () => {
  cazuri('%j to %d', scurteaza, [
    ['  scurt  ', 10, 'scurt'],
    ['abcdefghij', 10, 'abcdefghij'],
    ['abcdefghijk', 10, 'abcdefghij…'],
    ['  ab  cd  ', 4, 'ab  …'],
    ['ăîșțâ', 3, 'ăîș…'],
    // An emoji outside the basic plane is two units.
    ['😀😀', 3, '😀\ud83d…'],
    ['😀a', 3, '😀a'],
    ['', 5, ''],
  ]);

  it('a 91-unit argument shows its first 90 and "…"', () => {
    const s = scurteaza('{"cale":"' + 'x'.repeat(82) + '"}', 90);
    expect(s.length).toBe(91);
    expect(s.endsWith('…')).toBe(true);
  });
});

describe('small formats', () => {
  cazuri('server %j', curataServer, [
    ['  http://10.0.0.5:8099//  ', 'http://10.0.0.5:8099'],
    ['http://localhost:8099', 'http://localhost:8099'],
    ['   ', ''],
    ['http://h/cale/ ', 'http://h/cale'],
  ]);

  cazuri('numarRo(%d)', numarRo, [
    [0, '0'],
    [1234, '1.234'],
    [12345678, '12.345.678'],
  ]);
});
