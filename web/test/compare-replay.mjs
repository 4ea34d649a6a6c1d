// The browser build's replay tool (quorvel4-replay.js) against the native
// quorvel4-replay: status, standard output and standard error byte for byte,
// on the scripts of tests/drawlog/corpus.txt (every session the core tests
// replay, recorded once, the README's figure scripts and the fuzzer's seeds),
// on the command lines of the replay tests (recorded by running just those
// with QUORVEL4_RECORD_SCRIPTS) and on seeded random sessions. The Node tool
// runs in this one process (worker threads, its module compiled once; see
// replay-in-process.mjs), the native one as a child per script, several at a
// time.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import { join } from 'node:path';
import { replayPool } from './replay-in-process.mjs';

function options(argv) {
    const o = {};
    for (let i = 0; i < argv.length; i += 2)
        o[argv[i].replace(/^--/, '')] = argv[i + 1];
    return o;
}
const opt = options(process.argv.slice(2));
const sessions = Number(opt.sessions ?? 300);
const events = Number(opt.events ?? 60);
const jobs = Number(opt.jobs ?? Math.max(1, Math.min(8, cpus().length)));

// The corpus: "=== NAME WIDTHxHEIGHT BYTES", a newline, the script, a newline.
function readCorpus(path, only) {
    const data = readFileSync(path);
    const cases = [];
    let at = 0;
    while (at < data.length) {
        const newline = data.indexOf(10, at);
        const header = /^=== (\S+) (\d+x\d+) (\d+)$/.exec(data.subarray(at, newline).toString('latin1'));
        if (!header)
            throw new Error(`${path}: bad header at byte ${at}`);
        const bytes = Number(header[3]);
        const input = data.subarray(newline + 1, newline + 1 + bytes);
        at = newline + 1 + bytes + 1;
        if (only.some((prefix) => header[1].startsWith(prefix)))
            cases.push({ name: `${header[1]} (${path})`, args: ['--client', header[2]], input });
    }
    return cases;
}

function run(command, args, input, env = process.env) {
    return new Promise((resolve, reject) => {
        const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'], env });
        const out = [], err = [];
        child.stdout.on('data', (d) => out.push(d));
        child.stderr.on('data', (d) => err.push(d));
        child.on('error', reject);
        child.on('close', (status, signal) =>
            resolve({ status: signal ? `signal ${signal}` : status, out: Buffer.concat(out), err: Buffer.concat(err) }));
        child.stdin.on('error', () => {}); // a tool may end before it has read everything
        child.stdin.end(input);
    });
}

// Where two outputs first differ, as a line number and both lines.
function firstDifference(a, b) {
    const la = a.toString('latin1').split('\n'), lb = b.toString('latin1').split('\n');
    for (let i = 0; i < Math.max(la.length, lb.length); ++i)
        if (la[i] !== lb[i])
            return `line ${i + 1}:\n    native: ${JSON.stringify(la[i])}\n    web:    ${JSON.stringify(lb[i])}`;
    return 'same lines';
}

