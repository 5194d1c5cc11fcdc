import { describe, expect, it } from 'vitest';
import fs from 'node:fs';
import path from 'node:path';

// Text from the model, a tool or a stored message must never be read as markup: no component
// may use {@html} or write HTML into the document itself.
function fisiere(dir: string): string[] {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) return fisiere(p);
    return /\.(svelte|ts)$/.test(e.name) && !e.name.endsWith('.test.ts') ? [p] : [];
  });
}

describe('the page writes text, never markup', () => {
  const src = path.resolve(__dirname, '..');
  it.each(fisiere(src).map((f) => [path.relative(src, f), f]))('%s', (_, f) => {
    const text = fs.readFileSync(f, 'utf8');
    expect(text).not.toMatch(/\{@html|innerHTML|outerHTML|insertAdjacentHTML|document\.write/);
  });
});
