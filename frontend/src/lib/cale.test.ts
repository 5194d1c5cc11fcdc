import { describe, expect, it } from 'vitest';
import { folderDin, numeDinCale } from './cale';

describe('paths split at "/" and "\\" alike', () => {
  // [path, the folder a file write there offers, the name shown for it]
  it.each([
    ['/home/ana/proiect/a.txt', '/home/ana/proiect/', 'a.txt'],
    ['/home/ana/proiect', '/home/ana/', 'proiect'],
    ['/home/ana/proiect/', '/home/ana/proiect/', 'proiect'],
    ['C:\\Users\\ana\\nota.md', 'C:\\Users\\ana\\', 'nota.md'],
    ['C:\\date/mixt\\x.txt', 'C:\\date/mixt\\', 'x.txt'],
    ['C:\\lucru\\docs\\\\', 'C:\\lucru\\docs\\\\', 'docs'],
    ['/a.txt', '/', 'a.txt'],
    ['~/note.md', '~/', 'note.md'],
    ['nota.md', '', 'nota.md'],
    ['///', '///', '///'],
  ])('%s', (cale, folder, nume) => {
    expect(folderDin('scrie_fisier', cale)).toBe(folder);
    expect(numeDinCale(cale)).toBe(nume);
  });

  it('only a file write offers a folder', () => {
    expect(folderDin('ruleaza', '/home/ana/proiect/a.txt')).toBe('');
    expect(folderDin('ruleaza_ssh', 'root@host:/etc')).toBe('');
  });
});
