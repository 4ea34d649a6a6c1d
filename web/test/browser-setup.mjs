// Setup files and New Challenge in the page: a setup file opened through the
// file input moves the sliders and the link to it (what it cannot use at the
// defaults, and named in the note); the downloaded setup reads back as the
// same setup; New Challenge makes a challenge from the sliders' positions
// whose link carries its keys and whose locked slider does not move, by the
// keyboard alone; the solvability check's report, or why there is none; axe
// with the dialog open.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { engine, testBrowser, webDir } from './browsers.mjs';

const file = resolve(join(webDir(), 'quorvel4.html'));
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const openTested = testBrowser(file);
const folder = mkdtempSync(join(tmpdir(), 'quorvel4-setup-'));
after(() => rmSync(folder, { recursive: true, force: true }));

// The page with its downloads and clipboard caught: each download's name,
// type and text.
async function open(fragment = '') {
    const page = await openTested({ width: 1000, height: 600, url: pathToFileURL(file).href + fragment });
    await page.evaluate(() => {
        window.saved = [];
        window.copied = [];
        const blobs = new Map();
        const make = URL.createObjectURL;
        URL.createObjectURL = (blob) => {
            const u = make(blob);
            blobs.set(u, blob);
            return u;
        };
        HTMLAnchorElement.prototype.click = function () {
            const name = this.download, blob = blobs.get(this.href);
            blob.text().then((text) => window.saved.push({ name, type: blob.type, text }));
        };
        Object.defineProperty(navigator, 'clipboard', { configurable: true,
            value: { writeText: async (t) => { window.copied.push(t); } } });
    });
    return page;
}
const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);
const hash = (page) => page.evaluate(() => location.hash);
const noteOf = (page) => page.$eval('#note', (e) => (e.hidden ? '' : e.textContent));
async function saved(page, n) {
    await page.waitForFunction((k) => window.saved.length >= k, { timeout: 5000 }, n);
    return (await page.evaluate(() => window.saved))[n - 1];
}
// Opens a setup file through the page's file input, as the file dialog
// hands it over.
async function openSetup(page, name, contents) {
    const path = join(folder, name);
    writeFileSync(path, contents);
    const before = await page.evaluate(() => window.quorvel4.setupsOpened);
    await (await page.$('#open-setup-file')).uploadFile(path);
    await page.waitForFunction((n) => window.quorvel4.setupsOpened > n, { timeout: 5000 }, before);
}

test('a setup file opened: the sliders and the link follow it, what it cannot use stays at the defaults', async () => {
    const page = await open('#Mass=30&Damp=1000');
    // What the window had before and the file does not name goes back to
    // the defaults: Damp, and the sweep shown.
    await page.click('#ErrPos');
    await openSetup(page, 'lesson.q4setup',
                    '# Quorvel4 setup\n\nGain3=40\r\nGain2=abc\nStepreference=80\nbogus=1\nhttps://x.example/q4.html#control=off\n');
    assert.equal(await text(page, 'Button1'), '4.0');
    assert.equal(await text(page, 'Button2'), '75.0', 'Gain2=abc leaves the default');
    assert.equal(await text(page, 'Button4'), '0.0', 'Mass back at its start-up position');
    assert.equal(await text(page, 'Button3'), 'Not Controlling');
    assert.equal(await page.$eval('#Stepreference', (e) => Number(e.value)), 80);
    // Damp at its start-up position and the time plot shown again.
    assert.equal(await hash(page), '#Gain3=40&Stepreference=80&control=off');
    const n = await noteOf(page);
    assert.match(n, /^Opened lesson\.q4setup\. Ignored in the setup lesson\.q4setup: /);
    for (const item of ['Gain2=abc', 'bogus=1'])
        assert.ok(n.includes(item), `the note names ${item}: ${n}`);
    assert.equal(await page.$eval('#note', (e) => e.getAttribute('role')), 'status');
    // No setup at all: the window stays as it was.
    await openSetup(page, 'picture.png', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0x0d]));
    assert.match(await noteOf(page), /^The setup picture\.png could not be opened: not a text file\. The window stays as it was\.$/);
    assert.equal(await hash(page), '#Gain3=40&Stepreference=80&control=off');
    await page.close();
});

test('Save Setup As downloads the setup, which opens as the same setup', async () => {
    const page = await open('#Gain3=40&Spring=25&control=off&show=TargetPos&title=Calm%20down&goal.overshoot=5&lock=Gain2');
    const link = await hash(page);
    await page.click('#command-save-setup');
    const s = await saved(page, 1);
    assert.equal(s.name, 'quorvel4.q4setup');
    assert.equal(s.type, 'application/x-quorvel4-setup');
    assert.ok(s.text.startsWith('# ') && s.text.includes('\ngoal.overshoot=5\nlock=Gain2\n'), s.text);
    // Elsewhere, opened again: the same link.
    const other = await open('#Mass=70');
    await openSetup(other, 'quorvel4.q4setup', s.text);
    assert.equal(await hash(other), link);
    assert.equal(await noteOf(other), 'Opened quorvel4.q4setup.');
    await other.close();
    await page.close();
});

