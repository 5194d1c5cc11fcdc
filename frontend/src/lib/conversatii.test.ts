// The conversations screen's logic over a fake core: what the screen shows, listens to and sends
// while answers run, end, fail, stop and ask for approval.
import { afterEach, describe, expect, it } from 'vitest';
import { StareConversatii } from './conversatii.svelte';
import { creeazaApi, EroarePunte } from './punte';
import { TransportFals } from './transport-fals';
import type { CerereAprobare, Conversatie, Ev, Mesaj } from './tipuri';

function conversatie(id: string, titlu: string): Conversatie {
  const t = '2026-03-01T10:00:00Z';
  return { id, titlu, model: 'm', mod: 'auto', acces: 'citire', gandire: true, creata: t, atinsa: t };
}

function cerere(id: string, conv: string): CerereAprobare {
  return {
    id,
    conv_id: conv,
    unealta: 'scrie_fisier',
    titlu: 'Scrie',
    tinta: '/tmp/x',
    diff: '',
    adaugate: 1,
    sterse: 0,
  };
}

/** A core holding conversations A and B; the test changes its records to shape the next answers. */
function nucleu() {
  const n = {
    conversatii: [conversatie('A', 'Prima'), conversatie('B', 'A doua')],
    mesaje: { A: [], B: [] } as Record<string, Mesaj[]>,
    aprobari: [] as CerereAprobare[],
    /** Non-empty: Trimite fails with this text. */
    esecTrimite: '',
    esecOpreste: '',
    esecRaspunde: '',
  };
  let nr = 0;
  const t = new TransportFals({
    Conversatii: () => n.conversatii.map((c) => ({ ...c })),
    Mesaje: (id: string) => [...(n.mesaje[id] ?? [])],
    Trimite: (id: string, text: string) => {
      if (n.esecTrimite) throw new EroarePunte(n.esecTrimite);
      n.mesaje[id].push({ id: 'm' + ++nr, rol: 'user', text, creat: '2026-03-01T10:01:00Z' });
      return null;
    },
    OpresteRaspuns: () => {
      if (n.esecOpreste) throw new EroarePunte(n.esecOpreste);
      return true;
    },
    Aprobari: () => n.aprobari,
    RaspundeAprobare: (id: string) => {
      if (n.esecRaspunde) throw new EroarePunte(n.esecRaspunde);
      n.aprobari = n.aprobari.filter((r) => r.id !== id);
      return true;
    },
    ConversatieNoua: () => {
      const c = conversatie('C' + ++nr, 'Conversație nouă');
      n.conversatii.unshift(c);
      n.mesaje[c.id] = [];
      return c;
    },
    StergeConversatie: (id: string) => {
      n.conversatii = n.conversatii.filter((c) => c.id !== id);
      return null;
    },
    SchimbaConversatie: (id: string, titlu: string, model: string, mod: string, acces: string) => {
      const c = n.conversatii.find((x) => x.id === id)!;
      if (mod) c.mod = mod;
      if (acces) c.acces = acces;
      return { ...c };
    },
    ComutaGandirea: (id: string, pornit: boolean) => {
      const c = n.conversatii.find((x) => x.id === id)!;
      c.gandire = pornit;
      return { ...c };
    },
  });
  /** The core sends one event on conversation `conv`'s channel. */
  const emite = (conv: string, ev: Ev) => t.emite('velkora:' + conv, ev);
  return { n, t, emite };
}

/** Lets every call already answered reach the screen. */
const asteapta = () => new Promise((r) => setTimeout(r, 0));

const deschise: StareConversatii[] = [];
afterEach(() => {
  for (const e of deschise.splice(0)) e.opreste();
});

/** The screen, shown with its first conversation (A). */
async function ecran() {
  const f = nucleu();
  const vedere = { cadre: 0, derulari: 0 };
  const e = new StareConversatii(creeazaApi(f.t), {
    laCapat: () => vedere.derulari++,
    redaLaCadru: () => vedere.cadre++,
  });
  deschise.push(e);
  await e.porneste();
  await asteapta();
  return { ...f, e, vedere };
}

