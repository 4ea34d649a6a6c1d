// Headless Chromium for the browser tests and benchmarks: the installed
// browser (QUORVEL4_CHROMIUM, else chromium on the PATH), a fresh profile,
// nothing fetched from the network.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

export async function launch() {
    const profile = mkdtempSync(join(tmpdir(), 'quorvel4-chromium-'));
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', '--lang=en-US', `--user-data-dir=${profile}`];
    // Chromium refuses to run as root with its sandbox.
    if (process.getuid && process.getuid() === 0)
        args.push('--no-sandbox');
    const browser = await puppeteer.launch({
        executablePath: process.env.QUORVEL4_CHROMIUM || 'chromium', headless: true, args,
        userDataDir: profile, protocolTimeout: 60000,
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        rmSync(profile, { recursive: true, force: true });
    };
    return browser;
}

// A page of the file at the given client size and device pixel ratio, with
// the program started; anything the page reports as an error fails.
export async function openPage(browser, file, { width = 1000, height = 600, ratio = 1, query = '', language = '' } = {}) {
    const page = await browser.newPage();
    if (language) // the browser's language, as the page reads it
        await page.evaluateOnNewDocument((l) => Object.defineProperty(navigator, 'language', { get: () => l }), language);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    await page.goto(pathToFileURL(resolve(file)).href + query);
    await page.waitForFunction(() => window.quorvel4 && window.quorvel4.started, { timeout: 10000 });
    page.errors = errors;
    return page;
}

export function webDir() {
    const i = process.argv.indexOf('--web-dir');
    return i >= 0 ? process.argv[i + 1] : join(process.cwd(), 'build-web');
}

export function option(name, fallback) {
    const i = process.argv.indexOf(`--${name}`);
    return i >= 0 ? process.argv[i + 1] : fallback;
}
