// Streaming into the page: a 100 KB answer arrives at 1000 pieces per second over the web
// transport, and the built page renders it in headless chromium. Reports the longest main-thread
// task and the time until the last piece is on screen, beside the same text arriving in one go.
// A small stand-in core in this script serves the page and the events, so only the page is timed.
//
//   node bench/bench_pagina.mjs [build-dir]
//   VELKORA_BUCATA=<bytes per piece, default 25>  VELKORA_RITM=<pieces per second, default 1000>
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const radacina = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const dist = path.join(radacina, 'frontend', 'dist');
const require = createRequire(path.join(radacina, 'frontend', 'package.json'));
const { chromium } = require('playwright-core');

if (!fs.existsSync(path.join(dist, 'index.html'))) {
  console.error('bench_pagina: lipsește frontend/dist; rulați `npm run build` în frontend/');
  process.exit(1);
}

const TOTAL = 100 * 1024;
const BUCATA = Number(process.env.VELKORA_BUCATA || 25);
const RITM = Number(process.env.VELKORA_RITM || 1000);
const TOKEN = 'bench';
const CONV = {
  id: 'c0000000-0000-4000-8000-000000000001',
  titlu: 'Bench',
  model: 'm',
  mod: 'aprobare',
  acces: 'citire',
  gandire: true,
  creata: new Date().toISOString(),
  atinsa: new Date().toISOString(),
  nr_mesaje: 0,
};

// Text with line breaks and Romanian letters, ending in a marker the page can be watched for.
function textRaspuns() {
  const rand = 'Fișierul de configurare își are rădăcina în /etc/velkora; ține minte și <b>asta</b>.\n';
  let t = '';
  while (t.length < TOTAL - 16) t += rand;
  return t.slice(0, TOTAL - 16) + '\nSFÂRȘIT-MARCAJ';
}

const TIPURI = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' };

function pornesteNucleu(mod) {
  const clienti = new Set();
  const emite = (nume, data) => {
    const linie = `event: ${nume}\ndata: ${JSON.stringify(data)}\n\n`;
    for (const c of clienti) c.write(linie);
  };
  const text = textRaspuns();
  const stare = { inceput: 0, sfarsit: 0 };
  function transmite() {
    stare.inceput = performance.now();
    if (mod === 'odata') {
      emite('velkora:' + CONV.id, { tip: 'text', text });
      stare.sfarsit = performance.now();
      return;
    }
    const bucati = [];
    for (let i = 0; i < text.length; i += BUCATA) bucati.push(text.slice(i, i + BUCATA));
    let trimise = 0;
    const t0 = performance.now();
    const pas = () => {
      // Catch up to the rate: as many pieces as the elapsed time allows, each its own event.
      const datorate = Math.min(bucati.length, Math.floor(((performance.now() - t0) * RITM) / 1000) + 1);
      while (trimise < datorate) emite('velkora:' + CONV.id, { tip: 'text', text: bucati[trimise++] });
      if (trimise < bucati.length) setTimeout(pas, 2);
      else stare.sfarsit = performance.now();
    };
    pas();
  }
  const operatii = {
    StareaCurenta: () => ({ stare: 'conectat', nume_afisat: 'Velkora-Beta2.4', mesaj: '', modele: ['m'], server: 'http://127.0.0.1:1', model: 'm', fragmente: 0 }),
    Conversatii: () => [CONV],
    Mesaje: () => [],
    Aprobari: () => [],
    Trimite: () => {
      setTimeout(transmite, 50);
      return null;
    },
  };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/api/evenimente') {
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-cache' });
      res.write(': deschis\n\n');
      clienti.add(res);
      req.on('close', () => clienti.delete(res));
      return;
    }
    if (url.pathname.startsWith('/api/')) {
      const op = url.pathname.slice(5);
      req.resume();
      req.on('end', () => {
        const f = operatii[op];
        res.writeHead(f ? 200 : 404, { 'Content-Type': 'application/json' });
        res.end(f ? JSON.stringify(f()) : '{"eroare":"necunoscut"}');
      });
      return;
    }
    const fisier = path.join(dist, url.pathname === '/' ? 'index.html' : path.normalize(url.pathname));
    if (!fisier.startsWith(dist) || !fs.existsSync(fisier)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TIPURI[path.extname(fisier)] ?? 'application/octet-stream' });
    fs.createReadStream(fisier).pipe(res);
  });
  return new Promise((r) =>
    server.listen(0, '127.0.0.1', () => r({ server, stare, port: server.address().port, clienti, emite })),
  );
}

