// The browser build's replay tool (quorvel4-replay.js under Node) against the
// native quorvel4-replay: status, standard output and standard error byte for
// byte, on every script the core tests run (recorded by running them with
// QUORVEL4_RECORD_SCRIPTS) and on seeded random sessions. Both tools run in
// parallel, several scripts at a time.
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import { join } from 'node:path';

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

function run(command, args, input) {
    return new Promise((resolve, reject) => {
        const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'] });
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

const scratch = mkdtempSync(join(tmpdir(), 'quorvel4-web-compare-'));
try {
    // The core tests' scripts.
    const recorded = join(scratch, 'scripts');
    mkdirSync(recorded);
    const core = spawnSync(opt['core-tests'], [], {
        env: { ...process.env, QUORVEL4_RECORD_SCRIPTS: recorded }, stdio: ['ignore', 'ignore', 'inherit'] });
    if (core.error)
        throw core.error;
    const cases = [];
    let leftOut = 0;
    for (const name of readdirSync(recorded).filter((n) => n.endsWith('.txt')).sort()) {
        const text = readFileSync(join(recorded, name), 'latin1');
        const newline = text.indexOf('\n');
        const args = text.slice(0, newline).split('\t').slice(1);
        // A picture needs the desktop toolkit, which the browser build has not.
        if (args.includes('--png')) {
            ++leftOut;
            continue;
        }
        cases.push({ name: `scenario ${name}`, args, input: Buffer.from(text.slice(newline + 1), 'latin1') });
    }
    const scenarioCount = cases.length;
    if (scenarioCount < 50)
        throw new Error(`only ${scenarioCount} scripts were recorded from the core tests`);

    // Seeded random sessions; the first line names the client size.
    for (let seed = 1; seed <= sessions; ++seed) {
        const script = spawnSync(opt['random-script'], [String(seed), String(events)]).stdout;
        const size = /^# client (\S+)/.exec(script.toString())[1];
        cases.push({ name: `random session ${seed} (quorvel4-random-script ${seed} ${events})`,
                     args: ['--client', size], input: script });
    }

    let next = 0, failures = 0, lines = 0;
    async function worker() {
        while (next < cases.length) {
            const c = cases[next++];
            const [native, web] = await Promise.all([
                run(opt.native, c.args, c.input),
                run(process.execPath, [opt.web, ...c.args], c.input),
            ]);
            const problems = [];
            if (native.status !== web.status)
                problems.push(`status: native ${native.status}, web ${web.status}`);
            if (!native.out.equals(web.out))
                problems.push(`standard output differs at ${firstDifference(native.out, web.out)}`);
            if (!native.err.equals(web.err))
                problems.push(`standard error differs at ${firstDifference(native.err, web.err)}`);
            lines += native.out.toString('latin1').split('\n').length - 1;
            if (problems.length) {
                ++failures;
                const file = join(tmpdir(), `quorvel4-web-mismatch-${failures}.txt`);
                writeFileSync(file, c.input);
                console.log(`MISMATCH ${c.name}, arguments ${c.args.join(' ')}, script kept in ${file}:\n  ${problems.join('\n  ')}`);
            }
        }
    }
    await Promise.all(Array.from({ length: jobs }, worker));
    console.log(`${scenarioCount} scripts of the core tests (${leftOut} with --png left out) and ${sessions} random sessions of ${events} events: ` +
                `${cases.length - failures} identical, ${failures} different (${lines} lines of native draw log)`);
    process.exitCode = failures ? 1 : 0;
} finally {
    rmSync(scratch, { recursive: true, force: true });
}
