// Record Session in the page: what the student did, handed over as a
// script, replays in a page opened to replay it to the same pixels and data,
// and with the browser build's replay tool to the same data and the native
// tool's draw log.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { option, testBrowser, webDir } from './browsers.mjs';

const file = resolve(join(webDir(), 'quorvel4.html'));
const openTested = testBrowser(file);

async function open(options = {}) {
    const page = await openTested({ width: 1000, height: 700, url: pathToFileURL(file).href, ...options });
    // The downloads, name and text.
    await page.evaluate(() => {
        window.saved = [];
        HTMLAnchorElement.prototype.click = function () {
            const name = this.download;
            fetch(this.href).then((r) => r.text()).then((text) => window.saved.push({ name, text }));
        };
    });
    return page;
}
const runs = (page) => page.evaluate(() => window.quorvel4.runLoop().runs);
// Lets the run loop make n more runs.
async function runOn(page, n) {
    const until = (await runs(page)) + n;
    await page.waitForFunction((k) => window.quorvel4.runLoop().runs >= k, { timeout: 10000 }, until);
}
const asleep = (page) => page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 10000 });
const noteOf = (page) => page.$eval('#note', (e) => (e.hidden ? '' : e.textContent));
async function keys(page, id, key, n = 1) {
    await page.focus(`#${id}`);
    for (let i = 0; i < n; ++i)
        await page.keyboard.press(key);
}
async function chord(page, shortcut) {
    const parts = shortcut.split('+');
    const key = parts.pop();
    const mods = parts.map((m) => ({ Ctrl: 'Control', Alt: 'Alt', Shift: 'Shift' }[m]));
    for (const m of mods)
        await page.keyboard.down(m);
    await page.keyboard.press(key.length === 1 ? key.toLowerCase() : key);
    for (const m of mods.reverse())
        await page.keyboard.up(m);
}

