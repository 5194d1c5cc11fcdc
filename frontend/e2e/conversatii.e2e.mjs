// Conversations end to end: the real velkora-web, the fake model server and chromium.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  captura,
  deschideChromium,
  dosarTemporar,
  INREGISTRATOR,
  pornesteModel,
  pornesteWeb,
  incheie,
} from './mediu.mjs';

let model, web, br, p, lucru;
let elibereazaStarea;
const primaStare = new Promise((r) => (elibereazaStarea = r));

before(async () => {
  model = await pornesteModel();
  web = await pornesteWeb({ server: model.adresa });
  br = await deschideChromium();
  p = br.pagina;
  await p.addInitScript(INREGISTRATOR);
  // The first status is held back until the first test has seen the page without it.
  await p.route('**/api/StareaCurenta', async (r) => {
    await primaStare;
    await r.continue();
  });
  await p.goto(web.url);
  lucru = dosarTemporar('velkora-e2e-lucru-');
});

after(() => incheie({ br, web, model, lucru }));

const caseta = () => p.getByRole('textbox', { name: 'Mesaj' });
const dialog = () => p.getByRole('dialog');
const vazute = () => p.evaluate(() => window.__vazute);

async function conversatieNoua() {
  await p.getByRole('button', { name: 'Conversație nouă' }).first().click();
  await p.getByTestId('titlu-conversatie').filter({ hasText: 'Conversație nouă' }).waitFor();
}

/** Types and sends with Ctrl+Enter; returns once the answer's closing event has been handled. */
async function trimite(text, { asteaptaSfarsit = true } = {}) {
  await caseta().fill(text);
  await caseta().press('Control+Enter');
  if (asteaptaSfarsit) await asteaptaSfarsitul();
}

async function asteaptaSfarsitul() {
  await p.getByTestId('raspuns-viu').waitFor({ state: 'detached' });
  await p.getByRole('button', { name: 'Trimite', exact: true }).waitFor();
  assert.equal(await caseta().isEditable(), true);
}

async function alegeSegment(grup, eticheta) {
  await p.getByRole('group', { name: grup }).getByRole('button', { name: eticheta }).click();
  await p.getByRole('group', { name: grup }).getByRole('button', { name: eticheta, pressed: true }).waitFor();
}

