import { describe, expect, it } from 'vitest';
import { etichetaConexiune, type Stil } from './etichete';
import { etichetaStareMCP } from './mcp';
import { etichetaStareSursa } from './surse';

// Every screen's state labels in one table: each known state, and one the table does not know.
describe('state labels', () => {
  it.each([
    ['header', etichetaConexiune, 'conectat', 'conectat', 'ok'],
    ['header', etichetaConexiune, 'verific', 'verific…', ''],
    ['header', etichetaConexiune, 'deconectat', 'deconectat', 'rau'],
    ['header', etichetaConexiune, 'altceva', 'deconectat', ''],
    ['tool server', etichetaStareMCP, 'conectat', 'conectat', 'ok'],
    ['tool server', etichetaStareMCP, 'pornire', 'pornire', ''],
    ['tool server', etichetaStareMCP, 'eroare', 'eroare', 'rau'],
    ['tool server', etichetaStareMCP, 'oprit', 'oprit', ''],
    ['tool server', etichetaStareMCP, 'altceva', 'altceva', ''],
    ['source', etichetaStareSursa, 'indexat', 'Indexat', 'ok'],
    ['source', etichetaStareSursa, 'indexare', 'Se indexează…', 'atentie'],
    ['source', etichetaStareSursa, 'esuat', 'Eșuat', 'rau'],
    ['source', etichetaStareSursa, 'nou', 'În așteptare', ''],
    ['source', etichetaStareSursa, 'ciudat', 'ciudat', ''],
    // A name every object has is still an unknown state.
    ['source', etichetaStareSursa, 'toString', 'toString', ''],
  ] as [string, (s: string) => { text: string; stil: Stil }, string, string, Stil][])(
    '%s: %s',
    (_ecran, eticheta, stare, text, stil) => {
      expect(eticheta(stare)).toEqual({ text, stil });
    },
  );
});
