// The page's SVG figure in a browser where the window's face is not
// installed (a fontconfig of the browser's own that knows only DejaVu Sans,
// a wider face): the face the figure carries (@font-face) loads, and every
// text lies within its box. Without the carried face and the texts' widths
// the same texts overflow their boxes, which shows the fallback is wider.
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, test } from 'node:test';
import { testBrowser, webDir } from './browsers.mjs';

const WideFace = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
assert.ok(existsSync(WideFace), `${WideFace} is missing (Debian: fonts-dejavu-core)`);
const fonts = mkdtempSync(join(tmpdir(), 'quorvel4-fonts-'));
mkdirSync(join(fonts, 'dir'));
copyFileSync(WideFace, join(fonts, 'dir', 'DejaVuSans.ttf'));
writeFileSync(join(fonts, 'fonts.conf'), '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n' +
              `<fontconfig><dir>${join(fonts, 'dir')}</dir><cachedir>${join(fonts, 'cache')}</cachedir></fontconfig>\n`);
const env = { ...process.env, FONTCONFIG_FILE: join(fonts, 'fonts.conf') };
delete env.FONTCONFIG_PATH;
after(() => rmSync(fonts, { recursive: true, force: true }));

const file = resolve(join(webDir(), 'quorvel4.html'));
const openTested = testBrowser(file, { env });

// The page's figure: what it hands over as a download, as text.
async function savedSvg(page, plotAreaOnly) {
    await page.evaluate(() => {
        window.saved = [];
        HTMLAnchorElement.prototype.click = function () {
            fetch(this.href).then((r) => r.text()).then((t) => window.saved.push(t));
        };
    });
    await page.select('#picture-format', 'svg');
    await page.click(plotAreaOnly ? '#command-save-plot-area' : '#command-save-picture');
    await page.waitForFunction(() => window.saved.length === 1, { timeout: 5000 });
    return page.evaluate(() => window.saved[0]);
}

// Each text's box (its clip rectangle) and where the browser lays it out;
// and the state of the faces the document declares.
async function layout(page, svg) {
    const blank = await page.browser().newPage();
    try {
        await blank.setContent(`<!DOCTYPE html><body style="margin:0">${svg.replace(/^<\?xml[^>]*>\s*/, '')}</body>`);
        return await blank.evaluate(async () => {
            const declared = [...document.fonts];
            await Promise.all(declared.map((f) => f.load().catch(() => null)));
            await document.fonts.ready;
            const faces = declared.map((f) => [f.family.replace(/"/g, ''), f.status]);
            const texts = [...document.querySelectorAll('text')].map((t) => {
                const clip = document.getElementById(t.getAttribute('clip-path').match(/#([^)]+)/)[1]);
                const r = clip.firstElementChild, b = t.getBBox();
                return { text: t.textContent, box: [r.x, r.y, r.width, r.height].map((v) => v.baseVal.value),
                         laid: [b.x, b.y, b.width, b.height] };
            });
            return { faces, texts };
        });
    } finally {
        await blank.close();
    }
}

// The browsers' text boxes are the glyphs' cells: the face's ascent above
// the baseline, rounded by the browser, and across the box's width and, in
// Firefox at these small sizes, about a pixel more for each space (its
// spaces keep whole pixels that textLength does not take back); what
// reaches beyond the box is clipped off in any case. A fallback face's texts
// overflow by far more (a fifth of their width and more).
const Slack = 1.5;
const overflowing = (texts) => texts.filter(({ text, box: [x, y, w, h], laid: [lx, ly, lw, lh] }) =>
    lx < x - Slack || lx + lw > x + w + Slack + (text.trim().split(' ').length - 1) ||
    ly < y - Slack || ly + lh > y + h + Slack);

test('The SVG figure carries the window\'s face and its texts stay in their boxes without it installed', async () => {
    const page = await openTested({ width: 1000, height: 600 });
    await page.click('#TargetPos');
    await page.waitForFunction(() => window.quorvel4.runLoop().state === 'asleep', { timeout: 5000 });
    for (const plotAreaOnly of [false, true]) {
        const svg = await savedSvg(page, plotAreaOnly);
        assert.match(svg, /@font-face\{font-family:"Liberation Sans Narrow";src:url\(data:font\/ttf;base64,/);
        const { faces, texts } = await layout(page, svg);
        assert.deepEqual(faces, [['Liberation Sans Narrow', 'loaded']], 'the carried face loads');
        assert.ok(texts.some((t) => t.text === 'TARGET TO POSITION'), texts.map((t) => t.text).join(' | '));

        assert.deepEqual(overflowing(texts), [], `plot area only: ${plotAreaOnly}`);
        // The same texts in the fallback face at their natural widths.
        const bare = svg.replace(/<defs><style>@font-face[^<]*<\/style><\/defs>/, '')
            .replace(/ textLength="\d+" lengthAdjust="spacingAndGlyphs"/g, '');
        const wide = overflowing((await layout(page, bare)).texts);
        assert.ok(wide.length > 0, 'the fallback face is wider');
    }
    await page.close();
});