describe('conversații', () => {
  test('starea de pornire: etichetă, ecran gol, buton dezactivat pentru spații', async () => {
    // Before the first status: "verific…", no warning bar, "—" at the right edge.
    await p.getByText('Pornește o conversație cu agentul.', { exact: false }).waitFor();
    assert.equal((await p.getByTestId('conexiune').innerText()).trim(), 'verific…');
    assert.equal(await p.getByTestId('model-antet').innerText(), '—');
    assert.equal(await p.getByRole('alert').count(), 0);
    elibereazaStarea();
    await p
      .getByTestId('conexiune')
      .filter({ hasText: /^\s*conectat\s*$/ })
      .waitFor();
    assert.equal(await p.getByTestId('model-antet').innerText(), 'Velkora-Beta2.4');
    await p.getByText('Pornește o conversație cu agentul.', { exact: false }).waitFor();
    await conversatieNoua();
    await caseta().fill('   ');
    assert.equal(await p.getByRole('button', { name: 'Trimite', exact: true }).isDisabled(), true);
    await caseta().press('Control+Enter');
    assert.equal(await p.getByTestId('mesaj').count(), 0, 'Ctrl+Enter cu spații nu trimite nimic');
  });

  test('un mesaj: gândire, pas de unealtă și text în flux, apoi titlul din primul mesaj', async () => {
    await conversatieNoua();
    await trimite('  Ce fișiere sunt în dosarul curent?  ', { asteaptaSfarsit: false });
    // The provisional message shows at once, trimmed.
    await p.getByTestId('mesaj').filter({ hasText: 'Ce fișiere sunt în dosarul curent?' }).waitFor();
    await asteaptaSfarsitul();

    const viu = (await vazute()).viu;
    assert.ok(
      viu.some((t) => t.includes('se gândește…')),
      'se gândește… înainte de primul eveniment',
    );
    assert.ok(
      viu.some((t) => /gândește… \d+ caractere/.test(t)),
      'expandorul de gândire cu numărul de caractere',
    );
    assert.ok(
      viu.some((t) => t.includes('listează')),
      'pasul de unealtă',
    );
    assert.ok(
      viu.some((t) => t.includes('Am găsit fișierele.')),
      'textul vizibil',
    );

    await p.getByTestId('titlu-conversatie').filter({ hasText: 'Ce fișiere sunt în dosarul curent?' }).waitFor();
    await p.getByTestId('rand-conversatie').filter({ hasText: 'Ce fișiere sunt în dosarul curent?' }).waitFor();

    // Stored messages: the user's text, the tool call with its result, the final text.
    const mesaje = p.getByTestId('mesaj');
    await mesaje.filter({ hasText: 'Am găsit fișierele.' }).waitFor();
    assert.equal(
      await mesaje.filter({ hasText: 'Tu' }).first().getByText('Ce fișiere sunt în dosarul curent?').count(),
      1,
    );
    const rand = p.getByTestId('rand-unealta').filter({ hasText: 'listează' }).first();
    assert.match(await rand.innerText(), /listează\s+\{"cale":\s*"\."\}\s+gata/);
    await rand.locator('summary').click();
    assert.ok((await rand.locator('pre').innerText()).length > 0, 'rezultatul apelului, găsit după id');
    assert.equal(await p.locator('[data-rol="tool"]').count(), 0, 'mesajele de unealtă nu apar singure');
    await captura(p, 'conversatie');
  });

  test('un pas de unealtă arată „lucrează…” cât timp comanda rulează, apoi „gata”', async () => {
    await conversatieNoua();
    await alegeSegment('Mod', 'Auto');
    await alegeSegment('Acces', 'Citire & scriere');
    await p.getByText('poate scrie').waitFor();
    const fifo = path.join(lucru, 'asteapta');
    execFileSync('mkfifo', [fifo]);
    await trimite(`ruleaza cat ${fifo}`, { asteaptaSfarsit: false });
    const pas = p.getByTestId('raspuns-viu').getByTestId('rand-unealta').filter({ hasText: 'rulează' });
    await pas.filter({ hasText: 'lucrează…' }).waitFor();
    // Busy: the button stops the answer, the box is read-only but still focusable.
    assert.equal(await p.getByRole('button', { name: 'Oprește', exact: true }).isEnabled(), true);
    assert.equal(await caseta().isEditable(), false);
    assert.equal(await caseta().isEnabled(), true);
    // The command ends only when something is written into the pipe.
    fs.writeFileSync(fifo, 'gata din fifo\n');
    await asteaptaSfarsitul();
    await p.getByTestId('mesaj').filter({ hasText: 'Am terminat:' }).waitFor();
    const rand = p.getByTestId('rand-unealta').filter({ hasText: 'rulează' }).first();
    await rand.locator('summary').click();
    assert.match(await rand.locator('pre').innerText(), /gata din fifo/);
  });

  test('aprobare cu folderul bifat, apoi o scriere în același folder trece fără fereastră', async () => {
    await conversatieNoua();
    await alegeSegment('Acces', 'Citire & scriere');
    const dosar = path.join(lucru, 'aprobat');
    fs.mkdirSync(dosar);
    const inainte = (await vazute()).aprobari;
    await trimite(`scrie ${dosar}/a.txt primul rând`, { asteaptaSfarsit: false });
    await dialog().waitFor();
    const text = await dialog().innerText();
    for (const s of [
      'Aprobare necesară',
      'Agentul vrea să scrie un fișier pe disc.',
      'Acțiune',
      'Țintă',
      'Modificări',
      'Esc respinge · ⌘⏎ aprobă',
    ]) {
      assert.ok(text.includes(s), `fereastra arată ${s}`);
    }
    assert.ok(text.includes(`${dosar}/a.txt`));
    assert.ok(text.includes('+ primul rând'), 'linia adăugată în previzualizare');
    const bifa = dialog().getByRole('checkbox', {
      name: `Aprobă automat scrierile în ${dosar}/ pentru restul acestei sesiuni`,
    });
    await bifa.check();
    await captura(p, 'aprobare');
    await dialog().getByRole('button', { name: 'Aprobă' }).click();
    await dialog().waitFor({ state: 'detached' });
    await asteaptaSfarsitul();
    assert.equal(fs.readFileSync(path.join(dosar, 'a.txt'), 'utf8').trimEnd(), 'primul rând');

    await trimite(`scrie ${dosar}/b.txt al doilea`);
    assert.equal(fs.readFileSync(path.join(dosar, 'b.txt'), 'utf8').trimEnd(), 'al doilea');
    assert.equal((await vazute()).aprobari, inainte + 1, 'a doua scriere nu a deschis fereastra');
  });

  test('Escape respinge și nu aprobă folderul chiar cu bifa pusă', async () => {
    const dosar = path.join(lucru, 'respins');
    fs.mkdirSync(dosar);
    await trimite(`scrie ${dosar}/c.txt nu`, { asteaptaSfarsit: false });
    await dialog().waitFor();
    await dialog().getByRole('checkbox').check();
    await p.waitForTimeout(450); // the window's keys act once it has been visible for 400 ms
    await p.keyboard.press('Escape');
    await dialog().waitFor({ state: 'detached' });
    await asteaptaSfarsitul();
    assert.equal(fs.existsSync(path.join(dosar, 'c.txt')), false);

    // The folder was not approved: the next write asks again; this time approve by keyboard.
    await trimite(`scrie ${dosar}/d.txt da`, { asteaptaSfarsit: false });
    await dialog().waitFor();
    await p.waitForTimeout(450);
    await p.keyboard.press('Control+Enter');
    await dialog().waitFor({ state: 'detached' });
    await asteaptaSfarsitul();
    assert.equal(fs.readFileSync(path.join(dosar, 'd.txt'), 'utf8').trimEnd(), 'da');
  });

  test('un răspuns de 100 KB venit dintr-o dată se desenează în ordine, fără caractere rupte', async () => {
    let asteptat = 'a'.repeat(16383) + '😀';
    for (let i = 0; new TextEncoder().encode(asteptat).length < 100000; i++) asteptat += `\nrândul ${i} — șir de probă`;
    asteptat += '\nSFÂRȘIT';
    await conversatieNoua();
    await trimite('text lung');
    const stocat = p.getByTestId('mesaj').filter({ hasText: 'SFÂRȘIT' });
    await stocat.waitFor();
    assert.ok((await stocat.innerText()).includes(asteptat), 'mesajul stocat e întreg');
    // Every state of the live answer on screen was a prefix of the answer, with no half emoji.
    const vii = (await vazute()).viu.filter((t) => t.includes('aaaa'));
    assert.ok(vii.length > 0, 'răspunsul viu a fost pe ecran');
    for (const t of vii) {
      const text = t.slice(t.indexOf('aaaa'));
      assert.ok(asteptat.startsWith(text.trimEnd()), `o stare nu e început al răspunsului (${text.length} unități)`);
      assert.ok(!/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/.test(text), 'emoji rupt');
    }
  });

  test('o eroare a modelului apare în caseta de eroare și dispare la următoarea trimitere', async () => {
    await conversatieNoua();
    await trimite('provoacă o eroare');
    const eroare = p.getByTestId('eroare');
    await eroare.waitFor();
    assert.ok((await eroare.innerText()).trim().length > 0);
    await captura(p, 'eroare');
    await trimite('acum gandire', { asteaptaSfarsit: false });
    await eroare.waitFor({ state: 'detached' });
    await asteaptaSfarsitul();
    await p.getByTestId('mesaj').filter({ hasText: 'Gata.' }).waitFor();
  });

  test('textul modelului care conține HTML se arată literal', async () => {
    await conversatieNoua();
    await trimite('arată html');
    const literal = '<b>îngroșat</b> <script>alert(1)</script> <img src=x onerror=alert(2)>';
    await p.getByTestId('mesaj').filter({ hasText: literal }).waitFor();
    const zona = p.getByTestId('zona-mesaje');
    assert.equal(await zona.locator('b, script, img').count(), 0);
    assert.deepEqual(br.dialoguri, []);
    // The title keeps the user's text literally too.
    await p
      .getByTestId('titlu-conversatie')
      .filter({ hasText: /^arată html$/ })
      .waitFor();
  });

  test('comutatoarele: gândirea oprită apare în indiciu și în conversația stocată', async () => {
    await conversatieNoua();
    await alegeSegment('Gândire', 'Oprită');
    await p.getByText('fără gândire').waitFor();
    await alegeSegment('Mod', 'Auto');
    const rand = p.getByTestId('rand-conversatie').first();
    await rand.filter({ hasText: '· auto ·' }).waitFor();
    const [c] = await web.apel('Conversatii');
    assert.deepEqual([c.gandire, c.mod, c.acces], [false, 'auto', 'citire']);
    await alegeSegment('Gândire', 'Pornită');
    await p.getByText('fără gândire').waitFor({ state: 'detached' });
  });

  test('schimbarea conversației în timpul unui răspuns: ocupat până la închiderea lui', async () => {
    await conversatieNoua();
    await alegeSegment('Mod', 'Auto');
    await alegeSegment('Acces', 'Citire & scriere');
    const fifo = path.join(lucru, 'asteapta-2');
    execFileSync('mkfifo', [fifo]);
    await trimite(`ruleaza cat ${fifo}`, { asteaptaSfarsit: false });
    await p.getByTestId('raspuns-viu').filter({ hasText: 'lucrează…' }).waitFor();
    // Another conversation while the answer runs: the screen stays busy.
    await p.getByTestId('rand-conversatie').nth(1).locator('button').first().click();
    await p.getByTestId('raspuns-viu').waitFor({ state: 'detached' });
    // Only the shown conversation's answer can be stopped from here.
    assert.equal(await p.getByRole('button', { name: 'Lucrează…', exact: true }).isDisabled(), true);
    assert.equal(await caseta().isEditable(), false);
    fs.writeFileSync(fifo, 'terminat\n');
    // The closing event of the other conversation still ends the busy state.
    await p.getByRole('button', { name: 'Trimite', exact: true }).waitFor();
    await caseta().waitFor({ state: 'visible' });
    await p.waitForFunction(() => document.querySelector('textarea')?.readOnly === false);
    // Back on the first conversation its stored answer is there.
    await p
      .getByTestId('rand-conversatie')
      .filter({ hasText: 'ruleaza cat' })
      .first()
      .locator('button')
      .first()
      .click();
    await p.getByTestId('mesaj').filter({ hasText: 'Am terminat:' }).waitFor();
  });

  test('Oprește și Escape opresc răspunsul: textul arătat rămâne ca mesaj stocat, urmat de „Oprit.”', async () => {
    await conversatieNoua();
    await trimite('un raspuns lent, te rog', { asteaptaSfarsit: false });
    const viu = p.getByTestId('raspuns-viu').filter({ hasText: 'Încep un răspuns lung…' });
    await viu.waitFor();
    await p.getByRole('button', { name: 'Oprește', exact: true }).click();
    await p
      .getByTestId('oprit')
      .filter({ hasText: /^Oprit\.$/ })
      .waitFor();
    await asteaptaSfarsitul();
    const pastrat = p.getByTestId('mesaj').filter({ hasText: 'Încep un răspuns lung…' });
    await pastrat.waitFor();
    assert.equal(await p.getByTestId('oprit').count(), 1);

    // Escape in the writing box, which keeps the focus after Ctrl+Enter, does the same.
    await trimite('încă un raspuns lent', { asteaptaSfarsit: false });
    await p.getByTestId('oprit').waitFor({ state: 'detached' });
    await viu.waitFor();
    await caseta().press('Escape');
    await p.getByTestId('oprit').waitFor();
    await asteaptaSfarsitul();
    await p.waitForFunction(
      () =>
        [...document.querySelectorAll('[data-test="mesaj"]')].filter((m) =>
          m.textContent.includes('Încep un răspuns lung…'),
        ).length === 2,
    );

    // The core stored what was shown, as the conversation's answers.
    const c = (await web.apel('Conversatii')).find((x) => x.titlu === 'un raspuns lent, te rog');
    const raspunsuri = (await web.apel('Mesaje', [c.id])).filter((m) => m.rol === 'assistant');
    assert.deepEqual(
      raspunsuri.map((m) => m.text),
      ['Încep un răspuns lung…', 'Încep un răspuns lung…'],
    );
    await captura(p, 'oprit');
  });

  test('o cerere de aprobare încă în așteptare se arată din nou după reîncărcarea paginii', async () => {
    await conversatieNoua();
    await alegeSegment('Acces', 'Citire & scriere');
    const dosar = path.join(lucru, 'reincarcat');
    fs.mkdirSync(dosar);
    await trimite(`scrie ${dosar}/e.txt x`, { asteaptaSfarsit: false });
    await dialog().waitFor();
    // The token left the address at the first load; a reload finds it in the tab's storage.
    assert.ok(!p.url().includes('token'), `adresa vizibilă fără token: ${p.url()}`);
    await p.reload();
    await dialog().waitFor();
    assert.ok((await dialog().innerText()).includes(`${dosar}/e.txt`));
    await dialog().getByRole('button', { name: 'Respinge' }).click();
    await dialog().waitFor({ state: 'detached' });
    assert.equal(fs.existsSync(path.join(dosar, 'e.txt')), false);
  });

  test('căutare și ștergere în listă', async () => {
    const titluri = ['Raport lunar vânzări', 'Script backup', 'Note ședință'];
    for (const t of titluri) {
      const c = await web.apel('ConversatieNoua');
      await web.apel('SchimbaConversatie', [c.id, t, '', '', '']);
    }
    await p.reload();
    await p.getByTestId('rand-conversatie').filter({ hasText: 'Note ședință' }).waitFor();
    // The most recently touched comes first and is chosen on opening.
    await p
      .getByTestId('titlu-conversatie')
      .filter({ hasText: /^Note ședință$/ })
      .waitFor();
    await p.getByRole('heading', { name: 'Astăzi' }).waitFor();

    const cautare = p.getByRole('searchbox', { name: 'Caută în conversații' });
    await cautare.fill('RAPORT LUNAR');
    assert.deepEqual(await p.getByTestId('rand-conversatie').locator('.titlu').allInnerTexts(), [
      'Raport lunar vânzări',
    ]);
    await cautare.fill('nu există așa ceva');
    await p.getByText('Nicio conversație încă.').waitFor();
    await cautare.fill('');

    const total = await p.getByTestId('rand-conversatie').count();
    const rand = p.getByTestId('rand-conversatie').filter({ hasText: 'Note ședință' });
    await rand.hover();
    await rand.getByRole('button', { name: /Șterge/ }).click();
    await rand.waitFor({ state: 'detached' });
    assert.equal(await p.getByTestId('rand-conversatie').count(), total - 1);
    // The deleted one was shown: the first of the list takes its place.
    await p
      .getByTestId('titlu-conversatie')
      .filter({ hasText: /^Script backup$/ })
      .waitFor();
    const ramase = (await web.apel('Conversatii')).map((c) => c.titlu);
    assert.ok(!ramase.includes('Note ședință'));
    assert.equal(ramase.length, total - 1);
  });
});
