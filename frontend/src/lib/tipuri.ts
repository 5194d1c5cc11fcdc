// Records as the core sends them (JSON keys of the store and the bridge).

export interface Stare {
  stare: string;
  nume_afisat?: string;
  mesaj?: string;
  modele: string[];
  server: string;
  model: string;
  fragmente: number;
}

export interface Conversatie {
  id: string;
  titlu: string;
  model: string;
  mod: string;
  acces: string;
  gandire: boolean;
  creata: string;
  atinsa: string;
  nr_mesaje?: number;
}

export interface Mesaj {
  id: string;
  conv_id?: string;
  rol: string;
  text: string;
  unelte?: unknown;
  creat: string;
}

/** A tool call as stored with an assistant message. */
export interface ApelUnealta {
  id?: string;
  type?: string;
  function?: { name?: string; arguments?: string };
}

export interface CerereAprobare {
  id: string;
  conv_id?: string;
  unealta: string;
  titlu: string;
  tinta: string;
  diff: string;
  adaugate: number;
  sterse: number;
}

export interface Sursa {
  id: string;
  nume: string;
  tip: string;
  cale: string;
  colectie: string;
  descriere: string;
  activa: boolean;
  stare: string;
  detalii: string;
  fragmente: number;
  octeti?: number;
  indexata?: string | null;
}

/** How far an indexing run has come ("velkora:indexare"). */
export interface ProgresIndexare {
  id: string;
  fisiere_gata: number;
  fisiere_total: number;
  fragmente: number;
  octeti: number;
}

/** One progress report of an answer on a conversation's channel. */
export interface Ev {
  tip: string;
  text?: string;
  unealta?: string;
  arg?: string;
  cerere_id?: string;
  tokeni?: number;
}

export type Setari = Record<string, string>;

export type IdEcran = 'conversatii' | 'cunostinte' | 'setari';

/** A tool server as the bridge lists it. */
export interface ServerMCP {
  id: string;
  nume: string;
  tip: 'stdio' | 'http' | string;
  tinta: string;
  activ: boolean;
  /** "oprit", "pornire", "conectat" or "eroare". */
  stare: string;
  detalii: string;
  /** The tool names as the model sees them. */
  unelte: string[];
}
