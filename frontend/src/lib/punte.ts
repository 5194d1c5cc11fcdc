/*
 * The page's only road to the core: one table of calls and the event subscriptions,
 * over whichever transport the page finds at start (the window's message handler "velkora",
 * else HTTP and Server-Sent Events to velkora-web).
 *
 * The page/shell contract (call and reply shapes, the event batches, the ready handshake, the
 * web routes, statuses and event stream) is written once, at the top of src/platforma/invelis.h.
 */
import type {
  CerereAprobare,
  Conversatie,
  Ev,
  Mesaj,
  ProgresIndexare,
  ServerMCP,
  Setari,
  Stare,
  Sursa,
} from './tipuri';
import { Felii } from './felii';

/** A failed call: the message is the core's own error text. */
export class EroarePunte extends Error {}

export type Ascultator = (data: unknown) => void;

export interface Transport {
  apel(op: string, args: unknown[]): Promise<unknown>;
  /** Starts delivering events of this name; returns how to stop. */
  asculta(nume: string, f: Ascultator): () => void;
}

/** Several handlers per event name, all removed at once when a channel ends. */
export class Canale {
  private harta = new Map<string, Set<Ascultator>>();
  adauga(nume: string, f: Ascultator): boolean {
    let s = this.harta.get(nume);
    const nou = !s;
    if (!s) {
      s = new Set();
      this.harta.set(nume, s);
    }
    s.add(f);
    return nou;
  }
  inchide(nume: string): void {
    this.harta.delete(nume);
  }
  livreaza(nume: string, data: unknown): void {
    const s = this.harta.get(nume);
    if (!s) return;
    for (const f of [...s]) {
      try {
        f(data);
      } catch (e) {
        console.error(e);
      }
    }
  }
  are(nume: string): boolean {
    return this.harta.has(nume);
  }
}

/** The ready handshake: called once per load, when the page can take events. */
const OP_GATA = '__gata';

/** A window reply: {ok} or {eroare}, also accepted as that object's JSON text. */
function dinRaspuns(r: unknown): unknown {
  if (typeof r === 'string') {
    try {
      r = JSON.parse(r);
    } catch {
      throw new EroarePunte('răspuns de necitit de la nucleu');
    }
  }
  if (r && typeof r === 'object') {
    const o = r as Record<string, unknown>;
    if ('eroare' in o) throw new EroarePunte(String(o.eroare));
    if ('ok' in o) return o.ok;
  }
  return r ?? null;
}

interface ManipulatorWebKit {
  postMessage(m: unknown): Promise<unknown>;
}

function manipulatorWebKit(): ManipulatorWebKit | undefined {
  const w = globalThis as unknown as {
    webkit?: { messageHandlers?: Record<string, ManipulatorWebKit> };
  };
  return w.webkit?.messageHandlers?.velkora;
}

export function transportWebKit(m: ManipulatorWebKit): Transport {
  const canale = new Canale();
  // A large batch (events held while the page reloaded) is applied in slices.
  const felii = new Felii();
  (globalThis as unknown as Record<string, unknown>).__velkoraEvenimente = (lot: unknown) => {
    if (!Array.isArray(lot)) return;
    for (const p of lot) {
      if (Array.isArray(p) && typeof p[0] === 'string') {
        const [nume, data] = p;
        felii.pune(() => canale.livreaza(nume, data ?? null));
      }
    }
  };
  const apel = async (op: string, args: unknown[]) => {
    let r: unknown;
    try {
      r = await m.postMessage({ op, args });
    } catch (e) {
      throw new EroarePunte(e instanceof Error ? e.message : String(e));
    }
    return dinRaspuns(r);
  };
  void apel(OP_GATA, []).catch(() => {});
  return {
    apel,
    asculta(nume, f) {
      canale.adauga(nume, f);
      return () => canale.inchide(nume);
    },
  };
}

export function transportHttp(adresa: string, token: string): Transport {
  const canale = new Canale();
  // A reconnecting stream replays what it missed in one burst: applied in slices.
  const felii = new Felii();
  const baza = new URL('.', adresa);
  let sursa: EventSource | undefined;
  const deschise = new Set<string>();
  const asigura = () => {
    if (!sursa) {
      const u = new URL('api/evenimente', baza);
      u.searchParams.set('token', token);
      sursa = new EventSource(u.toString());
    }
    return sursa;
  };
  return {
    async apel(op, args) {
      let r: Response;
      try {
        r = await fetch(new URL('api/' + op, baza), {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + token },
          body: JSON.stringify(args),
        });
      } catch (e) {
        throw new EroarePunte('nu ajung la nucleu: ' + (e instanceof Error ? e.message : String(e)));
      }
      const corp = await r.text();
      let valoare: unknown = null;
      let citit = false;
      try {
        valoare = corp === '' ? null : JSON.parse(corp);
        citit = true;
      } catch {
        /* not JSON */
      }
      if (r.ok) {
        if (!citit) throw new EroarePunte('răspuns de necitit de la nucleu');
        return valoare;
      }
      if (citit && valoare && typeof valoare === 'object' && 'eroare' in valoare) {
        throw new EroarePunte(String((valoare as { eroare: unknown }).eroare));
      }
      throw new EroarePunte('HTTP ' + r.status);
    },
    asculta(nume, f) {
      const es = asigura();
      canale.adauga(nume, f);
      if (!deschise.has(nume)) {
        deschise.add(nume);
        es.addEventListener(nume, (e) => {
          const text = (e as MessageEvent).data;
          felii.pune(() => {
            let data: unknown = null;
            try {
              data = JSON.parse(text);
            } catch {
              data = null;
            }
            canale.livreaza(nume, data);
          });
        });
      }
      return () => canale.inchide(nume);
    },
  };
}

