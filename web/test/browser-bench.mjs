// The browser's speed figures beside the native ones, in one run:
//   the sweep in headless Chromium against the native bare-loop floor
//   (quorvel4-bench's interleaved sweep benchmark, fastest of 10), fastest of
//   10 sweeps of each signal path in the page; native and page in turn, twice,
//   so that both see the same moments of a noisy machine;
//   one time-plot run at 1920 x 1080 in the page (run and copy into the
//   canvas) as a share of the 200 ms period;
//   the page's CPU (its main thread's task time) while the time plot runs and
//   after a sweep has finished.
// Run by ./setup bench after the native benchmarks; not part of ctest.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { launch, openPage, option, webDir } from './browsers.mjs';

const file = join(webDir(), 'quorvel4.html');
const nativeBench = option('native-bench');
const Paths = ['ErrForce', 'ErrPos', 'TargetPos'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The native floor and sweep of one signal path (index 0-2), fastest of 10.
function nativeFloor(index) {
    const r = spawnSync(nativeBench, [`--benchmark_filter=BM_Sweep/${index}/`], { encoding: 'utf8' });
    const m = /^\s+(\w+)\s+[\d.]+\s+\[([\d.]+) ms vs ([\d.]+) ms\]/m.exec(r.stdout || '');
    return m ? { sweep: Number(m[2]), floor: Number(m[3]) } : null;
}

// Milliseconds of a replayed script part in the page, the fastest of n
// rounds of setup, measured, teardown.
async function fastest(page, setup, measured, teardown, n) {
    return page.evaluate((setup, measured, teardown, n) => {
        let best = Infinity;
        for (let i = 0; i < n; ++i) {
            window.quorvel4.replay(setup);
            const t0 = performance.now();
            window.quorvel4.replay(measured);
            best = Math.min(best, performance.now() - t0);
            window.quorvel4.replay(teardown);
        }
        return best;
    }, setup, measured, teardown, n);
}

// The page's main-thread task time over a while, as a share of one core.
async function cpu(page, seconds) {
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const t0 = await task(), s0 = performance.now();
    await sleep(seconds * 1000);
    const t1 = await task(), s1 = performance.now();
    return (100 * (t1 - t0)) / ((s1 - s0) / 1000);
}

const browser = await launch();
try {
    console.log('Sweep in headless Chromium / native bare-loop floor (fastest of 10 each):');
    const sweepPage = await openPage(browser, file, { width: 1000, height: 600, query: '?replay' });
    await sweepPage.evaluate(() => window.quorvel4.replay('idle\n'));
    for (const [index, path] of Paths.entries()) {
        let ms = Infinity, f = null;
        for (let turn = 0; turn < 2; ++turn) {
            const n = nativeBench ? nativeFloor(index) : null;
            if (n)
                f = f ? { sweep: Math.min(f.sweep, n.sweep), floor: Math.min(f.floor, n.floor) } : n;
            // Each round: the response button, the sweep (measured), back to
            // the time plot and one run of it.
            ms = Math.min(ms, await fastest(sweepPage, `click ${path}\n`, 'idle\n', `click ${path}\nidle\n`, 10));
        }
        console.log(f ? `  ${path.padEnd(9)} ${(ms / f.floor).toFixed(3)}  [${ms.toFixed(1)} ms vs ${f.floor.toFixed(1)} ms; native sweep ${f.sweep.toFixed(1)} ms]`
                      : `  ${path.padEnd(9)} ${ms.toFixed(1)} ms (no native floor: give --native-bench)`);
    }
    await sweepPage.close();

    const plotPage = await openPage(browser, file, { width: 1920, height: 1080, query: '?replay' });
    // Each run draws a picture different from the last one, as when a
    // slider moves, so that all of it is copied into the canvas.
    const plot = await plotPage.evaluate(() => {
        const times = [];
        for (let i = 0; i < 20; ++i) {
            window.quorvel4.replay(`slider Gain3 ${10 + (i % 2) * 20}\n`);
            const t0 = performance.now();
            window.quorvel4.replay('idle\n');
            times.push(performance.now() - t0);
        }
        times.sort((a, b) => a - b);
        return { fastest: times[0], median: times[times.length >> 1] };
    });
    console.log(`Time plot 1920x1080 in headless Chromium: ${plot.fastest.toFixed(2)} ms = ${(plot.fastest / 2).toFixed(2)} % ` +
                `of the 200 ms period (median ${(plot.median / 2).toFixed(2)} %)`);
    await plotPage.close();

    const live = await openPage(browser, file, { width: 1920, height: 1080 });
    await sleep(1000);
    const running = await cpu(live, 5);
    await live.click('#TargetPos');
    await live.waitForFunction(() => document.getElementById('TargetPos').textContent === 'TO TIME PLOT');
    await sleep(1500); // the sweep
    const afterSweep = await cpu(live, 5);
    console.log(`CPU of the page's main thread while the time plot runs (5 s): ${running.toFixed(2)} % of one core`);
    console.log(`CPU of the page's main thread after a sweep has finished (5 s): ${afterSweep.toFixed(2)} % of one core`);
} finally {
    await browser.close();
}
