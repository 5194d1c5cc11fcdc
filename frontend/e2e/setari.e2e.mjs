// The warning bar with the model server down, and saving settings that bring it back.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { captura, deschideChromium, pornesteModel, pornesteWeb, incheie } from './mediu.mjs';

let model, web, br, p, mort;

before(async () => {
  // An address where nothing listens any more: a fake server started and stopped again.
  const trecator = await pornesteModel();
  mort = trecator.adresa;
  await trecator.opreste();
  web = await pornesteWeb({ server: mort });
  br = await deschideChromium();
  p = br.pagina;
  // Timers under the test's hand: the 20 s refresh runs when the test moves the clock.
  await p.clock.install();
  await p.goto(web.url);
});

after(() => incheie({ br, web, model }));

const bara = () => p.getByRole('alert').filter({ hasText: 'Nu ajung la serverul de model' });

describe('setări și bara de avertizare', () => {
  test('cu serverul oprit: „deconectat”, bara cu adresa, „Încearcă din nou” întreabă iar', async () => {
    await bara().waitFor();
    assert.equal(
      await bara()
        .innerText()
        .then((t) => t.includes(`Nu ajung la serverul de model ${mort}.`)),
      true,
    );
    assert.ok((await bara().innerText()).includes('Ești pe VPN și e pornit serverul?'));
    assert.equal((await p.getByTestId('conexiune').innerText()).trim(), 'deconectat');
    await captura(p, 'bara-avertizare');
    const cerere = p.waitForRequest((r) => r.url().endsWith('/api/StareaCurenta'));
    await bara().getByRole('button', { name: 'Încearcă din nou' }).click();
    await cerere;
    await bara().waitFor();
  });

  test('reîmprospătarea la 20 de secunde vede serverul pornit din nou și ascunde bara', async () => {
    await p.clock.pauseAt(Date.now() + 1000);
    const reinviat = await pornesteModel(Number(new URL(mort).port));
    try {
      const cerere = p.waitForRequest((r) => r.url().endsWith('/api/StareaCurenta'));
      await p.clock.runFor(20_000);
      await cerere;
      await bara().waitFor({ state: 'detached' });
      await p
        .getByTestId('conexiune')
        .filter({ hasText: /^\s*conectat\s*$/ })
        .waitFor();
    } finally {
      await reinviat.opreste();
    }
    // Down again: the next refresh brings the bar back.
    await p.clock.runFor(20_000);
    await bara().waitFor();
    await p.clock.resume();
  });

  test('salvarea curăță spațiile și barele finale, testează conexiunea și ascunde bara', async () => {
    model = await pornesteModel();
    await p.getByRole('button', { name: 'Setări' }).click();
    const server = p.getByRole('textbox', { name: 'Adresa serverului' });
    await server.waitFor();
    await p.waitForFunction((m) => document.querySelector('#setari-server')?.value === m, mort);
    assert.equal(await server.getAttribute('placeholder'), 'http://localhost:8099');
    // No models offered while the server is down: a free-text field.
    const modelCamp = p.getByRole('textbox', { name: 'Model' });
    assert.equal(await modelCamp.inputValue(), 'model-fals');
    await p.getByText('Lista se completează când serverul răspunde.').waitFor();

    await server.fill(`  ${model.adresa}//  `);
    await modelCamp.fill('  model-fals  ');
    await p.getByRole('button', { name: 'Salvează și testează' }).click();
    await p.getByText('Salvat. Conexiunea cu serverul funcționează.').waitFor();
    const setari = await web.apel('Setari');
    assert.equal(setari.server, model.adresa);
    assert.equal(setari.model, 'model-fals');
    await bara().waitFor({ state: 'detached' });
    await p
      .getByTestId('conexiune')
      .filter({ hasText: /^\s*conectat\s*$/ })
      .waitFor();
    // The fresh status offers the server's models: the field becomes a drop-down.
    const lista = p.getByRole('combobox', { name: 'Model' });
    await lista.waitFor();
    assert.equal(await lista.inputValue(), 'model-fals');
    assert.equal(await p.getByRole('textbox', { name: 'Nume afișat' }).inputValue(), 'Velkora-Beta2.4');
    await captura(p, 'setari');
  });

  test('textele fixe ale cardurilor', async () => {
    const text = await p.locator('main').innerText();
    for (const s of [
      'Serverul de AI și modelul folosit pentru conversații noi.',
      'Se aleg per conversație, din bara de sus.',
      'Mod „cere aprobare”',
      'fără plasă',
      'Ce poate face agentul, după nivelul de acces.',
      'scrie_fisier',
      'Rulează o comandă în terminal.',
      'Velkora 1.0',
      'Harness local pentru agentul Qwen3.8-Flash-Next.',
      'Fragmente indexate',
    ]) {
      assert.ok(text.includes(s), `lipsește ${s}`);
    }
  });

  test('o salvare cu serverul căzut spune motivul în caseta roșie', async () => {
    await model.opreste();
    model = null;
    await p.getByRole('button', { name: 'Salvează și testează' }).click();
    const rosu = p.getByRole('alert').filter({ hasText: 'Salvat, dar nu ajung la server: ' });
    await rosu.waitFor();
    assert.ok((await rosu.innerText()).length > 'Salvat, dar nu ajung la server: '.length);
    await p.getByRole('textbox', { name: 'Model' }).waitFor();
    await bara().waitFor();
  });
});
