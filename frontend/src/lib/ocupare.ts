// Which conversation's answer keeps the send button busy, and how the screen learns that it has
// ended while another conversation is shown.
import type { Ev } from './tipuri';

/** Subscribes to a conversation's channel; the returned function ends that channel. */
export type AscultaConversatia = (id: string, f: (ev: Ev) => void) => () => void;

/**
 * The screen subscribes to the conversation it shows. When the user leaves the conversation
 * whose answer is running, a helper listener waits on that conversation's channel for the
 * closing event alone, so the send button frees up. Ending a channel removes every handler of
 * it, so the helper must go as soon as nothing is left for it to wait for: otherwise, at a later
 * answer of that conversation, it would end the channel under the screen's own listener.
 */
export class Ocupare {
  private conv: string | null = null;
  private panda: (() => void) | null = null;

  constructor(
    private readonly asculta: AscultaConversatia,
    /** The busy answer ended while its conversation was not shown. */
    private readonly laSfarsit: (id: string) => void,
  ) {}

  /** The conversation whose answer is running, or null. */
  get ocupata(): string | null {
    return this.conv;
  }

  /** A send started in conversation `id`. */
  incepe(id: string): void {
    this.conv = id;
  }

  /** The send in `id` failed: no answer runs, so nothing waits for its end. */
  esuat(id: string): void {
    if (this.conv !== id) return;
    this.conv = null;
    this.renunta();
  }

  /** The shown screen handled the closing event of `id`. */
  terminat(id: string): void {
    if (this.conv === id) this.conv = null;
  }

  /** The screen goes from showing conversation `de` to `la` (null: none). */
  schimba(de: string | null, la: string | null): void {
    if (this.conv && de === this.conv && la !== this.conv) this.asteapta(this.conv);
    if (la !== null && la === this.conv) this.renunta();
  }

  /** The screen goes away. */
  opreste(): void {
    this.renunta();
  }

  private asteapta(id: string): void {
    this.renunta();
    this.panda = this.asculta(id, (ev) => {
      if (ev.tip !== 'inchis') return;
      this.renunta();
      if (this.conv === id) this.conv = null;
      this.laSfarsit(id);
    });
  }

  private renunta(): void {
    this.panda?.();
    this.panda = null;
  }
}
