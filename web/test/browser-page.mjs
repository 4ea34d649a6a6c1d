// What a student sees in the page, in headless Chromium: the read-outs after
// load, the time plot on the canvas, a slider dragged with the mouse and
// moved with the keyboard, Controlling switched, a frequency response and
// back, and a failing sweep's error box after which the page goes on.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openPage, webDir } from './browsers.mjs';

const file = resolve(join(webDir(), 'quorvel4.html'));
let browser, page, W;

before(async () => {
    browser = await launch();
    page = await openPage(browser, file, { width: 1000, height: 600 });
    // The client is the window's width less a scroll bar where it takes room.
    W = await page.evaluate(() => window.quorvel4.clientWidth);
    assert.equal(W, await page.evaluate(() => document.documentElement.clientWidth));
});
after(async () => {
    const errors = page ? page.errors : [];
    await browser?.close();
    assert.deepEqual(errors, [], 'the page reported errors');
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const text = (id) => page.$eval(`#${id}`, (e) => e.textContent);
// Runs start at most every 200 ms: a little more than that sees the next one.
const nextRun = () => sleep(450);

// The client area's pixels in a rectangle, as [r, g, b] per pixel, row by
// row (carried as base64: a long array is slow through WebDriver BiDi).
async function pixels(left, top, width, height) {
    const data = Buffer.from(await page.$eval('#surface', (c, l, t, w, h) => {
        const d = c.getContext('2d').getImageData(l, t, w, h).data;
        let s = '';
        for (let i = 0; i < d.length; i += 0x8000)
            s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
        return btoa(s);
    }, left, top, width, height), 'base64');
    const out = [];
    for (let i = 0; i < data.length; i += 4)
        out.push([data[i], data[i + 1], data[i + 2]]);
    return out;
}
const count = (list, [r, g, b]) => list.filter((p) => p[0] === r && p[1] === g && p[2] === b).length;
const plotArea = () => pixels(250, 0, W - 250, 600).then((p) => p.map((c) => c.join()).join(';'));

test('the read-outs after load', async () => {
    assert.equal(await text('Button1'), '1.5');
    assert.equal(await text('Button2'), '75.0');
    assert.equal(await text('Button4'), '0.0');
    assert.equal(await text('Button5'), 'Button5');
    assert.equal(await page.title(), 'Quorvel4 1.0');
    assert.match(await text('about'), /^Quorvel4 \d+\.\d+/);
});

test('every control at its place and size, in CSS pixels', async () => {
    const Design = {
        Gain3: [0, 24, 145, 17], Gain2: [0, 72, 145, 25], Mass: [0, 128, 145, 25], Spring: [0, 184, 145, 25],
        Damp: [0, 240, 145, 25], Stepreference: [216, 32, 33, 233], Button1: [88, 8, 49, 17], Button2: [88, 56, 49, 17],
        Button4: [80, 112, 57, 17], Button5: [80, 168, 57, 17], Button6: [80, 224, 57, 17], Button3: [0, 280, 75, 25],
        ErrForce: [80, 280, 97, 25], ErrPos: [80, 312, 97, 25], TargetPos: [80, 344, 97, 25], Image1: [40, 421, 117, 108],
    };
    for (const [id, expected] of Object.entries(Design)) {
        const b = await (await page.$(`#${id}`)).boundingBox();
        assert.deepEqual([b.x, b.y, b.width, b.height], expected, id);
    }
    // Labels take at least their design's size, more when their text needs it.
    for (const [id, [l, t, w, h]] of Object.entries({ Label1: [16, 8, 65, 13], Label7: [16, 224, 50, 13] })) {
        const b = await (await page.$(`#${id}`)).boundingBox();
        assert.deepEqual([b.x, b.y], [l, t], id);
        assert.ok(b.width >= w && b.height >= h, id);
    }
    const surface = await (await page.$('#surface')).boundingBox();
    assert.deepEqual([surface.x, surface.y, surface.width, surface.height], [0, 0, W, 600]);
});

test('runs start at most five times a second, and nothing runs after a sweep', async () => {
    const runLoop = () => page.evaluate(() => window.quorvel4.runLoop());
    const first = await runLoop();
    await sleep(2000);
    const second = await runLoop();
    const runs = second.runs - first.runs, steps = second.steps - first.steps;
    assert.ok(runs >= 5 && runs <= 11, `${runs} runs in 2 s`);
    // A run, the timer at the end of its wait, the last message pass: no
    // polling in between.
    assert.ok(steps <= 3 * runs + 3, `${steps} steps of the run loop for ${runs} runs`);
    assert.equal(second.state, 'waiting');
    await page.click('#ErrPos');
    await page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 5000 });
    const asleep = await runLoop();
    await sleep(1000);
    assert.deepEqual(await runLoop(), asleep, 'no timer and no run after the sweep');
    await page.click('#ErrPos');
    assert.equal(await text('ErrPos'), 'Err --> Position');
    await page.waitForFunction(() => window.quorvel4.runLoop().state === 'waiting', { timeout: 5000 });
});

