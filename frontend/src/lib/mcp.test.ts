import { describe, expect, it } from 'vitest';
import { cazuri } from './cazuri';
import { etichetaTinta, indiciuTinta, textUnelte } from './mcp';

describe('textUnelte', () => {
  cazuri('%i', textUnelte, [
    [0, '0 unelte'],
    [1, '1 unealtă'],
    [2, '2 unelte'],
    [19, '19 unelte'],
    [20, '20 de unelte'],
    [101, '101 unelte'],
    [120, '120 de unelte'],
  ]);
});

describe('the target field', () => {
  it('asks for a command or an address by type', () => {
    expect(etichetaTinta('stdio')).toBe('Comanda');
    expect(etichetaTinta('http')).toBe('Adresa');
    expect(indiciuTinta('http')).toMatch(/^http:\/\//);
    expect(indiciuTinta('stdio')).not.toMatch(/^http/);
  });
});
