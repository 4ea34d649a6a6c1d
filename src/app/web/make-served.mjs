// node make-served.mjs PAGE ICON VERSION OUT_DIR RSVG_CONVERT
// The page as it is served from a web server, a few files of one origin
// that the browser installs as an application and keeps for offline use:
// the page (the single page with a link to its manifest), the web app
// manifest, the service worker and the icon, as SVG and as PNG images of
// 192 and 512 pixels and a maskable one (drawn by rsvg-convert).
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [page, icon, version, out, rsvgConvert] = process.argv.slice(2);
if (!rsvgConvert)
    throw new Error('usage: node make-served.mjs PAGE ICON VERSION OUT_DIR RSVG_CONVERT');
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
const svg = readFileSync(icon, 'utf8');
write('quorvel4.svg', svg);

// The PNG icons. The maskable one fills its square with the theme colour and
// keeps the icon within the middle circle of 80 % that every mask leaves.
const inner = /<svg[^>]*>([\s\S]*)<\/svg>/.exec(svg);
const viewBox = /viewBox="0 0 64 64"/.test(svg);
if (!inner || !viewBox)
    throw new Error(`${icon}: an <svg> with viewBox="0 0 64 64" expected`);
const scale = 0.56, offset = (64 - 64 * scale) / 2;
const maskable = `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <rect width="64" height="64" fill="#b4b4b4"/>
  <g transform="translate(${offset} ${offset}) scale(${scale})">${inner[1]}</g>
</svg>
`;
function png(name, source, size) {
    const from = join(out, `${name}.svg.part`);
    writeFileSync(from, source);
    const r = spawnSync(rsvgConvert, ['-w', String(size), '-h', String(size), '-f', 'png', '-o', join(out, name + '.part'), from],
                        { encoding: 'utf8' });
    rmSync(from, { force: true });
    if (r.status !== 0)
        throw new Error(`${rsvgConvert}: ${r.error ? r.error.message : r.stderr}`);
    renameSync(join(out, name + '.part'), join(out, name));
}
png('quorvel4-192.png', svg, 192);
png('quorvel4-512.png', svg, 512);
png('quorvel4-maskable-512.png', maskable, 512);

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
    icons: [
        { src: 'quorvel4.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' },
        { src: 'quorvel4-192.png', sizes: '192x192', type: 'image/png', purpose: 'any' },
        { src: 'quorvel4-512.png', sizes: '512x512', type: 'image/png', purpose: 'any' },
        { src: 'quorvel4-maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
    ],
}, null, 2) + '\n');

// The service worker keeps the files of this version for offline use.
//  - It fills its cache from the server, never from the browser's HTTP
//    cache: a static server that sends Last-Modified without Cache-Control
//    lets the browser take a copy of the old version for fresh, which the
//    new cache would keep for good.
//  - The page itself comes from the server whenever it answers (asked to
//    confirm its copy, so an unchanged page costs a short answer), so a new
//    version reaches the student at the next visit, also when only the page
//    was replaced; its answer is kept as the offline copy. With the network
//    gone the kept copy answers. The other files answer from the cache first.
//  - Every served folder of an origin has a worker of its own (its scope):
//    the cache names carry the scope, and a worker deletes only its own
//    folder's older caches (also those named before the names carried the
//    scope, which hold this folder's page).
const files = ['./quorvel4.html', './manifest.webmanifest', './quorvel4.svg',
               './quorvel4-192.png', './quorvel4-512.png', './quorvel4-maskable-512.png'];
write('sw.js', `// Quorvel4 ${version}: the page's files for offline use.
'use strict';
const Version = ${JSON.stringify(`${version}-${Date.now().toString(36)}`)};
const Files = ${JSON.stringify(files)};
const Scope = self.registration.scope;
const Prefix = 'quorvel4 ' + Scope + ' ';
const Cache = Prefix + Version;
const PageUrl = new URL('quorvel4.html', Scope).href;
self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(Cache)
        .then((c) => c.addAll(Files.map((f) => new Request(f, { cache: 'reload' }))))
        .then(() => self.skipWaiting()));
});
// This folder's caches other than the current one.
function older(keys) {
    return Promise.all(keys.map((k) => {
        if (k === Cache)
            return null;
        if (k.startsWith(Prefix))
            return k;
        if (!k.startsWith('quorvel4-'))
            return null;
        return caches.open(k).then((c) => c.match(PageUrl)).then((hit) => (hit ? k : null));
    })).then((list) => list.filter((k) => k !== null));
}
self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys().then(older)
        .then((keys) => Promise.all(keys.map((k) => caches.delete(k))))
        .then(() => self.clients.claim()));
});
const kept = (request) => caches.open(Cache).then((c) => c.match(request, { ignoreSearch: true }));
self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET')
        return;
    if (request.mode === 'navigate') {
        event.respondWith(fetch(request.url, { cache: 'no-cache' }).then((response) => {
            const url = new URL(request.url);
            url.search = '';
            if (response.ok && url.href === PageUrl) {
                const copy = response.clone();
                event.waitUntil(caches.open(Cache).then((c) => c.put(PageUrl, copy)));
            }
            return response;
        }, () => kept(request).then((hit) => hit || Response.error())));
        return;
    }
    event.respondWith(kept(request).then((hit) => hit || fetch(request)));
});
`);
