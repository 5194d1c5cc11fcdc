import { describe, expect, it } from 'vitest';
import { citesteMoment, momentScurt } from './timp';

// Moments are built in local time so the table holds in any time zone.
const local = (y: number, mo: number, d: number, h: number, mi: number, s = 0) => new Date(y, mo - 1, d, h, mi, s);
const iso = (d: Date) => d.toISOString();

describe('momentScurt', () => {
  const acum = local(2026, 12, 15, 10, 30);
  it.each([
    ['today, early morning', local(2026, 12, 15, 0, 1), '00:01'],
    ['today, later than now', local(2026, 12, 15, 23, 59), '23:59'],
    ['yesterday just before midnight', local(2026, 12, 14, 23, 59), 'ieri, 23:59'],
    ['yesterday just after midnight', local(2026, 12, 14, 0, 0), 'ieri, 00:00'],
    ['two days ago', local(2026, 12, 13, 9, 7), '13 dec., 09:07'],
    ['another year, same day and month', local(2025, 12, 15, 10, 30), '15 dec., 10:30'],
    ['single-digit day', local(2026, 3, 5, 14, 5), '5 mar., 14:05'],
  ])('%s', (_, moment, asteptat) => {
    expect(momentScurt(iso(moment), acum)).toBe(asteptat);
  });

  it('yesterday across a year boundary', () => {
    expect(momentScurt(iso(local(2026, 12, 31, 18, 0)), local(2027, 1, 1, 8, 0))).toBe('ieri, 18:00');
  });

  it('reads nine fractional digits and a zone offset', () => {
    const d = citesteMoment('2026-12-15T05:09:53.123456789+02:00');
    expect(d?.toISOString()).toBe('2026-12-15T03:09:53.123Z');
  });

  it.each(['', 'nu e o dată', null, undefined])('no moment for %j', (s) => {
    expect(momentScurt(s as string, acum)).toBe('');
  });
});
