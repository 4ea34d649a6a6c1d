// The page's canvas against the desktop's surface (quorvel4-surface-dump, the
// Qt software surface on the offscreen platform) for the same scripted
// sessions at the same client sizes and device pixel ratios: every pixel is
// the same. Lines and fills come from the one rasteriser, text from the glyph
// table the desktop's surface drew at build time, at each ratio the page has
// it for (1, 1.25, 1.5, 2 and 3). The text boxes are checked on their own as
// well (the same places and sizes, the same pixels in them), and the labels
// the browser's own renderer once lost (the decimal points of the chart
// labels, the "+" of "+ 90") are looked at pixel by pixel.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launch, openPage, option, webDir } from './browsers.mjs';

const file = join(webDir(), 'quorvel4.html');
const dump = option('surface-dump');

const Sessions = [
    { name: 'start-up and the first time plot', script: 'idle\n' },
    { name: 'open loop with a changed plant', script:
        'slider Gain3 40\nslider Mass 50\nslider Damp 300\nslider Stepreference 80\nidle\nclick Button3\nidle\n' },
    { name: 'a frequency response', script: 'idle\nclick TargetPos\nidle\n' },
    { name: 'two kept runs behind the live one, labelled', script:
        'idle\nkeep\nslider Gain3 40\nidle\nkeep\nslider Gain3 5\nslider Gain2 8\nidle\n' },
];
const Cases = [
    ...Sessions.map((s) => ({ ...s, width: 1000, height: 600, ratio: 1 })),
    { ...Sessions[0], width: 900, height: 700, ratio: 2 },
    { ...Sessions[2], width: 900, height: 700, ratio: 2 },
    // The ratios of 125 % and 150 % screens and of phones.
    ...[1.25, 1.5, 3].map((ratio) => ({ ...Sessions[2], width: 900, height: 700, ratio })),
    { ...Sessions[1], width: 700, height: 560, ratio: 1.25 },
    { ...Sessions[3], width: 900, height: 700, ratio: 2 },
];
// Between the table's ratios (a zoomed page) the page enlarges the glyphs of
// the whole ratio below; the desktop's renderer draws glyphs of its own there.
// A sweep that fails at its first point leaves the first chart's frame with
// its labels and no response drawn over them.
const Enlarged = [1.1, 1.75, 2.5].map((ratio) => ({
    name: 'a sweep that fails at its first point', script: 'slider Gain2 0\nidle\nclick TargetPos\nidle\n',
    width: 900, height: 700, ratio,
}));

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

function desktop(c) {
    const r = spawnSync(dump, [`${c.width}x${c.height}`, String(c.ratio)], { input: c.script, maxBuffer: 1 << 30 });
    assert.equal(r.status, 0, r.stderr.toString());
    const d = JSON.parse(r.stdout.toString());
    for (const s of [d.surface, d.legend])
        s.pixels = Buffer.from(s.pixels, 'base64');
    return d;
}

async function browserSide(c) {
    const page = await openPage(browser, file, { width: c.width, height: c.height, ratio: c.ratio, query: '?replay' });
    assert.equal(await page.evaluate((s) => window.quorvel4.replay(s), c.script), '');
    const boxes = (await page.evaluate(() => window.quorvel4.textBoxes())).trim().split('\n').filter((l) => l)
        .map((l) => l.split(' ').map(Number));
    const read = (id) => page.$eval(id, (canvas) => {
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let s = '';
        for (let i = 0; i < data.length; i += 0x8000)
            s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        return { deviceWidth: canvas.width, deviceHeight: canvas.height, pixels: btoa(s) };
    });
    const surface = await read('#surface'), legend = await read('#Image1');
    for (const s of [surface, legend])
        s.pixels = Buffer.from(s.pixels, 'base64');
    surface.boxes = boxes;
    surface.ratio = await page.evaluate(() => window.quorvel4.ratio); // as the browser has it: 1.100000023841858
    assert.deepEqual(page.errors, []);
    await page.close();
    return { surface, legend };
}

