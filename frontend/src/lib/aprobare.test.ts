import { describe, expect, it } from 'vitest';
import { areInvizibile, ASTEPTARE_TASTE_MS, PazaTaste, vizibil } from './aprobare';

describe('invisible and control characters are written out', () => {
  it.each([
    ['plain text stays', 'scrie /tmp/a.txt ăîșț 😀', 'scrie /tmp/a.txt ăîșț 😀'],
    ['line feed and tab stay', 'a\n\tb', 'a\n\tb'],
    ['right-to-left override', 'fisier\u202Etxt.exe', 'fisier⟨U+202E⟩txt.exe'],
    ['the other embedding controls', '\u202A\u202B\u202C\u202D', '⟨U+202A⟩⟨U+202B⟩⟨U+202C⟩⟨U+202D⟩'],
    ['isolates', '\u2066\u2067\u2068\u2069', '⟨U+2066⟩⟨U+2067⟩⟨U+2068⟩⟨U+2069⟩'],
    ['zero-width and marks', 'a\u200Bb\u200Cc\u200Dd\u200Ee\u200Ff', 'a⟨U+200B⟩b⟨U+200C⟩c⟨U+200D⟩d⟨U+200E⟩e⟨U+200F⟩f'],
    ['word joiner and byte order mark', '\u2060x\uFEFF', '⟨U+2060⟩x⟨U+FEFF⟩'],
    ['C0 controls', 'rm\u0000 -rf\u001B[2K\r', 'rm⟨U+0000⟩ -rf⟨U+001B⟩[2K⟨U+000D⟩'],
    ['delete and C1 controls', '\u007F\u0085\u009B', '⟨U+007F⟩⟨U+0085⟩⟨U+009B⟩'],
    ['tag characters outside the basic plane', 'ok\u{E0041}\u{E007F}', 'ok⟨U+E0041⟩⟨U+E007F⟩'],
    ['line and paragraph separators', 'a\u2028b\u2029', 'a⟨U+2028⟩b⟨U+2029⟩'],
  ])('%s', (_nume, text, asteptat) => {
    expect(vizibil(text)).toBe(asteptat);
    expect(areInvizibile(text)).toBe(text !== asteptat);
    // Asking twice gives the same answer (no state left in the pattern).
    expect(areInvizibile(text)).toBe(text !== asteptat);
  });
});

describe('the window keys wait for the user', () => {
  const apasare = { repeat: false };
  it.each([
    ['right after opening', true, [], 0, apasare, false],
    ['just before the wait ends', true, [], ASTEPTARE_TASTE_MS - 1, apasare, false],
    ['once the wait has passed', true, [], ASTEPTARE_TASTE_MS, apasare, true],
    ['an auto-repeated press, however late', true, [], 5000, { repeat: true }, false],
    ['opened while hidden, never shown', false, [], 5000, apasare, false],
    ['opened hidden, shown at 1000', false, [[true, 1000]], 1000 + ASTEPTARE_TASTE_MS - 1, apasare, false],
    ['opened hidden, shown at 1000, waited', false, [[true, 1000]], 1000 + ASTEPTARE_TASTE_MS, apasare, true],
    [
      'hidden again: the wait starts over',
      true,
      [
        [false, 500],
        [true, 2000],
      ],
      2100,
      apasare,
      false,
    ],
    ['a second "visible" does not restart the wait', true, [[true, 300]], ASTEPTARE_TASTE_MS, apasare, true],
  ] as [string, boolean, [boolean, number][], number, { repeat: boolean }, boolean][])(
    '%s',
    (_nume, vizibila, schimbari, cand, e, permis) => {
      const p = new PazaTaste(0, vizibila);
      for (const [v, t] of schimbari) p.vizibilitate(v, t);
      expect(p.permite(e, cand)).toBe(permis);
    },
  );
});
