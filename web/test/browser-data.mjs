// The numbers and pictures a student takes from the page, from controls
// outside the picture: the data as CSV (the core's table, read back here),
// the data copied as tab-separated text with the browser language's decimal
// separator, the picture and the plot area as PNGs, SVG and PDF figures
// (the PDF's streams compressed by the browser), the measurements.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { inflateSync } from 'node:zlib';
import { option, testBrowser, webDir } from './browsers.mjs';

const file = resolve(join(webDir(), 'quorvel4.html'));
const openTested = testBrowser(file);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function open(fragment = '', options = {}) {
    const page = await openTested({ width: 1000, height: 600, url: pathToFileURL(file).href + fragment, ...options });
    // What the page hands over: downloads (name and bytes as base64) and
    // clipboard text.
    await page.evaluate(() => {
        window.saved = [];
        window.copied = [];
        HTMLAnchorElement.prototype.click = function () {
            const name = this.download;
            fetch(this.href).then((r) => r.arrayBuffer()).then((b) => {
                let s = '';
                const u = new Uint8Array(b);
                for (let i = 0; i < u.length; i += 0x8000)
                    s += String.fromCharCode.apply(null, u.subarray(i, i + 0x8000));
                window.saved.push({ name, data: btoa(s) });
            });
        };
        Object.defineProperty(navigator, 'clipboard', { configurable: true,
            value: { writeText: async (t) => { window.copied.push(t); } } });
    });
    return page;
}
async function saved(page, n) {
    await page.waitForFunction((k) => window.saved.length >= k, { timeout: 5000 }, n);
    const s = (await page.evaluate(() => window.saved))[n - 1];
    return { name: s.name, data: Buffer.from(s.data, 'base64') };
}

test('Save Data: the CSV of the time plot and of a sweep, named after what is shown', async () => {
    const page = await open('#Gain3=40');
    await sleep(450);
    await page.click('#command-save-data');
    const csv = await saved(page, 1);
    assert.equal(csv.name, 'quorvel4-time-plot.csv');
    const lines = csv.data.toString('utf8').trim().split('\n');
    const header = lines[0].split(',');
    assert.ok(header.length >= 5, lines[0]);
    // Every row as many numbers as the header has columns; time in the first.
    const rows = lines.slice(1).map((l) => l.split(','));
    assert.ok(rows.length > 500, `${rows.length} rows`);
    for (const r of rows)
        assert.equal(r.length, header.length);
    // The time column: 5 ms a column.
    rows.forEach((r, i) => assert.ok(Math.abs(Number(r[0]) - 0.005 * i) < 1e-9, `row ${i}: ${r[0]}`));
    assert.equal(csv.data.toString('utf8'), await page.evaluate(() => Module.ccall('q4_data_csv', 'string', [], [])));
    await page.click('#TargetPos');
    await page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 5000 });
    await page.click('#command-save-data');
    const sweep = await saved(page, 2);
    assert.equal(sweep.name, 'quorvel4-target-to-position.csv');
    assert.notEqual(sweep.data.toString().split('\n')[0], lines[0]);
    await page.close();
});

// The page's PDF: every stream deflated by the browser and inflating again,
// the file far smaller than the core's with its streams stored; the text in
// the window's face, its subset embedded as TrueType with a Unicode map.
function checkPdf(pdf, storedSize) {
    const text = pdf.toString('latin1');
    const streams = [...text.matchAll(/<<([^\n]*?) \/Length (\d+)( \/Filter \/FlateDecode)? >>\nstream\n/g)].map((m) => {
        const from = m.index + m[0].length;
        assert.equal(text.slice(from + Number(m[2]), from + Number(m[2]) + 10), '\nendstream');
        assert.ok(m[3], `a stream stored as it is: <<${m[1]} ...>>`);
        return { dict: m[1], data: inflateSync(pdf.subarray(from, from + Number(m[2]))) };
    });
    assert.ok(streams.length >= 3, `${streams.length} streams`);
    assert.ok(streams.some((s) => / Tj ET\n/.test(s.data.toString('latin1'))), 'the page\'s text');
    const face = streams.find((s) => /\/Length1 \d+/.test(s.dict));
    assert.ok(face, 'the embedded face');
    assert.equal(face.data.length, Number(face.dict.match(/\/Length1 (\d+)/)[1]));
    assert.equal(face.data.readUInt32BE(0), 0x00010000, 'a TrueType file');
    assert.match(text, /\/Subtype \/CIDFontType2 \/BaseFont \/[A-Z]{6}\+LiberationSansNarrow /);
    assert.match(text, /\/ToUnicode \d+ 0 R/);
    assert.ok(pdf.length < storedSize / 2, `${pdf.length} bytes against ${storedSize} stored`);
}

