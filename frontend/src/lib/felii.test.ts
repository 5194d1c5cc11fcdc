import { describe, expect, it } from 'vitest';
import { Felii } from './felii';

/** A clock the test moves and a task queue the test runs by hand. */
function mediu() {
  const m = { t: 0, sarcini: [] as (() => void)[] };
  const felii = new Felii(
    8,
    () => m.t,
    (f) => void m.sarcini.push(f),
  );
  /** Runs the next task; false when none is waiting. */
  const sarcina = () => {
    const f = m.sarcini.shift();
    if (!f) return false;
    f();
    return true;
  };
  return { m, felii, sarcina };
}

describe('a burst is applied in slices', () => {
  it('a lone job runs at once', () => {
    const { felii } = mediu();
    const rulat: number[] = [];
    felii.pune(() => rulat.push(1));
    expect(rulat).toEqual([1]);
  });

  it.each([
    // [cost of each job in ms, jobs in the burst, jobs run in the first task, tasks until done]
    [0, 1000, 1000, 1],
    [1, 20, 8, 3],
    [3, 10, 3, 4],
    [20, 3, 1, 3], // a job slower than the budget still runs, one per task
  ])('jobs of %d ms, %d at once: %d in the first task, all done after %d tasks', (cost, n, primul, sarcini) => {
    const { m, felii, sarcina } = mediu();
    const rulat: number[] = [];
    for (let i = 0; i < n; i++)
      felii.pune(() => {
        rulat.push(i);
        m.t += cost;
      });
    expect(rulat.length).toBe(primul);
    let numar = 1;
    while (felii.inAsteptare > 0) {
      expect(sarcina()).toBe(true);
      numar++;
    }
    expect(numar).toBe(sarcini);
    expect(rulat).toEqual([...Array(n).keys()]);
  });

  it('a job that comes while others wait goes after them, even with budget left', () => {
    const { m, felii, sarcina } = mediu();
    const rulat: string[] = [];
    felii.pune(() => {
      rulat.push('a');
      m.t += 10;
    });
    felii.pune(() => rulat.push('b'));
    sarcina(); // runs "b", with budget to spare
    felii.pune(() => rulat.push('c'));
    expect(rulat).toEqual(['a', 'b', 'c']);
    felii.pune(() => {
      rulat.push('d');
      m.t += 10;
    });
    felii.pune(() => rulat.push('e'));
    expect(rulat).toEqual(['a', 'b', 'c', 'd']);
    sarcina();
    expect(rulat).toEqual(['a', 'b', 'c', 'd', 'e']);
  });

  it('a job that throws does not stop the others', () => {
    const { felii } = mediu();
    const rulat: number[] = [];
    const eroare = console.error;
    console.error = () => {};
    try {
      felii.pune(() => {
        throw new Error('x');
      });
      felii.pune(() => rulat.push(2));
    } finally {
      console.error = eroare;
    }
    expect(rulat).toEqual([2]);
  });
});
