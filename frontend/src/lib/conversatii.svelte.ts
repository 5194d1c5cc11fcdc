// What the conversations screen shows and how it talks to the core: the list, the shown
// conversation with its messages and live answer, the pending approval, and the send button that
// stays busy while an answer runs. The component keeps the markup and the drawing schedule
// (frames, scrolling), which it hands in as a Vedere.
import type { Api } from './punte';
import { textEroare } from './punte';
import type { CerereAprobare, Conversatie, Ev, Mesaj } from './tipuri';
import { aplicaEveniment, raspunsNou, type RaspunsViu } from './raspuns';
import { rezultatePeId } from './unelte';
import { Ocupare } from './ocupare';

/** What the screen's drawing must do when the state changes. */
export interface Vedere {
  /** Scrolls to the end once the screen shows what changed. */
  laCapat(): void;
  /**
   * Pieces of the live answer arrived: draw them at the next frame, raising `versiune` then.
   * They come far more often than frames.
   */
  redaLaCadru(): void;
}

export class StareConversatii {
  lista = $state<Conversatie[]>([]);
  aleasa = $state<Conversatie | null>(null);
  mesaje = $state<Mesaj[]>([]);
  cautare = $state('');
  text = $state('');
  /**
   * The conversation whose answer runs (null: none): it keeps the send button busy, and makes it
   * a stop button while that conversation is shown.
   */
  ruleaza = $state<string | null>(null);
  /**
   * The live answer changes in place many times a second; it is kept out of deep reactivity and
   * `versiune` tells the view that it changed.
   */
  viu = $state.raw<RaspunsViu | null>(null);
  versiune = $state(0);
  aprobare = $state<CerereAprobare | null>(null);
  eroare = $state('');
  /** The last answer of the shown conversation was stopped by the user. */
  oprit = $state(false);
  acum = $state(new Date());

  readonly ocupat = $derived(this.ruleaza !== null);
  /** The messages drawn as such; tool results show inside the call that asked for them. */
  readonly vizibile = $derived(this.mesaje.filter((m) => m.rol !== 'tool'));
  readonly rezultate = $derived(rezultatePeId(this.mesaje));

  private abonament: (() => void) | null = null;
  /** The busy answer's conversation; its end frees the button even while another is shown. */
  private readonly ocupare: Ocupare;
  private raspunzand = false;
  private ceas: ReturnType<typeof setInterval> | null = null;

  constructor(
    private readonly api: Api,
    private readonly vedere: Vedere,
  ) {
    this.ocupare = new Ocupare(
      (id, f) => api.peConversatie(id, f),
      () => {
        this.ruleaza = this.ocupare.ocupata;
        void this.incarcaLista();
      },
    );
  }

  /** The screen appears: the list loads and its first conversation is shown. */
  async porneste(): Promise<void> {
    this.ceas ??= setInterval(() => (this.acum = new Date()), 30_000);
    await this.incarcaLista();
    if (!this.aleasa && this.lista.length) this.alege(this.lista[0]);
  }

  /** The screen goes away: nothing keeps listening. */
  opreste(): void {
    if (this.ceas !== null) clearInterval(this.ceas);
    this.ceas = null;
    this.abonament?.();
    this.abonament = null;
    this.ocupare.opreste();
  }

  private async incarcaLista(): Promise<void> {
    try {
      const l = await this.api.conversatii();
      this.lista = Array.isArray(l) ? l : [];
      this.acum = new Date();
    } catch {
      /* the list stays as it was */
    }
  }

  private async incarcaMesaje(id: string): Promise<void> {
    try {
      const m = await this.api.mesaje(id);
      if (this.aleasa?.id === id) this.mesaje = Array.isArray(m) ? m : [];
    } catch {
      /* unchanged */
    }
  }

  alege(c: Conversatie | null): void {
    this.abonament?.();
    this.abonament = null;
    this.ocupare.schimba(this.aleasa?.id ?? null, c?.id ?? null);
    this.aleasa = c;
    this.mesaje = [];
    this.viu = null;
    this.aprobare = null;
    this.oprit = false;
    if (!c) return;
    void this.incarcaMesaje(c.id).then(() => this.vedere.laCapat());
    this.abonament = this.api.peConversatie(c.id, (ev) => this.laEveniment(ev));
    void this.cautaAprobare(c.id, null);
    this.vedere.laCapat();
  }

  /** The pending request of this conversation: the one named, or any still waiting when none is. */
  private async cautaAprobare(convId: string, cerereId: string | null): Promise<void> {
    let cereri: CerereAprobare[];
    try {
      cereri = await this.api.aprobari();
    } catch {
      return;
    }
    if (this.aleasa?.id !== convId || !Array.isArray(cereri)) return;
    const gasita = cerereId ? cereri.find((r) => r.id === cerereId) : cereri.find((r) => r.conv_id === convId);
    if (gasita) this.aprobare = gasita;
  }

