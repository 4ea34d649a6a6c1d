// The page's Theory panel: off until its command opens it, the core's view
// painted on a canvas of its own outside the picture, named and described
// for a screen reader, and the root locus moved along by the keys and the
// pointer, setting the slider as the slider itself would.
import assert from 'node:assert/strict';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { engine, testBrowser, webDir } from './browsers.mjs';

const file = resolve(join(webDir(), 'quorvel4.html'));
const openTested = testBrowser(file);

const draws = (page) => page.evaluate(() => window.quorvel4.theoryDraws);
const slider = (page, name) => page.$eval(`#${name}`, (e) => [Number(e.value), e.getAttribute('aria-valuetext')]);
const words = (page) => page.evaluate(() => {
    const c = document.getElementById('theory-view');
    return { name: c.getAttribute('aria-label'), role: c.getAttribute('role'),
             description: document.getElementById(c.getAttribute('aria-describedby')).textContent,
             text: document.getElementById('theory-text').textContent };
});

test('The Theory panel opens with its key, describes the poles and moves the slider along the locus', async () => {
    const page = await openTested({ width: 1000, height: 600 });
    await page.waitForFunction(() => window.quorvel4.runLoop().runs >= 1, { timeout: 5000 });
    assert.equal(await draws(page), 0, `${engine}: nothing drawn before the panel is opened`);
    assert.equal(await page.$eval('#theory-details', (d) => d.open), false);

    await page.keyboard.down('Control');
    await page.keyboard.down('Alt');
    await page.keyboard.press('KeyM');
    await page.keyboard.up('Alt');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => window.quorvel4.theoryDraws >= 1, { timeout: 5000 });
    assert.equal(await page.$eval('#theory-details', (d) => d.open), true);
    // The start's 0.2 x'' + 75 x' + 112.5 x: two real poles.
    let w = await words(page);
    assert.equal(w.name, 'Pole map');
    assert.equal(w.role, 'img');
    assert.match(w.description, /^Pole map: two real poles at −1\.51 and −373, over-damped: no overshoot/, engine);
    assert.match(w.text, /outer loop L\(s\) = X\/E/);
    // The canvas shows the core's drawing: not blank.
    const inked = await page.$eval('#theory-view', (c) => {
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4)
            n += d[i] < 128 ? 1 : 0;
        return n;
    });
    assert.ok(inked > 1000, `${engine}: ${inked} dark pixels`);

    // The root locus against the position gain: keys as on a slider.
    await page.select('#theory-view-choice', '1');
    await page.waitForFunction(() => document.getElementById('theory-view').getAttribute('aria-label') === 'Root locus');
    await page.focus('#theory-view');
    const [start] = await slider(page, 'Gain3');
    for (const [key, expected, text] of [['ArrowRight', start + 1, '1.6'], ['PageUp', start + 21, '3.6'],
                                         ['End', 100, '10.0'], ['Home', 0, '0.0']]) {
        await page.keyboard.press(key);
        assert.deepEqual(await slider(page, 'Gain3'), [expected, text], `${engine}: ${key}`);
    }
    w = await words(page);
    assert.match(w.description, /^Root locus against position gain: at 0 integrating/, engine);

    // A press on the canvas puts the slider at the locus point the core
    // finds nearest the pointer; a drag follows it.
    const box = await page.$eval('#theory-view', (c) => { const b = c.getBoundingClientRect(); return [b.left, b.top]; });
    for (const [x, y] of [[300, 275], [500, 275]]) {
        const nearest = await page.evaluate((x, y) => Module._q4_theory_at(x, y + 500 * 0), x, y);
        assert.ok(nearest >= 0);
        if (x === 300) {
            await page.mouse.move(box[0] + x, box[1] + y);
            await page.mouse.down();
        } else {
            await page.mouse.move(box[0] + x, box[1] + y, { steps: 4 });
        }
        assert.equal((await slider(page, 'Gain3'))[0], nearest, `${engine}: the pointer at ${x}, ${y}`);
    }
    await page.mouse.up();
    await page.close();
});
