import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';

// Relative asset paths: the same build is served from app://velkora/ in the window
// and from http://127.0.0.1:PORT/ by velkora-web.
export default defineConfig({
  base: './',
  plugins: [svelte()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    // Fonts stay files next to the page instead of being inlined as data: URLs,
    // which a strict Content-Security-Policy may refuse.
    assetsInlineLimit: 0,
    target: 'es2022',
  },
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
  },
});
