// The knowledge-base screen end to end: real indexing by velkora-web, followed live.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { captura, deschideChromium, dosarTemporar, pornesteModel, pornesteWeb, incheie } from './mediu.mjs';

let model, web, br, p, lucru, proiect;

before(async () => {
  model = await pornesteModel();
  web = await pornesteWeb({ server: model.adresa });
  lucru = dosarTemporar('velkora-e2e-kb-');
  proiect = path.join(lucru, 'proiect');
  fs.mkdirSync(path.join(proiect, 'src'), { recursive: true });
  // Enough text that indexing takes a moment.
  for (let i = 0; i < 300; i++) {
    const rand = `// modulul ${i}: funcția calculeazăTotal(${i}) adună valorile\n`;
    fs.writeFileSync(path.join(proiect, 'src', `modul${i}.ts`), rand.repeat(200));
  }
  fs.writeFileSync(path.join(proiect, 'README.md'), '# Proiectul Y\nDocumentație.\n');
  br = await deschideChromium();
  p = br.pagina;
  await p.addInitScript(() => {
    // Every state label a source row shows, in order, from page start.
    window.__stari = [];
    new MutationObserver(() => {
      for (const el of document.querySelectorAll('[data-test="stare-sursa"]')) {
        const t = el.textContent.trim();
        if (window.__stari[window.__stari.length - 1] !== t) window.__stari.push(t);
      }
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await p.goto(web.url);
  await p.getByRole('button', { name: 'Knowledge base' }).click();
});

after(() => incheie({ br, web, model, lucru }));

const rand = () => p.getByTestId('rand-sursa');
// The state of a source being indexed, with the counts of its run.
const PROGRES = /^Se indexează… ([\d.]+) \/ ([\d.]+) fișiere · ([\d.]+) fragmente$/;
const numar = (t) => Number(t.replaceAll('.', ''));
const stoc = () => p.getByTestId('stoc');

describe('knowledge base', () => {
  test('ecranul gol și stocul cu zero surse', async () => {
    await p
      .getByText('Nicio sursă încă. Adaugă un folder cu documentație sau cod, iar agentul va putea căuta în el.')
      .waitFor();
    assert.match(await stoc().innerText(), /Index local\s+0 fragmente\s+din 0 surse/);
  });

  test('un dialog refuzat în browser își arată mesajul în linia de eroare', async () => {
    await p.getByRole('button', { name: 'Răsfoiește folder…' }).click();
    const eroare = p.getByTestId('eroare-sursa');
    await eroare.waitFor();
    assert.ok((await eroare.innerText()).trim().length > 0);
    await p.getByRole('button', { name: 'Renunță' }).click();
    await p.getByRole('form', { name: 'Adaugă sursă' }).waitFor({ state: 'detached' });
  });

  test('adăugarea unui folder scris de mână, cu separator la sfârșit, urmărită live până la „Indexat”', async () => {
    await p.getByRole('button', { name: 'Adaugă sursă' }).click();
    const cale = p.getByRole('textbox', { name: 'Cale' });
    const indexeaza = p.getByRole('button', { name: 'Indexează' });
    await cale.fill('   ');
    assert.equal(await indexeaza.isDisabled(), true, 'dezactivat pentru o cale doar cu spații');
    await cale.fill(proiect + '/');
    await p.getByRole('textbox', { name: 'Descriere — ce găsește agentul aici' }).fill('  codul proiectului Y  ');
    await indexeaza.click();
    await p.getByRole('form', { name: 'Adaugă sursă' }).waitFor({ state: 'detached' });
    await rand().filter({ hasText: 'proiect' }).waitFor();
    // The final state arrives through "velkora:surse", without any reload by the test.
    await p.getByTestId('stare-sursa').filter({ hasText: 'Indexat' }).waitFor();
    const stari = await p.evaluate(() => window.__stari);
    console.log('stări văzute:', stari.join(' → '));
    assert.equal(stari[stari.length - 1], 'Indexat');
    for (const s of stari) {
      assert.ok(['În așteptare', 'Se indexează…', 'Indexat'].includes(s) || PROGRES.test(s), `stare neașteptată ${s}`);
    }

    const [sursa] = await web.apel('Surse');
    assert.deepEqual(
      { nume: sursa.nume, tip: sursa.tip, cale: sursa.cale, colectie: sursa.colectie, descriere: sursa.descriere },
      {
        nume: 'proiect',
        tip: 'folder',
        cale: proiect + '/',
        colectie: 'Toate sursele',
        descriere: 'codul proiectului Y',
      },
    );
    assert.ok(sursa.fragmente > 0);
    const text = await rand().innerText();
    assert.ok(text.includes('codul proiectului Y'));
    assert.ok(text.includes(`${sursa.fragmente} fragmente`));
    const grupat = new Intl.NumberFormat('ro-RO').format(sursa.fragmente);
    assert.match(await stoc().innerText(), new RegExp(`${grupat.replace('.', '\\.')} fragmente\\s+din 1 sursă`));
    await captura(p, 'cunostinte');
  });

  test('editarea descrierii cu Enter, apoi golirea ei', async () => {
    await rand().getByRole('button', { name: 'codul proiectului Y' }).click();
    const camp = p.getByRole('textbox', { name: /Descrierea sursei/ });
    await camp.fill('  documentația și codul  ');
    await camp.press('Enter');
    await rand().getByRole('button', { name: 'documentația și codul' }).waitFor();
    assert.equal((await web.apel('Surse'))[0].descriere, 'documentația și codul');

    await rand().getByRole('button', { name: 'documentația și codul' }).click();
    await camp.fill('');
    await rand().getByRole('button', { name: 'salvează' }).click();
    await rand().getByRole('button', { name: '+ adaugă o descriere' }).waitFor();
    assert.equal((await web.apel('Surse'))[0].descriere, '');
  });

  test('căutarea după nume și cale', async () => {
    const cautare = p.getByRole('searchbox', { name: 'Caută în surse' });
    await cautare.fill(path.basename(lucru).toUpperCase());
    assert.equal(await rand().count(), 1);
    await cautare.fill('nimic de găsit');
    await p.getByText('Nicio sursă încă.', { exact: false }).waitFor();
    await cautare.fill('');
    await rand().waitFor();
  });

  test('comutarea, reindexarea și ștergerea unei surse', async () => {
    await rand().getByRole('button', { name: 'activă' }).click();
    const comutator = rand().getByRole('button', { name: 'inactivă' });
    await comutator.waitFor();
    assert.equal(await comutator.getAttribute('title'), 'Activează');
    assert.equal(await rand().evaluate((e) => getComputedStyle(e).opacity), '0.5');
    assert.equal((await web.apel('Surse'))[0].activa, false);

    const marcaj = (await web.apel('Surse'))[0].indexata;
    await rand().getByRole('button', { name: 'Reindexează proiect' }).click();
    // Wait on the core for the new indexing time, then for the page to show "Indexat" again.
    await p.waitForFunction(
      async ([u, m]) => {
        const r = await fetch(new URL('api/Surse', u), {
          method: 'POST',
          headers: { Authorization: 'Bearer ' + new URL(u).searchParams.get('token') },
          body: '[]',
        });
        const [s] = await r.json();
        return s && s.indexata !== m && s.stare === 'indexat';
      },
      [web.url, marcaj],
      { polling: 200 },
    );
    await p.getByTestId('stare-sursa').filter({ hasText: 'Indexat' }).waitFor();

    await rand().getByRole('button', { name: 'Șterge proiect' }).click();
    await rand().waitFor({ state: 'detached' });
    await p.getByText('Nicio sursă încă.', { exact: false }).waitFor();
    assert.deepEqual(await web.apel('Surse'), []);
    assert.match(await stoc().innerText(), /0 fragmente\s+din 0 surse/);
  });

  test('la întoarcerea pe ecran căutarea e goală', async () => {
    await p.getByRole('searchbox', { name: 'Caută în surse' }).fill('ceva');
    await p.getByRole('button', { name: 'Setări' }).click();
    await p.getByRole('button', { name: 'Knowledge base' }).click();
    assert.equal(await p.getByRole('searchbox', { name: 'Caută în surse' }).inputValue(), '');
  });

  test('un folder de 2.000 de fișiere își arată progresul în rând, cu bara sub el, până la „Indexat”', async () => {
    const mare = path.join(lucru, 'mare');
    for (let i = 0; i < 2000; i++) {
      const d = path.join(mare, `d${i % 20}`);
      fs.mkdirSync(d, { recursive: true });
      const linie = `export const valoare${i} = "text de indexat pentru fișierul ${i}";\n`;
      fs.writeFileSync(path.join(d, `f${i}.ts`), linie.repeat(120));
    }
    await p.evaluate(() => {
      window.__stari = [];
      window.__bare = [];
      // The width of the progress bar each time the row's state changes.
      new MutationObserver(() => {
        const b = document.querySelector('[data-test="stare-sursa"] [role="progressbar"] > *');
        if (b) window.__bare.push(b.style.width);
      }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
    });
    await p.getByRole('button', { name: 'Adaugă sursă' }).click();
    await p.getByRole('textbox', { name: 'Cale' }).fill(mare);
    await p.getByRole('button', { name: 'Indexează' }).click();
    await rand().filter({ hasText: 'mare' }).waitFor();
    await p.getByTestId('stare-sursa').filter({ hasText: 'Indexat' }).waitFor({ timeout: 120_000 });

    const stari = await p.evaluate(() => window.__stari);
    const progres = stari.filter((s) => PROGRES.test(s)).map((s) => s.match(PROGRES).slice(1).map(numar));
    console.log(`${progres.length} stări de progres, prima ${stari.find((s) => PROGRES.test(s))}`);
    assert.ok(progres.length > 0, `niciun progres văzut: ${stari.join(' → ')}`);
    for (const [i, [gata, total, fragmente]] of progres.entries()) {
      assert.equal(total, 2000);
      assert.ok(gata <= total);
      if (i > 0) {
        assert.ok(gata >= progres[i - 1][0], 'fișierele gata nu scad');
        assert.ok(fragmente >= progres[i - 1][2], 'fragmentele nu scad');
      }
    }
    assert.equal(stari[stari.length - 1], 'Indexat');
    const bare = await p.evaluate(() => window.__bare);
    assert.ok(bare.length > 0 && bare.every((w) => /^\d+(\.\d+)?%$/.test(w)), `bare: ${bare.slice(0, 5)}`);
    const [sursa] = (await web.apel('Surse')).filter((s) => s.nume === 'mare');
    assert.equal(sursa.detalii, '2000 fișiere');
    assert.ok(sursa.fragmente >= 2000);
    assert.match(await rand().innerText(), new RegExp(`${sursa.fragmente} fragmente`));
  });
});
