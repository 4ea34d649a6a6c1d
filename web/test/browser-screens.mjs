// The page on phones, tablets, zoomed laptops and large screens: every
// control and the whole plot reachable, nothing over anything else, no
// sideways scrolling, the time plot at least 1.5 s long; a rotation, resize
// or zoom lays the page out again without a reload, keeping the settings and
// what is shown; a vertical swipe over a horizontal slider does not move it.
// With QUORVEL4_SCREENSHOT_DIR set, a screenshot of each viewport lands there.
import assert from 'node:assert/strict';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { engine, isFirefox, surfaceRows as rows, testBrowser, webDir } from './browsers.mjs';

const file = resolve(join(webDir(), 'quorvel4.html'));
const shots = process.env.QUORVEL4_SCREENSHOT_DIR;
const openTested = testBrowser(file);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// name, CSS viewport, ratio, touch. A zoom of 200 % on a 1280 x 800 window
// is a 640 x 400 CSS viewport at twice the ratio.
const Viewports = [
    ['phone portrait', 390, 844, 3, true],
    ['phone landscape', 844, 390, 3, true],
    ['tablet', 768, 1024, 2, true],
    ['laptop', 1366, 768, 1, false],
    ['laptop at 200 %', 640, 400, 2, false],
    ['narrowest (WCAG reflow)', 320, 640, 2, true],
    ['full HD', 1920, 1080, 1, false],
    ['4K at 2', 1920, 1080, 2, false],
];

// Where the page's parts are, and what overlaps.
async function survey(page) {
    return page.evaluate(() => {
        const box = (e) => { const b = e.getBoundingClientRect(); return { l: b.left + scrollX, t: b.top + scrollY, r: b.right + scrollX, b: b.bottom + scrollY, w: b.width, h: b.height }; };
        const targets = [...document.querySelectorAll('#page input, #page button, #page output, #page label')]
            .filter((e) => !e.closest('dialog') && !e.hidden && e.getClientRects().length);
        const overlaps = [];
        for (let i = 0; i < targets.length; ++i)
            for (let j = i + 1; j < targets.length; ++j) {
                const a = box(targets[i]), b = box(targets[j]);
                // A label holds its checkbox.
                if (targets[i].contains(targets[j]) || targets[j].contains(targets[i]))
                    continue;
                // The design's read-outs touch their sliders' edges by 1 px.
                if (a.l < b.r - 1.5 && b.l < a.r - 1.5 && a.t < b.b - 1.5 && b.t < a.b - 1.5)
                    overlaps.push(`${targets[i].id || targets[i].textContent} / ${targets[j].id || targets[j].textContent}`);
            }
        const view = document.getElementById('plot-view');
        const plot = window.quorvel4.compact ? box(view) : box(document.getElementById('surface'));
        return {
            scrollWidth: document.documentElement.scrollWidth, width: document.documentElement.clientWidth,
            rightmost: Math.max(...targets.map((e) => box(e).r)), overlaps, plot,
            client: [window.quorvel4.clientWidth, window.quorvel4.clientHeight, window.quorvel4.ratio],
            compact: window.quorvel4.compact,
        };
    });
}

test('every viewport: all controls and the whole plot within the width, nothing over anything else', async () => {
    for (const [name, width, height, ratio, touch] of Viewports) {
        const page = await openTested({ width, height, ratio, touch, mobile: touch && !isFirefox });
        await sleep(450);
        const s = await survey(page);
        const what = `${engine}, ${name} (${width}x${height} at ${ratio})`;
        assert.ok(s.scrollWidth <= s.width + 1, `${what}: no sideways scrolling (${s.scrollWidth} > ${s.width})`);
        assert.ok(s.rightmost <= s.width + 0.5, `${what}: every control within the width`);
        assert.ok(s.plot.r <= s.width + 0.5, `${what}: the plot within the width (${s.plot.r})`);
        assert.deepEqual(s.overlaps, [], `${what}: overlapping controls`);
        // The time plot's length: 5 ms a column right of the panel.
        assert.ok((s.client[0] - 251) * 0.005 >= 1.5, `${what}: ${(s.client[0] - 251) * 0.005} s shown`);
        assert.equal(s.client[2], ratio, what);
        assert.equal(s.compact, width < 750, what);
        if (shots)
            await page.screenshot({ path: join(shots, `${engine}-${name.replace(/[^a-z0-9]+/gi, '-')}.png`), fullPage: true });
        // The sweep's three charts whole: the plot reaches below the third.
        await page.click('#ErrForce');
        await page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 5000 });
        const chartBottom = await page.evaluate(() => {
            const c = window.quorvel4.compact ? document.getElementById('plot-view') : document.getElementById('surface');
            const b = c.getBoundingClientRect();
            return { height: b.height, scale: b.height / window.quorvel4.clientHeight };
        });
        assert.ok(chartBottom.height >= 585 * chartBottom.scale - 0.5, `${what}: the charts' height shown`);
        if (shots)
            await page.screenshot({ path: join(shots, `${engine}-${name.replace(/[^a-z0-9]+/gi, '-')}-sweep.png`), fullPage: true });
        await page.close();
    }
});