/** What tokenDinAdresa needs of the browser; a test hands in its own. */
export interface Fereastra {
  location: { href: string };
  sessionStorage: Pick<Storage, 'getItem' | 'setItem'>;
  history: Pick<History, 'replaceState' | 'state'>;
}

const CHEIE_TOKEN = 'velkora-token';

/**
 * The token of the web transport. It comes in the first address; it is kept for reloads of this
 * tab and removed from the visible address and the history entry, so it is neither shown nor
 * left in the browser's history. A reload finds it in the tab's storage.
 */
export function tokenDinAdresa(f: Fereastra): string {
  const u = new URL(f.location.href);
  const dinAdresa = u.searchParams.get('token');
  if (dinAdresa === null) {
    try {
      return f.sessionStorage.getItem(CHEIE_TOKEN) ?? '';
    } catch {
      return '';
    }
  }
  try {
    f.sessionStorage.setItem(CHEIE_TOKEN, dinAdresa);
  } catch {
    /* storage refused: this load still works, a reload will not */
  }
  u.searchParams.delete('token');
  f.history.replaceState(f.history.state, '', u.pathname + u.search + u.hash);
  return dinAdresa;
}

/** The transport that fits where the page runs: the window's handler, else HTTP. */
export function transportImplicit(): Transport {
  const m = manipulatorWebKit();
  if (m) return transportWebKit(m);
  const f = globalThis as unknown as Partial<Fereastra>;
  if (!f.location || !f.sessionStorage || !f.history) return transportHttp('http://127.0.0.1/', '');
  const adresa = f.location.href;
  return transportHttp(adresa, tokenDinAdresa(f as Fereastra));
}

/** A record of changes to a conversation; a missing key leaves that field alone. */
export interface Schimbari {
  titlu?: string;
  model?: string;
  mod?: string;
  acces?: string;
}

/** The table of page calls: every screen reaches the core through these. */
export function creeazaApi(t: Transport) {
  const a = <T>(op: string, ...args: unknown[]) => t.apel(op, args) as Promise<T>;
  return {
    stare: () => a<Stare>('StareaCurenta'),
    setari: () => a<Setari>('Setari'),
    salveazaSetari: (s: Setari) => a<Setari>('SalveazaSetari', s),
    conversatii: () => a<Conversatie[]>('Conversatii'),
    convNoua: () => a<Conversatie>('ConversatieNoua'),
    convSchimba: (id: string, s: Schimbari) =>
      a<Conversatie>('SchimbaConversatie', id, s.titlu ?? '', s.model ?? '', s.mod ?? '', s.acces ?? ''),
    convSterge: (id: string) => a<null>('StergeConversatie', id),
    comutaGandirea: (id: string, pornit: boolean) => a<Conversatie>('ComutaGandirea', id, pornit),
    mesaje: (id: string) => a<Mesaj[]>('Mesaje', id),
    trimite: (id: string, text: string) => a<null>('Trimite', id, text),
    /** True when an answer of `id` was running and is now being stopped. */
    opresteRaspuns: (id: string) => a<boolean>('OpresteRaspuns', id),
    aprobari: () => a<CerereAprobare[]>('Aprobari'),
    raspundeAprobare: (id: string, aprobat: boolean, folder = '') =>
      a<boolean>('RaspundeAprobare', id, aprobat, folder),
    surse: () => a<Sursa[]>('Surse'),
    adaugaSursa: (nume: string, tip: string, cale: string, colectie: string, descriere: string) =>
      a<Sursa>('AdaugaSursa', nume, tip, cale, colectie, descriere),
    schimbaSursa: (id: string, nume: string, descriere: string) => a<null>('SchimbaSursa', id, nume, descriere),
    reindexeaza: (id: string) => a<null>('ReindexeazaSursa', id),
    comutaSursa: (id: string, activa: boolean) => a<null>('ComutaSursa', id, activa),
    stergeSursa: (id: string) => a<null>('StergeSursa', id),
    alegeFisier: () => a<string>('AlegeFisier'),
    alegeFolder: () => a<string>('AlegeFolder'),
    deschideInEditor: (cale: string) => a<null>('DeschideInEditor', cale),
    servereMCP: () => a<ServerMCP[]>('ServereMCP'),
    adaugaServerMCP: (nume: string, tip: string, tinta: string) => a<ServerMCP>('AdaugaServerMCP', nume, tip, tinta),
    comutaServerMCP: (id: string, activ: boolean) => a<ServerMCP>('ComutaServerMCP', id, activ),
    stergeServerMCP: (id: string) => a<boolean>('StergeServerMCP', id),

    /** Every event of one conversation until ended; ending removes every handler of it. */
    peConversatie: (id: string, f: (e: Ev) => void) => t.asculta('velkora:' + id, (d) => f((d ?? { tip: '' }) as Ev)),
    /** "velkora:surse", sent after every indexing run. */
    peSurse: (f: () => void) => t.asculta('velkora:surse', () => f()),
    /** "velkora:indexare": how far a running indexing has come. */
    peIndexare: (f: (p: ProgresIndexare) => void) => t.asculta('velkora:indexare', (d) => f(d as ProgresIndexare)),
    /** "velkora:mcp", sent after every change of a tool server's state or tool list. */
    peMCP: (f: () => void) => t.asculta('velkora:mcp', () => f()),
  };
}

export type Api = ReturnType<typeof creeazaApi>;

/** The text of a failure: its message, else the failure itself. */
export function textEroare(e: unknown): string {
  if (e instanceof Error) return e.message || String(e);
  return String(e);
}