test('the zero line at y = 240 and the red position trace', async () => {
    await nextRun();
    // The 2-pixel pen covers rows 239 and 240; the blue force trace lies on
    // the zero line once it settles, so the line is black or blue there; the
    // other traces cross it near the step.
    const onLine = (row) => row.filter((p) => p[0] === 0 && p[1] === 0).length;
    for (const y of [239, 240]) {
        assert.equal(onLine(await pixels(500, y, W - 500, 1)), W - 500, `row ${y} right of the step`);
        assert.ok(onLine(await pixels(250, y, 250, 1)) > 240, `row ${y} near the step`);
    }
    assert.equal(count(await pixels(250, 241, W - 250, 1), [255, 255, 255]), W - 250, 'white below the line');
    assert.ok(count(await pixels(250, 0, W - 250, 600), [255, 0, 0]) > 500, 'red position trace');
    // The reference steps to 120 above the line at column 30.
    assert.deepEqual((await pixels(300, 120, 1, 1))[0], [0, 0, 0]);
});

test('dragging Position Gain changes its read-out and the next run', async () => {
    const before = await plotArea();
    const box = await (await page.$('#Gain3')).boundingBox();
    // The thumb sits at 15 % of the track.
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + 0.15 * box.width + 1, y);
    await page.mouse.down();
    await page.mouse.move(box.x + 0.5 * box.width, y, { steps: 8 });
    await page.mouse.up();
    const readout = await text('Button1');
    assert.notEqual(readout, '1.5');
    const position = await page.$eval('#Gain3', (e) => Number(e.value));
    assert.equal(readout, (position / 10).toFixed(1));
    await nextRun();
    assert.notEqual(await plotArea(), before, 'the picture follows the new gain');
});

test('the keyboard moves a slider a step, a tap on the thumb counts, the vertical one runs downwards', async () => {
    await page.focus('#Gain2');
    await page.keyboard.press('ArrowRight');
    assert.equal(await text('Button2'), '80.0');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await text('Button2'), '75.0');
    await page.focus('#Spring');
    await page.keyboard.press('ArrowLeft'); // at 0 already: the read-out still takes the value
    assert.equal(await text('Button5'), '0.0');
    // A tap on the thumb that leaves it where it was is an operation too.
    const damp = await (await page.$('#Damp')).boundingBox();
    await page.mouse.click(damp.x + 2, damp.y + damp.height / 2);
    const dampAt = await page.$eval('#Damp', (e) => Number(e.value));
    assert.equal(await text('Button6'), (dampAt / 10).toFixed(2));
    await page.focus('#Stepreference');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.$eval('#Stepreference', (e) => Number(e.value)), 51);
    await page.keyboard.press('ArrowUp');
    // Its minimum is at the top: a click near the top gives a small step.
    const box = await (await page.$('#Stepreference')).boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + 0.1 * box.height);
    const low = await page.$eval('#Stepreference', (e) => Number(e.value));
    assert.ok(low < 25, `Stepreference at ${low} after a click near its top`);
    await page.mouse.click(box.x + box.width / 2, box.y + 0.9 * box.height);
    const high = await page.$eval('#Stepreference', (e) => Number(e.value));
    assert.ok(high > 75, `Stepreference at ${high} after a click near its bottom`);
});

test('Controlling toggles', async () => {
    await page.click('#Button3');
    assert.equal(await text('Button3'), 'Not Controlling');
    await page.click('#Button3');
    assert.equal(await text('Button3'), 'Controlling');
});

test('a response button draws the three charts and reads TO TIME PLOT', async () => {
    await page.click('#ErrForce');
    assert.equal(await text('ErrForce'), 'TO TIME PLOT');
    await page.waitForFunction(() => {
        const d = document.getElementById('surface').getContext('2d').getImageData(350, 10, 1, 1).data;
        return d[0] === 255 && d[1] === 150 && d[2] === 150; // a chart's light red grid line
    }, { timeout: 5000 });
    await sleep(100);
    // Each of the three charts has its grid and its red and blue traces.
    for (const top of [10, 205, 400]) {
        const chart = await pixels(350, top, 226, 161);
        assert.ok(count(chart, [255, 150, 150]) > 300, `grid of the chart at ${top}`);
        assert.ok(count(chart, [255, 0, 0]) > 50, `magnitude of the chart at ${top}`);
        assert.ok(count(chart, [0, 0, 255]) > 50, `phase of the chart at ${top}`);
    }
    await page.click('#ErrForce');
    assert.equal(await text('ErrForce'), 'Err --> Force');
    await nextRun();
    assert.equal(count(await pixels(350, 10, 1, 1), [255, 255, 255]), 1, 'the time plot is back');
});

