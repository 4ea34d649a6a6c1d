// The page as served from a web server (served/): a few files of one origin
// (the page, its manifest, the service worker, the icons), installable, and
// loading with the network gone after the first visit. Chromium's offline
// mode and a server that is gone; Firefox with the server gone. A new
// version reaches a returning student at the next visit, from a static
// server as plain ones are set up (Last-Modified, no Cache-Control), with
// files dated days back; two copies in two folders of one origin keep
// their own offline copies.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { isFirefox, launch, webDir } from './browsers.mjs';

const served = resolve(join(webDir(), 'served'));
const Types = { html: 'text/html', webmanifest: 'application/manifest+json', js: 'text/javascript', svg: 'image/svg+xml',
                png: 'image/png' };
let browser;
const servers = [];
before(async () => { browser = await launch(); });
after(async () => {
    await browser?.close();
    for (const server of servers) // also those of a test that failed
        await stop(server);
});

// A static server of the files under root, as Python's http.server or a
// default nginx answers: Last-Modified from the file's time and no
// Cache-Control, 304 to If-Modified-Since when the file is no newer.
function serve(root) {
    const server = createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        const path = join(root, name);
        let stat;
        try {
            stat = statSync(path);
        } catch (e) {
            stat = null;
        }
        if (!stat || !stat.isFile() || name.includes('..')) {
            response.writeHead(404).end();
            return;
        }
        const modified = Math.floor(stat.mtimeMs / 1000) * 1000;
        const since = Date.parse(request.headers['if-modified-since'] || '');
        if (!Number.isNaN(since) && modified <= since) {
            response.writeHead(304).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': Types[name.split('.').pop()],
                                  'Last-Modified': new Date(modified).toUTCString() });
        response.end(readFileSync(path));
    });
    servers.push(server);
    return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}
// The network gone: the server stopped, and in Chromium the page offline.
async function stop(server, page) {
    if (server.listening)
        await new Promise((r) => { server.close(r); server.closeAllConnections?.(); });
    if (page && !isFirefox)
        await page.setOfflineMode(true);
}

// Deploys the served files into dir as version n: the page marked with n,
// the service worker's version with n, the files dated days back.
const Day = 24 * 3600 * 1000;
function deploy(dir, n, daysBack, { pageOnly = false } = {}) {
    if (!pageOnly)
        cpSync(served, dir, { recursive: true });
    const html = readFileSync(join(served, 'quorvel4.html'), 'utf8')
        .replace('<meta name="generator"', `<meta name="deploy" content="${n}">\n<meta name="generator"`);
    writeFileSync(join(dir, 'quorvel4.html'), html);
    if (!pageOnly) {
        const sw = readFileSync(join(served, 'sw.js'), 'utf8');
        assert.match(sw, /^const Version = "[^"]+";$/m);
        writeFileSync(join(dir, 'sw.js'), sw.replace(/^const Version = "([^"]+)";$/m, `const Version = "$1-deploy${n}";`));
    }
    const time = new Date(Date.now() - daysBack * Day);
    for (const name of pageOnly ? ['quorvel4.html'] : readdirSync(dir))
        utimesSync(join(dir, name), time, time);
}

// A visit: the page opened at url in front (a page behind others gets no
// animation frames, which puppeteer's waits use), started, and under its
// service worker.
async function visit(page, url) {
    await page.bringToFront();
    await page.goto(url);
    await page.waitForFunction(() => window.quorvel4 && window.quorvel4.started, { timeout: 10000 });
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
    return page.evaluate(() => document.querySelector('meta[name=deploy]')?.content);
}
// The names of the caches of the origin.
const cacheNames = (page) => page.evaluate(() => caches.keys());
// The versions whose caches of the page's folder are there.
async function waitForCaches(page, folder, versions) {
    await page.waitForFunction(async (folder, versions) => {
        const scope = new URL(folder, location.href).href;
        const mine = (await caches.keys()).filter((k) => k.startsWith(`quorvel4 ${scope} `));
        return JSON.stringify(mine.map((k) => k.split('-deploy').pop()).sort()) === JSON.stringify(versions);
    }, { timeout: 10000, polling: 100 }, folder, versions);
}
function folders() {
    const root = mkdtempSync(join(tmpdir(), 'quorvel4-served-'));
    return { root, done: () => rmSync(root, { recursive: true, force: true }) };
}
async function openPage() {
    const page = await browser.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
    return page;
}

