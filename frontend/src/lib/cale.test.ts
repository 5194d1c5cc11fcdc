import { describe, expect, it } from 'vitest';
import { folderDin, numeDinCale } from './cale';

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
