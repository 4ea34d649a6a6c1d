// A challenge's scan in the page (quorvel4.scanChallenge): its shares in
// workers, each with a module of its own, from the one-file page opened from
// file://, merged into the report the native quorvel4-replay --scan prints
// for the same setup and client, whatever the number of workers; a setup
// that cannot be scanned rejected with the native tool's reason.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';
import { join, resolve } from 'node:path';
import { option, testBrowser, webDir } from './browsers.mjs';

const file = resolve(join(webDir(), 'quorvel4.html'));
const openTested = testBrowser(file);

function nativeScan(setup, width, height) {
    const r = spawnSync(option('native'), ['--client', `${width}x${height}`, '--setup', setup, '--scan'],
                        { encoding: 'utf8', env: { ...process.env, QUORVEL4_SCAN_WORKERS: '3' } });
    return { status: r.status, out: r.stdout, err: r.stderr };
}

const scanned = (page, setup, options) =>
    page.evaluate((s, o) => window.quorvel4.scanChallenge(s, o).then((text) => ({ text }), (e) => ({ error: e.message })),
                  setup, options);

const cases = [
    // One gain free, some of its settings meet both targets.
    'q#Gain2=10&Mass=50&lock=Gain2,Mass,Spring,Damp&goal.overshoot=20&goal.settling=2',
    // None can: no nearest.
    'q#Gain2=10&Mass=50&lock=Gain2,Mass,Spring,Damp&goal.overshoot=20&goal.settling=0.01',
    // One gain and the spring free (one setting locked off its start): 50,601 settings.
    'q#Gain3=40&Mass=50&lock=Gain3,Mass,Damp&goal.overshoot=10&goal.phase-margin=40',
];

test('the page scans a challenge as the replay tool does', async () => {
    const page = await openTested({ width: 1000, height: 600 });
    for (const [i, setup] of cases.entries()) {
        const native = nativeScan(setup, 640, 480);
        assert.equal(native.status, 0, native.err);
        if (i === 1)
            assert.match(native.out, /\nnearest none\n$/);
        for (const workers of i === 2 ? [undefined] : [1, 4, undefined]) {
            const r = await scanned(page, setup, { width: 640, height: 480, workers });
            assert.equal(r.error, undefined, `${setup}, ${workers} workers`);
            assert.equal(r.text, native.out, `${setup}, ${workers ?? 'every core\'s'} workers`);
        }
    }
    await page.close();
});

test('a setup without a target is refused with the reason', async () => {
    const page = await openTested({ width: 1000, height: 600 });
    const native = nativeScan('q#Gain3=40', 640, 480);
    assert.equal(native.status, 2);
    const r = await scanned(page, 'q#Gain3=40', { width: 640, height: 480, workers: 2 });
    assert.equal(`quorvel4-replay: cannot scan the setup: ${r.error}\n`, native.err);
    // The page's own program ran on meanwhile, untouched.
    assert.equal(await page.evaluate(() => window.quorvel4.runLoop().state !== ''), true);
    await page.close();
});
