// The writing box as the server renders it: while the shown conversation answers, the button is
// an enabled "Oprește" and the box stays focusable (read-only, never disabled).
import { describe, expect, it } from 'vitest';
import { render } from 'svelte/server';
import CasetaScriere from './CasetaScriere.svelte';

function randeaza(ruleaza: string | null, aleasa: string, text: string): string {
  return render(CasetaScriere, {
    props: {
      text,
      ruleaza,
      aleasa,
      fragmente: 0,
      gandire: true,
      acces: 'citire',
      ontrimite: () => {},
      onopreste: () => {},
    },
  }).body;
}

const buton = (html: string) => html.match(/<button[^>]*>([^<]*)<\/button>/)!;
const caseta = (html: string) => html.match(/<textarea[^>]*>/)![0];

describe('the writing box', () => {
  it('while the shown conversation answers: "Oprește", enabled, the box read-only', () => {
    const html = randeaza('A', 'A', '');
    const [tag, eticheta] = buton(html);
    expect(eticheta).toBe('Oprește');
    expect(tag).not.toMatch(/\sdisabled/);
    expect(caseta(html)).toMatch(/\sreadonly/);
    expect(caseta(html)).not.toMatch(/\sdisabled/);
    expect(html).toContain('Esc oprește');
  });

  it.each([
    ['nothing runs', null, 'salut', 'Trimite', false, false],
    ['nothing runs, empty text', null, '', 'Trimite', true, false],
    ['another conversation answers', 'B', 'salut', 'Lucrează…', true, true],
  ])('%s', (_caz, ruleaza, text, eticheta, dezactivat, doarCitire) => {
    const html = randeaza(ruleaza, 'A', text);
    const [tag, e] = buton(html);
    expect(e).toBe(eticheta);
    expect(/\sdisabled/.test(tag)).toBe(dezactivat);
    expect(/\sreadonly/.test(caseta(html))).toBe(doarCitire);
    expect(html).toContain('⌘⏎ trimite');
  });
});
