// The approval window as the server renders it: every shown text with its hidden characters
// written out, and the warning line only when there were some.
import { describe, expect, it } from 'vitest';
import { render } from 'svelte/server';
import FereastraAprobare from './FereastraAprobare.svelte';
import type { CerereAprobare } from '../../lib/tipuri';

const AVERTISMENT = 'Atenție: textul conține caractere invizibile sau de control.';

function cerere(c: Partial<CerereAprobare>): CerereAprobare {
  return {
    id: 'a1',
    unealta: 'scrie_fisier',
    titlu: 'Scrie fișierul',
    tinta: '/home/u/proiect/nota.txt',
    diff: '+ un rând',
    adaugate: 1,
    sterse: 0,
    ...c,
  };
}

function randeaza(c: CerereAprobare): string {
  return render(FereastraAprobare, { props: { cerere: c, onraspuns: () => {} } }).body;
}

describe('the approval window shows what is hidden', () => {
  it.each([
    ['bidirectional override in the target', { tinta: '/tmp/\u202Etxt.sh' }, '/tmp/⟨U+202E⟩txt.sh'],
    ['isolate in the target', { tinta: '/tmp/a\u2066b' }, '/tmp/a⟨U+2066⟩b'],
    ['zero-width space in the title', { titlu: 'Rulează ls\u200B' }, 'Rulează ls⟨U+200B⟩'],
    ['byte order mark in the diff', { diff: '+ a\uFEFFb' }, '+ a⟨U+FEFF⟩b'],
    ['word joiner in the diff', { diff: '- x\u2060' }, '- x⟨U+2060⟩'],
    ['escape (C0) in a command', { unealta: 'ruleaza', titlu: 'echo \u001B[8m ascuns' }, 'echo ⟨U+001B⟩[8m ascuns'],
    ['carriage return in the diff', { diff: '+ vizibil\rascuns' }, '+ vizibil⟨U+000D⟩ascuns'],
    ['C1 control in the target', { tinta: '/tmp/\u009Bx' }, '/tmp/⟨U+009B⟩x'],
  ])('%s', (_nume, schimbare, arata) => {
    const html = randeaza(cerere(schimbare));
    expect(html).toContain(arata);
    expect(html).toContain(AVERTISMENT);
    for (const ascuns of ['\u202E', '\u2066', '\u200B', '\uFEFF', '\u2060', '\u001B', '\r', '\u009B'])
      expect(html).not.toContain(ascuns);
  });

  it('plain text, tabs and line breaks show no warning', () => {
    const html = randeaza(cerere({ diff: '+ a\tb\n- ăîșț 😀\n context' }));
    expect(html).not.toContain(AVERTISMENT);
    expect(html).not.toContain('⟨U+');
  });

  it('a hidden character before "+" leaves the line plain', () => {
    const html = randeaza(cerere({ diff: '\u200B+ ascuns' }));
    expect(html).toMatch(/class="linie\s*[^"]*"[^>]*>⟨U\+200B⟩\+ ascuns/);
    expect(html).not.toMatch(/class="linie plus[^"]*"[^>]*>⟨U\+200B⟩/);
  });
});