test('rotation, resize and zoom lay the page out again without a reload, keeping the setup', async () => {
    // (Chromium reloads a page whose isMobile emulation changes: it stays off.)
    const page = await openTested({ width: 390, height: 844, ratio: 3, touch: true });
    await page.evaluate(() => { window.notReloaded = true; });
    await page.click('#Button3');
    await page.focus('#Gain2');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => window.quorvel4.compact), true);
    const steps = [
        // viewport, ratio, compact afterwards
        [844, 390, 3, false],  // rotated
        [1280, 800, 1, false], // resized
        [640, 400, 2, true],   // zoomed to 200 %
    ];
    for (const [width, height, ratio, compact] of steps) {
        const layouts = await page.evaluate(() => window.quorvel4.layouts);
        await page.setViewport({ width, height, deviceScaleFactor: ratio, hasTouch: true });
        await page.waitForFunction((n) => window.quorvel4.layouts > n, { timeout: 5000 }, layouts);
        const what = `${engine}: ${width}x${height} at ${ratio}`;
        assert.equal(await page.evaluate(() => window.notReloaded), true, `${what}: no reload`);
        assert.equal(await page.evaluate(() => window.quorvel4.compact), compact, what);
        assert.deepEqual(await page.$eval('#surface', (c) => [c.width, c.height]),
                         await page.evaluate(() => [Math.round(window.quorvel4.clientWidth * window.quorvel4.ratio),
                                                    Math.round(window.quorvel4.clientHeight * window.quorvel4.ratio)]), what);
        assert.equal(await page.$eval('#Button2', (e) => e.textContent), '80.0', `${what}: the setting kept`);
        assert.equal(await page.$eval('#Button3', (e) => e.textContent), 'Not Controlling', what);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'Gain2', `${what}: the focus kept`);
        await sleep(450);
        assert.ok((await page.evaluate(() => window.quorvel4.runLoop())).runs >= 1, `${what}: the time plot runs`);
    }
    // A sweep shown is measured again at the new size.
    await page.click('#TargetPos');
    await page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 5000 });
    const layouts = await page.evaluate(() => window.quorvel4.layouts);
    await page.setViewport({ width: 1000, height: 700, deviceScaleFactor: 1, hasTouch: true });
    await page.waitForFunction((n) => window.quorvel4.layouts > n, { timeout: 5000 }, layouts);
    assert.equal(await page.$eval('#TargetPos', (e) => e.textContent), 'TO TIME PLOT');
    await page.waitForFunction(() => {
        const d = document.getElementById('surface').getContext('2d').getImageData(350, 10, 1, 1).data;
        return d[0] === 255 && d[1] === 150 && d[2] === 150;
    }, { timeout: 5000 });
    await page.close();
});

test('a vertical swipe over a horizontal slider leaves it alone; the vertical slider keeps its drag', async () => {
    const page = await openTested({ width: 390, height: 844, ratio: 3, touch: true, mobile: !isFirefox });
    assert.deepEqual(await page.$$eval('input[type=range]', (l) => l.map((e) => [e.id, getComputedStyle(e).touchAction])),
                     [['Gain3', 'pan-y'], ['Gain2', 'pan-y'], ['Mass', 'pan-y'], ['Spring', 'pan-y'], ['Damp', 'pan-y'],
                      ['Stepreference', 'none']]);
    const box = await (await page.$('#Mass')).boundingBox();
    const x = box.x + box.width * 0.6, y = box.y + box.height / 2;
    await page.touchscreen.touchStart(x, y);
    for (let i = 1; i <= 6; ++i)
        await page.touchscreen.touchMove(x, y - 20 * i);
    await page.touchscreen.touchEnd();
    await sleep(200);
    assert.equal(await page.$eval('#Mass', (e) => Number(e.value)), 0, `${engine}: Mass after a vertical swipe`);
    await page.close();
});

