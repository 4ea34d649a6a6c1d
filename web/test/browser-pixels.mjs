// The page's canvas against the desktop's surface (quorvel4-surface-dump, the
// Qt software surface on the offscreen platform) for the same scripted
// sessions at the same client sizes and device pixel ratios. Outside the
// opaque text boxes every pixel is the same: lines and fills come from the
// one rasteriser. Inside them the two font renderers differ (the desktop's
// FreeType with full hinting and the browser's own, both aliased); the share
// of differing pixels there is measured, printed and held below a bound.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launch, openPage, option, webDir } from './browsers.mjs';

const file = join(webDir(), 'quorvel4.html');
const dump = option('surface-dump');
// The share of the pixels inside text boxes that may differ between the two
// renderers. Measured here: 7 to 14 % of the box pixels (which include the
// box itself), the legend 1.5 to 5 %.
const TextBound = 0.18;

const Sessions = [
    { name: 'start-up and the first time plot', script: 'idle\n' },
    { name: 'open loop with a changed plant', script:
        'slider Gain3 40\nslider Mass 50\nslider Damp 300\nslider Stepreference 80\nidle\nclick Button3\nidle\n' },
    { name: 'a frequency response', script: 'idle\nclick TargetPos\nidle\n' },
];
const Cases = [
    ...Sessions.map((s) => ({ ...s, width: 1000, height: 600, ratio: 1 })),
    { ...Sessions[0], width: 900, height: 700, ratio: 2 },
    { ...Sessions[2], width: 900, height: 700, ratio: 2 },
];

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
    // The boxes: the same texts at the same places; their sizes come from
    // each renderer's measurements.
    assert.equal(w.surface.boxes.length, d.surface.boxes.length, 'the same number of text boxes');
    let widthDiff = 0, heightDiff = 0;
    d.surface.boxes.forEach(([l, t, rr, b], i) => {
        const [wl, wt, wr, wb] = w.surface.boxes[i];
        assert.deepEqual([wl, wt], [l, t], `text box ${i} at the same place`);
        widthDiff = Math.max(widthDiff, Math.abs((wr - wl) - (rr - l)));
        heightDiff = Math.max(heightDiff, Math.abs((wb - wt) - (b - t)));
    });
    const share = textDiffer / Math.max(1, textPixels), legendShare = legendDiffer / legendPixels;
    console.log(`${c.name}, ${c.width}x${c.height} at ${c.ratio}: ${outside} differing pixels outside text; ` +
                `${d.surface.boxes.length} text boxes, widths within ${widthDiff} px, heights within ${heightDiff} px; ` +
                `${(100 * share).toFixed(1)} % of ${textPixels} pixels in them differ; legend ${(100 * legendShare).toFixed(1)} %`);
    assert.equal(outside, 0, `pixels outside text differ, for example ${examples.join(', ')}`);
    assert.equal(heightDiff, 0, 'text box heights');
    assert.ok(share <= TextBound, `text differs in ${(100 * share).toFixed(1)} % of its pixels`);
    assert.ok(legendShare <= TextBound, `the legend differs in ${(100 * legendShare).toFixed(1)} % of its pixels`);
}

for (const c of Cases)
    test(`${c.name}, ${c.width}x${c.height} at a device pixel ratio of ${c.ratio}`, async () => {
        compare(c, desktop(c), await browserSide(c));
    });
