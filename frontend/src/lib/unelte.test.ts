import { describe, expect, it } from 'vitest';
import { cazuri } from './cazuri';
import { apeluriDin, etichetaUnealta, rezultatePeId } from './unelte';
import type { Mesaj } from './tipuri';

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

  cazuri('label of %s', etichetaUnealta, [
    ['citeste_fisier', 'citește fișier'],
    ['listeaza', 'listează'],
    ['cauta_in_cunostinte', 'caută în knowledge base'],
    ['scrie_fisier', 'scrie fișier'],
    ['ruleaza', 'rulează'],
    ['cauta_web', 'cauta_web'],
    ['toString', 'toString'],
  ]);
});
