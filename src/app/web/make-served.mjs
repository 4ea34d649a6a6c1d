// node make-served.mjs PAGE ICON VERSION OUT_DIR
// The page as it is served from a web server, a few files of one origin
// that the browser installs as an application and keeps for offline use:
// the page (the single page with a link to its manifest), the web app
// manifest, the service worker and the icon.
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [page, icon, version, out] = process.argv.slice(2);
mkdirSync(out, { recursive: true });
const write = (name, data) => {
    writeFileSync(join(out, name + '.part'), data);
    renameSync(join(out, name + '.part'), join(out, name));
};

const html = readFileSync(page, 'utf8');
const head = '<meta name="generator"';
if (!html.includes(head))
    throw new Error(`${page}: no ${head}`);
write('quorvel4.html', html.replace(head, '<link rel="manifest" href="manifest.webmanifest">\n' +
                                          '<meta name="theme-color" content="#b4b4b4">\n' + head));
write('quorvel4.svg', readFileSync(icon));
write('manifest.webmanifest', JSON.stringify({
    name: 'Quorvel4',
    short_name: 'Quorvel4',
    description: 'Teaching control engineering: the step response and frequency responses of a mass, a spring and a damper under a cascaded controller',
    id: './quorvel4.html',
    start_url: './quorvel4.html',
    scope: './',
    display: 'standalone',
    background_color: '#b4b4b4',
    theme_color: '#b4b4b4',
    icons: [{ src: 'quorvel4.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' }],
}, null, 2) + '\n');
// The service worker keeps the files of this version and answers from them
// first, so the page loads with the network off after the first visit; a
// new version replaces the old files when it is installed.
const files = ['./quorvel4.html', './manifest.webmanifest', './quorvel4.svg'];
write('sw.js', `// Quorvel4 ${version}: the page's files for offline use.
'use strict';
const Cache = ${JSON.stringify(`quorvel4-${version}-${Date.now().toString(36)}`)};
const Files = ${JSON.stringify(files)};
self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(Cache).then((c) => c.addAll(Files)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((keys) => Promise.all(keys.filter((k) => k.startsWith('quorvel4-') && k !== Cache).map((k) => caches.delete(k))))
        .then(() => self.clients.claim()));
});
self.addEventListener('fetch', (event) => {
    if (event.request.method !== 'GET')
        return;
    event.respondWith(caches.open(Cache).then((c) =>
        c.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
`);
