// Tool servers on the settings screen: state labels, tool counts and the add form's hints.
import type { Stil } from './text';

export function etichetaStareMCP(stare: string): { text: string; stil: Stil } {
  switch (stare) {
    case 'conectat':
      return { text: 'conectat', stil: 'ok' };
    case 'pornire':
      return { text: 'pornire', stil: '' };
    case 'eroare':
      return { text: 'eroare', stil: 'rau' };
    case 'oprit':
      return { text: 'oprit', stil: '' };
    default:
      return { text: stare, stil: '' };
  }
}

/** "1 unealtă", "2 unelte", "20 de unelte" (Romanian puts "de" from twenty on). */
export function textUnelte(n: number): string {
  const rest = n % 100;
  if (n === 1) return '1 unealtă';
  if (n === 0 || (rest >= 1 && rest <= 19)) return `${n} unelte`;
  return `${n} de unelte`;
}

/** What the target field asks for, by type. */
export function indiciuTinta(tip: string): string {
  return tip === 'http' ? 'http://127.0.0.1:3001/mcp' : 'npx -y @modelcontextprotocol/server-everything';
}

export function etichetaTinta(tip: string): string {
  return tip === 'http' ? 'Adresa' : 'Comanda';
}