test('Save Picture: the formats offered are the core\'s picture formats, those its description names, each saved', async () => {
    const page = await open('');
    await sleep(450);
    const formats = await page.evaluate(() => JSON.parse(Module.ccall('q4_output_formats', 'string', [], [])));
    const pictures = formats.filter((f) => f.kind === 'picture' || f.kind === 'figure');
    const offered = await page.$$eval('#picture-format option', (os) => os.map((o) => [o.value, o.textContent]));
    assert.deepEqual(offered, pictures.map((f) => [f.suffix, f.name]));
    // The description says what the list offers: "PNG, SVG or PDF".
    const names = pictures.map((f) => f.name);
    const said = names.length > 1 ? `${names.slice(0, -1).join(', ')} or ${names.at(-1)}` : names[0];
    for (const id of ['save-picture', 'save-plot-area'])
        assert.ok((await page.$eval(`#command-${id}-description`, (e) => e.textContent)).includes(` ${said} `), id);
    // Each one saved under its suffix, its bytes what the format's files begin with.
    const magic = { png: '\x89PNG', svg: '<svg', pdf: '%PDF-' };
    let n = 0;
    for (const f of pictures) {
        await page.select('#picture-format', f.suffix);
        await page.click('#command-save-picture');
        const file = await saved(page, ++n);
        assert.equal(file.name, `quorvel4-time-plot.${f.suffix}`);
        assert.ok(f.suffix in magic, `a check for ${f.suffix}`);
        assert.ok(file.data.toString('latin1').replace(/^<\?xml[^>]*>\s*/, '').startsWith(magic[f.suffix]), f.suffix);
        if (f.suffix === 'pdf') {
            assert.match(file.data.toString('latin1').trimEnd(), /%%EOF$/);
            checkPdf(file.data, await page.evaluate((code) => {
                Module.ccall('q4_figure', 'number', ['number', 'number'], [0, code]);
                return Module.ccall('q4_figure_size', 'number', [], []);
            }, f.code));
        }
    }
    await page.close();
});

test('The data table: quoted CSV fields (commas, quotes, line breaks), 20 rows a page, numbers as the eye reads them',
     async () => {
    const page = await open('');
    await sleep(450);
    const cases = [
        ['a,b\n1,2\n', [['a', 'b'], ['1', '2']]],
        ['name,"x, y"\n"say ""hi""",2\n', [['name', 'x, y'], ['say "hi"', '2']]],
        ['"two\nlines",,3\r\n\n4', [['two\nlines', '', '3'], ['4']]],
        ['"",x', [['', 'x']]],
    ];
    for (const [csv, rows] of cases)
        assert.deepEqual(await page.evaluate((t) => window.quorvel4.parseCsv(t), csv), rows, JSON.stringify(csv));
    // The table shown is the core's CSV, read so: as many cells a row as the
    // header, 20 rows a page, each number to at most 4 significant digits.
    await page.click('#data-details summary');
    await page.waitForFunction(() => document.querySelectorAll('#data tbody tr').length > 10, { timeout: 5000 });
    const shown = () => page.$$eval('#data tr', (l) => l.map((tr) => [...tr.children].map((c) => c.textContent)));
    const csvRows = async () => page.evaluate((t) => window.quorvel4.parseCsv(t),
                                              await page.evaluate(() => Module.ccall('q4_data_csv', 'string', [], [])));
    const state = () => page.evaluate(() => ({ range: document.getElementById('data-range').textContent,
        previous: document.getElementById('data-previous').getAttribute('aria-disabled'),
        next: document.getElementById('data-next').getAttribute('aria-disabled') }));
    const digits = (t) => t.replace(/e.*$/i, '').replace(/[-+.]/g, '').replace(/^0+/, '').replace(/0+$/, '').length;
    // A page against the CSV's rows from `first`: words and whole numbers as
    // they are, other numbers rounded to what the eye reads.
    const sameRounded = (table, rows, first) => {
        assert.deepEqual(table[0], rows[0]);
        assert.equal(table.length - 1, Math.min(20, rows.length - 1 - first));
        table.slice(1).forEach((line, i) => {
            const csvLine = rows[1 + first + i];
            assert.equal(line.length, rows[0].length);
            line.forEach((cell, j) => {
                const exact = csvLine[j], x = Number(exact);
                if (exact === '' || !Number.isFinite(x) || Number.isInteger(x)) {
                    assert.equal(cell, exact, `row ${first + i + 1}, ${rows[0][j]}`);
                } else {
                    assert.ok(digits(cell) <= 4 && Math.abs(Number(cell) - x) <= 5e-4 * Math.abs(x),
                              `row ${first + i + 1}, ${rows[0][j]}: ${cell} for ${exact}`);
                }
            });
        });
    };
    const rows = await csvRows();
    assert.ok(rows.length > 500, `${rows.length - 1} rows`);
    const total = rows.length - 1, pages = Math.ceil(total / 20);
    sameRounded(await shown(), rows, 0);
    assert.deepEqual(await state(), { range: `Rows 1 to 20 of ${total}`, previous: 'true', next: 'false' });
    // Next and Previous, by key and by click; the last page holds the rest.
    await page.focus('#data-next');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('data-range').textContent.startsWith('Rows 21 '));
    sameRounded(await shown(), rows, 20);
    assert.equal((await shown())[1][0], '0.1', 'the time of the 21st column');
    for (let p = 2; p < pages; ++p)
        await page.click('#data-next');
    assert.deepEqual(await state(), { range: `Rows ${20 * (pages - 1) + 1} to ${total} of ${total}`, previous: 'false',
                                      next: 'true' });
    sameRounded(await shown(), rows, 20 * (pages - 1));
    await page.click('#data-next');
    assert.equal((await state()).range, `Rows ${20 * (pages - 1) + 1} to ${total} of ${total}`);
    await page.click('#data-previous');
    assert.equal((await state()).range, `Rows ${20 * (pages - 2) + 1} to ${20 * (pages - 1)} of ${total}`);
    // A sweep's table from its first page, the frequencies as read
    // (0.09999999999999999 rad/s as 0.1).
    await page.click('#TargetPos');
    await page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 5000 });
    await page.waitForFunction(() => document.getElementById('data-range').textContent.endsWith(' of 39'),
                               { timeout: 5000 });
    const sweep = await csvRows();
    sameRounded(await shown(), sweep, 0);
    const omega = sweep[0].indexOf('angular frequency (rad/s)');
    assert.equal(sweep[1][omega], '0.09999999999999999');
    assert.equal((await shown())[1][omega], '0.1');
    await page.close();
});

