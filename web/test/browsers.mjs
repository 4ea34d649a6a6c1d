// The browsers of the browser tests and benchmarks, headless, each with a
// fresh profile and nothing fetched from the network: Chromium (the
// installed one, QUORVEL4_CHROMIUM or chromium on the PATH, through the
// DevTools protocol) and Firefox ESR (QUORVEL4_FIREFOX or firefox-esr,
// through WebDriver BiDi). `--browser chromium|firefox` chooses; Chromium
// when it is not given.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before } from 'node:test';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

export function option(name, fallback) {
    const i = process.argv.indexOf(`--${name}`);
    return i >= 0 ? process.argv[i + 1] : fallback;
}

export const engine = option('browser', 'chromium');
if (engine !== 'chromium' && engine !== 'firefox')
    throw new Error(`--browser ${engine}: chromium or firefox`);
export const isFirefox = engine === 'firefox';

// env: the browser's environment (the tests' own by default).
export async function launch({ env = process.env } = {}) {
    const profile = mkdtempSync(join(tmpdir(), `quorvel4-${engine}-`));
    let browser;
    if (isFirefox) {
        browser = await puppeteer.launch({
            browser: 'firefox', executablePath: process.env.QUORVEL4_FIREFOX || 'firefox-esr', headless: true,
            userDataDir: profile, protocolTimeout: 60000, env,
            extraPrefsFirefox: {
                'intl.accept_languages': 'en-US', 'intl.locale.requested': 'en-US',
                'browser.shell.checkDefaultBrowser': false, 'app.update.enabled': false,
                'datareporting.policy.dataSubmissionEnabled': false, 'network.dns.disableIPv6': true,
            },
        });
    } else {
        const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                      '--disable-background-networking', '--disable-component-update', '--disable-sync',
                      '--lang=en-US', `--user-data-dir=${profile}`];
        // Chromium refuses to run as root with its sandbox.
        if (process.getuid && process.getuid() === 0)
            args.push('--no-sandbox');
        browser = await puppeteer.launch({
            executablePath: process.env.QUORVEL4_CHROMIUM || 'chromium', headless: true, args,
            userDataDir: profile, protocolTimeout: 60000, env,
        });
    }
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        rmSync(profile, { recursive: true, force: true });
    };
    return browser;
}

// A page of the file at the given client size and device pixel ratio, with
// the program started (not waited for with started: false, a host page that
// embeds the page); anything the page reports as an error fails.
export async function openPage(browser, file, { width = 1000, height = 600, ratio = 1, query = '', language = '',
                                                 touch = false, mobile = false, url = '', started = true } = {}) {
    const page = await browser.newPage();
    if (language) // the browser's language, as the page reads it
        await page.evaluateOnNewDocument((l) => Object.defineProperty(navigator, 'language', { get: () => l }), language);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.setViewport({ width, height, deviceScaleFactor: ratio, hasTouch: touch, isMobile: mobile });
    await page.goto(url || pathToFileURL(resolve(file)).href + query);
    if (started)
        await page.waitForFunction(() => window.quorvel4 && window.quorvel4.started, { timeout: 10000 });
    page.errors = errors;
    return page;
}

// One browser for a test file, launched before its tests and closed after
// them: the function returned opens a page of the file in it (openPage's
// options), and every page it opened must have reported no error by then.
// launchOptions: launch's.
export function testBrowser(file, launchOptions = {}) {
    let browser;
    const pages = [];
    before(async () => { browser = await launch(launchOptions); });
    after(async () => {
        const errors = pages.flatMap((p) => p.errors);
        await browser?.close();
        assert.deepEqual(errors, [], 'the pages reported errors');
    });
    return async (options) => {
        const page = await openPage(browser, file, options);
        pages.push(page);
        return page;
    };
}

// The client area's pixels, a digest of each row.
export const surfaceRows = (page) => page.evaluate(() => {
    const c = document.getElementById('surface');
    const d = new Uint32Array(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.buffer);
    const out = [];
    for (let y = 0; y < c.height; ++y) {
        let h = 2166136261;
        for (let x = y * c.width; x < (y + 1) * c.width; ++x)
            h = Math.imul(h ^ d[x], 16777619) >>> 0;
        out.push(h);
    }
    return out;
});

export function webDir() {
    return option('web-dir', join(process.cwd(), 'build-web'));
}
