// The "Servere MCP" card against the real velkora-web and the reference tool server from
// tests/mcp (installed by scripts/pregatire.sh): add, state labels, details, switch, delete.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { ASTEPTARE, RADACINA, captura, deschideChromium, pornesteModel, pornesteWeb, incheie } from './mediu.mjs';

const everything = path.join(RADACINA, 'tests/mcp/node_modules/@modelcontextprotocol/server-everything/dist/index.js');
const lipsesc = !fs.existsSync(everything);

let model, web, br, p;

before(async () => {
  if (lipsesc) return;
  model = await pornesteModel();
  web = await pornesteWeb({ server: model.adresa });
  br = await deschideChromium();
  p = br.pagina;
  await p.goto(web.url);
  await p.getByRole('button', { name: 'Setări' }).click();
});

// Nothing was started when the reference servers are missing (the suite is skipped then).
after(() => (lipsesc ? undefined : incheie({ br, web, model })));

const card = () => p.getByRole('region', { name: 'Servere MCP' });
const rand = (nume) => card().getByTestId('server-mcp').filter({ hasText: nume });

describe('cardul Servere MCP', { skip: lipsesc && 'lipsesc serverele din tests/mcp' }, () => {
  test('un nume greșit arată eroarea punții sub formular', async () => {
    await card().getByRole('textbox', { name: 'Numele serverului' }).fill('Nume Mare');
    await card().getByRole('textbox', { name: 'Comanda' }).fill('node x.js');
    await card().getByRole('button', { name: 'Adaugă' }).click();
    const eroare = card().getByTestId('eroare-mcp');
    await eroare.waitFor();
    assert.match(await eroare.innerText(), /numele serverului/);
  });

  test('un server stdio ajunge „conectat” cu uneltele lui numărate', async () => {
    await card().getByRole('textbox', { name: 'Numele serverului' }).fill('everything');
    await card().getByRole('textbox', { name: 'Comanda' }).fill(`node ${everything} stdio`);
    await card().getByRole('button', { name: 'Adaugă' }).click();
    await rand('everything').getByTestId('stare-mcp').filter({ hasText: 'conectat' }).waitFor({ timeout: ASTEPTARE });
    assert.match(await rand('everything').innerText(), /\d+ (de )?unelte/);
    assert.match(await rand('everything').innerText(), /stdio/);
    assert.equal(await card().getByTestId('eroare-mcp').count(), 0);
    await captura(p, 'servere-mcp');
  });

  test('un server care cade arată „eroare” și detaliile sub rând', async () => {
    await card().getByRole('textbox', { name: 'Numele serverului' }).fill('cade');
    await card().getByRole('textbox', { name: 'Comanda' }).fill("sh -c 'echo se-opreste >&2; exit 4'");
    await card().getByRole('button', { name: 'Adaugă' }).click();
    await rand('cade').getByTestId('stare-mcp').filter({ hasText: 'eroare' }).waitFor({ timeout: ASTEPTARE });
    const detalii = rand('cade').getByTestId('detalii-mcp');
    await detalii.waitFor();
    assert.match(await detalii.innerText(), /se-opreste/);
  });

  test('comutatorul oprește serverul, „×” îl șterge', async () => {
    await rand('everything').getByRole('switch').click();
    await rand('everything').getByTestId('stare-mcp').filter({ hasText: 'oprit' }).waitFor({ timeout: ASTEPTARE });
    assert.equal(await rand('everything').getByRole('switch').getAttribute('aria-checked'), 'false');
    await rand('cade').getByRole('button', { name: 'Șterge serverul cade' }).click();
    await rand('cade').waitFor({ state: 'detached' });
    const lista = await web.apel('ServereMCP');
    assert.deepEqual(
      lista.map((s) => [s.nume, s.activ, s.stare]),
      [['everything', false, 'oprit']],
    );
  });

  test('segmentul http cere o adresă', async () => {
    await card().getByRole('button', { name: 'http' }).click();
    const adresa = card().getByRole('textbox', { name: 'Adresa' });
    await adresa.waitFor();
    assert.match(await adresa.getAttribute('placeholder'), /^http:\/\//);
  });
});
