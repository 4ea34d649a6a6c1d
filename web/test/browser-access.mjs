// The page for assistive technology: names, values and roles on the DOM
// (labels tied to the sliders, aria-valuetext equal to the read-outs, the
// read-outs as outputs, the switches toggle buttons, the plot an image with a
// name and a description that follow it and a Tab stop, a polite live region, the data as a table, a main landmark and a
// heading, keyboard help behind a visible control, the opt-in palette), and
// axe-core with no violation of the WCAG 2.2 A/AA rules or of its best
// practices in the time plot, after a sweep and with the error box open.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { engine, testBrowser, webDir } from './browsers.mjs';

const file = resolve(join(webDir(), 'quorvel4.html'));
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const AxeTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa', 'best-practice'];
const openTested = testBrowser(file);

async function open(fragment = '', options = {}) {
    const page = await openTested({ width: 1000, height: 600, url: pathToFileURL(file).href + fragment,
                                                 ...options });
    return page;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// axe-core's findings: violations (each rule with its nodes) and the rules
// it could not decide (incomplete), which TESTING.md explains.
async function axe(page) {
    if (!(await page.evaluate(() => typeof window.axe === 'object')))
        await page.evaluate(axeSource);
    return page.evaluate(async (tags) => {
        const r = await window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations', 'incomplete'] });
        const brief = (list) => list.map((v) => ({ id: v.id, impact: v.impact,
            nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary || n.any.map((a) => a.message).join('; ')}`) }));
        return { violations: brief(r.violations), incomplete: brief(r.incomplete) };
    }, AxeTags);
}
// The incomplete results this page is known to give, and why (TESTING.md):
// the colour contrast of text over the canvas (axe cannot see the pixels
// under an element).
const ExplainedIncomplete = new Set(['color-contrast']);

async function checkAxe(page, state) {
    const r = await axe(page);
    assert.deepEqual(r.violations, [], `${engine}, ${state}: axe violations`);
    const unexplained = r.incomplete.filter((i) => !ExplainedIncomplete.has(i.id));
    // What axe cannot see, measured here: the text colour of each element
    // over the canvas against the canvas pixels under it, at least 4.5:1.
    const overCanvas = r.incomplete.filter((i) => i.id === 'color-contrast').flatMap((i) => i.nodes)
        .filter((n) => n.includes('image node')).map((n) => n.split(':')[0]);
    const ratios = await page.evaluate((selectors) => {
        const surface = document.getElementById('surface');
        const s = surface.getBoundingClientRect(), k = surface.width / s.width;
        const luminance = ([r, g, b]) => {
            const c = [r, g, b].map((v) => v / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
            return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
        };
        return selectors.map((sel) => {
            const e = document.querySelector(sel);
            const b = e.getBoundingClientRect();
            const fg = getComputedStyle(e).color.match(/\d+/g).map(Number);
            const d = surface.getContext('2d').getImageData(Math.round((b.left - s.left) * k), Math.round((b.top - s.top) * k),
                                                            Math.max(1, Math.round(b.width * k)), Math.max(1, Math.round(b.height * k))).data;
            let worst = Infinity;
            for (let i = 0; i < d.length; i += 4) {
                const [l1, l2] = [luminance(fg), luminance([d[i], d[i + 1], d[i + 2]])].sort((x, y) => y - x);
                worst = Math.min(worst, (l1 + 0.05) / (l2 + 0.05));
            }
            return [sel, worst];
        });
    }, overCanvas);
    for (const [sel, ratio] of ratios)
        assert.ok(ratio >= 4.5, `${engine}, ${state}: ${sel} has a contrast of ${ratio.toFixed(2)}:1 over the canvas`);
    console.log(`${engine}, ${state}: incomplete ${JSON.stringify(r.incomplete.map((i) => `${i.id} (${i.nodes.length})`))}`);
    if (process.env.QUORVEL4_AXE_VERBOSE) console.log(JSON.stringify(r.incomplete, null, 1));
    assert.deepEqual(unexplained, [], `${engine}, ${state}: axe results not explained in TESTING.md`);
}

test('sliders: named from the control table, tied to their labels, valued as their read-outs', async () => {
    const page = await open();
    const sliders = await page.$$eval('input[type=range]', (list) => list.map((e) => ({
        id: e.id, name: e.getAttribute('aria-label'), label: e.labels.length ? e.labels[0].textContent.trim() : null,
        valueText: e.getAttribute('aria-valuetext'), describedBy: e.getAttribute('aria-describedby'),
        description: document.getElementById(e.getAttribute('aria-describedby') || '')?.textContent || '',
        readout: [...document.querySelectorAll('output')].find((o) => o.htmlFor.contains(e.id))?.textContent ?? null,
    })));
    const byId = Object.fromEntries(sliders.map((s) => [s.id, s]));
    const expected = {
        // id: [accessible name, label, value text, read-out]
        Gain3: ['Position Gain', 'Position Gain', '1.5', '1.5'],
        Gain2: ['Velocity gain', 'Velocity gain', '75.0', '75.0'],
        Mass: ['Mass', 'MASS', '0.0', '0.0'],
        // The design captions stay on screen; a screen reader hears the value.
        Spring: ['Spring', 'SPRING', '0.0', 'Button5'],
        Damp: ['Damping', 'DAMPING', '0.00', 'Button6'],
        Stepreference: ['Reference step height', null, '50 %', null],
    };
    assert.deepEqual(Object.keys(byId).sort(), Object.keys(expected).sort());
    for (const [id, [name, label, valueText, readout]] of Object.entries(expected)) {
        const s = byId[id];
        assert.deepEqual([s.name, s.label, s.valueText, s.readout], [name, label, valueText, readout], id);
        assert.match(s.description, /\d/, `${id} is described with its range`);
    }
    // After a key press and a drag the value text is the read-out's.
    await page.focus('#Gain2');
    await page.keyboard.press('ArrowRight');
    await page.focus('#Spring');
    await page.keyboard.press('End');
    await page.focus('#Stepreference');
    await page.keyboard.press('Home');
    const after = await page.$$eval('input[type=range]', (list) => list.map((e) => [e.id, e.getAttribute('aria-valuetext')]));
    assert.deepEqual(Object.fromEntries(after), { Gain3: '1.5', Gain2: '80.0', Mass: '0.0', Spring: '250.0',
                                                   Damp: '0.00', Stepreference: '100 %' });
    assert.equal(await page.$eval('#Button5', (e) => e.textContent), '250.0');
    // The read-outs are no buttons and no Tab stops; the labels are labels.
    assert.equal(await page.$$eval('#client button', (l) => l.filter((b) => /^Button[12456]$/.test(b.id)).length), 0);
    assert.deepEqual(await page.$$eval('output', (l) => l.map((o) => o.id)),
                     ['Button1', 'Button2', 'Button4', 'Button5', 'Button6']);
    await page.close();
});

test('every command of the table for the page: its button or control, its key, its line in the help', async () => {
    const page = await open();
    await sleep(450);
    const commands = await page.evaluate(() => JSON.parse(Module.ccall('q4_commands', 'string', [], [])));
    const keyHelp = await page.evaluate(() => JSON.parse(Module.ccall('q4_key_help', 'string', [], [])));
    assert.ok(commands.length > 0);
    // The palette and the help have their controls under the legend.
    const underTheLegend = { 'distinct-colours': '#palette', 'keyboard-help': '#help-button' };
    for (const c of commands) {
        const selector = underTheLegend[c.id] || `#command-${c.id}`;
        assert.ok(await page.$(selector), `${c.id}: ${selector}`);
        if (!underTheLegend[c.id]) {
            assert.equal(await page.$eval(selector, (e) => e.textContent), c.text, c.id);
            assert.equal(await page.$eval(selector, (e) => e.getAttribute('aria-keyshortcuts')),
                         c.shortcut ? c.shortcut.replace('Ctrl', 'Control') : null, c.id);
            assert.equal(await page.$eval(selector, (e) => document.getElementById(e.getAttribute('aria-describedby'))
                                                                 .textContent), c.description, c.id);
        }
    }
    // The help: the table's lines for the page, in order, with each command's
    // key in the desktop's words (its menu entry without the "…").
    await page.click('#help-button');
    await page.waitForSelector('#help[open]');
    const shown = await page.$$eval('#help-keys li', (l) => l.map((li) => li.textContent));
    assert.deepEqual(shown, keyHelp.map(([keys, what]) => `${keys}: ${what}`));
    for (const c of commands.filter((c) => c.shortcut))
        assert.ok(shown.includes(`${c.shortcut}: ${c.text.replace(/\u2026$/, '')}`), c.id);
    await page.keyboard.press('Escape');
    await page.close();
});

test('the page\'s structure: main landmark, heading, the plot as a described image, help, palette', async () => {
    const page = await open();
    assert.equal(await page.$$eval('main', (l) => l.length), 1);
    assert.match(await page.$eval('h1', (e) => e.textContent), /^Quorvel4/);
    const plot = () => page.$eval('#plot', (c) => ({
        role: c.getAttribute('role'), kind: c.getAttribute('aria-roledescription'), name: c.getAttribute('aria-label'),
        description: document.getElementById(c.getAttribute('aria-describedby')).textContent,
    }));
    await sleep(450);
    const timePlot = await plot();
    // The plot area over the canvas: a slider over its samples, said as a
    // chart (a screen reader's browse mode passes its keys on).
    assert.equal(timePlot.role, 'slider');
    assert.equal(timePlot.kind, 'chart');
    assert.equal(await page.$eval('#surface', (c) => c.getAttribute('aria-hidden')), 'true');
    assert.equal(timePlot.name, 'Step response');
    assert.ok(timePlot.description.length > 10, timePlot.description);
    assert.equal(await page.$eval('#announce', (e) => e.getAttribute('aria-live')), 'polite');
    await page.click('#ErrForce');
    await page.waitForFunction(() => document.getElementById('plot').getAttribute('aria-label') !== 'Step response');
    const sweep = await plot();
    assert.equal(sweep.name, 'Frequency response, error to force');
    await page.waitForFunction(() => document.getElementById('announce').textContent.startsWith('Frequency response'),
                               { timeout: 5000 });
    // The sweep's numbers as a table.
    await page.click('#data-details summary');
    await page.waitForFunction(() => document.querySelectorAll('#data tbody tr').length > 10, { timeout: 5000 });
    const headers = await page.$$eval('#data thead th', (l) => l.map((h) => h.textContent));
    assert.ok(headers.length >= 3, headers.join());
    assert.ok(headers.every((h) => h.length > 0));
    await page.click('#ErrForce');
    // Help: a visible control opening a dialog of keys, closed with Escape.
    const help = await (await page.$('#help-button')).boundingBox();
    assert.ok(help.width >= 24 && help.height >= 24, 'the Help control is a comfortable target');
    await page.click('#help-button');
    await page.waitForSelector('#help[open]');
    assert.match(await page.$eval('#help', (e) => e.textContent), /Page Up/);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#help:not([open])');
    // The palette: off by default, on by choice (the legend redrawn), and
    // remembered for the next visit.
    assert.equal(await page.$eval('#palette', (e) => e.checked), false);
    const legend = () => page.$eval('#Image1', (c) => {
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let s = 0;
        for (let i = 0; i < d.length; i += 4)
            s = (s * 31 + d[i] * 7 + d[i + 1] * 3 + d[i + 2]) % 1000000007;
        return s;
    });
    const before = await legend();
    await page.click('#palette');
    assert.notEqual(await legend(), before, 'the legend in the other palette');
    const again = await open();
    assert.equal(await again.$eval('#palette', (e) => e.checked), true, 'remembered');
    await again.click('#palette');
    await again.close();
    await page.close();
});

// What a screen reader is given for an element: its accessible name and
// description as the browser computes them (Chromium's accessibility tree),
// or, where the test cannot read the browser's tree (Firefox through
// WebDriver BiDi), as axe-core computes the name and the texts of the
// aria-describedby targets give the description.
async function heard(page, selector) {
    if (engine === 'chromium') {
        const node = await page.accessibility.snapshot({ root: await page.$(selector), interestingOnly: false });
        return { name: node.name, description: node.description || '' };
    }
    if (!(await page.evaluate(() => typeof window.axe === 'object')))
        await page.evaluate(axeSource);
    return page.$eval(selector, (e) => {
        window.axe.setup(document);
        try {
            const ids = (e.getAttribute('aria-describedby') || '').split(/\s+/).filter(Boolean);
            return { name: window.axe.commons.text.accessibleText(e),
                     description: ids.map((id) => document.getElementById(id).textContent.replace(/\s+/g, ' ').trim())
                         .join(' ') };
        } finally {
            window.axe.teardown();
        }
    });
}

test('heard once and by name: read-outs not live, buttons named as on the desktop, the help named and described',
     async () => {
    const page = await open();
    // The read-outs beside the sliders, whose own value text says the value.
    assert.deepEqual(await page.$$eval('output', (l) => l.map((o) => [o.id, o.getAttribute('aria-live')])),
                     ['Button1', 'Button2', 'Button4', 'Button5', 'Button6'].map((id) => [id, 'off']));
    // The buttons named by what they do, the captions on screen unchanged;
    // a button whose caption says something else is named by it.
    const buttons = async () => {
        const out = {};
        for (const id of ['Button3', 'ErrForce', 'ErrPos', 'TargetPos'])
            out[id] = [await page.$eval(`#${id}`, (e) => e.textContent), (await heard(page, `#${id}`)).name];
        return out;
    };
    // The switches' names hold their captions too (the words a voice
    // command says), the table's name after them.
    assert.deepEqual(await buttons(), {
        Button3: ['Controlling', 'Controlling'],
        ErrForce: ['Err --> Force', 'Err --> Force, Error to force response'],
        ErrPos: ['Err ---> Position ', 'Err ---> Position, Error to position response'],
        TargetPos: ['Target --> Position', 'Target --> Position, Target to position response'],
    });
    assert.match((await heard(page, '#ErrForce')).description, /^measures the frequency response from the position error to the force/);
    await page.click('#ErrForce');
    await page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 5000 });
    await page.click('#Button3');
    const changed = await buttons();
    assert.deepEqual([changed.ErrForce, changed.Button3], [['TO TIME PLOT', 'TO TIME PLOT, Error to force response'],
                                                           ['Not Controlling', 'Not Controlling']]);
    await page.click('#ErrForce');
    await page.click('#Button3');
    assert.deepEqual((await buttons()).ErrForce, ['Err --> Force', 'Err --> Force, Error to force response']);
    // F1: the dialog says what it is and reads out its keys as it opens.
    await page.keyboard.press('F1');
    await page.waitForSelector('#help[open]');
    const help = await heard(page, '#help');
    const keyHelp = await page.evaluate(() => JSON.parse(Module.ccall('q4_key_help', 'string', [], [])));
    assert.equal(help.name, 'Keyboard help');
    for (const [keys, what] of keyHelp)
        assert.ok(help.description.includes(`${keys}: ${what}`), `${keys} in "${help.description}"`);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#help:not([open])');
    await page.close();
});

test('the regions a run rewrites are replaced only when their words change', async () => {
    const page = await open();
    await page.click('#data-details summary');
    await page.click('#command-measurements');
    await page.waitForFunction(() => document.getElementById('measurements').textContent.includes('rise time') &&
                               document.getElementById('data-range').textContent, { timeout: 5000 });
    // Each replacement of a region with the words it had, over ten runs of
    // the time plot and at least three readings of the measurements.
    const start = await page.evaluate(() => {
        window.sameWords = {};
        window.measurementReads = 0;
        const ccall = Module.ccall;
        Module.ccall = (f, ...rest) => {
            if (f === 'q4_measurements')
                window.measurementReads += 1;
            return ccall(f, ...rest);
        };
        for (const id of ['measurements', 'plot-description', 'announce', 'data-caption', 'data-range']) {
            const e = document.getElementById(id);
            let words = e.textContent;
            window.sameWords[id] = 0;
            new MutationObserver((records) => {
                if (e.textContent === words)
                    window.sameWords[id] += records.length;
                words = e.textContent;
            }).observe(e, { childList: true, characterData: true, subtree: true });
        }
        return window.quorvel4.runLoop().runs;
    });
    await page.waitForFunction((n) => window.quorvel4.runLoop().runs >= n + 10 && window.measurementReads >= 3,
                               { timeout: 10000 }, start);
    assert.deepEqual(await page.evaluate(() => window.sameWords),
                     { measurements: 0, 'plot-description': 0, announce: 0, 'data-caption': 0, 'data-range': 0 });
    await page.close();
});

test('every description and label a control points at is there after a resize, a rotation and a zoom', async () => {
    const page = await open();
    const commands = await page.evaluate(() => JSON.parse(Module.ccall('q4_commands', 'string', [], [])));
    const check = async (state) => {
        // Each target there, and with words (a closed dialog's fill as it opens).
        const missing = await page.evaluate(() => [...document.querySelectorAll('[aria-describedby], [aria-labelledby]')]
            .flatMap((e) => ['aria-describedby', 'aria-labelledby'].flatMap((a) => (e.getAttribute(a) || '')
                .split(/\s+/).filter((id) => {
                    const target = id && document.getElementById(id);
                    return id && (!target || (e.tagName !== 'DIALOG' && !target.textContent.trim()));
                }).map((id) => `#${e.id} ${a}=${id}`))));
        assert.deepEqual(missing, [], `${engine}, ${state}: references to nothing`);
        for (const c of commands.filter((c) => c.id !== 'distinct-colours' && c.id !== 'keyboard-help'))
            assert.equal((await heard(page, `#command-${c.id}`)).description, c.description, `${state}: ${c.id}`);
    };
    await check('at load');
    for (const [state, viewport] of [['a narrow window', { width: 600, height: 900 }],
                                     ['a portrait phone', { width: 400, height: 800 }],
                                     ['a wide window', { width: 1300, height: 700 }],
                                     // A zoom to 200 % halves the window's size in CSS pixels.
                                     ['zoomed to 200 %', { width: 650, height: 350, deviceScaleFactor: 2 }]]) {
        const layouts = await page.evaluate(() => window.quorvel4.layouts);
        await page.setViewport({ deviceScaleFactor: 1, ...viewport });
        await page.waitForFunction((n) => window.quorvel4.layouts > n, { timeout: 30000 }, layouts).catch(async (e) => {
            const s = await page.evaluate(() => JSON.stringify({ l: window.quorvel4.layouts, w: innerWidth, h: innerHeight,
                dpr: devicePixelRatio, err: document.getElementById('error').open,
                errText: document.getElementById('error').textContent }));
            throw new Error(`${state}: ${s} (${layouts} before): ${e.message}`);
        });
        await check(state);
    }
    await page.close();
});

// The control switch and the response buttons are toggle buttons under the
// table's names, pressed while on; the plot comes after the window's
// controls in the focus order, and its key tells its name and words again.
test('switches pressed while on; the plot a Tab stop whose key tells its words', async () => {
    const page = await open();
    const state = () => page.$$eval('#Button3, #ErrForce, #TargetPos', (l) => l.map((b) =>
        `${b.id} ${b.getAttribute('aria-label')} ${b.getAttribute('aria-pressed')}`));
    const steps = [ // the names hold the caption on the button and the table's name
        [null, ['Button3 Controlling true', 'ErrForce Err --> Force, Error to force response false',
                'TargetPos Target --> Position, Target to position response false']],
        ['#Button3', ['Button3 Not Controlling false', 'ErrForce Err --> Force, Error to force response false',
                      'TargetPos Target --> Position, Target to position response false']],
        ['#Button3', ['Button3 Controlling true', 'ErrForce Err --> Force, Error to force response false',
                      'TargetPos Target --> Position, Target to position response false']],
        ['#ErrForce', ['Button3 Controlling true', 'ErrForce TO TIME PLOT, Error to force response true',
                       'TargetPos Target --> Position, Target to position response false']],
        ['#TargetPos', ['Button3 Controlling true', 'ErrForce TO TIME PLOT, Error to force response true',
                        'TargetPos Target --> Position, Target to position response false']], // one is shown
        ['#ErrForce', ['Button3 Controlling true', 'ErrForce Err --> Force, Error to force response false',
                       'TargetPos Target --> Position, Target to position response false']],
    ];
    for (const [click, expected] of steps) {
        if (click)
            await page.click(click);
        // The click is handled with the next frame.
        await page.waitForFunction((want) => want.every((w) => {
            const b = document.getElementById(w.split(' ')[0]);
            return `${b.id} ${b.getAttribute('aria-label')} ${b.getAttribute('aria-pressed')}` === w;
        }), { timeout: 5000 }, expected).catch(() => {});
        assert.deepEqual(await state(), expected, `${engine}, after ${click}`);
    }
    assert.equal(await page.$eval('#Button1', (e) => e.hasAttribute('aria-pressed')), false, 'a read-out is no switch');

    await page.focus('#Stepreference');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'plot', 'the plot after the last control');
    await page.waitForFunction(() => document.getElementById('plot-description').textContent.includes('final value'));
    const told = async () => {
        await page.keyboard.press('r');
        return page.$eval('#announce', (e) => e.textContent);
    };
    const words = await page.$eval('#plot-description', (e) => e.textContent);
    const first = await told();
    assert.equal(first.trim(), `Step response. ${words}`);
    const again = await told();
    assert.equal(again.trim(), first.trim());
    assert.notEqual(again, first, 'the same words told again are a change of the live region');
    await page.keyboard.down('Control');
    await page.keyboard.press('r');
    await page.keyboard.up('Control');
    assert.equal(await page.$eval('#announce', (e) => e.textContent), again, 'Ctrl+R is no such key');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'Stepreference');
    await page.close();
});

