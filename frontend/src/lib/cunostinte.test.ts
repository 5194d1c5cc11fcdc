// The knowledge-base screen's logic over a fake core: loading, adding, editing and the row
// actions, the bridge's errors, and the indexing reports.
import { afterEach, describe, expect, it } from 'vitest';
import { StareCunostinte } from './cunostinte.svelte';
import { creeazaApi, EroarePunte } from './punte';
import { TransportFals } from './transport-fals';
import type { ProgresIndexare, Sursa } from './tipuri';

function sursa(id: string, nume: string, colectie: string, stare = 'indexat'): Sursa {
  return {
    id,
    nume,
    tip: 'folder',
    cale: '/home/ana/' + nume,
    colectie,
    descriere: '',
    activa: true,
    stare,
    detalii: '',
    fragmente: 10,
  };
}

const progres = (id: string, gata: number): ProgresIndexare => ({
  id,
  fisiere_gata: gata,
  fisiere_total: 4,
  fragmente: gata * 3,
  octeti: 0,
});

/** A core holding two sources; the test changes its records to shape the next answers. */
function nucleu() {
  const n = {
    surse: [sursa('1', 'proiect', 'Toate sursele'), { ...sursa('2', 'manual', 'Documente'), descriere: 'vechi' }],
    /** What the dialogs answer: a path, "" for a cancelled dialog, or a failure's text. */
    dialog: '/home/ana/note',
    esecDialog: '',
    /** Non-empty: these operations fail with this text. */
    esecSurse: '',
    esecAdauga: '',
    esecRand: '',
  };
  /** A row action on the source named by the call's first argument. */
  const rand = (f: (s: Sursa) => void) => (id: string) => {
    if (n.esecRand) throw new EroarePunte(n.esecRand);
    const s = n.surse.find((x) => x.id === id);
    if (!s) throw new EroarePunte('sursa nu există');
    f(s);
    return null;
  };
  const dialog = () => {
    if (n.esecDialog) throw new EroarePunte(n.esecDialog);
    return n.dialog;
  };
  const t = new TransportFals({
    Surse: () => {
      if (n.esecSurse) throw new EroarePunte(n.esecSurse);
      return n.surse.map((s) => ({ ...s }));
    },
    AdaugaSursa: (nume: string, tip: string, cale: string, colectie: string, descriere: string) => {
      if (n.esecAdauga) throw new EroarePunte(n.esecAdauga);
      const s = { ...sursa(String(n.surse.length + 1), nume, colectie, 'nou'), tip, cale, descriere };
      n.surse.push(s);
      return s;
    },
    AlegeFolder: dialog,
    AlegeFisier: dialog,
    SchimbaSursa: (id: string, nume: string, descriere: string) =>
      rand((s) => {
        if (nume) s.nume = nume;
        s.descriere = descriere;
      })(id),
    ComutaSursa: (id: string, activa: boolean) => rand((s) => (s.activa = activa))(id),
    ReindexeazaSursa: rand((s) => (s.stare = 'indexare')),
    StergeSursa: rand((s) => (n.surse = n.surse.filter((x) => x !== s))),
  });
  return { n, t };
}

const deschise: StareCunostinte[] = [];
afterEach(() => {
  for (const e of deschise.splice(0)) e.opreste();
});

/** The screen, shown and loaded; `incarcari` counts the loads the header was told about. */
async function ecran() {
  const f = nucleu();
  const h = { incarcari: 0 };
  const e = new StareCunostinte(creeazaApi(f.t), () => h.incarcari++);
  deschise.push(e);
  await e.porneste();
  return { ...f, e, h };
}

/** Lets every call already answered reach the screen. */
const asteapta = () => new Promise((r) => setTimeout(r, 0));