function compare(c, d, w) {
    assert.equal(w.surface.deviceWidth, d.surface.deviceWidth);
    assert.equal(w.surface.deviceHeight, d.surface.deviceHeight);
    const dw = d.surface.deviceWidth, dh = d.surface.deviceHeight, r = c.ratio;
    const inText = new Uint8Array(dw * dh);
    for (const [l, t, rr, b] of [...d.surface.boxes, ...w.surface.boxes])
        for (let y = Math.max(0, Math.floor(t * r)); y < Math.min(dh, Math.ceil(b * r)); ++y)
            inText.fill(1, y * dw + Math.max(0, Math.floor(l * r)), y * dw + Math.min(dw, Math.ceil(rr * r)));
    let outside = 0, textPixels = 0, textDiffer = 0;
    const examples = [];
    for (let i = 0; i < dw * dh; ++i) {
        const same = d.surface.pixels.readUInt32LE(4 * i) === w.surface.pixels.readUInt32LE(4 * i);
        if (inText[i]) {
            ++textPixels;
            textDiffer += same ? 0 : 1;
        } else if (!same) {
            if (examples.length < 5)
                examples.push(`(${i % dw}, ${Math.floor(i / dw)}) desktop #${d.surface.pixels.readUInt32BE(4 * i).toString(16)} page #${w.surface.pixels.readUInt32BE(4 * i).toString(16)}`);
            ++outside;
        }
    }
    let legendDiffer = 0;
    const legendPixels = d.legend.pixels.length / 4;
    for (let i = 0; i < legendPixels; ++i)
        legendDiffer += d.legend.pixels.readUInt32LE(4 * i) === w.legend.pixels.readUInt32LE(4 * i) ? 0 : 1;
    // The boxes: the same texts at the same places and of the same sizes.
    assert.equal(w.surface.boxes.length, d.surface.boxes.length, 'the same number of text boxes');
    let widthDiff = 0, heightDiff = 0;
    d.surface.boxes.forEach(([l, t, rr, b], i) => {
        const [wl, wt, wr, wb] = w.surface.boxes[i];
        assert.deepEqual([wl, wt], [l, t], `text box ${i} at the same place`);
        widthDiff = Math.max(widthDiff, Math.abs((wr - wl) - (rr - l)));
        heightDiff = Math.max(heightDiff, Math.abs((wb - wt) - (b - t)));
    });
    console.log(`${c.name}, ${c.width}x${c.height} at ${c.ratio}: ${outside} differing pixels outside text; ` +
                `${d.surface.boxes.length} text boxes, widths within ${widthDiff} px, heights within ${heightDiff} px; ` +
                `${textDiffer} of ${textPixels} pixels in them differ; legend: ${legendDiffer} of ${legendPixels}`);
    assert.equal(outside, 0, `pixels outside text differ, for example ${examples.join(', ')}`);
    assert.equal(widthDiff, 0, 'text box widths');
    assert.equal(heightDiff, 0, 'text box heights');
    assert.equal(textDiffer, 0, `${textDiffer} pixels of the text differ`);
    assert.equal(legendDiffer, 0, `${legendDiffer} pixels of the legend differ`);
}

// The glyphs of one text box as runs of columns with ink of one colour
// (0xRRGGBB), each with the number of inked pixels in its tallest column and
// its widest row: the characters of a label, as far as they do not touch.
function inkRuns(surface, [l, t, rr, b], ratio, ink) {
    const dw = surface.deviceWidth, px = surface.pixels;
    const x0 = Math.round(l * ratio), x1 = Math.round(rr * ratio), y0 = Math.round(t * ratio), y1 = Math.round(b * ratio);
    const inked = (x, y) => px.readUInt32BE(4 * (y * dw + x)) >>> 8 === ink;
    const runs = [];
    let run = null;
    for (let x = x0; x < x1; ++x) {
        let column = 0;
        for (let y = y0; y < y1; ++y)
            column += inked(x, y) ? 1 : 0;
        if (!column) {
            run = null;
            continue;
        }
        if (!run)
            runs.push(run = { left: x, right: x, tallest: 0, widest: 0 });
        run.right = x + 1;
        run.tallest = Math.max(run.tallest, column);
    }
    for (const g of runs)
        for (let y = y0; y < y1; ++y) {
            let row = 0;
            for (let x = g.left; x < g.right; ++x)
                row += inked(x, y) ? 1 : 0;
            g.widest = Math.max(g.widest, row);
        }
    return runs;
}

// The points in a text box: pieces of ink of one colour (joined by their
// sides; at small sizes a point may touch the next digit at a corner) no
// larger than a device pixel's worth of the program's pixel each way, that
// sit on the text's lowest inked row, with nothing but the box around them
// (a response drawn over a label later cuts its digits into pieces).
function pointsOf(surface, [l, t, rr, b], ratio, ink) {
    const dw = surface.deviceWidth, px = surface.pixels;
    const x0 = Math.round(l * ratio), x1 = Math.round(rr * ratio), y0 = Math.round(t * ratio), y1 = Math.round(b * ratio);
    const colour = (x, y) => px.readUInt32BE(4 * (y * dw + x)) >>> 8;
    const inked = (x, y) => x >= x0 && x < x1 && y >= y0 && y < y1 && colour(x, y) === ink;
    // The box's own colour, at its top-left corner (inside the pixel around it).
    const paper = colour(Math.round((l + 1) * ratio), Math.round((t + 1) * ratio));
    const seen = new Set(), pieces = [];
    let lowest = -1;
    for (let y = y0; y < y1; ++y)
        for (let x = x0; x < x1; ++x) {
            if (!inked(x, y))
                continue;
            lowest = Math.max(lowest, y);
            if (seen.has(y * dw + x))
                continue;
            const piece = { left: x, right: x, top: y, bottom: y, covered: false };
            const stack = [[x, y]];
            seen.add(y * dw + x);
            while (stack.length) {
                const [cx, cy] = stack.pop();
                Object.assign(piece, { left: Math.min(piece.left, cx), right: Math.max(piece.right, cx),
                                       top: Math.min(piece.top, cy), bottom: Math.max(piece.bottom, cy) });
                for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
                    if (!inked(cx + dx, cy + dy) && colour(cx + dx, cy + dy) !== paper)
                        piece.covered = true;
                    if (inked(cx + dx, cy + dy) && !seen.has((cy + dy) * dw + cx + dx)) {
                        seen.add((cy + dy) * dw + cx + dx);
                        stack.push([cx + dx, cy + dy]);
                    }
                }
            }
            pieces.push(piece);
        }
    const small = Math.ceil(ratio);
    return pieces.filter((p) => p.right - p.left < small && p.bottom - p.top < small && p.bottom === lowest &&
                                !p.covered).length;
}

