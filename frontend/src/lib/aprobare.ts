// What the approval window shows and when it listens: characters that would hide or reorder
// text are written out, and its keys wait until the user has had the window in front of them.

// Format characters (bidirectional controls, zero-width marks, word joiner, byte order mark,
// tag characters ...), control characters except line feed and tab, and the line and paragraph
// separators: none of them shows as itself, and several change how the text around them reads.
const INVIZIBIL = /(?![\n\t])[\p{Cf}\p{Cc}\p{Zl}\p{Zp}]/gu;

/** The code point in the form the window shows it: ⟨U+202E⟩. */
function semn(c: string): string {
  const cod = c.codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0');
  return '⟨U+' + cod + '⟩';
}

/** The text with every invisible or control character replaced by its visible code point. */
export function vizibil(text: string): string {
  return text.replace(INVIZIBIL, semn);
}

/** True when the text holds any character that vizibil() writes out. */
export function areInvizibile(text: string): boolean {
  INVIZIBIL.lastIndex = 0;
  const r = INVIZIBIL.test(text);
  INVIZIBIL.lastIndex = 0;
  return r;
}

/** The line shown above the buttons when any shown text had such characters. */
export const AVERTISMENT_INVIZIBILE = 'Atenție: textul conține caractere invizibile sau de control.';

/** How long the window must have been visible before its keys act. */
export const ASTEPTARE_TASTE_MS = 400;

/**
 * Guards the window's keys: a key held down from before (auto-repeat) or pressed before the
 * window has been visible for ASTEPTARE_TASTE_MS does nothing. Hidden time does not count: the
 * wait starts again when the page becomes visible.
 */
export class PazaTaste {
  private deLa: number | null;

  constructor(acum: number, vizibila: boolean) {
    this.deLa = vizibila ? acum : null;
  }

  /** The page became visible (true) or hidden (false) at `acum`. */
  vizibilitate(vizibila: boolean, acum: number): void {
    if (!vizibila) this.deLa = null;
    else if (this.deLa === null) this.deLa = acum;
  }

  /** Whether a key press at `acum` may act. */
  permite(e: { repeat: boolean }, acum: number): boolean {
    if (e.repeat || this.deLa === null) return false;
    return acum - this.deLa >= ASTEPTARE_TASTE_MS;
  }
}
