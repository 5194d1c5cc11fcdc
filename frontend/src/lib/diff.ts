// A change's preview as the approval window colours it.

export type FelLinie = 'plus' | 'minus' | '';

/** A preview split into lines; only "+" or "-" in the first position colours a line. */
export function liniiDiff(diff: string): { text: string; fel: FelLinie }[] {
  return (diff ?? '').split('\n').map((text) => ({
    text,
    fel: text.startsWith('+') ? 'plus' : text.startsWith('-') ? 'minus' : '',
  }));
}
