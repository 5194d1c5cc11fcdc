// The world of an end-to-end test: the real velkora-web with an isolated home folder, the fake
// model server program, and Debian's chromium driven by playwright-core. Everything listens on
// 127.0.0.1 and every process started here is ended by its own id.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const { chromium, selectors } = require('playwright-core');
selectors.setTestIdAttribute('data-test');

export const RADACINA = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const BUILD = path.resolve(process.env.VELKORA_BUILD || path.join(RADACINA, 'build'));
export const ARTEFACTE = path.join(BUILD, 'artefacte', 'pagina');

/** Generous: the machine may be shared and slow. */
export const ASTEPTARE = 60_000;

// The build's programs; VELKORA_WEB and VELKORA_MODEL_FALS name them exactly when given.
const PROGRAME = { 'velkora-web': process.env.VELKORA_WEB, 'velkora-model-fals': process.env.VELKORA_MODEL_FALS };

export function program(nume) {
  const p = PROGRAME[nume] || path.join(BUILD, nume);
  if (!fs.existsSync(p)) throw new Error(`lipsește ${p}: construiți ținta ${nume}`);
  return p;
}

export function dosarTemporar(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

/** Starts a program and waits for the first line it prints, which carries its address. */
function pornesteCuAdresa(cale, args, env) {
  const p = spawn(cale, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  p.stderr.on('data', (b) => (stderr += b));
  const iesire = new Promise((r) => p.once('exit', (cod, semnal) => r({ cod, semnal })));
  const adresa = new Promise((gata, esec) => {
    const rl = readline.createInterface({ input: p.stdout });
    rl.once('line', (l) => gata(l.trim()));
    p.once('exit', (cod) => esec(new Error(`${path.basename(cale)} a ieșit (${cod}) înainte de adresă: ${stderr}`)));
  });
  return { proces: p, adresa, iesire, stderr: () => stderr };
}

async function opreste(p, iesire) {
  if (p.exitCode !== null || p.signalCode !== null) return iesire;
  p.kill('SIGTERM');
  const t = setTimeout(() => p.kill('SIGKILL'), 20_000);
  const r = await iesire;
  clearTimeout(t);
  return r;
}

/**
 * The end of a suite: closes the browser, stops velkora-web and the model server, removes the
 * working folder, then checks that it all ended clean: no request left the machine, no error in
 * the page, and velkora-web stopped with status 0 on SIGTERM.
 */
export async function incheie({ br, web, model, lucru }) {
  await br?.inchide();
  const r = await web?.opreste();
  await model?.opreste();
  if (lucru) fs.rmSync(lucru, { recursive: true, force: true });
  assert.deepEqual(br?.straine ?? [], [], 'cereri în afara mașinii');
  assert.deepEqual(br?.eroriPagina ?? [], [], 'erori în pagină');
  assert.equal(r?.cod, 0, 'velkora-web se oprește curat la SIGTERM');
}

/** The fake model server; `port` asks for a given port (0: any free one). */
export async function pornesteModel(port = 0) {
  const m = pornesteCuAdresa(program('velkora-model-fals'), port ? ['--port', String(port)] : [], process.env);
  const adresa = await m.adresa;
  return { adresa, opreste: () => opreste(m.proces, m.iesire) };
}

/**
 * velkora-web with its own home folder; the settings point at `server` through the app's own
 * operation before any page opens.
 */
export async function pornesteWeb({ server, model = 'model-fals' } = {}) {
  const acasa = dosarTemporar('velkora-e2e-acasa-');
  const env = { ...process.env, HOME: acasa, XDG_CONFIG_HOME: path.join(acasa, '.config') };
  const w = pornesteCuAdresa(program('velkora-web'), [], env);
  const url = await w.adresa;
  const token = new URL(url).searchParams.get('token');
  const baza = new URL('/', url).toString();
  const apel = async (op, args = []) => {
    const r = await fetch(new URL('api/' + op, baza), {
      method: 'POST',
      headers: { Authorization: 'Bearer ' + token, 'Content-Type': 'application/json' },
      body: JSON.stringify(args),
    });
    const corp = await r.text();
    if (!r.ok) throw new Error(`${op}: ${r.status} ${corp}`);
    return corp ? JSON.parse(corp) : null;
  };
  if (server !== undefined) await apel('SalveazaSetari', [{ server, model }]);
  return {
    url,
    acasa,
    apel,
    async opreste() {
      const r = await opreste(w.proces, w.iesire);
      fs.rmSync(acasa, { recursive: true, force: true });
      return r;
    },
  };
}

export async function deschideChromium() {
  const profil = dosarTemporar('velkora-e2e-chromium-');
  const ctx = await chromium.launchPersistentContext(profil, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1380, height: 880 },
    locale: 'ro-RO',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  ctx.setDefaultTimeout(ASTEPTARE);
  ctx.setDefaultNavigationTimeout(ASTEPTARE);
  // Nothing leaves the machine: any request that is not for 127.0.0.1 fails the test loudly.
  const straine = [];
  await ctx.route(
    (u) => !['127.0.0.1', 'localhost', '[::1]'].includes(u.hostname) && u.protocol !== 'data:',
    (r) => {
      straine.push(r.request().url());
      return r.abort();
    },
  );
  const pagina = ctx.pages()[0] ?? (await ctx.newPage());
  const dialoguri = [];
  pagina.on('dialog', (d) => {
    dialoguri.push(d.message());
    void d.dismiss();
  });
  const eroriPagina = [];
  pagina.on('pageerror', (e) => eroriPagina.push(String(e)));
  return {
    ctx,
    pagina,
    dialoguri,
    eroriPagina,
    straine,
    async inchide() {
      await ctx.close();
      fs.rmSync(profil, { recursive: true, force: true });
    },
  };
}

export async function captura(pagina, nume) {
  fs.mkdirSync(ARTEFACTE, { recursive: true });
  await pagina.screenshot({ path: path.join(ARTEFACTE, nume + '.png') });
}

/**
 * Records, from page start, every state the live answer and the approval window go through,
 * so a test can check what was on screen without racing the stream.
 */
export const INREGISTRATOR = () => {
  const w = window;
  w.__vazute = { viu: [], aprobari: 0 };
  const noteaza = () => {
    const viu = document.querySelector('[data-test="raspuns-viu"]');
    if (viu) {
      const t = viu.innerText;
      const a = w.__vazute.viu;
      if (a[a.length - 1] !== t) a.push(t);
    }
    if (document.querySelector('[data-test="aprobare"]')) {
      if (!w.__vazute.deschisa) w.__vazute.aprobari++;
      w.__vazute.deschisa = true;
    } else w.__vazute.deschisa = false;
  };
  new MutationObserver(noteaza).observe(document, {
    subtree: true,
    childList: true,
    characterData: true,
    attributes: true,
  });
};
