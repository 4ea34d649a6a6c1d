// The page's address carries the setup: a link opens the page in it, the
// fragment follows the user's changes without adding history entries, a
// link with what the page cannot use opens with the defaults for that and a
// short note; the replay mode reads scripts with the core's reader; a
// hidden page runs nothing and goes on when shown.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { surfaceRows as rows, testBrowser, webDir } from './browsers.mjs';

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

const runs = (page) => page.evaluate(() => window.quorvel4.runLoop().runs);
// Waits until the time plot has run n more times.
async function runsMore(page, n) {
    const from = await runs(page);
    await page.waitForFunction((m) => window.quorvel4.runLoop().runs >= m, { timeout: 5000 }, from + n);
}
const asleep = (page) => page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 10000 });
const errorShown = (page) => page.$eval('#error', (e) => (e.open ? e.textContent : ''));

test('a link with a response shown gives the picture of the session it was copied from', async () => {
    const cases = [
        // what the session does (keys on sliders, clicks), the response
        ['closed loop, Err --> Position', [['Gain2', 'ArrowRight', 3], ['Mass', 'ArrowLeft', 0]], 'ErrPos'],
        ['closed loop, Err --> Force', [['Gain3', 'End', 1], ['Damp', 'PageUp', 1]], 'ErrForce'],
        ['open loop, Target --> Position', [['Spring', 'PageUp', 2], ['#Button3']], 'TargetPos'],
    ];
    for (const [what, operations, response] of cases) {
        const session = await open('');
        await runsMore(session, 1);
        for (const [control, key, times] of operations) {
            if (control.startsWith('#')) {
                await session.click(control);
                continue;
            }
            await session.focus(`#${control}`);
            for (let i = 0; i < times; ++i)
                await session.keyboard.press(key);
        }
        await runsMore(session, 2); // the plot as the user saw it before the click
        await session.click(`#${response}`);
        await asleep(session);
        const fragment = await hash(session);
        assert.match(fragment, new RegExp(`show=${response}$`), what);
        const link = await open(fragment);
        await asleep(link);
        assert.equal(await errorShown(link), '', what);
        const [a, b] = [await rows(session), await rows(link)];
        assert.equal(a.findIndex((h, y) => h !== b[y]), -1, `${what} (${fragment}): the first row that differs`);
        await session.close();
        await link.close();
    }
});

test('with the controller off, a link to a response from the error says that it depends on what ran before', async () => {
    for (const response of ['ErrPos', 'ErrForce']) {
        const page = await open(`#Gain2=30&control=off&show=${response}`);
        const caption = await text(page, response);
        assert.notEqual(caption, 'TO TIME PLOT', `${response}: the time plot is shown`);
        const n = await noteOf(page);
        assert.match(n, /^Err --> (Position|Force) with the controller off .*depends on what ran before/, response);
        assert.equal(await page.$eval('#note', (e) => e.closest('[role=status]') !== null && e.getBoundingClientRect().height > 0),
                     true, `${response}: a visible status note`);
        await runsMore(page, 2);
        assert.equal(await errorShown(page), '', response);
        // The button measures it from this setup: charts, no error.
        await page.click(`#${response}`);
        await asleep(page);
        assert.equal(await errorShown(page), '', `${response} pressed`);
        assert.equal(await text(page, response), 'TO TIME PLOT');
        await page.close();
    }
});

test('of a repeated key in a link the last item counts', async () => {
    const cases = [
        ['#control=off&control=on', 'Button3', 'Controlling'],
        ['#control=on&control=off', 'Button3', 'Not Controlling'],
        ['#show=ErrPos&show=time', 'ErrPos', 'Err ---> Position '], // the design's caption
        ['#show=time&show=TargetPos', 'TargetPos', 'TO TIME PLOT'],
        ['#Gain3=10&Gain3=40', 'Button1', '4.0'],
    ];
    for (const [fragment, id, expected] of cases) {
        const page = await open(fragment);
        assert.equal(await text(page, id), expected, fragment);
        await page.close();
    }
});

test('the note of what a link ignored names a few items and counts the rest, whole on a phone', async () => {
    const page = await open(`#${'q=1&'.repeat(250000)}Gain3=40`);
    assert.equal(await text(page, 'Button1'), '4.0');
    const n = await noteOf(page);
    assert.match(n, /^Ignored in the link: (q=1: unknown setting; ){4}q=1: unknown setting and 249,995 more\.$/);
    await page.close();
    const long = `${'x'.repeat(40)}=1`;
    const phone = await open(`#${Array(7).fill(long).join('&')}`, { width: 390, height: 844, ratio: 3, touch: true });
    assert.match(await noteOf(phone), / and 2 more\.$/);
    const seen = await phone.evaluate(() => {
        const note = document.getElementById('note').getBoundingClientRect();
        const client = document.getElementById('client').getBoundingClientRect();
        return { note: note.bottom, client: client.bottom };
    });
    assert.ok(seen.note <= seen.client, `the note within the client (${seen.note} > ${seen.client})`);
    await phone.close();
});

test('the address follows the setup once a change settles, and is right before the page is left', async () => {
    const page = await open('');
    await page.evaluate(() => {
        window.replaced = 0;
        const replace = history.replaceState.bind(history);
        history.replaceState = (...a) => { ++window.replaced; return replace(...a); };
    });
    // A burst of changes as a drag makes them: input events only.
    const burst = (id, last) => page.evaluate((id, last) => {
        const e = document.getElementById(id);
        for (let v = 0; v <= last; ++v) {
            e.value = v;
            e.dispatchEvent(new Event('input', { bubbles: true }));
        }
        return window.replaced;
    }, id, last);
    const replacedBefore = await page.evaluate(() => window.replaced);
    assert.equal(await burst('Gain2', 40), replacedBefore, 'no new address per step');
    await page.waitForFunction(() => location.hash === '#Gain2=40', { timeout: 5000 });
    // The end of a drag (change), the page hidden, the page left: at once.
    const items = (h) => h.replace(/^#/, '').split('&').sort();
    const expected = ['Gain2=40'];
    for (const [what, id, last] of [['change', 'Gain3', 30], ['hidden', 'Mass', 20], ['pagehide', 'Damp', 7]]) {
        await burst(id, last);
        expected.push(`${id}=${last}`);
        const now = await page.evaluate((what, id) => {
            if (what === 'change') {
                document.getElementById(id).dispatchEvent(new Event('change', { bubbles: true }));
            } else if (what === 'hidden') {
                Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
                document.dispatchEvent(new Event('visibilitychange'));
                const seen = location.hash;
                delete document.hidden;
                document.dispatchEvent(new Event('visibilitychange'));
                return seen;
            } else {
                window.dispatchEvent(new Event('pagehide'));
            }
            return location.hash;
        }, what, id);
        assert.deepEqual(items(now), expected.slice().sort(), what);
    }
    // A drag with the mouse: the address when the button is let go.
    const box = await (await page.$('#Spring')).boundingBox();
    await page.mouse.move(box.x + 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 10 });
    await page.mouse.up();
    const spring = await value(page, 'Spring');
    assert.ok(spring > 0, 'the drag moved Spring');
    assert.deepEqual(items(await hash(page)), [...expected, `Spring=${spring}`].sort(), 'after the drag');
    await page.close();
});