  private laEveniment(ev: Ev): void {
    const id = this.aleasa?.id;
    if (!id) return;
    const urmare = aplicaEveniment(this.viu, ev);
    if (urmare === 'ignorat') return;
    if (urmare === '') {
      this.vedere.redaLaCadru();
      return;
    }
    this.versiune++;
    if (urmare === 'aprobare') void this.cautaAprobare(id, ev.cerere_id ?? '');
    else if (urmare === 'eroare') this.eroare = ev.text ?? '';
    else if (urmare === 'oprit') void this.opritDe(id);
    else if (urmare === 'inchis') void this.inchis(id);
    this.vedere.laCapat();
  }

  /** The answer was stopped: what it had shown is stored, so the stored messages replace it. */
  private async opritDe(id: string): Promise<void> {
    this.viu = null;
    this.aprobare = null;
    this.oprit = true;
    await this.incarcaMesaje(id);
    this.vedere.laCapat();
  }

  /** Stops the shown conversation's running answer; its closing event follows. */
  async opresteRaspunsul(): Promise<void> {
    const id = this.aleasa?.id;
    if (!id || this.ruleaza !== id) return;
    try {
      await this.api.opresteRaspuns(id);
    } catch (e) {
      if (this.aleasa?.id === id) this.eroare = textEroare(e);
    }
  }

  private async inchis(id: string): Promise<void> {
    this.ocupare.terminat(id);
    this.ruleaza = this.ocupare.ocupata;
    // A request still shown cannot be pending once its answer has ended.
    this.aprobare = null;
    // The finished answer stays on screen until the stored messages replace it, so nothing
    // flickers away in between; a new send meanwhile has a live answer of its own.
    const terminat = this.viu;
    await this.incarcaMesaje(id);
    if (this.viu === terminat) this.viu = null;
    await this.incarcaLista();
    if (this.aleasa?.id === id) this.aleasa = this.lista.find((c) => c.id === id) ?? this.aleasa;
    this.vedere.laCapat();
  }

  async noua(): Promise<void> {
    try {
      const c = await this.api.convNoua();
      this.lista = [c, ...this.lista.filter((x) => x.id !== c.id)];
      this.alege(c);
    } catch {
      /* not reported */
    }
  }

  async sterge(c: Conversatie): Promise<void> {
    try {
      await this.api.convSterge(c.id);
    } catch {
      return;
    }
    this.lista = this.lista.filter((x) => x.id !== c.id);
    if (this.aleasa?.id === c.id) {
      this.alege(null);
      if (this.lista.length) this.alege(this.lista[0]);
    }
  }

  private inlocuieste(c: Conversatie): void {
    if (this.aleasa?.id === c.id) this.aleasa = c;
    this.lista = this.lista.map((x) => (x.id === c.id ? c : x));
  }

  async schimba(cheie: 'mod' | 'acces', valoare: string): Promise<void> {
    if (!this.aleasa) return;
    try {
      this.inlocuieste(await this.api.convSchimba(this.aleasa.id, { [cheie]: valoare }));
    } catch {
      /* unchanged */
    }
  }

  async gandire(v: boolean): Promise<void> {
    if (!this.aleasa) return;
    try {
      this.inlocuieste(await this.api.comutaGandirea(this.aleasa.id, v));
    } catch {
      /* unchanged */
    }
  }

  /** Sends the written text in the shown conversation; one answer runs at a time. */
  async trimite(): Promise<void> {
    const t = this.text.trim();
    if (t === '' || this.ocupat || !this.aleasa) return;
    const id = this.aleasa.id;
    this.text = '';
    this.eroare = '';
    this.oprit = false;
    this.ocupare.incepe(id);
    this.ruleaza = id;
    this.mesaje = [...this.mesaje, { id: 'tmp-' + Date.now(), rol: 'user', text: t, creat: new Date().toISOString() }];
    this.viu = raspunsNou();
    this.vedere.laCapat();
    try {
      await this.api.trimite(id, t);
    } catch (e) {
      this.eroare = textEroare(e);
      this.ocupare.esuat(id);
      this.ruleaza = this.ocupare.ocupata;
      if (this.aleasa?.id === id) this.viu = null;
    }
  }

  /** The user's answer to the approval shown; while one is on its way, others wait. */
  async raspunde(aprobat: boolean, folder: string): Promise<void> {
    const c = this.aprobare;
    if (!c || this.raspunzand) return;
    this.raspunzand = true;
    try {
      await this.api.raspundeAprobare(c.id, aprobat, folder);
      if (this.aprobare?.id === c.id) this.aprobare = null;
    } catch {
      /* the window stays open and can be answered again */
    } finally {
      this.raspunzand = false;
    }
  }
}