// The labels that the browser's own coverage thresholding lost: the decimal
// points of the frequency axis (black, "0.1 · 1.0 · 10.0 · 100.0" under each
// chart) and the "+" of the phase axis's "+ 90" (blue), beside the "- 90".
function checkAxisLabels(c, surface, who) {
    const r = c.ratio;
    const boxAt = (x, y) => {
        const box = surface.boxes.find(([l, t]) => l === x - 1 && t === y - 1);
        assert.ok(box, `${who}: a text box at (${x}, ${y})`);
        return box;
    };
    for (let row = 0; row < 3; ++row) {
        const y0 = 195 * row + 10;
        ['0.1', '1.0', '10.0', '100.0'].forEach((label, i) => {
            const points = pointsOf(surface, boxAt(343 + 75 * i, y0 + 165), r, 0x000000);
            assert.equal(points, 1, `${who}: the decimal point of "${label}" under chart ${row + 1} at ${r}`);
        });
        const plus = inkRuns(surface, boxAt(300, y0 + 152), r, 0x0000FF)[0];
        const minus = inkRuns(surface, boxAt(300, y0 - 8), r, 0x0000FF)[0];
        assert.ok(plus && minus, `${who}: "+ 90" and "- 90" at ${r} have ink`);
        assert.ok(plus.tallest >= 3 && plus.widest >= 3 && plus.tallest > 2 * minus.tallest,
                  `${who}: the "+" of "+ 90" at ${r} has its upright (${plus.tallest} high, "-" ${minus.tallest})`);
    }
}

for (const c of Cases)
    test(`${c.name}, ${c.width}x${c.height} at a device pixel ratio of ${c.ratio}`, async () => {
        const d = desktop(c), w = await browserSide(c);
        if (c.script.includes('click TargetPos')) {
            checkAxisLabels(c, d.surface, 'the desktop');
            checkAxisLabels(c, w.surface, 'the page');
        }
        compare(c, d, w);
    });

// Every text box at the ratio r holds the same text as at the whole ratio
// below, q = floor(r), enlarged: the pixel of column c at q covers the device
// columns whose centres lie in [c r / q, (c + 1) r / q), and one of them, the
// first, is compared (inside the box, its first and last rows and columns
// left out, where the box's own edges are rounded at each ratio).
for (const c of Enlarged)
    test(`${c.name}, ${c.width}x${c.height} at a device pixel ratio of ${c.ratio}: the labels at ${Math.floor(c.ratio)}, enlarged`, async () => {
        const big = (await browserSide(c)).surface, small = (await browserSide({ ...c, ratio: Math.floor(c.ratio) })).surface;
        const q = Math.floor(c.ratio), s = big.ratio / q;
        assert.deepEqual(big.boxes, small.boxes, 'the same text boxes');
        assert.ok(big.boxes.length > 20, 'the captions and the first chart\'s labels');
        let compared = 0, differ = 0;
        const examples = [];
        for (const [l, t, rr, b] of small.boxes)
            for (let y = Math.round((t + 1) * q) + 1; y < Math.round((b - 1) * q) - 1; ++y)
                for (let x = Math.round((l + 1) * q) + 1; x < Math.round((rr - 1) * q) - 1; ++x) {
                    const X = Math.ceil(x * s - 0.5), Y = Math.ceil(y * s - 0.5);
                    const want = small.pixels.readUInt32BE(4 * (y * small.deviceWidth + x));
                    const got = big.pixels.readUInt32BE(4 * (Y * big.deviceWidth + X));
                    ++compared;
                    if (want !== got) {
                        ++differ;
                        if (examples.length < 5)
                            examples.push(`(${x}, ${y}) at ${q} #${want.toString(16)}, (${X}, ${Y}) at ${c.ratio} #${got.toString(16)}`);
                    }
                }
        console.log(`${c.name} at ${c.ratio}: ${big.boxes.length} text boxes, ${differ} of ${compared} pixels differ from those at ${q}`);
        assert.equal(differ, 0, `for example ${examples.join(', ')}`);
    });
