import { describe, expect, it } from 'vitest';
import {
  apeluriDin,
  curataServer,
  etichetaConexiune,
  etichetaUnealta,
  folderDin,
  liniiDiff,
  numarRo,
  numeDinCale,
  rezultatePeId,
  scurteaza,
} from './text';
import type { Mesaj } from './tipuri';

describe('scurteaza counts UTF-16 units after trimming', () => {
  it.each([
    ['  scurt  ', 10, 'scurt'],
    ['abcdefghij', 10, 'abcdefghij'],
    ['abcdefghijk', 10, 'abcdefghij…'],
    ['  ab  cd  ', 4, 'ab  …'],
    ['ăîșțâ', 3, 'ăîș…'],
    // An emoji outside the basic plane is two units.
    ['😀😀', 3, '😀\ud83d…'],
    ['😀a', 3, '😀a'],
    ['', 5, ''],
  ])('%j to %d', (text, limita, asteptat) => {
    expect(scurteaza(text, limita)).toBe(asteptat);
  });

  it('a 91-unit argument shows its first 90 and "…"', () => {
    const s = scurteaza('{"cale":"' + 'x'.repeat(82) + '"}', 90);
    expect(s.length).toBe(91);
    expect(s.endsWith('…')).toBe(true);
  });
});

describe('folderDin', () => {
  it.each([
    ['scrie_fisier', '/home/ana/proiect/a.txt', '/home/ana/proiect/'],
    ['scrie_fisier', 'C:\\Users\\ana\\nota.md', 'C:\\Users\\ana\\'],
    ['scrie_fisier', 'C:\\date/mixt\\x.txt', 'C:\\date/mixt\\'],
    ['scrie_fisier', '/a.txt', '/'],
    ['scrie_fisier', 'nota.md', ''],
    ['ruleaza', '/home/ana/proiect/a.txt', ''],
    ['ruleaza_ssh', 'root@host:/etc', ''],
  ])('%s %s', (unealta, tinta, folder) => {
    expect(folderDin(unealta, tinta)).toBe(folder);
  });
});

describe('numeDinCale', () => {
  it.each([
    ['/home/ana/proiect', 'proiect'],
    ['/home/ana/proiect/', 'proiect'],
    ['C:\\lucru\\docs\\\\', 'docs'],
    ['~/note.md', 'note.md'],
    ['fisier', 'fisier'],
    ['///', '///'],
  ])('%s', (cale, nume) => {
    expect(numeDinCale(cale)).toBe(nume);
  });
});

describe('tool calls and their results', () => {
  const apeluri = [
    { id: 'c1', type: 'function', function: { name: 'listeaza', arguments: '{"cale":"/tmp"}' } },
    { id: 'c2', type: 'function', function: { name: 'ruleaza', arguments: '{}' } },
  ];
  it.each([
    ['a parsed list', apeluri, 2],
    ['JSON text', JSON.stringify(apeluri), 2],
    ['text that does not parse', '[{"id":', 0],
    ['an object, not a list', { id: 'c1' }, 0],
    ['nothing', undefined, 0],
    ['empty text', '', 0],
  ])('%s', (_, unelte, n) => {
    expect(apeluriDin(unelte)).toHaveLength(n);
  });

  it('matches results by call id, from text or parsed tool data', () => {
    const mesaje: Mesaj[] = [
      { id: '1', rol: 'assistant', text: '', unelte: apeluri, creat: '' },
      { id: '2', rol: 'tool', text: 'a.txt\nb.txt', unelte: { id: 'c1', name: 'listeaza' }, creat: '' },
      { id: '3', rol: 'tool', text: 'ok', unelte: '{"id":"c2"}', creat: '' },
      { id: '4', rol: 'tool', text: 'fără id', unelte: '[1]', creat: '' },
    ];
    const r = rezultatePeId(mesaje);
    expect(r.get('c1')).toBe('a.txt\nb.txt');
    expect(r.get('c2')).toBe('ok');
    expect(r.size).toBe(2);
  });

  it.each([
    ['citeste_fisier', 'citește fișier'],
    ['listeaza', 'listează'],
    ['cauta_in_cunostinte', 'caută în knowledge base'],
    ['scrie_fisier', 'scrie fișier'],
    ['ruleaza', 'rulează'],
    ['cauta_web', 'cauta_web'],
    ['toString', 'toString'],
  ])('label of %s', (nume, eticheta) => {
    expect(etichetaUnealta(nume)).toBe(eticheta);
  });
});

describe('liniiDiff', () => {
  it('colours only a "+" or "-" in the first position', () => {
    expect(liniiDiff('--- a\n+nou\n-vechi\n +spatiu\n\nplain')).toEqual([
      { text: '--- a', fel: 'minus' },
      { text: '+nou', fel: 'plus' },
      { text: '-vechi', fel: 'minus' },
      { text: ' +spatiu', fel: '' },
      { text: '', fel: '' },
      { text: 'plain', fel: '' },
    ]);
  });
});

describe('small formats', () => {
  it.each([
    ['  http://10.0.0.5:8099//  ', 'http://10.0.0.5:8099'],
    ['http://localhost:8099', 'http://localhost:8099'],
    ['   ', ''],
    ['http://h/cale/ ', 'http://h/cale'],
  ])('server %j', (in_, out) => {
    expect(curataServer(in_)).toBe(out);
  });

  it.each([
    [0, '0'],
    [1234, '1.234'],
    [12345678, '12.345.678'],
  ])('numarRo(%d)', (n, s) => {
    expect(numarRo(n)).toBe(s);
  });

  it.each([
    ['conectat', 'conectat', 'ok'],
    ['verific', 'verific…', ''],
    ['deconectat', 'deconectat', 'rau'],
    ['altceva', 'deconectat', ''],
  ])('connection label for %s', (stare, text, stil) => {
    expect(etichetaConexiune(stare)).toEqual({ text, stil });
  });
});
