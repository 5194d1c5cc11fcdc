import { describe, expect, it } from 'vitest';
import { etichetaStareMCP, etichetaTinta, indiciuTinta, textUnelte } from './mcp';

describe('etichetaStareMCP', () => {
  it.each([
    ['conectat', 'conectat', 'ok'],
    ['pornire', 'pornire', ''],
    ['eroare', 'eroare', 'rau'],
    ['oprit', 'oprit', ''],
    ['altceva', 'altceva', ''],
  ])('%s', (stare, text, stil) => {
    expect(etichetaStareMCP(stare)).toEqual({ text, stil });
  });
});

describe('textUnelte', () => {
  it.each([
    [0, '0 unelte'],
    [1, '1 unealtă'],
    [2, '2 unelte'],
    [19, '19 unelte'],
    [20, '20 de unelte'],
    [101, '101 unelte'],
    [120, '120 de unelte'],
  ])('%i', (n, text) => {
    expect(textUnelte(n)).toBe(text);
  });
});

describe('the target field', () => {
  it('asks for a command or an address by type', () => {
    expect(etichetaTinta('stdio')).toBe('Comanda');
    expect(etichetaTinta('http')).toBe('Adresa');
    expect(indiciuTinta('http')).toMatch(/^http:\/\//);
    expect(indiciuTinta('stdio')).not.toMatch(/^http/);
  });
});