test('Copy Data: tab-separated with the language\'s decimal separator; Ctrl+Shift+C does the same', async () => {
    for (const [language, separator] of [['en-US', '.'], ['de-DE', ',']]) {
        const page = await open('', { language });
        await sleep(450);
        await page.click('#command-copy-data');
        await page.waitForFunction(() => window.copied.length === 1);
        const text = (await page.evaluate(() => window.copied[0]));
        // The numeric cells (the measurements' notes are words).
        const second = text.split('\n')[1].split('\t').filter((c) => /^[-+0-9.,e]+$/.test(c));
        assert.ok(second.length >= 5, language);
        assert.ok(second.some((c) => c.includes(separator)), `${language}: ${second.join(' | ')}`);
        assert.ok(!second.some((c) => c.includes(separator === '.' ? ',' : '.')), `${language}: ${second.join(' | ')}`);
        // The measurements in the same separator, with the run's parameters
        // and the model beside each measure, as on the desktop.
        await page.click('#command-measurements');
        await page.waitForFunction(() => document.getElementById('measurements').textContent.includes('(model '),
                                   { timeout: 5000 });
        const measured = await page.$eval('#measurements', (e) => e.textContent);
        assert.equal(measured, await page.evaluate(() => Module.ccall('q4_measurements', 'string', [], [])));
        assert.ok(measured.includes(`position gain: 1${separator}5\n`), measured);
        assert.ok(measured.includes('force carried into the run: '), measured);
        assert.ok(!new RegExp(`[0-9]\\${separator === '.' ? ',' : '.'}[0-9]`).test(measured), measured);
        await page.keyboard.down('Control');
        await page.keyboard.down('Shift');
        await page.keyboard.press('KeyC');
        await page.keyboard.up('Shift');
        await page.keyboard.up('Control');
        await page.waitForFunction(() => window.copied.length === 2);
        await page.close();
    }
});

