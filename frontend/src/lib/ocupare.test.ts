// The busy state of the conversations screen over the real window transport: its events go
// through window.__velkoraEvenimente exactly as the shell delivers them.
import { describe, expect, it } from 'vitest';
import { creeazaApi, transportWebKit } from './punte';
import { Ocupare } from './ocupare';

/** The screen's part that decides the send button: what it shows, listens to and sends. */
function ecran() {
  const api = creeazaApi(transportWebKit({ postMessage: async () => ({ ok: null }) }));
  const s = {
    aleasa: null as string | null,
    ocupat: false,
    vazute: [] as string[],
    abonament: null as (() => void) | null,
    ocupare: null as unknown as Ocupare,
  };
  s.ocupare = new Ocupare(api.peConversatie, () => (s.ocupat = false));
  const alege = (id: string | null) => {
    s.abonament?.();
    s.ocupare.schimba(s.aleasa, id);
    s.aleasa = id;
    s.abonament = id
      ? api.peConversatie(id, (ev) => {
          s.vazute.push(id + ':' + ev.tip);
          if (ev.tip === 'inchis') {
            s.ocupare.terminat(id);
            s.ocupat = false;
          }
        })
      : null;
  };
  /** Starts a send; the call's outcome comes later. */
  const trimite = (id: string) => {
    s.ocupat = true;
    s.ocupare.incepe(id);
    return {
      esueaza: () => {
        s.ocupare.esuat(id);
        s.ocupat = false;
      },
    };
  };
  const livreaza = (id: string, tip: string) =>
    (globalThis as unknown as { __velkoraEvenimente: (l: unknown) => void }).__velkoraEvenimente([
      ['velkora:' + id, { tip }],
    ]);
  return { s, alege, trimite, livreaza };
}

describe('the busy state of the conversations screen', () => {
  it('a send that fails while another conversation is shown leaves no listener behind', () => {
    const { s, alege, trimite, livreaza } = ecran();
    alege('A');
    const t = trimite('A');
    alege('B');
    t.esueaza();
    expect(s.ocupat).toBe(false);
    expect(s.ocupare.ocupata).toBe(null);

    // Back on A, two answers in a row: the screen sees both, and the button frees up each time.
    alege('A');
    for (const runda of [1, 2]) {
      trimite('A');
      livreaza('A', 'text');
      livreaza('A', 'inchis');
      expect(s.ocupat, `answer ${runda}`).toBe(false);
    }
    expect(s.vazute).toEqual(['A:text', 'A:inchis', 'A:text', 'A:inchis']);
  });

  it('an answer that ends while another conversation is shown frees the button', () => {
    const { s, alege, trimite, livreaza } = ecran();
    alege('A');
    trimite('A');
    alege('B');
    livreaza('A', 'text');
    expect(s.ocupat).toBe(true);
    livreaza('A', 'inchis');
    expect(s.ocupat).toBe(false);
    expect(s.ocupare.ocupata).toBe(null);
    expect(s.vazute).toEqual([]);
    alege('A');
    trimite('A');
    livreaza('A', 'inchis');
    expect(s.vazute).toEqual(['A:inchis']);
    expect(s.ocupat).toBe(false);
  });

  it('coming back before the answer ends hands the end to the screen', () => {
    const { s, alege, trimite, livreaza } = ecran();
    alege('A');
    trimite('A');
    alege('B');
    alege('C');
    alege('A');
    livreaza('A', 'text');
    livreaza('A', 'inchis');
    expect(s.vazute).toEqual(['A:text', 'A:inchis']);
    expect(s.ocupat).toBe(false);
    trimite('A');
    livreaza('A', 'inchis');
    expect(s.vazute).toEqual(['A:text', 'A:inchis', 'A:inchis']);
  });
});