// The cursor's keys on the plot move its cursor over the run's samples (a
// sweep's frequencies), and the values there are the plot's value; the
// marker and read-out are elements over the canvas, whose pixels stay.
test('the plot\'s cursor keys say the values at the cursor over unchanged pixels', async () => {
    const page = await open();
    await page.waitForFunction(() => document.getElementById('plot-description').textContent.includes('final value'),
                               { timeout: 10000 });
    const pixels = () => page.evaluate(() => {
        const s = document.getElementById('surface');
        const d = s.getContext('2d').getImageData(0, 0, s.width, s.height).data;
        let h = 0;
        for (let i = 0; i < d.length; ++i)
            h = (h * 31 + d[i]) >>> 0;
        return h;
    });
    const before = await pixels();
    await page.focus('#plot');
    assert.equal(await page.$eval('#plot-cursor', (e) => e.hidden), true, 'no cursor before the first move');
    assert.equal(await page.$eval('#plot', (e) => e.getAttribute('aria-valuetext')), 'no cursor');
    const said = async (key) => {
        await page.keyboard.press(key);
        return page.$eval('#plot', (e) => e.getAttribute('aria-valuetext'));
    };
    const Sample = /^t (\d+\.\d{3}) s: position -?[\d.]+ px, velocity -?[\d.]+ px\/s, force -?[\d.]+$/;
    const steps = [['ArrowRight', '0.005'], ['ArrowRight', '0.010'], ['ArrowLeft', '0.005'], ['PageDown', '0.105'],
                   ['PageUp', '0.005'], ['ArrowLeft', '0.000'], ['ArrowLeft', '0.000'], ['End', null], ['Home', '0.000']];
    let last = '';
    for (const [key, time] of steps) {
        const words = await said(key);
        const m = words.match(Sample);
        assert.ok(m, `${engine}, ${key}: ${words}`);
        if (time)
            assert.equal(m[1], time, `${engine}, ${key}`);
        else
            assert.ok(Number(m[1]) > 1, `${engine}, End: the last sample, ${words}`);
        last = words;
    }
    await said('PageDown');
    const overlay = await page.evaluate(() => ({
        hidden: document.getElementById('plot-cursor').hidden,
        marker: parseFloat(document.getElementById('plot-cursor-marker').style.left),
        readout: document.getElementById('plot-cursor-readout').textContent,
        left: window.Module.ccall('q4_plot_left', 'number', [], []),
    }));
    assert.equal(overlay.hidden, false, `${engine}: the cursor shown`);
    assert.equal(overlay.marker, overlay.left + 20, `${engine}: the marker at the sample's column`);
    assert.ok(overlay.readout.startsWith('t 0.100 s\nposition '), `${engine}: ${overlay.readout}`);
    assert.notEqual(last, '');
    assert.equal(await pixels(), before, `${engine}: the canvas's pixels unchanged by the cursor`);

    // A new run that changes the values under the placed cursor makes them
    // the plot's value, once: the next runs, the same, change nothing (at
    // 1.100 s, where the trace moves).
    for (let i = 0; i < 10; ++i)
        await said('PageDown');
    const placed = await page.evaluate(() => window.Module.ccall('q4_cursor_words', 'string', [], []));
    await page.evaluate(() => {
        window.cursorTold = [];
        new MutationObserver(() => {
            const t = document.getElementById('plot').getAttribute('aria-valuetext');
            if (t.startsWith('t '))
                window.cursorTold.push(t);
        }).observe(document.getElementById('plot'), { attributes: true, attributeFilter: ['aria-valuetext'] });
        const g = document.getElementById('Gain3');
        g.value = String(Number(g.value) + 25);
        g.dispatchEvent(new Event('input'));
    });
    await page.waitForFunction((p) => {
        const now = window.Module.ccall('q4_cursor_words', 'string', [], []);
        return now !== p && window.cursorTold.at(-1) === now;
    }, { timeout: 10000 }, placed);
    const told = await page.evaluate(() => window.cursorTold.length);
    const runs = await page.evaluate(() => window.quorvel4.runLoop().runs);
    await page.waitForFunction((r) => window.quorvel4.runLoop().runs >= r + 5, { timeout: 10000 }, runs);
    assert.equal(await page.evaluate(() => window.cursorTold.length), told, `${engine}: the same values are not said again`);
    assert.ok((await page.evaluate(() => window.cursorTold.at(-1))).startsWith('t 1.100 s: '), `${engine}: at the cursor`);

    // A sweep: each plant's gain and lag at a frequency.
    await page.click('#TargetPos');
    await page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep' &&
        document.getElementById('plot-description').textContent.startsWith('Spring'), { timeout: 10000 });
    await page.focus('#plot');
    const sweep = await said('ArrowRight');
    assert.match(sweep, /^0\.150 rad\/s: Spring gain [\d.]+ \(-?[\d.]+ dB\), lag -?[\d.]+\u00b0; Damper gain .*; Free mass gain /,
                 `${engine}: ${sweep}`);
    assert.match(await said('End'), /^13\.0 rad\/s: /);
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await page.$eval('#plot-cursor', (e) => e.hidden), true, `${engine}: the cursor goes with the focus`);
    assert.equal(await page.$eval('#plot', (e) => e.getAttribute('aria-valuetext')), 'no cursor');
    await page.close();
});

test('axe-core: no violation in the time plot, after a sweep (its data table open), with the error box open', async () => {
    const page = await open();
    await sleep(450);
    await checkAxe(page, 'the time plot');
    await page.click('#TargetPos');
    await page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 5000 });
    // With the sweep's data table open at its second page.
    await page.click('#data-details summary');
    await page.waitForFunction(() => document.getElementById('data-range').textContent.startsWith('Rows 1 '));
    await page.click('#data-next');
    await checkAxe(page, 'after a sweep');
    await page.close();
    const failing = await open('#Gain2=0&show=TargetPos');
    await failing.waitForSelector('#error[open]', { timeout: 5000 });
    await checkAxe(failing, 'the error box open');
    await failing.close();
});