test('Save Picture and Save Plot Area: PNGs of the client area and of the plot area; the measurements', async () => {
    const page = await open('', { ratio: 2 });
    await sleep(450);
    await page.click('#command-save-picture');
    await page.click('#command-save-plot-area');
    const w = await page.evaluate(() => window.quorvel4.clientWidth);
    for (const [n, name, width] of [[1, 'quorvel4-time-plot.png', 2 * w], [2, 'quorvel4-time-plot-plot-area.png', 2 * (w - 250)]]) {
        const png = await saved(page, n);
        assert.equal(png.name, name);
        assert.equal(png.data.subarray(1, 4).toString(), 'PNG');
        assert.deepEqual([png.data.readUInt32BE(16), png.data.readUInt32BE(20)], [width, 1200], name);
    }
    // SVG: the core's figure of the drawing operations, text as text.
    await page.select('#picture-format', 'svg');
    await page.click('#command-save-picture');
    await page.click('#command-save-plot-area');
    for (const [n, name, width] of [[3, 'quorvel4-time-plot.svg', w], [4, 'quorvel4-time-plot-plot-area.svg', w - 250]]) {
        const svg = (await saved(page, n));
        assert.equal(svg.name, name);
        const text = svg.data.toString('utf8');
        assert.match(text, /^(<\?xml[^>]*>\s*)?<svg/, name);
        assert.match(text, new RegExp(`width="${width}"`), name);
        assert.match(text, /crispEdges/);
        // The panel's captions, text as text.
        assert.match(text, /<text[^>]*>\s*GAINS</, 'text as text');
    }
    await page.click('#command-measurements');
    await page.waitForFunction(() => document.getElementById('measurements').textContent.includes('rise time'),
                               { timeout: 5000 });
    await page.close();
});

