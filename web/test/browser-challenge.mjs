// A challenge on the page: the panel beside the picture follows the core's
// judgement and says the success once; locked sliders do not move by pointer,
// key or script; a hidden slider's value is not on the page; the Theory panel
// is gone when the challenge turns it off; axe-core finds nothing on the
// panel. The report to the host page: a host of another origin embedding the
// page gets its messages at the origin report= names, a host elsewhere none.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { engine, testBrowser, webDir } from './browsers.mjs';

const file = resolve(join(webDir(), 'quorvel4.html'));
const openTested = testBrowser(file);
const open = (fragment) => openTested({ width: 1000, height: 600, url: pathToFileURL(file).href + fragment });
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const lines = (page) => page.$$eval('#challenge-targets li', (l) => l.map((e) => [e.className, e.textContent]));
const judged = (page, more) => page.waitForFunction((n) => window.quorvel4.challengeRuns > n, { timeout: 30000 }, more);
const runs = (page) => page.evaluate(() => window.quorvel4.challengeRuns);

test('the panel follows the judged runs and says the success once', async () => {
    const page = await open('#title=Quick&goal.overshoot=50&goal.settling=1');
    await judged(page, 0);
    assert.equal(await page.$eval('#challenge', (e) => e.hidden), false);
    assert.equal(await page.$eval('#challenge-title', (e) => e.textContent), 'Challenge: Quick');
    // The default setting is still moving at the end of the plot.
    assert.deepEqual((await lines(page)).map(([c, t]) => [c, t.replace(/\(.*/, '')]),
                     [['not-met', 'overshoot at most 50 %: not yet '], ['not-met', 'settling time ±2 % at most 1 s: not yet ']]);
    assert.equal(await page.$eval('#challenge-result', (e) => e.hidden), true);
    // Every change of the live region and of the overshoot line's text.
    await page.evaluate(() => {
        window.told = [];
        new MutationObserver(() => window.told.push(document.getElementById('announce').textContent))
            .observe(document.getElementById('announce'), { childList: true, characterData: true, subtree: true });
    });
    const before = await runs(page);
    await page.focus('#Gain3');
    await page.keyboard.press('End');
    await page.waitForFunction(() => !document.getElementById('challenge-result').hidden, { timeout: 30000 });
    assert.ok(await runs(page) > before);
    const met = await lines(page);
    assert.deepEqual(met.map(([c]) => c), ['met', 'met']);
    assert.match(met[0][1], /^overshoot at most 50 %: met \(0 %\)$/);
    assert.match(met[1][1], /^settling time ±2 % at most 1 s: met \(0\.\d+ s\)$/);
    const success = 'Challenge met: Quick. Every target is met: overshoot at most 50 %; settling time ±2 % at most 1 s.';
    assert.equal(await page.$eval('#challenge-result', (e) => e.textContent), success);
    await page.waitForFunction((s) => window.told.includes(s), { timeout: 5000 }, success);
    // Away and back, each judged: still met, the success not said again, the
    // unchanged line's text left as it was.
    await page.evaluate(() => {
        window.overshootChanges = 0;
        new MutationObserver(() => ++window.overshootChanges)
            .observe(document.querySelector('#challenge-targets li .text'), { childList: true, characterData: true, subtree: true });
    });
    for (const key of ['ArrowLeft', 'ArrowRight']) {
        const n = await runs(page);
        await page.keyboard.press(key);
        await judged(page, n);
    }
    assert.deepEqual((await lines(page)).map(([c]) => c), ['met', 'met']);
    assert.equal(await page.evaluate(() => window.overshootChanges), 0);
    assert.equal(await page.evaluate((s) => window.told.filter((t) => t === s).length, success), 1);
    await page.close();
});

test('locked and hidden sliders, and the Theory panel off', async () => {
    const page = await open('#goal.overshoot=10&lock=Mass&hide=Gain2');
    await judged(page, 0);
    const link = await page.evaluate(() => location.hash);
    // Locked: disabled, described so, and not moved by a click, a key or a
    // script's input event (the core refuses, the element goes back).
    const mass = await page.$eval('#Mass', (e) => ({
        disabled: e.disabled, value: e.value,
        described: (e.getAttribute('aria-describedby') || '').split(' ').map((id) => document.getElementById(id).textContent),
    }));
    assert.equal(mass.disabled, true);
    assert.ok(mass.described.includes('locked by the challenge'), mass.described.join(' / '));
    const box = await (await page.$('#Mass')).boundingBox();
    await page.mouse.click(box.x + box.width - 3, box.y + box.height / 2);
    await page.focus('#Mass');
    await page.keyboard.press('End');
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'Mass');
    await page.$eval('#Mass', (e) => { e.value = String(Number(e.max) - Number(e.value) > 5 ? Number(e.value) + 5 : 0); e.dispatchEvent(new Event('input')); });
    assert.equal(await page.$eval('#Mass', (e) => e.value), mass.value);
    assert.equal(await page.evaluate(() => Module.ccall('q4_link', 'string', [], [])), link.slice(1));
    // Hidden: neither its words nor its read-out tell the value, also when moved.
    await page.focus('#Gain2');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.$eval('#Gain2', (e) => e.getAttribute('aria-valuetext')), 'hidden');
    assert.equal(await page.$eval('#Button2', (e) => e.textContent), '?', 'the hidden mark, as the window draws it');
    assert.match(await page.evaluate(() => Module.ccall('q4_link', 'string', [], [])), /Gain2=x[0-9a-f]{4}/);
    // Theory off (with a hidden value): no panel, no command, its key does
    // nothing, the core draws nothing.
    assert.equal(await page.$eval('#theory-details', (e) => e.hidden && !e.open), true);
    assert.equal(await page.$('#command-theory'), null);
    await page.keyboard.down('Control');
    await page.keyboard.down('Alt');
    await page.keyboard.press('m');
    await page.keyboard.up('Alt');
    await page.keyboard.up('Control');
    assert.equal(await page.$eval('#theory-details', (e) => e.open), false);
    await page.click('#help-button');
    const help = await page.$eval('#help-keys', (e) => e.textContent);
    assert.match(help, /F1/);
    assert.doesNotMatch(help, /Ctrl\+Alt\+M|Theory/);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => Module.ccall('q4_theory', 'string', ['number', 'number', 'number', 'number'], [0, 0, 0, -1])), '');
    assert.equal(await page.$eval('#challenge-notes', (e) => e.textContent),
                 'Locked: Mass. Hidden: Velocity gain. The Theory panel is off.');
    // axe-core on the panel and the locked slider.
    await page.evaluate(axeSource);
    const violations = await page.evaluate(async () => (await window.axe.run(
        { include: [['#challenge'], ['#Mass'], ['#Gain2'], ['#Button2']] },
        { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] } }))
        .violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepEqual(violations, [], `${engine}: axe violations`);
    await page.close();
});

