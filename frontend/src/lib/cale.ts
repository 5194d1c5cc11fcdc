// Paths as the page shows them, split at "/" and "\" alike (the core may run elsewhere).

/** The folder of a file write's target, separator kept; "" for other tools or a bare name. */
export function folderDin(unealta: string, tinta: string): string {
  if (unealta !== 'scrie_fisier') return '';
  const i = Math.max(tinta.lastIndexOf('/'), tinta.lastIndexOf('\\'));
  return i < 0 ? '' : tinta.slice(0, i + 1);
}

/** The last non-empty part of a path; the whole path when none. */
export function numeDinCale(cale: string): string {
  const parti = cale.split(/[/\\]/).filter((p) => p !== '');
  return parti.length ? parti[parti.length - 1] : cale;
}