test('a session recorded in the page replays to its pixels and its data', async () => {
    const page = await open();
    const commands = await page.evaluate(() => JSON.parse(Module.ccall('q4_commands', 'string', [], [])));
    const record = commands.find((c) => c.id === 'record-session');
    assert.ok(record, 'the command is the page\'s');
    const button = '#command-record-session';
    assert.equal(await page.$eval(button, (b) => b.getAttribute('aria-pressed')), 'false');
    assert.equal(await page.$eval(button, (b) => b.getAttribute('aria-keyshortcuts')),
                 record.shortcut.replace('Ctrl', 'Control'));

    // Before the recording: a setup of its own, a sweep seen.
    await runOn(page, 1);
    await keys(page, 'Gain3', 'ArrowRight', 4);
    await page.click('#Button3');
    await runOn(page, 2);
    await page.click('#ErrPos');
    await asleep(page);
    await page.click('#ErrPos');
    await runOn(page, 1);

    // Started from its key, stopped with its button.
    await chord(page, record.shortcut);
    assert.equal(await page.$eval(button, (b) => b.getAttribute('aria-pressed')), 'true');
    assert.match(await noteOf(page), /^Recording the session/);
    await keys(page, 'Spring', 'PageUp');
    await runOn(page, 1);
    await page.click('#Button3');
    await runOn(page, 2);
    await chord(page, 'Ctrl+Alt+P'); // the palette
    await runOn(page, 1);
    await chord(page, 'Ctrl+K'); // keep this run
    await keys(page, 'Mass', 'ArrowRight', 2);
    await runOn(page, 2);
    await page.click('#TargetPos');
    await asleep(page);
    await page.click('#TargetPos');
    await runOn(page, 2);
    // The page as the recording stops, before it runs on.
    const shown = await page.evaluate(() => {
        document.getElementById('command-record-session').click();
        const c = document.getElementById('surface');
        return { csv: Module.ccall('q4_data_csv', 'string', [], []), picture: c.toDataURL(),
                 width: window.quorvel4.clientWidth, height: window.quorvel4.clientHeight };
    });
    assert.equal(await page.$eval(button, (b) => b.getAttribute('aria-pressed')), 'false');
    await page.waitForFunction(() => window.saved.length === 1, { timeout: 5000 });
    const saved = (await page.evaluate(() => window.saved))[0];
    assert.equal(saved.name, 'quorvel4-time-plot.q4replay');
    assert.equal(await noteOf(page), `Saved ${saved.name}.`);
    const script = saved.text;
    assert.ok(script.includes(`\nresize ${shown.width}x${shown.height}\n`), script.slice(0, 400));
    assert.match(script, /\npalette distinct\n/);
    assert.match(script, /\nkeep\n/);
    await page.close();

    // A page opened to replay it, at the recorded client size.
    const again = await open({ width: shown.width, height: shown.height, url: pathToFileURL(file).href + '?replay' });
    assert.equal(await again.evaluate((s) => window.quorvel4.replay(s), script), '');
    const replayed = await again.evaluate(() => ({
        csv: Module.ccall('q4_data_csv', 'string', [], []),
        picture: document.getElementById('surface').toDataURL(),
    }));
    assert.equal(replayed.csv, shown.csv);
    assert.ok(replayed.picture === shown.picture, 'the replay page shows the recorded page\'s pixels');
    // Another size: the page's replay keeps its layout and says so.
    const reason = await again.evaluate(() => window.quorvel4.replay('resize 900x650\n'));
    assert.match(reason, /^line 1: the page replays at its client size /);
    await again.close();

    // The browser build's replay tool: the same data; its draw log the
    // native tool's.
    const dir = mkdtempSync(join(tmpdir(), 'quorvel4-record-'));
    try {
        const csv = join(dir, 'replay.csv');
        const web = spawnSync(process.execPath, [join(webDir(), 'quorvel4-replay.js'), '--client', '640x480', '--csv', csv],
                              { input: script, maxBuffer: 1 << 30 });
        assert.equal(web.status, 0, web.stderr.toString());
        assert.equal(readFileSync(csv, 'utf8'), shown.csv);
        const native = spawnSync(option('native'), ['--client', '640x480'], { input: script, maxBuffer: 1 << 30 });
        assert.equal(native.status, 0, native.stderr.toString());
        assert.ok(web.stdout.equals(native.stdout), 'the same draw log');
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
});

test('a new layout while recording is replayed as a new start at the new size with the setup', async () => {
    const page = await open();
    await runOn(page, 1);
    await page.click('#Button3'); // the error signals a new layout carries over
    await keys(page, 'Gain3', 'ArrowRight', 2);
    await runOn(page, 2);
    await page.click('#command-record-session');
    await keys(page, 'Gain2', 'ArrowRight', 3);
    await runOn(page, 2);
    const layouts = await page.evaluate(() => window.quorvel4.layouts);
    await page.setViewport({ width: 1200, height: 760 });
    await page.waitForFunction((n) => window.quorvel4.layouts > n, { timeout: 10000 }, layouts);
    await runOn(page, 2);
    await keys(page, 'Damp', 'PageUp');
    await runOn(page, 2);
    const shown = await page.evaluate(() => {
        document.getElementById('command-record-session').click();
        return { csv: Module.ccall('q4_data_csv', 'string', [], []), width: window.quorvel4.clientWidth,
                 height: window.quorvel4.clientHeight };
    });
    await page.waitForFunction(() => window.saved.length === 1, { timeout: 5000 });
    const script = (await page.evaluate(() => window.saved))[0].text;
    await page.close();
    const resizes = script.split('\n').filter((l) => l.startsWith('resize '));
    assert.equal(resizes.at(-1), `resize ${shown.width}x${shown.height}`);
    assert.ok(resizes.length >= 2, script.slice(0, 400));
    const dir = mkdtempSync(join(tmpdir(), 'quorvel4-record-'));
    try {
        const csv = join(dir, 'replay.csv');
        const native = spawnSync(option('native'), ['--client', '640x480', '--csv', csv], { input: script, maxBuffer: 1 << 30 });
        assert.equal(native.status, 0, native.stderr.toString());
        assert.equal(readFileSync(csv, 'utf8'), shown.csv);
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
});

test('a recording that cannot start says why, and the button stays off', async () => {
    const page = await open();
    await runOn(page, 1);
    await chord(page, 'Ctrl+K');
    await page.click('#command-record-session');
    assert.equal(await page.$eval('#command-record-session', (b) => b.getAttribute('aria-pressed')), 'false');
    assert.match(await noteOf(page), /clear the kept runs first/);
    assert.equal(await page.evaluate(() => Module._q4_recording()), 0);
    await page.close();
});
