import { describe, expect, it } from 'vitest';
import { liniiDiff } from './diff';

describe('liniiDiff', () => {
  it('colours only a "+" or "-" in the first position', () => {
    expect(liniiDiff('--- a\n+nou\n-vechi\n +spatiu\n\nplain')).toEqual([
      { text: '--- a', fel: 'minus' },
      { text: '+nou', fel: 'plus' },
      { text: '-vechi', fel: 'minus' },
      { text: ' +spatiu', fel: '' },
      { text: '', fel: '' },
      { text: 'plain', fel: '' },
    ]);
  });
});
