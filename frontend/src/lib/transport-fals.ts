// A transport for unit tests, standing in for the core: each call is answered by the test's own
// handler for that operation, and events are delivered as the real transports deliver them (in
// order, at once; ending a channel removes every handler of it).
import { Canale, EroarePunte, type Ascultator, type Transport } from './punte';

/** The handler of one operation: takes the call's arguments, returns its result or throws. */
export type Operatie = (...args: any[]) => unknown;

export class TransportFals implements Transport {
  /** Every call made, in order. */
  readonly apeluri: { op: string; args: unknown[] }[] = [];
  private readonly canale = new Canale();

  constructor(private readonly operatii: Record<string, Operatie>) {}

  async apel(op: string, args: unknown[]): Promise<unknown> {
    this.apeluri.push({ op, args });
    const f = this.operatii[op];
    if (!f) throw new EroarePunte('operație necunoscută: ' + op);
    return await f(...args);
  }

  asculta(nume: string, f: Ascultator): () => void {
    this.canale.adauga(nume, f);
    return () => this.canale.inchide(nume);
  }

  /** The core sends event `nume`. */
  emite(nume: string, data: unknown): void {
    this.canale.livreaza(nume, data);
  }

  /** Whether anything listens to `nume`. */
  ascultat(nume: string): boolean {
    return this.canale.are(nume);
  }

  /** The calls of operation `op`, by their arguments. */
  apeluriLui(op: string): unknown[][] {
    return this.apeluri.filter((a) => a.op === op).map((a) => a.args);
  }
}
