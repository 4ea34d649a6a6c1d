// The page as served from a web server (served/): a few files of one origin
// (the page, its manifest, the service worker, the icon), installable, and
// loading with the network gone after the first visit. Chromium's offline
// mode and a server that is gone; Firefox with the server gone.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { isFirefox, launch, webDir } from './browsers.mjs';

const served = resolve(join(webDir(), 'served'));
const Types = { html: 'text/html', webmanifest: 'application/manifest+json', js: 'text/javascript', svg: 'image/svg+xml' };
let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

function serve() {
    const files = new Set(readdirSync(served));
    const server = createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://x').pathname.slice(1));
        if (!files.has(name)) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': Types[name.split('.').pop()] });
        response.end(readFileSync(join(served, name)));
    });
    return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

test('the manifest names the page, its start and its icon, all of the same origin', async () => {
    const manifest = JSON.parse(readFileSync(join(served, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.name, 'Quorvel4');
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.start_url, './quorvel4.html');
    for (const icon of manifest.icons)
        assert.ok(readdirSync(served).includes(icon.src), icon.src);
    assert.match(readFileSync(join(served, 'quorvel4.html'), 'utf8'), /<link rel="manifest" href="manifest.webmanifest">/);
    // The single page has none of it.
    assert.doesNotMatch(readFileSync(join(webDir(), 'quorvel4.html'), 'utf8'), /rel="manifest"/);
});

test('installable, and after the first visit it loads with the network gone', async () => {
    const server = await serve();
    const url = `http://127.0.0.1:${server.address().port}/quorvel4.html`;
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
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
    // The network gone: the browser offline (Chromium), and the server too.
    await new Promise((r) => server.close(r));
    server.closeAllConnections?.();
    if (!isFirefox)
        await page.setOfflineMode(true);
    await page.reload();
    await page.waitForFunction(() => window.quorvel4 && window.quorvel4.started, { timeout: 10000 });
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true, 'from the service worker');
    await page.waitForFunction(() => window.quorvel4.runLoop().runs >= 1, { timeout: 5000 });
    assert.equal(await page.$eval('#Button2', (e) => e.textContent), '75.0');
    assert.deepEqual(errors, []);
    await page.close();
});