test('with the velocity gain at 0 a sweep stops with an error box and the page goes on', async () => {
    await page.focus('#Gain2');
    await page.keyboard.press('Home');
    assert.equal(await text('Button2'), '0.0');
    await page.click('#TargetPos');
    await page.waitForSelector('#error[open]', { timeout: 5000 });
    assert.equal(await page.$eval('#error .text', (e) => e.textContent), 'Floating point division by zero.');
    assert.equal(await page.$eval('#error .title', (e) => e.textContent), 'quorvel4');
    await page.click('#error button');
    await page.waitForSelector('#error:not([open])');
    // Back to the time plot, and the controls still work.
    await page.click('#TargetPos');
    assert.equal(await text('TargetPos'), 'Target --> Position');
    await page.focus('#Gain2');
    await page.keyboard.press('End');
    assert.equal(await text('Button2'), '500.0');
    await nextRun();
    assert.ok(count(await pixels(250, 0, W - 250, 600), [255, 0, 0]) > 500, 'the time plot runs again');
});

test('the read-outs use the browser language\'s decimal separator', async () => {
    for (const [language, gain, velocity] of [['de-DE', '1,5', '75,0'], ['fa-IR', '1\u066B5', '75\u066B0'], ['en-GB', '1.5', '75.0']]) {
        const other = await openPage(browser, file, { width: 800, height: 600, language });
        assert.equal(await other.$eval('#Button1', (e) => e.textContent), gain, language);
        assert.equal(await other.$eval('#Button2', (e) => e.textContent), velocity, language);
        assert.deepEqual(other.errors, []);
        await other.close();
    }
});

test('from a web server the page works the same, and it asks for nothing but itself', async () => {
    const html = readFileSync(file);
    const server = createServer((request, response) => {
        response.writeHead(request.url === '/quorvel4.html' ? 200 : 404, { 'Content-Type': 'text/html' });
        response.end(request.url === '/quorvel4.html' ? html : '');
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    try {
        const served = await browser.newPage();
        const requests = [];
        served.on('request', (r) => requests.push(r.url()));
        const errors = [];
        served.on('pageerror', (e) => errors.push(e.message));
        const url = `http://127.0.0.1:${server.address().port}/quorvel4.html`;
        await served.goto(url);
        await served.waitForFunction(() => window.quorvel4 && window.quorvel4.started, { timeout: 10000 });
        await sleep(450);
        assert.equal(await served.$eval('#Button2', (e) => e.textContent), '75.0');
        const red = await served.$eval('#surface', (c) => {
            const d = c.getContext('2d').getImageData(250, 0, c.width - 250, c.height).data;
            let n = 0;
            for (let i = 0; i < d.length; i += 4)
                n += d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0 ? 1 : 0;
            return n;
        });
        assert.ok(red > 500, 'the position trace');
        assert.deepEqual(requests.filter((u) => !u.startsWith('data:')), [url]);
        assert.deepEqual(errors, []);
        await served.close();
    } finally {
        server.close();
    }
});

test('on a touch screen at a device pixel ratio of 2: taps and a drag', async () => {
    const touch = await browser.newPage();
    await touch.setViewport({ width: 900, height: 640, deviceScaleFactor: 2, hasTouch: true, isMobile: false });
    await touch.goto(pathToFileURL(file).href);
    await touch.waitForFunction(() => window.quorvel4 && window.quorvel4.started, { timeout: 10000 });
    // The canvas is kept at the device pixel ratio.
    const w = await touch.evaluate(() => document.documentElement.clientWidth);
    assert.deepEqual(await touch.$eval('#surface', (c) => [c.width, c.height, c.clientWidth, c.clientHeight]),
                     [2 * w, 1280, w, 640]);
    await touch.tap('#Button3');
    assert.equal(await touch.$eval('#Button3', (e) => e.textContent), 'Not Controlling');
    const box = await (await touch.$('#Mass')).boundingBox();
    const y = box.y + box.height / 2;
    await touch.touchscreen.touchStart(box.x + 4, y);
    await touch.touchscreen.touchMove(box.x + box.width / 2, y);
    await touch.touchscreen.touchEnd();
    const mass = await touch.$eval('#Mass', (e) => Number(e.value));
    assert.ok(mass > 50, `Mass at ${mass}`);
    assert.equal(await touch.$eval('#Button4', (e) => e.textContent), (mass / 10).toFixed(1));
    await touch.close();
});
