// Moments in time as the page shows them, with the Romanian locale.

const ORA = new Intl.DateTimeFormat('ro-RO', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
const ZI_LUNA = new Intl.DateTimeFormat('ro-RO', { day: 'numeric', month: 'short' });

/** Reads an RFC 3339 moment; the core may send up to nine fractional digits. */
export function citesteMoment(s: string | null | undefined): Date | null {
  if (!s) return null;
  // Not every engine reads more than three fractional digits: keep milliseconds only.
  const t = s.replace(/(\.\d{3})\d+/, '$1');
  const d = new Date(t);
  return Number.isNaN(d.getTime()) ? null : d;
}

export function aceeasiZi(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

export function ieri(acum: Date): Date {
  return new Date(acum.getFullYear(), acum.getMonth(), acum.getDate() - 1, 12);
}

/** "14:05" today, "ieri, 14:05" yesterday, "5 dec., 14:05" before; "" for no moment. */
export function momentScurt(s: string | null | undefined, acum: Date = new Date()): string {
  const d = citesteMoment(s);
  if (!d) return '';
  const ora = ORA.format(d);
  if (aceeasiZi(d, acum)) return ora;
  if (aceeasiZi(d, ieri(acum))) return 'ieri, ' + ora;
  return ZI_LUNA.format(d) + ', ' + ora;
}
