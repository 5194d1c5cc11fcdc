// Applies a burst of work in slices: a reconnecting event stream may deliver thousands of events
// in one task, and applying them all at once would freeze the page. Jobs run in the order they
// came; once a task has spent its budget, the rest wait for later tasks, so the page can paint
// and take input in between. A lone job still runs at once, so a normal stream keeps its pace.

export type Programator = (f: () => void) => void;

export class Felii {
  private coada: (() => void)[] = [];
  private cap = 0;
  /** When the current task started running jobs; null until the first job of a task. */
  private inceput: number | null = null;
  private programat = false;

  constructor(
    private readonly bugetMs = 8,
    private readonly acum: () => number = () => performance.now(),
    private readonly programeaza: Programator = (f) => setTimeout(f, 0),
  ) {}

  /** Runs `f` now when this task's budget allows and nothing waits before it; later otherwise. */
  pune(f: () => void): void {
    if (this.cap < this.coada.length) {
      this.coada.push(f);
      return;
    }
    const t = this.acum();
    if (this.inceput === null) {
      // The budget belongs to this task: the next task starts a new one.
      this.inceput = t;
      this.urmatoarea();
    }
    if (t - this.inceput < this.bugetMs) {
      ruleaza(f);
      return;
    }
    this.coada.push(f);
    this.urmatoarea();
  }

  /** Jobs waiting for a later task. */
  get inAsteptare(): number {
    return this.coada.length - this.cap;
  }

  private urmatoarea(): void {
    if (this.programat) return;
    this.programat = true;
    this.programeaza(() => {
      this.programat = false;
      this.inceput = null;
      this.goleste();
    });
  }

  private goleste(): void {
    if (this.cap >= this.coada.length) return;
    const t0 = this.acum();
    this.inceput = t0;
    this.urmatoarea();
    // At least one job per task, so a slow one cannot stall the rest.
    do {
      const f = this.coada[this.cap];
      this.coada[this.cap++] = nimic;
      ruleaza(f);
    } while (this.cap < this.coada.length && this.acum() - t0 < this.bugetMs);
    if (this.cap >= this.coada.length) {
      this.coada = [];
      this.cap = 0;
    }
  }
}

const nimic = () => {};

function ruleaza(f: () => void): void {
  try {
    f();
  } catch (e) {
    console.error(e);
  }
}