// Presses Tab until the element with the id has the focus (at most 40
// times): the keyboard reaches it.
async function tabTo(page, id) {
    for (let i = 0; i < 40; ++i) {
        if (await page.evaluate(() => document.activeElement && document.activeElement.id) === id)
            return;
        await page.keyboard.press('Tab');
    }
    assert.fail(`Tab does not reach #${id}`);
}
async function shortcut(page, keys) {
    const parts = keys.split('+');
    const key = parts.pop();
    for (const m of parts)
        await page.keyboard.down(m);
    await page.keyboard.press(key);
    for (const m of parts.reverse())
        await page.keyboard.up(m);
}

test('New Challenge by the keyboard: a challenge from the sliders now, its keys in the link, its lock kept', async () => {
    const page = await open('#Mass=30');
    await page.focus('#Gain2');
    await page.keyboard.press('End');
    await shortcut(page, 'Control+Alt+N');
    await page.waitForSelector('#new-challenge[open]');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'new-challenge-name');
    assert.equal(await page.$eval('#new-challenge', (d) => document.getElementById(d.getAttribute('aria-labelledby')).textContent),
                 'New challenge');
    await page.keyboard.type('Fast & calm');
    await tabTo(page, 'new-challenge-goal-overshoot');
    await page.keyboard.press(' ');
    await page.keyboard.press('Tab');
    await page.keyboard.type('7.5');
    await tabTo(page, 'new-challenge-goal-settling');
    await page.keyboard.press(' '); // and no limit: ignored, said
    await tabTo(page, 'new-challenge-lock-Gain3');
    await page.keyboard.press(' ');
    await tabTo(page, 'new-challenge-hide-Mass');
    await page.keyboard.press(' ');
    // Without the scan in this page: it says so.
    await page.evaluate(() => { delete window.quorvel4.scanChallenge; });
    await tabTo(page, 'new-challenge-check');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.quorvel4.challengeChecks === 1);
    assert.equal(await text(page, 'new-challenge-status'), 'The solvability check is not available in this build.');
    await tabTo(page, 'new-challenge-start');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.quorvel4.challengesStarted === 1);
    assert.equal(await page.$eval('#new-challenge', (d) => d.open), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'Gain2', 'the focus back where it was');
    const link = await hash(page);
    assert.match(link, /^#Gain2=100&Mass=x[0-9a-f]{4}&title=Fast%20%26%20calm&goal\.overshoot=7\.5&lock=Gain3&hide=Mass$/);
    assert.match(await noteOf(page), /^Challenge started\. Ignored in the challenge: goal\.settling=: a target's limit is a number\.$/);
    // Gain3 locked: neither keys nor pointer reach it.
    assert.equal(await page.$eval('#Gain3', (e) => e.disabled), true);
    assert.equal(await page.$eval('#Gain2', (e) => e.disabled), false);
    // Opened again it shows the challenge in force; Escape closes it, the
    // focus back on the command.
    await page.focus('#command-new-challenge');
    await page.keyboard.press(' ');
    await page.waitForSelector('#new-challenge[open]');
    assert.equal(await page.$eval('#new-challenge-limit-overshoot', (e) => e.value), '7.5');
    assert.equal(await page.$eval('#new-challenge-lock-Gain3', (e) => e.checked), true);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('new-challenge').open);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'command-new-challenge');
    await page.close();
});

test('New Challenge: the check\'s report, the setup saved and the link copied with the challenge; axe with the dialog open',
     async () => {
    const page = await open('#Gain3=40');
    await page.evaluate(() => {
        window.scanned = [];
        window.quorvel4.scanChallenge = async (setup) => {
            window.scanned.push(setup);
            return 'scan exhaustive 10201 Gain3,Gain2\nmet 1234\nnearest Gain3=35 Gain2=20\n';
        };
    });
    await page.click('#command-new-challenge');
    await page.waitForSelector('#new-challenge[open]');
    await page.click('#new-challenge-goal-error');
    await page.type('#new-challenge-limit-error', '2');
    await page.click('#new-challenge-lock-Mass');
    await page.click('#new-challenge-check');
    await page.waitForFunction(() => window.quorvel4.challengeChecks === 1);
    const scanned = await page.evaluate(() => window.scanned);
    assert.equal(scanned.length, 1);
    assert.ok(scanned[0].startsWith('# ') && scanned[0].endsWith('\nGain3=40\ngoal.error=2\nlock=Mass\n'), scanned[0]);
    assert.equal(await page.$eval('#new-challenge-status', (e) => e.getAttribute('role')), 'status');
    assert.equal(await text(page, 'new-challenge-status'),
                 'scan exhaustive 10201 Gain3,Gain2\nmet 1234\nnearest Gain3=35 Gain2=20');
    await page.click('#new-challenge-save');
    const s = await saved(page, 1);
    assert.equal(s.name, 'quorvel4.q4setup');
    assert.equal(s.text, scanned[0]);
    await page.click('#new-challenge-copy');
    await page.waitForFunction(() => window.copied.length === 1);
    assert.equal(await page.evaluate(() => window.copied[0]),
                 pathToFileURL(file).href + '#Gain3=40&goal.error=2&lock=Mass');
    // Nothing started: the window's link is as it was.
    assert.equal(await hash(page), '#Gain3=40');
    await page.evaluate(axeSource);
    const violations = await page.evaluate(async () => {
        const r = await window.axe.run(document, { runOnly: { type: 'tag', values:
            ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa', 'best-practice'] },
            resultTypes: ['violations'] });
        return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    });
    assert.deepEqual(violations, [], `${engine}: axe violations with New Challenge open`);
    await page.close();
});
