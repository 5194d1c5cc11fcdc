// For tests: a table of cases of one function, one test per row.
import { expect, it } from 'vitest';

/**
 * One test per row: the row's first values are the arguments of `f`, its last the value `f` must
 * give for them (compared by value). `nume` names each test, with it.each's %s, %j, %d formats
 * filled from the row.
 */
export function cazuri<A extends unknown[], R>(nume: string, f: (...args: A) => R, randuri: [...A, R][]): void {
  it.each(randuri)(nume, (...rand: unknown[]) => {
    expect(f(...(rand.slice(0, -1) as A))).toEqual(rand[rand.length - 1]);
  });
}
