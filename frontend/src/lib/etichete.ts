// State labels: a state shown as a short text in one of the label styles.

export type Stil = 'ok' | 'atentie' | 'rau' | '';

export interface Eticheta {
  text: string;
  stil: Stil;
}

/** The label a table gives a state; a state it does not know shows as itself, unstyled. */
export function etichetaDin(
  tabel: Record<string, Eticheta>,
  stare: string,
  necunoscuta: Eticheta = { text: stare, stil: '' },
): Eticheta {
  return Object.hasOwn(tabel, stare) ? tabel[stare] : necunoscuta;
}

const CONEXIUNE: Record<string, Eticheta> = {
  conectat: { text: 'conectat', stil: 'ok' },
  verific: { text: 'verific…', stil: '' },
  deconectat: { text: 'deconectat', stil: 'rau' },
};

/** The connection label of the header; any other state reads "deconectat", unstyled. */
export function etichetaConexiune(stare: string): Eticheta {
  return etichetaDin(CONEXIUNE, stare, { text: 'deconectat', stil: '' });
}
