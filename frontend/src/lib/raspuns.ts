// The answer arriving live, and how each event of the conversation's channel changes it.
import type { Ev } from './tipuri';

export interface Pas {
  unealta: string;
  stare: 'lucreaza' | 'gata';
  rezultat?: string;
}

export interface RaspunsViu {
  text: string;
  gandire: string;
  pasi: Pas[];
}

export function raspunsNou(): RaspunsViu {
  return { text: '', gandire: '', pasi: [] };
}

/**
 * What the screen must do beyond the change already made to the answer:
 * "ignorat" (no answer running), "aprobare" (fetch the request), "eroare" (show the text),
 * "oprit" (the user stopped it: drop the live answer, reload, say so), "inchis" (reload), or ""
 * (nothing more).
 */
export type Urmare = 'ignorat' | 'aprobare' | 'eroare' | 'oprit' | 'inchis' | '';

/**
 * Applies one event to the live answer, in place. The end of an answer counts even when none is
 * shown (the conversation was chosen while it ran).
 */
export function aplicaEveniment(r: RaspunsViu | null, ev: Ev): Urmare {
  if (!r && ev.tip !== 'inchis' && ev.tip !== 'oprit') return 'ignorat';
  switch (ev.tip) {
    case 'text':
      r!.text += ev.text ?? '';
      return '';
    case 'gandire':
      r!.gandire += ev.text ?? '';
      return '';
    case 'unealta':
      r!.pasi.push({ unealta: ev.unealta ?? '', stare: 'lucreaza' });
      return '';
    case 'rezultat': {
      for (let i = r!.pasi.length - 1; i >= 0; i--) {
        const p = r!.pasi[i];
        if (p.unealta === (ev.unealta ?? '') && p.stare === 'lucreaza') {
          p.stare = 'gata';
          p.rezultat = ev.text ?? '';
          break;
        }
      }
      return '';
    }
    case 'aprobare':
      return 'aprobare';
    case 'eroare':
      return 'eroare';
    case 'oprit':
      return 'oprit';
    case 'inchis':
      return 'inchis';
    default:
      return '';
  }
}