const started = Date.now();
const scratch = mkdtempSync(join(tmpdir(), 'quorvel4-web-compare-'));
const pool = replayPool(opt.web, jobs, scratch);
try {
    // The random sessions are made below at their own sizes, as the random
    // session tests make them.
    const cases = readCorpus(opt.corpus, ['tests/', 'docs/', 'fuzz/']);
    const corpusCount = cases.length;
    const seen = new Set(cases.map((c) => `${c.args.join('\t')}\n${c.input.toString('latin1')}`));

    // While the corpus is compared: the replay tests' command lines other
    // than a client size alone (bad arguments, a script file), recorded from
    // those tests only, and the seeded random sessions, whose first line names
    // the client size.
    const recorded = join(scratch, 'scripts');
    mkdirSync(recorded);
    let leftOut = 0, commandLines = 0;
    const more = (async () => {
        const core = await run(opt['core-tests'], [`--gtest_filter=${opt['record-filter'] ?? 'ReplayScript.*'}`], '',
                               { ...process.env, QUORVEL4_RECORD_SCRIPTS: recorded });
        if (core.status !== 0)
            throw new Error(`the replay tests did not pass: status ${core.status}\n${core.err}`);
        const own = [];
        for (const name of readdirSync(recorded).filter((n) => n.endsWith('.txt')).sort()) {
            const text = readFileSync(join(recorded, name), 'latin1');
            const newline = text.indexOf('\n');
            const args = text.slice(0, newline).split('\t').slice(1);
            // A picture needs the desktop toolkit, which the browser build has not.
            if (args.includes('--png')) {
                ++leftOut;
                continue;
            }
            if (seen.has(`${args.join('\t')}\n${text.slice(newline + 1)}`))
                continue;
            // Also through the Node tool as a process of its own, its standard
            // streams pipes and its status the process's.
            own.push({ name: `recorded ${name}`, args, input: Buffer.from(text.slice(newline + 1), 'latin1'), ownProcess: true });
        }
        commandLines = own.length;
        if (corpusCount < 100 || commandLines < 5)
            throw new Error(`only ${corpusCount} scripts in the corpus and ${commandLines} recorded command lines`);
        cases.push(...own);
        addedMore();
        for (let seed = 1; seed <= sessions; ++seed) {
            const script = (await run(opt['random-script'], [String(seed), String(events)], '')).out;
            const size = /^# client (\S+)/.exec(script.toString())[1];
            cases.push({ name: `random session ${seed} (quorvel4-random-script ${seed} ${events})`,
                         args: ['--client', size], input: script });
            addedMore();
        }
    })();
    for (const c of cases.slice(0, 3))
        c.ownProcess = true;
    // Idle workers wait for the next case to be added.
    let allThere = false, wake, added = new Promise((r) => { wake = r; });
    const addedMore = () => { wake(); added = new Promise((r) => { wake = r; }); };
    more.then(() => { allThere = true; addedMore(); }, () => { allThere = true; addedMore(); });

    let next = 0, failures = 0, lines = 0;
    async function worker() {
        while (next < cases.length || !allThere) {
            if (next >= cases.length) {
                await added;
                continue;
            }
            const c = cases[next++];
            const [native, web] = await Promise.all([
                run(opt.native, c.args, c.input),
                pool.run(c.args, c.input),
            ]);
            const problems = [];
            const compare = (web, how) => {
                if (native.status !== web.status)
                    problems.push(`status${how}: native ${native.status}, web ${web.status}`);
                if (!native.out.equals(web.out))
                    problems.push(`standard output${how} differs at ${firstDifference(native.out, web.out)}`);
                if (!native.err.equals(web.err))
                    problems.push(`standard error${how} differs at ${firstDifference(native.err, web.err)}`);
            };
            compare(web, '');
            if (c.ownProcess)
                compare(await run(process.execPath, [opt.web, ...c.args], c.input), ' (the Node tool as a process)');
            for (let at = native.out.indexOf(10); at >= 0; at = native.out.indexOf(10, at + 1))
                ++lines;
            if (problems.length) {
                ++failures;
                const file = join(tmpdir(), `quorvel4-web-mismatch-${failures}.txt`);
                writeFileSync(file, c.input);
                console.log(`MISMATCH ${c.name}, arguments ${c.args.join(' ')}, script kept in ${file}:\n  ${problems.join('\n  ')}`);
            }
        }
    }
    await Promise.all(Array.from({ length: jobs }, worker));
    await more;
    console.log(`${(Date.now() - started) / 1000} s`);
    console.log(`${corpusCount} scripts of the corpus, ${commandLines} recorded command lines (${leftOut} with --png left out) and ${sessions} random sessions of ${events} events: ` +
                `${cases.length - failures} identical, ${failures} different (${lines} lines of native draw log)`);
    process.exitCode = failures ? 1 : 0;
} finally {
    await pool.close();
    rmSync(scratch, { recursive: true, force: true });
}