async function masoara(mod) {
  const nucleu = await pornesteNucleu(mod);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velkora-bench-'));
  const ctx = await chromium.launchPersistentContext(dir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1380, height: 880 },
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = ctx.pages()[0] ?? (await ctx.newPage());
    await page.addInitScript(() => {
      const w = window;
      w.__sarcini = [];
      new PerformanceObserver((l) => {
        for (const e of l.getEntries()) w.__sarcini.push(e.duration);
      }).observe({ type: 'longtask', buffered: true });
      // The longest gap between frames catches pauses shorter than a reported long task.
      w.__cadru = { ultim: 0, max: 0, activ: false };
      const bucla = (t) => {
        if (w.__cadru.activ && w.__cadru.ultim) w.__cadru.max = Math.max(w.__cadru.max, t - w.__cadru.ultim);
        w.__cadru.ultim = t;
        requestAnimationFrame(bucla);
      };
      requestAnimationFrame(bucla);
    });
    await page.goto(`http://127.0.0.1:${nucleu.port}/?token=${TOKEN}`);
    await page.getByRole('textbox', { name: 'Mesaj' }).waitFor();
    await page.getByRole('textbox', { name: 'Mesaj' }).fill('pornește');
    await page.evaluate(() => {
      window.__sarcini = [];
      window.__cadru.activ = true;
      window.__cadru.max = 0;
      window.__start = performance.now();
    });
    // A trace of the renderer's main thread gives each task's wall time and the CPU time it
    // really used: on a loaded machine the two differ widely.
    const cdp = await ctx.newCDPSession(page);
    const urme = [];
    cdp.on('Tracing.dataCollected', (d) => urme.push(...d.value));
    const urmaGata = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
    await cdp.send('Tracing.start', { categories: 'devtools.timeline,disabled-by-default-devtools.timeline', transferMode: 'ReportEvents' });
    const buton = page.getByRole('button', { name: 'Trimite' });
    await buton.waitFor();
    await buton.click();
    const pePagina = await page.evaluate(
      () =>
        new Promise((gata) => {
          const verifica = () => {
            const el = document.querySelector('[data-test="text-viu"]');
            if (el && el.textContent.includes('SFÂRȘIT-MARCAJ')) {
              // The text is in the document; the next frame puts it on screen.
              requestAnimationFrame(() => gata(performance.now() - window.__start));
            } else requestAnimationFrame(verifica);
          };
          verifica();
        }),
    );
    await new Promise((r) => setTimeout(r, 300));
    await cdp.send('Tracing.end');
    await urmaGata;
    const principal = new Set(
      urme
        .filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
        .map((e) => e.pid + ':' + e.tid),
    );
    const taskuri = urme.filter((e) => e.ph === 'X' && e.name === 'RunTask' && principal.has(e.pid + ':' + e.tid));
    const { sarcini, cadru } = await page.evaluate(() => ({ sarcini: window.__sarcini, cadru: window.__cadru.max }));
    return {
      maxCpu: Math.max(0, ...taskuri.map((e) => (e.tdur ?? 0) / 1000)),
      pePagina,
      flux: nucleu.stare.sfarsit - nucleu.stare.inceput,
      maxSarcina: sarcini.length ? Math.max(...sarcini) : 0,
      nrSarcini: sarcini.length,
      maxCadru: cadru,
    };
  } finally {
    await ctx.close();
    for (const c of nucleu.clienti) c.end();
    nucleu.server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const fmt = (x) => x.toFixed(1).padStart(8);
const flux = await masoara('flux');
const odata = await masoara('odata');
console.log(`bench_pagina: ${TOTAL} B, ${Math.ceil(TOTAL / BUCATA)} bucăți de ${BUCATA} B la ${RITM}/s`);
console.log(`  încărcarea mașinii (1 min): ${os.loadavg()[0].toFixed(1)} pe ${os.cpus().length} nuclee`);
console.log('                      pe ecran(ms)  trimis(ms)  sarcina max(ms)  sarcina max CPU(ms)  sarcini>50ms  pauza cadre max(ms)');
for (const [nume, r] of [['flux 1000/s', flux], ['tot odată', odata]]) {
  console.log(
    `  ${nume.padEnd(18)}${fmt(r.pePagina)}    ${fmt(r.flux)}    ${fmt(r.maxSarcina)}         ${fmt(r.maxCpu)}          ${String(r.nrSarcini).padStart(4)}        ${fmt(r.maxCadru)}`,
  );
}
console.log(`  întârziere după ultima bucată: ${(flux.pePagina - flux.flux).toFixed(1)} ms`);
// Both rows: a burst (the whole answer at once, as a replay after a reconnect delivers it) is
// drawn in slices too.
console.log(`  ținta (nicio sarcină peste 50 ms, CPU, în ambele rânduri): ${Math.max(flux.maxCpu, odata.maxCpu) <= 50 ? 'atinsă' : 'ratată'}`);