test('the manifest names the page, its start and its icons, all of the same origin', async () => {
    const manifest = JSON.parse(readFileSync(join(served, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.name, 'Quorvel4');
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.start_url, './quorvel4.html');
    for (const icon of manifest.icons)
        assert.ok(readdirSync(served).includes(icon.src), icon.src);
    assert.match(readFileSync(join(served, 'quorvel4.html'), 'utf8'), /<link rel="manifest" href="manifest.webmanifest">/);
    // The single page has none of it.
    assert.doesNotMatch(readFileSync(join(webDir(), 'quorvel4.html'), 'utf8'), /rel="manifest"/);
    // PNG icons of 192 and 512 pixels, and a maskable one, each an image of
    // the icon (not one colour) at its size as the browser decodes it.
    const pngs = manifest.icons.filter((i) => i.type === 'image/png');
    assert.deepEqual(pngs.map((i) => [i.sizes, i.purpose]),
                     [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]);
    const server = await serve(served);
    const page = await openPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/quorvel4.svg`);
    for (const icon of pngs) {
        const seen = await page.evaluate(async (src) => {
            const image = document.createElementNS('http://www.w3.org/1999/xhtml', 'img');
            image.src = src;
            await image.decode();
            const c = document.createElementNS('http://www.w3.org/1999/xhtml', 'canvas'); // in an SVG document
            c.width = image.naturalWidth;
            c.height = image.naturalHeight;
            const g = c.getContext('2d');
            g.drawImage(image, 0, 0);
            const d = g.getImageData(0, 0, c.width, c.height).data;
            const colours = new Set();
            for (let i = 0; i < d.length; i += 4 * 97)
                colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
            // The maskable one fills its square: its corner is not transparent.
            return { size: `${c.width}x${c.height}`, colours: colours.size, corner: d[3] };
        }, icon.src);
        assert.equal(seen.size, icon.sizes, icon.src);
        assert.ok(seen.colours >= 4, `${icon.src}: ${seen.colours} colours`);
        if (icon.purpose === 'maskable')
            assert.equal(seen.corner, 255, `${icon.src}: full bleed`);
    }
    await page.close();
    await stop(server);
});

test('installable, and after the first visit it loads with the network gone', async () => {
    const server = await serve(served);
    const url = `http://127.0.0.1:${server.address().port}/quorvel4.html`;
    const page = await openPage();
    await page.goto(url);
    await page.waitForFunction(() => window.quorvel4 && window.quorvel4.started, { timeout: 10000 });
    assert.equal(await page.evaluate(() => Promise.race([navigator.serviceWorker.ready.then(() => 'ready'),
        new Promise((r) => setTimeout(() => r('no service worker within 10 s'), 10000))])), 'ready');
    if (!isFirefox) {
        const cdp = await page.createCDPSession();
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, [], 'Chromium finds it installable');
        await cdp.detach();
    }
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
    await stop(server, page);
    await page.reload();
    await page.waitForFunction(() => window.quorvel4 && window.quorvel4.started, { timeout: 10000 });
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true, 'from the service worker');
    await page.waitForFunction(() => window.quorvel4.runLoop().runs >= 1, { timeout: 5000 });
    assert.equal(await page.$eval('#Button2', (e) => e.textContent), '75.0');
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('a redeploy of files dated days back reaches a returning student, online and then offline', async () => {
    const { root, done } = folders();
    deploy(root, 1, 10);
    const server = await serve(root);
    const url = `http://127.0.0.1:${server.address().port}/quorvel4.html`;
    const page = await openPage();
    assert.equal(await visit(page, url), '1');
    await waitForCaches(page, './', ['1']);
    // The next version, its files still days old: to the browser's HTTP
    // cache the page it has is fresh for a day. The worker finds the new
    // version (as it does after any visit) and keeps the new files.
    deploy(root, 2, 3);
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await waitForCaches(page, './', ['2']);
    assert.equal(await page.evaluate(async () => {
        const name = (await caches.keys()).find((k) => k.endsWith('-deploy2'));
        const kept = await (await caches.open(name)).match('quorvel4.html');
        return /<meta name="deploy" content="(\d)">/.exec(await kept.text())[1];
    }), '2', 'the new cache holds the new page');
    assert.equal(await visit(page, url), '2', 'the next visit');
    await stop(server, page);
    assert.equal(await visit(page, url), '2', 'the next visit offline');
    assert.deepEqual(page.errors, []);
    await page.close();
    done();
});

test('a page replaced on its own reaches the student at the next visit, and offline after it', async () => {
    const { root, done } = folders();
    deploy(root, 1, 10);
    const server = await serve(root);
    const url = `http://127.0.0.1:${server.address().port}/quorvel4.html`;
    const page = await openPage();
    assert.equal(await visit(page, url), '1');
    await waitForCaches(page, './', ['1']);
    deploy(root, 3, 2, { pageOnly: true });
    assert.equal(await visit(page, url), '3', 'the next visit');
    await stop(server, page);
    assert.equal(await visit(page, url), '3', 'the next visit offline');
    assert.deepEqual(page.errors, []);
    await page.close();
    done();
});

test('two copies in two folders of one origin keep their own offline copies', async () => {
    const { root, done } = folders();
    deploy(join(root, 'a'), 1, 10);
    deploy(join(root, 'b'), 2, 5);
    const server = await serve(root);
    const base = `http://127.0.0.1:${server.address().port}`;
    const a = await openPage(), b = await openPage();
    assert.equal(await visit(a, `${base}/a/quorvel4.html`), '1');
    await waitForCaches(a, './', ['1']);
    assert.equal(await visit(b, `${base}/b/quorvel4.html`), '2');
    await waitForCaches(b, './', ['2']);
    await waitForCaches(b, '../a/', ['1']);
    assert.equal((await cacheNames(a)).length, 2, 'one cache each');
    await stop(server, a);
    if (!isFirefox)
        await b.setOfflineMode(true);
    assert.equal(await visit(a, `${base}/a/quorvel4.html`), '1', 'the first folder offline');
    assert.equal(await visit(b, `${base}/b/quorvel4.html`), '2', 'the second folder offline');
    assert.deepEqual([...a.errors, ...b.errors], []);
    await a.close();
    await b.close();
    done();
});
