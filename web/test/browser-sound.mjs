// Play Response in the page: the AudioBuffer it plays, rendered by the
// browser's own OfflineAudioContext, is the core's sound sample for sample
// (with and without the ticks); the commands from their buttons and keys
// play, and a sweep shown is refused with a note.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { testBrowser, webDir } from './browsers.mjs';

const file = resolve(join(webDir(), 'quorvel4.html'));
const openTested = testBrowser(file);
const open = (fragment = '') => openTested({ width: 1000, height: 600, url: pathToFileURL(file).href + fragment });
const noteOf = (page) => page.$eval('#note', (e) => (e.hidden ? '' : e.textContent));
// Until the run loop has run the time plot that many times.
const runs = (page, n) => page.waitForFunction((k) => window.quorvel4.runLoop().runs >= k, { timeout: 10000 }, n);

test('the AudioBuffer played, rendered offline, is the core\'s sound', async () => {
    // An under-damped run (position gain 10, velocity gain 5, a load of 10).
    const page = await open('#Gain3=100&Gain2=1&Mass=10');
    await runs(page, 2);
    for (const ticks of [false, true]) {
        const r = await page.evaluate(async (withTicks) => {
            const rate = Module._q4_sound_rate();
            Module._q4_sound(withTicks ? 1 : 0);
            const n = Module._q4_sound_length();
            const context = new OfflineAudioContext(1, n, rate);
            const buffer = window.quorvel4.responseBuffer(context, withTicks);
            // The core's samples of the same call, before anything else runs.
            const at = Module._q4_sound(withTicks ? 1 : 0);
            const core = new Int16Array(HEAPU8.buffer, at, Module._q4_sound_length()).slice();
            const source = context.createBufferSource();
            source.buffer = buffer;
            source.connect(context.destination);
            source.start();
            const out = (await context.startRendering()).getChannelData(0);
            let differ = 0, worst = 0, loud = 0, first = -1;
            for (let i = 0; i < core.length; ++i) {
                const d = Math.abs(out[i] - core[i] / 32768);
                if (d > 0) {
                    ++differ;
                    if (first < 0)
                        first = i;
                }
                worst = Math.max(worst, d);
                loud = Math.max(loud, Math.abs(core[i]));
            }
            return { rate, n, length: out.length, coreLength: core.length, differ, worst, loud, first,
                     channels: buffer.numberOfChannels, bufferRate: buffer.sampleRate };
        }, ticks);
        const what = ticks ? 'with ticks' : 'without ticks';
        assert.equal(r.rate, 44100, what);
        // 0.5 s of reference, 0.25 s of pause, 3 s of trace.
        assert.equal(r.coreLength, Math.round(3.75 * 44100), what);
        assert.equal(r.length, r.coreLength, what);
        assert.equal(r.channels, 1, what);
        assert.equal(r.bufferRate, 44100, what);
        assert.ok(r.loud > 10000, `${what}: a sound, not silence (peak ${r.loud})`);
        assert.equal(r.differ, 0, `${what}: ${r.differ} samples differ, the first at ${r.first}, by up to ${r.worst}`);
    }
    await page.close();
});

test('the commands play from their buttons and keys; a sweep shown is refused with a note', async () => {
    const page = await open();
    await runs(page, 2);
    for (const [id, words] of [['play-response', 'Playing the step response:'],
                               ['play-response-ticks', 'Playing the step response with ticks:']]) {
        const button = await page.$(`#command-${id}`);
        assert.ok(button, `a button for ${id}`);
        await page.evaluate(() => { document.getElementById('note').textContent = ''; });
        await button.click();
        await page.waitForFunction((w) => document.getElementById('note').textContent.startsWith(w),
                                   { timeout: 5000 }, words);
    }
    // The keys of the table, anywhere in the page.
    for (const [modifiers, key, words] of [[[], 'F8', 'Playing the step response:'],
                                           [['Shift'], 'F8', 'Playing the step response with ticks:']]) {
        await page.evaluate(() => { document.getElementById('note').textContent = ''; });
        for (const m of modifiers)
            await page.keyboard.down(m);
        await page.keyboard.press(key);
        for (const m of modifiers.reverse())
            await page.keyboard.up(m);
        await page.waitForFunction((w) => document.getElementById('note').textContent.startsWith(w),
                                   { timeout: 5000 }, words);
    }
    await page.click('#TargetPos');
    await page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 10000 });
    await page.click('#command-play-response');
    await page.waitForFunction(() => document.getElementById('note').textContent.includes('sweep\'s charts are shown'),
                               { timeout: 5000 });
    assert.ok(!(await noteOf(page)).startsWith('Playing'));
    await page.close();
});
