// Runs the page's end-to-end tests one file at a time (each starts its own programs and browser).
//   node e2e/ruleaza.mjs [build-dir]      (default: ../build; also VELKORA_BUILD)
// VELKORA_WEB and VELKORA_MODEL_FALS may name the two programs exactly.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const aici = path.dirname(fileURLToPath(import.meta.url));
const build = path.resolve(process.argv[2] || process.env.VELKORA_BUILD || path.join(aici, '..', '..', 'build'));
const programe = {
  'velkora-web': process.env.VELKORA_WEB || path.join(build, 'velkora-web'),
  'velkora-model-fals': process.env.VELKORA_MODEL_FALS || path.join(build, 'velkora-model-fals'),
};
for (const p of Object.values(programe)) {
  if (!fs.existsSync(p)) {
    console.error(`e2e: lipsește ${p}`);
    process.exit(1);
  }
}
if (!fs.existsSync('/usr/bin/chromium')) {
  console.error('e2e: lipsește /usr/bin/chromium; sar peste teste');
  process.exit(77);
}
const fisiere = fs
  .readdirSync(aici)
  .filter((f) => f.endsWith('.e2e.mjs'))
  .sort()
  .map((f) => path.join(aici, f));
let stare = 0;
for (const f of fisiere) {
  console.log(`== ${path.basename(f)}`);
  const r = spawnSync(process.execPath, ['--test', '--test-reporter=spec', f], {
    stdio: 'inherit',
    env: {
      ...process.env,
      VELKORA_BUILD: build,
      VELKORA_WEB: programe['velkora-web'],
      VELKORA_MODEL_FALS: programe['velkora-model-fals'],
    },
  });
  if (r.status !== 0) stare = 1;
}
console.log(`e2e: capturi în ${path.join(build, 'artefacte', 'pagina')}`);
process.exit(stare);
