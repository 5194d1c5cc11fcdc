import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import {
  Canale,
  creeazaApi,
  EroarePunte,
  tokenDinAdresa,
  transportHttp,
  transportWebKit,
  type Fereastra,
  type Transport,
} from './punte';

/** Records what each page call hands to the transport. */
function inregistrare() {
  const apeluri: [string, unknown[]][] = [];
  const t: Transport = {
    apel: async (op, args) => {
      apeluri.push([op, args]);
      return null;
    },
    asculta: () => () => {},
  };
  return { apeluri, api: creeazaApi(t) };
}

describe('the table of page calls', () => {
  it('maps each call to its operation and argument order', async () => {
    const { apeluri, api } = inregistrare();
    await api.stare();
    await api.salveazaSetari({ server: 's', model: 'm' });
    await api.convSchimba('id1', { mod: 'auto' });
    await api.convSchimba('id2', { titlu: 't', model: 'm', mod: 'aprobare', acces: 'scriere' });
    await api.comutaGandirea('id', false);
    await api.trimite('id', 'salut');
    await api.opresteRaspuns('id');
    await api.raspundeAprobare('c1', true);
    await api.raspundeAprobare('c2', true, '/tmp/');
    await api.adaugaSursa('n', 'folder', '/p', 'Toate sursele', 'd');
    await api.schimbaSursa('s', '', 'd');
    await api.reindexeaza('s');
    await api.comutaSursa('s', false);
    await api.alegeFolder();
    await api.deschideInEditor('~/a');
    expect(apeluri).toEqual([
      ['StareaCurenta', []],
      ['SalveazaSetari', [{ server: 's', model: 'm' }]],
      ['SchimbaConversatie', ['id1', '', '', 'auto', '']],
      ['SchimbaConversatie', ['id2', 't', 'm', 'aprobare', 'scriere']],
      ['ComutaGandirea', ['id', false]],
      ['Trimite', ['id', 'salut']],
      ['OpresteRaspuns', ['id']],
      ['RaspundeAprobare', ['c1', true, '']],
      ['RaspundeAprobare', ['c2', true, '/tmp/']],
      ['AdaugaSursa', ['n', 'folder', '/p', 'Toate sursele', 'd']],
      ['SchimbaSursa', ['s', '', 'd']],
      ['ReindexeazaSursa', ['s']],
      ['ComutaSursa', ['s', false]],
      ['AlegeFolder', []],
      ['DeschideInEditor', ['~/a']],
    ]);
  });
});

describe('Canale', () => {
  it('ending a channel removes every handler of it and leaves the others', () => {
    const c = new Canale();
    const primite: string[] = [];
    c.adauga('velkora:a', (d) => primite.push('a1:' + d));
    c.adauga('velkora:a', (d) => primite.push('a2:' + d));
    c.adauga('velkora:b', (d) => primite.push('b:' + d));
    c.livreaza('velkora:a', 1);
    c.inchide('velkora:a');
    c.livreaza('velkora:a', 2);
    c.livreaza('velkora:b', 3);
    expect(primite).toEqual(['a1:1', 'a2:1', 'b:3']);
  });
});

