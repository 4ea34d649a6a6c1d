// The course package (build/web/quorvel4-scorm.zip) under a real SCORM 1.2
// run-time, scorm-again's Scorm12API (pinned in package-lock.json), in the
// course's frame: the package read back by Info-ZIP's unzip, its manifest,
// the page finding window.API, LMSInitialize, the status incomplete then
// passed, the score, the setup in cmi.suspend_data, LMSCommit, and on
// pagehide the session time and LMSFinish; without any API the packaged page
// starts with the challenge baked in and runs as the plain page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { testBrowser, webDir } from './browsers.mjs';

const zip = resolve(join(webDir(), 'quorvel4-scorm.zip'));
const runtime = createRequire(import.meta.url).resolve('scorm-again/scorm12');
let dir = '';
before(() => {
    dir = mkdtempSync(join(tmpdir(), 'quorvel4-scorm-'));
    const r = spawnSync('unzip', ['-q', zip, '-d', dir], { encoding: 'utf8' });
    assert.equal(r.status, 0, `unzip: ${r.error ? r.error.message : r.stderr}`);
});
after(() => rmSync(dir, { recursive: true, force: true }));
const openTested = testBrowser(zip);

test('the package: a SCORM 1.2 manifest with one SCO, the one-file page without a service worker', () => {
    const manifest = readFileSync(join(dir, 'imsmanifest.xml'), 'utf8');
    assert.match(manifest, /<schema>ADL SCORM<\/schema>\s*<schemaversion>1\.2<\/schemaversion>/);
    assert.match(manifest, /xmlns:adlcp="http:\/\/www\.adlnet\.org\/xsd\/adlcp_rootv1p2"/);
    assert.match(manifest, /xsi:schemaLocation="[^"]*adlcp_rootv1p2\.xsd/);
    assert.equal(manifest.match(/adlcp:scormtype="sco"/g).length, 1);
    assert.match(manifest, /<resource [^>]*href="quorvel4\.html"/);
    const html = readFileSync(join(dir, 'quorvel4.html'), 'utf8');
    assert.ok(!html.includes('rel="manifest"'), 'a web app manifest (and so the service worker) in the package');
    assert.match(html, /<meta name="quorvel4-package" content="scorm12">/);
});

test('a package of a challenge made from its whole link, as Copy Link gives it', () => {
    const out = mkdtempSync(join(tmpdir(), 'quorvel4-scorm-link-'));
    try {
        const script = resolve(join(import.meta.dirname ?? new URL('.', import.meta.url).pathname,
                                    '../../src/app/web/make-scorm.mjs'));
        const made = spawnSync(process.execPath, [script, join(webDir(), 'quorvel4.html'), '1.0', join(out, 'lab.zip'),
                                                  'https://quorvel4.invalid/quorvel4.html#title=Lab%203&goal.overshoot=5'],
                               { encoding: 'utf8' });
        assert.equal(made.status, 0, made.stderr);
        const r = spawnSync('unzip', ['-q', join(out, 'lab.zip'), '-d', out], { encoding: 'utf8' });
        assert.equal(r.status, 0, r.stderr);
        assert.match(readFileSync(join(out, 'imsmanifest.xml'), 'utf8'), /<title>Quorvel4: Lab 3<\/title>/);
        assert.match(readFileSync(join(out, 'quorvel4.html'), 'utf8'),
                     /<meta name="quorvel4-setup" content="title=Lab%203&amp;goal\.overshoot=5">/);
    } finally {
        rmSync(out, { recursive: true, force: true });
    }
});

