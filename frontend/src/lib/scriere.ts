// What the writing box's button says and does, and which keys of the box act.

/** "trimite" sends the text, "opreste" stops the running answer, null does nothing. */
export type Actiune = 'trimite' | 'opreste' | null;

export interface Buton {
  eticheta: 'Trimite' | 'Oprește' | 'Lucrează…';
  actiune: Actiune;
}

/**
 * The send button. `ruleaza` is the conversation whose answer runs (null: none), `aleasa` the
 * one shown. The running answer of the shown conversation can be stopped from here; one of
 * another conversation only keeps the button busy.
 */
export function butonScriere(ruleaza: string | null, aleasa: string | null, text: string): Buton {
  if (ruleaza !== null) {
    return ruleaza === aleasa ? { eticheta: 'Oprește', actiune: 'opreste' } : { eticheta: 'Lucrează…', actiune: null };
  }
  return { eticheta: 'Trimite', actiune: text.trim() === '' ? null : 'trimite' };
}

/** A key pressed in the writing box: Ctrl/Cmd+Enter sends, Escape stops the running answer. */
export function tastaScriere(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>, buton: Buton): Actiune {
  if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) return buton.actiune === 'trimite' ? 'trimite' : null;
  if (e.key === 'Escape') return buton.actiune === 'opreste' ? 'opreste' : null;
  return null;
}