/** Writes `text` in the box and sends it. */
async function trimite(e: StareConversatii, text: string) {
  e.text = text;
  await e.trimite();
}

const alege = (e: StareConversatii, id: string) => e.alege(e.lista.find((c) => c.id === id)!);

/** The screen after a send on A whose answer asks for approval `id`, the core holding `cereri`. */
async function cuCerere(id: string, cereri: CerereAprobare[]) {
  const f = await ecran();
  f.n.aprobari = cereri;
  await trimite(f.e, 'scrie');
  f.emite('A', { tip: 'aprobare', cerere_id: id });
  return f;
}

describe('the conversations screen', () => {
  it('shows the first conversation of the list and its stored messages, tool results inside their call', async () => {
    const f = nucleu();
    f.n.mesaje.A = [
      { id: '1', rol: 'user', text: 'caută', creat: '' },
      { id: '2', rol: 'assistant', text: '', unelte: [{ id: 'u1', function: { name: 'cauta' } }], creat: '' },
      { id: '3', rol: 'tool', text: 'găsit', unelte: { id: 'u1' }, creat: '' },
    ];
    const e = new StareConversatii(creeazaApi(f.t), { laCapat: () => {}, redaLaCadru: () => {} });
    deschise.push(e);
    await e.porneste();
    await asteapta();
    expect(e.aleasa?.id).toBe('A');
    expect(e.vizibile.map((m) => m.id)).toEqual(['1', '2']);
    expect(e.rezultate.get('u1')).toBe('găsit');
    expect(f.t.ascultat('velkora:A')).toBe(true);
  });

  it('an answer streams into the live answer, drawn once per frame, and its end frees the button', async () => {
    const { e, emite, vedere } = await ecran();
    await trimite(e, '  salut  ');
    expect(e.text).toBe('');
    expect(e.ruleaza).toBe('A');
    expect(e.ocupat).toBe(true);
    expect(e.mesaje.at(-1)).toMatchObject({ rol: 'user', text: 'salut' });

    emite('A', { tip: 'gandire', text: 'hm' });
    emite('A', { tip: 'text', text: 'Bună' });
    emite('A', { tip: 'text', text: ' ziua' });
    expect(e.viu).toMatchObject({ text: 'Bună ziua', gandire: 'hm' });
    expect(vedere.cadre).toBe(3);

    emite('A', { tip: 'inchis' });
    // The finished answer stays until the stored messages replace it.
    expect(e.viu?.text).toBe('Bună ziua');
    expect(e.ocupat).toBe(false);
    await asteapta();
    expect(e.viu).toBe(null);
    expect(e.mesaje.map((m) => m.text)).toEqual(['salut']);
  });

  it('one answer at a time: a second send, here or in another conversation, waits for the first', async () => {
    const { e, t } = await ecran();
    await trimite(e, 'unu');
    await trimite(e, 'doi');
    alege(e, 'B');
    await trimite(e, 'trei');
    expect(t.apeluriLui('Trimite')).toEqual([['A', 'unu']]);
    expect(e.ruleaza).toBe('A');
  });

  it('sends nothing for blank text or with no conversation shown', async () => {
    const { e, t } = await ecran();
    await trimite(e, ' \n ');
    e.alege(null);
    await trimite(e, 'salut');
    expect(t.apeluriLui('Trimite')).toEqual([]);
    expect(e.ocupat).toBe(false);
  });

  it("send on A, switch to B: A's closing event frees the button, and A's later answers still reach the screen", async () => {
    const { e, t, emite } = await ecran();
    await trimite(e, 'lung');
    alege(e, 'B');
    await asteapta();
    expect(e.ocupat).toBe(true);
    const cereriLista = t.apeluriLui('Conversatii').length;

    emite('A', { tip: 'text', text: 'nevăzut' });
    expect(e.viu).toBe(null);
    emite('A', { tip: 'inchis' });
    expect(e.ocupat).toBe(false);
    expect(e.ruleaza).toBe(null);
    await asteapta();
    // The list is reloaded: the ended answer changed A's title or time.
    expect(t.apeluriLui('Conversatii').length).toBe(cereriLista + 1);
    expect(t.ascultat('velkora:A')).toBe(false);

    // Back on A: the next answer is shown and ends like any other.
    alege(e, 'A');
    await asteapta();
    await trimite(e, 'din nou');
    emite('A', { tip: 'text', text: 'văzut' });
    expect(e.viu?.text).toBe('văzut');
    emite('A', { tip: 'inchis' });
    expect(e.ocupat).toBe(false);
  });

  it("send on A, away to B and back: A's own listener sees the end, with no helper left behind", async () => {
    const { e, emite, t } = await ecran();
    await trimite(e, 'lung');
    alege(e, 'B');
    alege(e, 'A');
    await asteapta();
    emite('A', { tip: 'inchis' });
    expect(e.ocupat).toBe(false);
    await asteapta();

    // Still on A: its next answer reaches the screen.
    await trimite(e, 'iar');
    emite('A', { tip: 'text', text: 'da' });
    expect(e.viu?.text).toBe('da');
    expect(t.apeluriLui('Trimite').length).toBe(2);
  });

  it("a failed send shows the core's text, drops the live answer and frees the button", async () => {
    const { e, n, t } = await ecran();
    n.esecTrimite = 'serverul modelului nu răspunde';
    await trimite(e, 'salut');
    expect(e.eroare).toBe('serverul modelului nu răspunde');
    expect(e.ocupat).toBe(false);
    expect(e.viu).toBe(null);
    expect(t.ascultat('velkora:A')).toBe(true);

    // The next send clears the text and runs.
    n.esecTrimite = '';
    await trimite(e, 'iar');
    expect(e.eroare).toBe('');
    expect(e.ruleaza).toBe('A');
  });

  it('a send that fails after the user moved on frees the button and leaves the shown answer alone', async () => {
    const f = nucleu();
    let respinge: (e: Error) => void = () => {};
    const e = new StareConversatii(
      creeazaApi(
        new TransportFals({
          Conversatii: () => f.n.conversatii,
          Mesaje: () => [],
          Aprobari: () => [],
          Trimite: () => new Promise((_, r) => (respinge = r)),
        }),
      ),
      { laCapat: () => {}, redaLaCadru: () => {} },
    );
    deschise.push(e);
    await e.porneste();
    await asteapta();
    e.text = 'salut';
    const trimis = e.trimite();
    alege(e, 'B');
    respinge(new EroarePunte('nu ajung la nucleu'));
    await trimis;
    expect(e.ocupat).toBe(false);
    expect(e.aleasa?.id).toBe('B');
    expect(e.eroare).toBe('nu ajung la nucleu');
  });

  it('an "eroare" event shows its text; the answer then ends and frees the button', async () => {
    const { e, emite } = await ecran();
    await trimite(e, 'salut');
    emite('A', { tip: 'eroare', text: 'modelul a căzut' });
    expect(e.eroare).toBe('modelul a căzut');
    expect(e.ocupat).toBe(true);
    emite('A', { tip: 'inchis' });
    expect(e.ocupat).toBe(false);
    expect(e.eroare).toBe('modelul a căzut');
  });

  it('an approval is fetched by the id its event names, and answered once', async () => {
    const { e, t } = await cuCerere('r2', [cerere('r1', 'A'), cerere('r2', 'A'), cerere('r3', 'B')]);
    await asteapta();
    expect(e.aprobare?.id).toBe('r2');

    // A second click while the first answer is on its way sends nothing more.
    const r = e.raspunde(true, '/tmp');
    void e.raspunde(false, '');
    await r;
    expect(t.apeluriLui('RaspundeAprobare')).toEqual([['r2', true, '/tmp']]);
    expect(e.aprobare).toBe(null);
  });

  it('an approval whose answer fails stays open to be answered again', async () => {
    const { e, n } = await cuCerere('r1', [cerere('r1', 'A')]);
    n.esecRaspunde = 'cererea nu mai există';
    await asteapta();
    await e.raspunde(true, '');
    expect(e.aprobare?.id).toBe('r1');
  });

  it("a conversation shown while its request waits shows that request; another conversation's does not", async () => {
    const { e, n } = await ecran();
    n.aprobari = [cerere('r3', 'B')];
    alege(e, 'B');
    await asteapta();
    expect(e.aprobare?.id).toBe('r3');
    alege(e, 'A');
    await asteapta();
    expect(e.aprobare).toBe(null);
  });

  it('an approval fetched after the user moved on is not shown over the other conversation', async () => {
    const { e } = await cuCerere('r1', [cerere('r1', 'A')]);
    alege(e, 'B');
    await asteapta();
    expect(e.aprobare).toBe(null);
  });

  it('the end of the answer closes a request still shown', async () => {
    const { e, emite } = await cuCerere('r1', [cerere('r1', 'A')]);
    await asteapta();
    emite('A', { tip: 'inchis' });
    expect(e.aprobare).toBe(null);
  });

  it('stop: asks the core to stop the shown answer; "oprit" replaces the live answer with the stored messages', async () => {
    const { e, t, emite } = await ecran();
    await trimite(e, 'lung');
    emite('A', { tip: 'text', text: 'pe jumătate' });
    await e.opresteRaspunsul();
    expect(t.apeluriLui('OpresteRaspuns')).toEqual([['A']]);

    emite('A', { tip: 'oprit' });
    expect(e.viu).toBe(null);
    expect(e.oprit).toBe(true);
    emite('A', { tip: 'inchis' });
    expect(e.ocupat).toBe(false);
    await asteapta();
    expect(e.mesaje.map((m) => m.text)).toEqual(['lung']);

    // The next send clears the stopped mark.
    await trimite(e, 'iar');
    expect(e.oprit).toBe(false);
  });

  it('stop asks nothing when the shown conversation is not answering', async () => {
    const { e, t } = await ecran();
    await e.opresteRaspunsul();
    await trimite(e, 'lung');
    alege(e, 'B');
    await e.opresteRaspunsul();
    expect(t.apeluriLui('OpresteRaspuns')).toEqual([]);
  });

  it("a failed stop shows the core's text", async () => {
    const { e, n } = await ecran();
    n.esecOpreste = 'nu pot opri';
    await trimite(e, 'lung');
    await e.opresteRaspunsul();
    expect(e.eroare).toBe('nu pot opri');
    expect(e.ocupat).toBe(true);
  });

  it('the ended conversation is shown with its reloaded record', async () => {
    const { e, n, emite } = await ecran();
    await trimite(e, 'salut');
    n.conversatii[0].titlu = 'Salutul';
    emite('A', { tip: 'inchis' });
    await asteapta();
    expect(e.aleasa?.titlu).toBe('Salutul');
    expect(e.lista[0].titlu).toBe('Salutul');
  });

  it('a new conversation goes first in the list and is shown', async () => {
    const { e } = await ecran();
    await e.noua();
    expect(e.lista[0].titlu).toBe('Conversație nouă');
    expect(e.aleasa?.id).toBe(e.lista[0].id);
  });

  it('deleting the shown conversation shows the first one left; deleting another keeps the shown one', async () => {
    const { e, t } = await ecran();
    await e.sterge(e.lista[1]);
    expect(e.aleasa?.id).toBe('A');
    await e.sterge(e.lista[0]);
    expect(e.lista).toEqual([]);
    expect(e.aleasa).toBe(null);
    expect(t.ascultat('velkora:A')).toBe(false);
  });

  it('mode, access and thinking changes replace the shown conversation and its row in the list', async () => {
    const { e, t } = await ecran();
    await e.schimba('acces', 'scriere');
    await e.gandire(false);
    expect(t.apeluriLui('SchimbaConversatie')).toEqual([['A', '', '', '', 'scriere']]);
    expect(e.aleasa).toMatchObject({ acces: 'scriere', gandire: false });
    expect(e.lista[0]).toMatchObject({ acces: 'scriere', gandire: false });
  });

  it('once gone, the screen listens to nothing', async () => {
    const { e, t } = await ecran();
    await trimite(e, 'lung');
    alege(e, 'B');
    e.opreste();
    expect(t.ascultat('velkora:A')).toBe(false);
    expect(t.ascultat('velkora:B')).toBe(false);
  });
});