describe('the knowledge-base screen', () => {
  it('loads the sources, their collections and total, and narrows them by collection and search', async () => {
    const { e, h } = await ecran();
    expect(e.surse.map((s) => s.id)).toEqual(['1', '2']);
    expect(e.listaColectii).toEqual([
      { nume: 'Toate sursele', numar: 2 },
      { nume: 'Documente', numar: 1 },
    ]);
    expect(e.total).toBe(20);
    expect(h.incarcari).toBe(1);
    e.colectie = 'Documente';
    expect(e.vizibile.map((s) => s.id)).toEqual(['2']);
    e.colectie = 'Toate sursele';
    e.cautare = 'PROIECT';
    expect(e.vizibile.map((s) => s.id)).toEqual(['1']);
  });

  it.each([
    ['folder', 'AlegeFolder'],
    ['fisier', 'AlegeFisier'],
  ] as const)('a %s chosen in the dialog is added under its last name, trimmed description', async (fel, op) => {
    const { e, t } = await ecran();
    await e.alege(fel);
    expect(t.apeluriLui(op)).toEqual([[]]);
    expect(e.formularDeschis).toBe(true);
    expect(e.cale).toBe('/home/ana/note');
    e.descriere = '  notițe  ';
    await e.indexeaza();
    expect(t.apeluriLui('AdaugaSursa')).toEqual([['note', fel, '/home/ana/note', 'Toate sursele', 'notițe']]);
    expect(e.surse.map((s) => s.nume)).toEqual(['proiect', 'manual', 'note']);
    expect([e.formularDeschis, e.cale, e.descriere, e.eroare]).toEqual([false, '', '', '']);
  });

  it('a cancelled dialog opens nothing, and an empty path adds nothing', async () => {
    const { e, n, t } = await ecran();
    n.dialog = '';
    await e.alege('folder');
    expect(e.formularDeschis).toBe(false);
    e.formularDeschis = true;
    e.cale = '   ';
    await e.indexeaza();
    expect(t.apeluriLui('AdaugaSursa')).toEqual([]);
    expect(e.formularDeschis).toBe(true);
  });

  it("the bridge's refusal of a source is shown under the form, which keeps what was written", async () => {
    const { e, n, t } = await ecran();
    n.esecAdauga = 'calea nu există: /nu/exista';
    e.formularDeschis = true;
    e.cale = '/nu/exista';
    e.descriere = 'd';
    await e.indexeaza();
    expect(e.eroare).toBe('calea nu există: /nu/exista');
    expect([e.formularDeschis, e.cale, e.descriere]).toEqual([true, '/nu/exista', 'd']);
    expect(t.apeluriLui('Surse')).toHaveLength(1);
    // The next attempt starts without the old error.
    n.esecAdauga = '';
    e.cale = '/home/ana/alta';
    await e.indexeaza();
    expect(e.eroare).toBe('');
  });

  it('a dialog that cannot open says why in the form', async () => {
    const { e, n } = await ecran();
    n.esecDialog = 'nu pot deschide dialogul';
    await e.alege('fisier');
    expect(e.eroare).toBe('nu pot deschide dialogul');
    expect(e.formularDeschis).toBe(true);
  });

  it('a failed load keeps the list shown, and the header is refreshed all the same', async () => {
    const { e, n, h } = await ecran();
    n.esecSurse = 'baza de date este închisă';
    n.surse = [];
    await e.incarca();
    expect(e.surse.map((s) => s.id)).toEqual(['1', '2']);
    expect(h.incarcari).toBe(2);
  });

  it('saves an edited description, trimmed, and keeps the name', async () => {
    const { e, t } = await ecran();
    e.incepeEditarea(e.surse[1]);
    expect([e.editez, e.textEditat]).toEqual(['2', 'vechi']);
    e.textEditat = '  manualul de utilizare ';
    await e.salveaza(e.surse[1]);
    expect(t.apeluriLui('SchimbaSursa')).toEqual([['2', '', 'manualul de utilizare']]);
    expect(e.editez).toBe(null);
    expect(e.surse[1]).toMatchObject({ nume: 'manual', descriere: 'manualul de utilizare' });
  });

  it.each([
    ['comuta', 'ComutaSursa', ['1', false], { activa: false }],
    ['reindexeaza', 'ReindexeazaSursa', ['1'], { stare: 'indexare' }],
  ] as const)('%s calls %s and reloads the list', async (actiune, op, args, dupa) => {
    const { e, t, h } = await ecran();
    await e[actiune](e.surse[0]);
    expect(t.apeluriLui(op)).toEqual([args]);
    expect(e.surse[0]).toMatchObject(dupa);
    expect(h.incarcari).toBe(2);
  });

  it('deletes a source, and a refused row action still reloads what holds', async () => {
    const { e, n, t } = await ecran();
    await e.sterge(e.surse[0]);
    expect(e.surse.map((s) => s.id)).toEqual(['2']);
    n.esecRand = 'sursa este folosită';
    n.surse[0].nume = 'schimbat în nucleu';
    await e.comuta(e.surse[0]);
    expect(t.apeluriLui('ComutaSursa')).toEqual([['2', false]]);
    expect(e.surse[0].nume).toBe('schimbat în nucleu');
  });

  it('shows each running indexing as it reports, and a finished run drops its report', async () => {
    const { e, n, t } = await ecran();
    n.surse[0].stare = 'indexare';
    n.surse[1].stare = 'indexare';
    await e.incarca();
    t.emite('velkora:indexare', progres('1', 1));
    t.emite('velkora:indexare', progres('2', 2));
    t.emite('velkora:indexare', progres('1', 3));
    // Reports that do not name a source are passed over.
    t.emite('velkora:indexare', null);
    t.emite('velkora:indexare', { fisiere_gata: 1 });
    expect(e.progrese).toEqual({ '1': progres('1', 3), '2': progres('2', 2) });

    // Source 1's run ends: the core stores its outcome and says so.
    n.surse[0].stare = 'indexat';
    t.emite('velkora:surse', null);
    await asteapta();
    expect(Object.keys(e.progrese)).toEqual(['2']);
    expect(e.surse[0].stare).toBe('indexat');
  });

  it('listens while shown and not after', async () => {
    const { e, t } = await ecran();
    expect(t.ascultat('velkora:surse')).toBe(true);
    expect(t.ascultat('velkora:indexare')).toBe(true);
    e.opreste();
    expect(t.ascultat('velkora:surse')).toBe(false);
    expect(t.ascultat('velkora:indexare')).toBe(false);
  });
});