async function runsMore(page, n) {
    const from = await page.evaluate(() => window.quorvel4.runLoop().runs);
    await page.waitForFunction((m) => window.quorvel4.runLoop().runs >= m, { timeout: 5000 }, from + n);
}
const asleep = (page) => page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 10000 });
const errorShown = (page) => page.$eval('#error', (e) => (e.open ? e.textContent : ''));

test('a new layout with a response shown draws what a session at the new size draws', async () => {
    // A session: the controller switched off or not, the time plot run, the
    // response button pressed.
    async function session(page, controllerOff, response) {
        await runsMore(page, 1);
        if (controllerOff)
            await page.click('#Button3');
        await runsMore(page, 2);
        await page.click(`#${response}`);
        await asleep(page);
    }
    for (const [controllerOff, response] of [[false, 'ErrPos'], [true, 'TargetPos'], [false, 'ErrForce']]) {
        const what = `${engine}: ${response}${controllerOff ? ' in open loop' : ''}`;
        const page = await openTested({ width: 1280, height: 800 });
        await session(page, controllerOff, response);
        const layouts = await page.evaluate(() => window.quorvel4.layouts);
        await page.setViewport({ width: 1000, height: 700 });
        await page.waitForFunction((n) => window.quorvel4.layouts > n, { timeout: 5000 }, layouts);
        await asleep(page);
        const there = await openTested({ width: 1000, height: 700 });
        await session(there, controllerOff, response);
        const [a, b] = [await rows(page), await rows(there)];
        assert.equal(a.length, b.length, what);
        assert.equal(a.findIndex((h, y) => h !== b[y]), -1, `${what}: the first row that differs`);
        await page.close();
        await there.close();
    }
    // A response from the error in open loop depends on what ran before: a
    // new layout goes on with the session's, measuring it (no error).
    const page = await openTested({ width: 1280, height: 800 });
    await session(page, true, 'ErrPos');
    const layouts = await page.evaluate(() => window.quorvel4.layouts);
    await page.setViewport({ width: 1000, height: 700 });
    await page.waitForFunction((n) => window.quorvel4.layouts > n, { timeout: 5000 }, layouts);
    await asleep(page);
    assert.equal(await errorShown(page), '', `${engine}: ErrPos in open loop after a new layout`);
    assert.equal(await page.$eval('#ErrPos', (e) => e.textContent), 'TO TIME PLOT');
    assert.equal(await page.$eval('#note', (e) => (e.hidden ? '' : e.textContent)), '');
    await page.close();
});

test('on a portrait phone the plot stays in view above the controls as they scroll', async () => {
    for (const [width, height, ratio] of [[390, 844, 3], [320, 640, 2], [600, 960, 2]]) {
        const what = `${engine}: ${width}x${height} at ${ratio}`;
        const page = await openTested({ width, height, ratio, touch: true, mobile: !isFirefox });
        const place = (id) => page.evaluate((id) => {
            const plot = document.getElementById('plot-view').getBoundingClientRect();
            const e = document.getElementById(id).getBoundingClientRect();
            return { plotTop: plot.top, plotBottom: plot.bottom, top: e.top, bottom: e.bottom, height: innerHeight,
                     scrolled: scrollY };
        }, id);
        const first = await place('Gain3');
        assert.ok(Math.abs(first.plotTop) < 0.5 && first.plotBottom <= first.height, `${what}: the plot at the top`);
        // The controls lower down, reached by the keyboard: each below the
        // plot, and the plot whole at the top.
        // (A control taller than the room below the plot, the vertical
        // slider on the smallest screens, is seen in part.)
        for (const id of ['Damp', 'Stepreference', 'copy-link']) {
            await page.focus(`#${id}`);
            const p = await place(id);
            assert.ok(Math.abs(p.plotTop) < 0.5 && p.plotBottom <= p.height, `${what}: the plot in view with ${id} focused`);
            const seen = Math.min(p.bottom, p.height) - Math.max(p.top, p.plotBottom);
            assert.ok(seen >= Math.min(p.bottom - p.top, p.height - p.plotBottom) - 2.5,
                      `${what}: ${id} in view below the plot (${p.top}..${p.bottom}, plot to ${p.plotBottom})`);
        }
        assert.ok((await place('copy-link')).scrolled > 0, `${what}: the controls scrolled`);
        await page.close();
    }
    // A landscape narrow screen keeps the panel first and the plot below it.
    const page = await openTested({ width: 640, height: 400, ratio: 2 });
    const order = await page.evaluate(() => document.getElementById('plot-view').getBoundingClientRect().top >=
                                            document.getElementById('client').getBoundingClientRect().bottom - 0.5);
    assert.equal(order, true, `${engine}: 640x400, the plot below the panel`);
    await page.close();
});
