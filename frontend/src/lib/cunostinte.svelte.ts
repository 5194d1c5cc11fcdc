// What the knowledge-base screen shows and how it talks to the core: the sources with the chosen
// collection and search, the add form, the description being edited, and how far each running
// indexing has come. The component keeps the markup.
import type { Api } from './punte';
import { textEroare } from './punte';
import type { ProgresIndexare, Sursa } from './tipuri';
import { afisate, colectii, progreseInCurs, TOATE, totalFragmente } from './surse';
import { numeDinCale } from './cale';

export type FelSursa = 'folder' | 'fisier';

export class StareCunostinte {
  surse = $state<Sursa[]>([]);
  cautare = $state('');
  colectie = $state(TOATE);
  formularDeschis = $state(false);
  /** The add form: the path, whether it names a folder or a file, and the description. */
  cale = $state('');
  fel = $state<FelSursa>('folder');
  descriere = $state('');
  /** The bridge's error for the add form (a dialog that cannot open, a source it refused). */
  eroare = $state('');
  /** The source whose description is being edited, and the text so far. */
  editez = $state<string | null>(null);
  textEditat = $state('');
  acum = $state(new Date());
  /** The last progress report of each source being indexed, by id. */
  progrese = $state<Record<string, ProgresIndexare>>({});

  readonly listaColectii = $derived(colectii(this.surse));
  readonly vizibile = $derived(afisate(this.surse, this.colectie, this.cautare));
  readonly total = $derived(totalFragmente(this.surse));

  private abonamente: (() => void)[] = [];

  constructor(
    private readonly api: Api,
    /** After every load: the header's totals may have changed with the sources. */
    private readonly dupaIncarcare: () => void,
  ) {}

  /** The screen appears: it listens for finished runs and progress, then loads the list. */
  porneste(): Promise<void> {
    this.opreste();
    this.abonamente = [
      this.api.peSurse(() => void this.incarca()),
      this.api.peIndexare((p) => {
        if (p && typeof p.id === 'string') this.progrese[p.id] = p;
      }),
    ];
    return this.incarca();
  }

  /** The screen goes away: nothing keeps listening. */
  opreste(): void {
    for (const f of this.abonamente) f();
    this.abonamente = [];
  }

  /** Reloads the sources; a failed load keeps the list shown until the next one answers. */
  async incarca(): Promise<void> {
    try {
      const s = await this.api.surse();
      this.surse = Array.isArray(s) ? s : [];
      this.progrese = progreseInCurs(this.surse, this.progrese);
      this.acum = new Date();
    } catch {
      /* the list shows what the next load returns */
    }
    this.dupaIncarcare();
  }

  /** The system's dialog for a folder or a file; a chosen path opens the form with it. */
  async alege(f: FelSursa): Promise<void> {
    try {
      const c = f === 'folder' ? await this.api.alegeFolder() : await this.api.alegeFisier();
      if (typeof c === 'string' && c !== '') {
        this.cale = c;
        this.fel = f;
        this.formularDeschis = true;
      }
    } catch (e) {
      this.eroare = textEroare(e);
      this.formularDeschis = true;
    }
  }

  renunta(): void {
    this.formularDeschis = false;
    this.cale = '';
    this.descriere = '';
  }

  /** Adds the form's path as a source named after its last part; its indexing starts in the core. */
  async indexeaza(): Promise<void> {
    if (this.cale.trim() === '') return;
    this.eroare = '';
    try {
      await this.api.adaugaSursa(numeDinCale(this.cale), this.fel, this.cale, TOATE, this.descriere.trim());
    } catch (e) {
      this.eroare = textEroare(e);
      return;
    }
    this.renunta();
    await this.incarca();
  }

  incepeEditarea(s: Sursa): void {
    this.editez = s.id;
    this.textEditat = s.descriere ?? '';
  }

  /** Saves the edited description (the name stays); the list reloads either way. */
  salveaza(s: Sursa): Promise<void> {
    const t = this.textEditat.trim();
    this.editez = null;
    return this.dupa(this.api.schimbaSursa(s.id, '', t));
  }

  comuta(s: Sursa): Promise<void> {
    return this.dupa(this.api.comutaSursa(s.id, !s.activa));
  }

  reindexeaza(s: Sursa): Promise<void> {
    return this.dupa(this.api.reindexeaza(s.id));
  }

  sterge(s: Sursa): Promise<void> {
    return this.dupa(this.api.stergeSursa(s.id));
  }

  /** A row's action: a refusal is not reported, the reloaded list shows what holds. */
  private async dupa(p: Promise<unknown>): Promise<void> {
    try {
      await p;
    } catch {
      /* not reported */
    }
    await this.incarca();
  }
}
