// The page's address carries the setup: a link opens the page in it, the
// fragment follows the user's changes without adding history entries, a
// link with what the page cannot use opens with the defaults for that and a
// short note; the replay mode reads scripts with the core's reader; a
// hidden page runs nothing and goes on when shown.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { testBrowser, webDir } from './browsers.mjs';

const file = resolve(join(webDir(), 'quorvel4.html'));
const url = (fragment) => pathToFileURL(file).href + fragment;
const openTested = testBrowser(file);

async function open(fragment, options = {}) {
    const page = await openTested({ width: 1000, height: 600, url: url(fragment), ...options });
    return page;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);
const value = (page, id) => page.$eval(`#${id}`, (e) => Number(e.value));
const hash = (page) => page.evaluate(() => location.hash);
const noteOf = (page) => page.$eval('#note', (e) => (e.hidden ? '' : e.textContent));

test('a link opens the page in its setup, and the fragment names only what differs', async () => {
    const page = await open('#Gain3=40&Mass=30&Stepreference=80&control=off&show=TargetPos');
    assert.equal(await text(page, 'Button1'), '4.0');
    assert.equal(await text(page, 'Button4'), '3.0');
    assert.equal(await value(page, 'Stepreference'), 80);
    assert.equal(await text(page, 'Button3'), 'Not Controlling');
    assert.equal(await text(page, 'TargetPos'), 'TO TIME PLOT');
    // Left alone: the design's captions stay.
    assert.equal(await text(page, 'Button5'), 'Button5');
    assert.equal(await text(page, 'Button6'), 'Button6');
    assert.equal(await noteOf(page), '');
    assert.equal(await hash(page), '#Gain3=40&Mass=30&Stepreference=80&control=off&show=TargetPos');
    // The sweep of that setup is drawn.
    await page.waitForFunction(() => {
        const d = document.getElementById('surface').getContext('2d').getImageData(350, 10, 1, 1).data;
        return d[0] === 255 && d[1] === 150 && d[2] === 150;
    }, { timeout: 5000 });
    await page.close();
});

test('the fragment follows the user, replacing the history entry', async () => {
    const page = await open('');
    assert.equal(await hash(page), '');
    const length = await page.evaluate(() => history.length);
    await page.focus('#Gain2');
    for (let i = 0; i < 3; ++i)
        await page.keyboard.press('ArrowRight');
    assert.equal(await hash(page), '#Gain2=18');
    await page.click('#Button3');
    await page.click('#ErrPos');
    assert.equal(await hash(page), '#Gain2=18&control=off&show=ErrPos');
    await page.click('#ErrPos');
    await page.click('#Button3');
    await page.focus('#Gain2');
    for (let i = 0; i < 3; ++i)
        await page.keyboard.press('ArrowLeft');
    assert.equal(await hash(page), '');
    assert.equal(await page.evaluate(() => history.length), length, 'no history entry per step');
    // A slider moved to its start-up position again is left out too, and
    // "Copy link" hands over the whole address.
    await page.focus('#Damp');
    await page.keyboard.press('End');
    await page.evaluate(() => {
        window.copied = null;
        Object.defineProperty(navigator, 'clipboard', { configurable: true,
            value: { writeText: async (t) => { window.copied = t; } } });
    });
    await page.click('#copy-link');
    await page.waitForFunction(() => window.copied !== null);
    assert.equal(await page.evaluate(() => window.copied), url('#Damp=1000'));
    assert.equal(await noteOf(page), 'Link copied.');
    // The copied link opens the same setup.
    const again = await open('#Damp=1000');
    assert.equal(await text(again, 'Button6'), '100.00');
    await again.close();
    await page.close();
});

test('what a link cannot use is ignored with a short note; the rest applies', async () => {
    const cases = [
        // [fragment, read-outs expected, what the note names]
        ['#Gain3=abc&Mass=999&bogus=1&Spring=0&control=maybe&Gain2=20',
         { Button1: '1.5', Button4: '0.0', Button5: 'Button5', Button2: '100.0', Button3: 'Controlling' },
         ['Gain3=abc', 'Mass=999', 'bogus=1', 'control=maybe']],
        ['#%E0%A4%A&&=&Damp&show=Button3&Gain3=1%2012',
         { Button1: '1.5', Button6: 'Button6', Button3: 'Controlling', ErrForce: 'Err --> Force' },
         ['=', 'Damp', 'show=Button3', 'Gain3=1 12']],
        ['#Gain3=-5&Gain3=%2B7&Stepreference=50',
         { Button1: '0.7' }, ['Gain3=-5']],
    ];
    for (const [fragment, readouts, named] of cases) {
        const page = await open(fragment);
        for (const [id, expected] of Object.entries(readouts))
            assert.equal(await text(page, id), expected, `${fragment}: ${id}`);
        const n = await noteOf(page);
        assert.match(n, /^Ignored in the link: /, fragment);
        for (const item of named)
            assert.ok(n.includes(item), `${fragment}: the note names ${item}: ${n}`);
        assert.ok(await page.$eval('#note', (e) => e.getBoundingClientRect().height > 0), 'the note is visible');
        // The time plot goes on: runs are counted, and the loop is between
        // two runs or about to start one (never asleep).
        const before = await page.evaluate(() => window.quorvel4.runLoop());
        await sleep(450);
        const after = await page.evaluate(() => window.quorvel4.runLoop());
        assert.ok(after.runs > before.runs, `${fragment}: the page runs (${before.runs} then ${after.runs} runs)`);
        assert.ok(['waiting', 'due'].includes(after.state), `${fragment}: the run loop is ${after.state}`);
        await page.close();
    }
});

test('the replay mode reads scripts with the core reader', async () => {
    const page = await open('', { query: '?replay', url: '' });
    const cases = [
        ['slider Gain3 abc\n', 'line 1: position "abc" is not an integer'],
        ['idle\nslider Gain3 101\n', 'line 2: position 101 outside Gain3\'s range 0..100'],
        ['slider Gain3 40 5\n', 'line 1: extra words after slider Gain3 40'],
        ['click Nothing\n', 'line 1: unknown button "Nothing"'],
        ['# a comment\n\nslider Gain3 +40\nidle\n', ''],
    ];
    for (const [script, expected] of cases)
        assert.equal(await page.evaluate((s) => window.quorvel4.replay(s), script), expected, script);
    assert.equal(await text(page, 'Button1'), '4.0');
    await page.close();
});

test('a hidden page runs nothing and goes on when shown', async () => {
    const page = await open('');
    const setHidden = (hidden) => page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
        document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const runLoop = () => page.evaluate(() => window.quorvel4.runLoop());
    await sleep(450);
    await setHidden(true);
    await sleep(450);
    const hidden = await runLoop();
    assert.equal(hidden.state, 'hidden');
    await sleep(1000);
    assert.deepEqual(await runLoop(), hidden, 'no run and no timer while hidden');
    await setHidden(false);
    await sleep(1000);
    const shown = await runLoop();
    assert.ok(shown.runs >= hidden.runs + 3, `${shown.runs - hidden.runs} runs in 1 s after showing`);
    await page.close();
});
