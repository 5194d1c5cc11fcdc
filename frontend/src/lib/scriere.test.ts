import { describe, expect, it } from 'vitest';
import { butonScriere, tastaScriere } from './scriere';

describe('the send button', () => {
  it.each([
    ['nothing runs, text written', null, 'A', ' salut ', 'Trimite', 'trimite'],
    ['nothing runs, only spaces', null, 'A', '  \n ', 'Trimite', null],
    ['the shown conversation answers', 'A', 'A', '', 'Oprește', 'opreste'],
    ['the shown conversation answers, text written meanwhile', 'A', 'A', 'următorul', 'Oprește', 'opreste'],
    ['another conversation answers', 'B', 'A', 'salut', 'Lucrează…', null],
  ])('%s', (_caz, ruleaza, aleasa, text, eticheta, actiune) => {
    expect(butonScriere(ruleaza, aleasa, text)).toEqual({ eticheta, actiune });
  });
});

describe('the keys of the writing box', () => {
  const liber = butonScriere(null, 'A', 'salut');
  const gol = butonScriere(null, 'A', ' ');
  const ruleazaAici = butonScriere('A', 'A', 'salut');
  const ruleazaAltundeva = butonScriere('B', 'A', 'salut');
  const tasta = (key: string, ctrlKey = false, metaKey = false) => ({ key, ctrlKey, metaKey });

  it.each([
    ['Ctrl+Enter sends', tasta('Enter', true), liber, 'trimite'],
    ['Cmd+Enter sends', tasta('Enter', false, true), liber, 'trimite'],
    ['Enter alone is a new line', tasta('Enter'), liber, null],
    ['Ctrl+Enter with only spaces does nothing', tasta('Enter', true), gol, null],
    ['Ctrl+Enter while the answer runs does not stop it', tasta('Enter', true), ruleazaAici, null],
    ['Escape stops the running answer', tasta('Escape'), ruleazaAici, 'opreste'],
    ['Escape with nothing running does nothing', tasta('Escape'), liber, null],
    ['Escape does not stop another conversation', tasta('Escape'), ruleazaAltundeva, null],
  ])('%s', (_caz, e, buton, actiune) => {
    expect(tastaScriere(e, buton)).toBe(actiune);
  });
});