test('without a challenge: no panel, nothing locked, the Theory panel there', async () => {
    const page = await open('#Gain3=40');
    assert.equal(await page.$eval('#challenge', (e) => e.hidden), true);
    assert.deepEqual(await page.$$eval('input.control:disabled', (l) => l.map((e) => e.id)), []);
    assert.equal(await page.$eval('#theory-details', (e) => e.hidden), false);
    assert.notEqual(await page.$('#command-theory'), null);
    assert.equal(await page.$eval('#Button1', (e) => e.textContent), '4.0');
    await page.close();
});

// The page on one port, its host page on another (another origin).
function serve(routes) {
    const server = createServer((request, response) => {
        const path = new URL(request.url, 'http://x').pathname;
        const route = routes[path];
        if (!route) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': route.type, 'Cache-Control': 'no-store' }).end(route.body());
    });
    return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}
const origin = (server) => `http://127.0.0.1:${server.address().port}`;
const hostPage = (src) => `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><link rel="icon" href="data:,"><title>Host</title></head><body>
<script>window.received = []; addEventListener('message', (e) => window.received.push({ origin: e.origin, data: e.data }));</script>
<iframe id="frame" title="Quorvel4" width="1000" height="700" src="${src}"></iframe></body></html>`;

test('the report: to the host at report= only, from the page\'s origin', async () => {
    const pageServer = await serve({ '/quorvel4.html': { type: 'text/html', body: () => readFileSync(file) } });
    const hostRoutes = {};
    const host = await serve(hostRoutes), elsewhere = await serve(hostRoutes);
    const setup = `title=Reach&goal.overshoot=50&goal.settling=5&Gain3=30&report=${encodeURIComponent(origin(host))}`;
    hostRoutes['/host.html'] = { type: 'text/html', body: () => hostPage(`${origin(pageServer)}/quorvel4.html#${setup}`) };
    try {
        for (const [server, expected] of [[host, true], [elsewhere, false]]) {
            const page = await openTested({ url: `${origin(server)}/host.html`, started: false });
            const frame = await (await page.waitForSelector('#frame')).contentFrame();
            await frame.waitForFunction(() => window.quorvel4 && window.quorvel4.challengeRuns > 0 &&
                                              !document.getElementById('challenge-result').hidden, { timeout: 30000 });
            if (expected) {
                await page.waitForFunction(() => window.received.some((m) => m.data.event === 'success'), { timeout: 10000 });
            } else {
                // Sent after the page's reports, from the same frame: once it
                // is here, any report the host would get is here too.
                await frame.evaluate(() => window.parent.postMessage({ type: 'sentinel' }, '*'));
                await page.waitForFunction(() => window.received.some((m) => m.data.type === 'sentinel'), { timeout: 10000 });
            }
            const received = (await page.evaluate(() => window.received)).filter((m) => m.data.type !== 'sentinel');
            if (!expected) {
                assert.deepEqual(received, []);
                // Firefox tells the console of each message it did not hand
                // over: the refusal this case looks for, not a fault.
                const refused = page.errors.filter((e) => /target origin provided/.test(e));
                assert.ok(engine === 'firefox' ? refused.length > 0 : refused.length === 0, refused.join('\n'));
                page.errors.splice(0, page.errors.length, ...page.errors.filter((e) => !refused.includes(e)));
                await page.close();
                continue;
            }
            assert.ok(received.every((m) => m.origin === origin(pageServer)), JSON.stringify(received.map((m) => m.origin)));
            const success = received.find((m) => m.data.event === 'success').data;
            assert.equal(success.type, 'quorvel4-challenge');
            assert.equal(success.title, 'Reach');
            assert.equal(success.met, true);
            assert.equal(success.succeeded, true);
            assert.deepEqual(Object.keys(success.values), ['overshoot', 'settling']);
            assert.equal(success.values.overshoot, 0);
            assert.ok(success.values.settling > 0 && success.values.settling <= 5, String(success.values.settling));
            assert.deepEqual(success.targets.map((t) => [t.key, t.limit, t.met]), [['overshoot', 50, true], ['settling', 5, true]]);
            assert.ok(success.timeTaken >= 0 && success.timeTaken < 60, String(success.timeTaken));
            assert.equal(success.setup, await frame.evaluate(() => Module.ccall('q4_link', 'string', [], [])));
            assert.match(success.setup, /goal\.overshoot=50/);
            await page.close();
        }
    } finally {
        for (const s of [pageServer, host, elsewhere])
            s.close();
    }
});

test('Challenge and Copy Link from their keys, as on the desktop', async () => {
    const page = await open('#Gain3=30&goal.overshoot=50');
    await judged(page, 0);
    await page.evaluate(() => {
        window.copied = null;
        Object.defineProperty(navigator, 'clipboard', { configurable: true,
            value: { writeText: async (t) => { window.copied = t; } } });
    });
    await page.focus('#Gain2');
    await page.keyboard.down('Control');
    await page.keyboard.press('g');
    await page.keyboard.up('Control');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'challenge');
    await page.keyboard.down('Control');
    await page.keyboard.down('Shift');
    await page.keyboard.press('L');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => window.copied !== null);
    assert.match(await page.evaluate(() => window.copied), /#Gain3=30&goal\.overshoot=50$/);
    await page.close();
    // Without a challenge the command says so.
    const plain = await open('');
    await plain.keyboard.down('Control');
    await plain.keyboard.press('g');
    await plain.keyboard.up('Control');
    assert.match(await plain.$eval('#note', (e) => e.textContent), /^No challenge in force/);
    await plain.close();
});