// The native quorvel4-replay's report figure (its --report-svg or
// --report-pdf) after the script at that client size.
function nativeReport(script, width, height, format) {
    const dir = mkdtempSync(join(tmpdir(), 'quorvel4-report-'));
    try {
        const file = join(dir, `report.${format.suffix}`);
        const r = spawnSync(option('native'), ['--client', `${width}x${height}`, `--report-${format.suffix}`, file],
                            { input: script, maxBuffer: 1 << 30 });
        assert.equal(r.status, 0, r.stderr.toString());
        return readFileSync(file);
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}

test('Save Report Figure: the replay\'s bytes for the same session, as SVG and PDF; Ctrl+Alt+R; named after what is shown',
     async () => {
    const sessions = [
        { script: 'slider Gain3 40\nslider Spring 60\nidle\nidle\n', stem: 'quorvel4-time-plot', text: '>time (s)</text>' },
        { script: 'idle\nclick TargetPos\nidle\n', stem: 'quorvel4-target-to-position',
          text: '>angular frequency (rad/s)</text>' },
    ];
    for (const s of sessions) {
        // The session the script makes, as the replay tool runs it (no timer
        // runs the time plot again in between).
        const page = await open('', { query: '?replay' });
        assert.equal(await page.evaluate((t) => window.quorvel4.replay(t), s.script), '');
        const formats = await page.evaluate(() => JSON.parse(Module.ccall('q4_output_formats', 'string', [], [])));
        const reports = formats.filter((f) => f.kind === 'report');
        assert.deepEqual(reports.map((f) => f.suffix), ['svg', 'pdf']);
        const offered = await page.$$eval('#report-format option', (os) => os.map((o) => [o.value, o.textContent]));
        assert.deepEqual(offered, reports.map((f) => [f.suffix, f.name]));
        // Its format list is labelled, next to its button.
        assert.ok(await page.$eval('#report-format', (e) => e.closest('label').textContent.trim().startsWith('Report format')));
        assert.equal(await page.$eval('#command-save-report-figure', (e) => e.getAttribute('aria-keyshortcuts')),
                     'Control+Alt+R');
        await page.evaluate(() => { window.stillHere = true; });
        let n = 0;
        for (const f of reports) {
            await page.select('#report-format', f.suffix);
            if (f.suffix === 'svg') {
                await page.click('#command-save-report-figure');
            } else {
                await page.keyboard.down('Control');
                await page.keyboard.down('Alt');
                await page.keyboard.press('KeyR');
                await page.keyboard.up('Alt');
                await page.keyboard.up('Control');
            }
            const file = await saved(page, ++n);
            assert.equal(file.name, `${s.stem}-report.${f.suffix}`);
            const { width, height } = await page.evaluate(() => ({ width: window.quorvel4.clientWidth,
                                                                   height: window.quorvel4.clientHeight }));
            const native = nativeReport(s.script, width, height, f);
            if (f.suffix === 'pdf') {
                // The browser and zlib deflate the same streams into
                // different bytes: the same objects, every stream the same
                // once inflated.
                const objects = (pdf) => {
                    const text = pdf.toString('latin1');
                    return [...text.matchAll(/<<([^\n]*?) \/Length (\d+)( \/Filter \/FlateDecode)? >>\nstream\n/g)]
                        .map((m) => {
                            const from = m.index + m[0].length, data = pdf.subarray(from, from + Number(m[2]));
                            return { dict: m[1], data: (m[3] ? inflateSync(data) : data).toString('latin1') };
                        });
                };
                const mine = objects(file.data), theirs = objects(native);
                assert.ok(mine.length >= 3, `${mine.length} streams`);
                assert.deepEqual(mine, theirs, `${file.name} at ${width}x${height}: the page's streams differ`);
                continue;
            }
            let at = 0;
            while (at < file.data.length && file.data[at] === native[at])
                ++at;
            assert.ok(file.data.equals(native), `${file.name} at ${width}x${height}: the page's bytes differ from ` +
                      `the replay's at byte ${at}: ${JSON.stringify(file.data.subarray(at - 80, at + 80).toString())} ` +
                      `against ${JSON.stringify(native.subarray(at - 80, at + 80).toString())}`);
            if (f.suffix === 'svg') {
                assert.ok(file.data.toString('utf8').includes(s.text), s.text);
                assert.match(file.data.toString('utf8'), /<polyline points="[0-9]/);
            }
        }
        // The page is still the same (Ctrl+Alt+R saved, it did not reload).
        assert.equal(await page.evaluate(() => window.stillHere), true);
        await page.close();
    }
});

// Keep This Run, Remove Oldest Kept Run and Clear Kept Runs: the command
// table's buttons and keys, what each did in the page's note (a status
// region), the measurements comparing the runs, the CSV with every run.
test('Kept runs: the buttons and keys, the note, the comparison and the data of every run', async () => {
    const page = await open('#Gain3=40');
    const runs = () => page.evaluate(() => window.quorvel4.runLoop().runs);
    const afterARun = async () => {
        const n = await runs();
        await page.waitForFunction((k) => window.quorvel4.runLoop().runs > k, { timeout: 5000 }, n + 1);
    };
    const noted = (start) => page.waitForFunction((s) => document.getElementById('note').textContent.startsWith(s),
                                                  { timeout: 5000 }, start);
    await afterARun();
    assert.equal(await page.$eval('#note', (e) => e.getAttribute('role')), 'status');
    assert.equal(await page.$eval('#command-keep-run', (e) => e.getAttribute('aria-keyshortcuts')), 'Control+K');
    assert.equal(await page.$eval('#command-keep-run', (e) => e.textContent), 'Keep This Run');
    await page.click('#command-keep-run');
    await noted('Kept run 1 (position gain 4, velocity gain 75), 1 of 8.');
    await page.focus('#Gain3');
    await page.keyboard.press('End');
    await afterARun();
    await page.click('#command-measurements');
    await page.waitForFunction(() => document.getElementById('measurements').textContent
        .includes('run 1 (dashed): position gain 4 \u2192 10; '), { timeout: 5000 });
    const csv = await page.evaluate(() => Module.ccall('q4_data_csv', 'string', [], []));
    const rows = csv.trim().split('\n');
    assert.ok(rows[0].startsWith('run,time (s),'), rows[0]);
    const numbers = rows.slice(1).map((r) => Number(r.split(',')[0]));
    assert.deepEqual([...new Set(numbers)], [0, 1]);
    assert.equal(numbers.filter((n) => n === 0).length, numbers.filter((n) => n === 1).length);
    // The words of the plot compare the runs too.
    await page.waitForFunction(() => document.getElementById('plot-description').textContent
        .includes('Compared with the kept run at position gain 4: '), { timeout: 5000 });
    // Eight more from the key: the ninth lets the oldest go and says so.
    await page.focus('#command-keep-run');
    for (let i = 2; i <= 9; ++i) {
        await page.keyboard.down('Control');
        await page.keyboard.press('k');
        await page.keyboard.up('Control');
        await noted(`Kept run ${Math.min(i, 8)} `);
    }
    assert.match(await page.$eval('#note', (e) => e.textContent), /The oldest, run 1 \(position gain 4, velocity gain 75\), was let go: at most 8 runs are kept\.$/);
    await page.keyboard.down('Control');
    await page.keyboard.down('Alt');
    await page.keyboard.press('k');
    await page.keyboard.up('Alt');
    await page.keyboard.up('Control');
    await noted('Removed kept run 1 ');
    await page.click('#command-clear-kept-runs');
    await noted('Cleared the 7 kept runs.');
    await afterARun();
    assert.ok((await page.evaluate(() => Module.ccall('q4_data_csv', 'string', [], []))).startsWith('time (s),'));
    await page.close();
});
