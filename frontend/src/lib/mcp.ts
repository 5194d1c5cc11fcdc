// Tool servers on the settings screen: state labels, tool counts and the add form's hints.
import { etichetaDin, type Eticheta } from './etichete';

// "pornire", "oprit" and any other state show as themselves, unstyled.
const STARI_MCP: Record<string, Eticheta> = {
  conectat: { text: 'conectat', stil: 'ok' },
  eroare: { text: 'eroare', stil: 'rau' },
};

export function etichetaStareMCP(stare: string): Eticheta {
  return etichetaDin(STARI_MCP, stare);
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
