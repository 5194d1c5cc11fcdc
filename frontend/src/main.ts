import { mount } from 'svelte';
import '@fontsource/instrument-sans/400.css';
import '@fontsource/instrument-sans/500.css';
import '@fontsource/instrument-sans/600.css';
import './tema.css';
import App from './App.svelte';
import { creeazaApi, transportImplicit } from './lib/punte';

const api = creeazaApi(transportImplicit());
mount(App, { target: document.getElementById('app')!, props: { api } });