// The course's page: the run-time as window.API, every call recorded, the
// package's page in a frame of the same origin (as a course serves it).
function coursePage(launch) {
    return `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><link rel="icon" href="data:,"><title>Course</title>
<script src="/scorm12.js"></script></head><body><script>
window.calls = [];
window.API = new Scorm12API({ autocommit: false, logLevel: 5 });
for (const name of ['LMSInitialize', 'LMSCommit', 'LMSFinish'])
    window.API.on(name, () => window.calls.push([name]));
window.API.on('LMSSetValue.cmi.*', (element, value) => window.calls.push(['LMSSetValue', element, value]));
// What the run-time answered each call (its listeners hear refused ones too).
window.answers = [];
for (const name of ['LMSInitialize', 'LMSSetValue', 'LMSCommit', 'LMSFinish']) {
    const call = window.API[name].bind(window.API);
    window.API[name] = (...args) => {
        const result = call(...args);
        window.answers.push([name, ...args, String(result), String(window.API.LMSGetLastError())]);
        return result;
    };
}
</script><iframe id="frame" title="Quorvel4" width="1000" height="700" src="${launch}"></iframe></body></html>`;
}
function serve() {
    const server = createServer((request, response) => {
        const url = new URL(request.url, 'http://x');
        const files = { '/scorm12.js': [runtime, 'text/javascript'], '/sco/quorvel4.html': [join(dir, 'quorvel4.html'), 'text/html'] };
        if (url.pathname === '/course.html') {
            response.writeHead(200, { 'Content-Type': 'text/html' }).end(coursePage(url.searchParams.get('launch')));
        } else if (files[url.pathname]) {
            response.writeHead(200, { 'Content-Type': files[url.pathname][1] }).end(readFileSync(files[url.pathname][0]));
        } else {
            response.writeHead(404).end();
        }
    });
    return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

test('under scorm-again\'s SCORM 1.2 run-time: initialised, incomplete, passed with the score, committed, finished', async () => {
    const server = await serve();
    try {
        const setup = 'title=Reach&goal.overshoot=50&goal.settling=5&Gain3=30';
        const launch = `/sco/quorvel4.html#${setup}`;
        const page = await openTested({ url: `http://127.0.0.1:${server.address().port}/course.html?launch=${encodeURIComponent(launch)}`,
                                        started: false });
        const frame = await (await page.waitForSelector('#frame')).contentFrame();
        await frame.waitForFunction(() => window.quorvel4 && !document.getElementById('challenge-result').hidden, { timeout: 30000 });
        await page.waitForFunction(() => window.calls.some(([, e, v]) => e === 'cmi.core.lesson_status' && v === 'passed'),
                                   { timeout: 10000 });
        const link = await frame.evaluate(() => Module.ccall('q4_link', 'string', [], []));
        // The page leaves: its pagehide.
        await page.$eval('#frame', (f) => { f.src = 'about:blank'; });
        await page.waitForFunction(() => window.calls.some(([name]) => name === 'LMSFinish'), { timeout: 10000 });
        const calls = await page.evaluate(() => window.calls);
        const names = calls.map(([name]) => name);
        assert.equal(names[0], 'LMSInitialize');
        assert.equal(names.filter((n) => n === 'LMSInitialize').length, 1);
        assert.equal(names.at(-1), 'LMSFinish');
        assert.equal(names.filter((n) => n === 'LMSFinish').length, 1);
        const set = calls.filter(([name]) => name === 'LMSSetValue');
        const values = (element) => set.filter(([, e]) => e === element).map(([, , v]) => v);
        assert.deepEqual(values('cmi.core.lesson_status'), ['incomplete', 'passed']);
        assert.deepEqual(values('cmi.core.score.min'), ['0']);
        assert.deepEqual(values('cmi.core.score.max'), ['100']);
        assert.equal(values('cmi.core.score.raw').at(-1), '100');
        assert.match(values('cmi.core.session_time').at(-1), /^\d{4}:[0-5]\d:[0-5]\d\.\d\d$/);
        assert.equal(values('cmi.suspend_data').at(-1), link);
        // A commit after the status went passed, before the finish.
        const passedAt = calls.findIndex(([, e, v]) => e === 'cmi.core.lesson_status' && v === 'passed');
        assert.ok(names.indexOf('LMSCommit', passedAt) > passedAt);
        assert.deepEqual((await page.evaluate(() => window.answers)).filter((a) => a.at(-2) !== 'true' || a.at(-1) !== '0'), [],
                         'calls the run-time refused');
        assert.deepEqual(values('cmi.core.exit'), ['']);
        // What the run-time holds.
        const cmi = await page.evaluate(() => ({ status: window.API.cmi.core.lesson_status, raw: window.API.cmi.core.score.raw,
                                                  suspend: window.API.cmi.suspend_data }));
        assert.deepEqual(cmi, { status: 'passed', raw: '100', suspend: link });
        await page.close();
    } finally {
        server.close();
    }
});

test('without a course: the packaged page starts with its challenge and runs', async () => {
    const page = await openTested({ url: pathToFileURL(join(dir, 'quorvel4.html')).href });
    await page.waitForFunction(() => window.quorvel4.challengeRuns > 0, { timeout: 30000 });
    assert.equal(await page.evaluate(() => Q4Challenge.scorm.found), false);
    assert.equal(await page.$eval('#challenge-title', (e) => e.textContent), 'Challenge: Fast and calm');
    const runs = await page.evaluate(() => window.quorvel4.runLoop().runs);
    await page.waitForFunction((n) => window.quorvel4.runLoop().runs > n, { timeout: 10000 }, runs);
    await page.close();
});