describe('transportHttp against a real server', () => {
  let server: http.Server;
  let baza = '';
  const primite: { url?: string; auth?: string; corp: string }[] = [];

  beforeAll(async () => {
    server = http.createServer((req, res) => {
      let corp = '';
      req.on('data', (b) => (corp += b));
      req.on('end', () => {
        primite.push({ url: req.url, auth: req.headers.authorization, corp });
        const raspunde = (cod: number, text: string) => {
          res.writeHead(cod, { 'Content-Type': 'application/json' });
          res.end(text);
        };
        if (req.headers.authorization !== 'Bearer t0k') return raspunde(401, '');
        if (req.url === '/api/StareaCurenta') return raspunde(200, '{"stare":"conectat","modele":[]}');
        if (req.url === '/api/Trimite') return raspunde(422, '{"eroare":"conversația nu există"}');
        if (req.url === '/api/StergeSursa') return raspunde(200, 'null');
        if (req.url === '/api/Surse') return raspunde(500, 'pagina de eroare');
        raspunde(404, '');
      });
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    baza = `http://127.0.0.1:${(server.address() as AddressInfo).port}/?token=t0k`;
  });
  afterAll(() => new Promise<void>((r) => server.close(() => r())));

  it('posts the arguments with the token and reads results and errors', async () => {
    const api = creeazaApi(transportHttp(baza, 't0k'));
    expect(await api.stare()).toEqual({ stare: 'conectat', modele: [] });
    expect(await api.stergeSursa('x')).toBeNull();
    await expect(api.trimite('nu-exista', 'salut')).rejects.toThrow(new EroarePunte('conversația nu există'));
    await expect(api.surse()).rejects.toThrow('HTTP 500');
    await expect(api.alegeFisier()).rejects.toThrow('HTTP 404');
    expect(primite.find((p) => p.url === '/api/Trimite')).toEqual({
      url: '/api/Trimite',
      auth: 'Bearer t0k',
      corp: '["nu-exista","salut"]',
    });
  });

  it('a wrong token fails with the status', async () => {
    const api = creeazaApi(transportHttp(baza, 'gresit'));
    await expect(api.stare()).rejects.toThrow('HTTP 401');
  });

  it('a server that is gone fails with a message, not a crash', async () => {
    const api = creeazaApi(transportHttp('http://127.0.0.1:9/?token=x', 'x'));
    await expect(api.stare()).rejects.toThrow(/^nu ajung la nucleu/);
  });
});

describe('transportWebKit', () => {
  it('speaks the handler contract: ready call, replies, batched events', async () => {
    const trimise: unknown[] = [];
    const raspunsuri: Record<string, () => Promise<unknown>> = {
      __gata: async () => ({ ok: null }),
      StareaCurenta: async () => ({ ok: { stare: 'conectat' } }),
      Mesaje: async () => JSON.stringify({ ok: [] }),
      Trimite: async () => ({ eroare: 'conversația nu există' }),
      AlegeFisier: async () => {
        throw new Error('dialog refuzat');
      },
    };
    const t = transportWebKit({
      postMessage: (m: unknown) => {
        trimise.push(m);
        return raspunsuri[(m as { op: string }).op]();
      },
    });
    expect(trimise[0]).toEqual({ op: '__gata', args: [] });
    const api = creeazaApi(t);
    expect(await api.stare()).toEqual({ stare: 'conectat' });
    expect(await api.mesaje('x')).toEqual([]);
    await expect(api.trimite('x', 'y')).rejects.toThrow('conversația nu există');
    await expect(api.alegeFisier()).rejects.toThrow('dialog refuzat');

    const ev: unknown[] = [];
    let surse = 0;
    const opreste = api.peConversatie('c1', (e) => ev.push(e));
    api.peSurse(() => surse++);
    const livreaza = (globalThis as unknown as { __velkoraEvenimente: (l: unknown) => void }).__velkoraEvenimente;
    livreaza([
      ['velkora:c1', { tip: 'text', text: 'a' }],
      ['velkora:c2', { tip: 'text', text: 'alt canal' }],
      ['velkora:surse', null],
      ['velkora:c1', { tip: 'inchis' }],
    ]);
    opreste();
    livreaza([['velkora:c1', { tip: 'text', text: 'după' }]]);
    livreaza('nu e un lot');
    expect(ev).toEqual([{ tip: 'text', text: 'a' }, { tip: 'inchis' }]);
    expect(surse).toBe(1);
  });
});

describe('the token of the web transport', () => {
  /** A tab: its address, its session storage and the history entries it replaced. */
  function tab(href: string, pastrat: string | null = null) {
    const stocare = new Map<string, string>();
    if (pastrat !== null) stocare.set('velkora-token', pastrat);
    const inlocuiri: string[] = [];
    const f: Fereastra = {
      location: { href },
      sessionStorage: {
        getItem: (k) => stocare.get(k) ?? null,
        setItem: (k, v) => void stocare.set(k, v),
      },
      history: {
        state: null,
        replaceState: (_s, _t, url) => void inlocuiri.push(String(url)),
      },
    };
    return { f, stocare, inlocuiri };
  }

  it.each([
    ['first load', 'http://127.0.0.1:8/?token=abc', null, 'abc', ['/']],
    ['other parameters and a fragment stay', 'http://127.0.0.1:8/?a=1&token=abc#x', null, 'abc', ['/?a=1#x']],
    ['a new token replaces the kept one', 'http://127.0.0.1:8/?token=nou', 'vechi', 'nou', ['/']],
    ['reload of the tab', 'http://127.0.0.1:8/', 'abc', 'abc', []],
    ['no token anywhere', 'http://127.0.0.1:8/', null, '', []],
  ])('%s', (_nume, href, pastrat, token, inlocuiri) => {
    const t = tab(href, pastrat);
    expect(tokenDinAdresa(t.f)).toBe(token);
    expect(t.inlocuiri).toEqual(inlocuiri);
    expect(t.stocare.get('velkora-token') ?? null).toBe(token === '' ? null : token);
  });
});
