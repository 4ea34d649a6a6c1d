// The browser build's replay tool (quorvel4-replay.js), run many times in
// this Node process instead of one Node process per script: the same file,
// its WebAssembly module compiled once, and for each run a fresh instance
// with its own arguments, its standard input read from a file and its
// standard output and error written to files, all through the tool's own
// file-system layer (NODERAWFS) and Node's fs, as when it runs on its own.
import { closeSync, mkdirSync, openSync, readFileSync, writeFileSync } from 'node:fs';
import * as realFs from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { isMainThread, parentPort, Worker, workerData } from 'node:worker_threads';

const FdFunctions = ['readSync', 'writeSync', 'fstatSync', 'fsyncSync', 'fdatasyncSync', 'ftruncateSync',
                     'futimesSync', 'fchmodSync', 'fchownSync', 'closeSync'];

export function loadReplay(file) {
    const path = resolve(file);
    const source = readFileSync(path, 'latin1');
    // The module as a data URL: assigned to wasmBinaryFile by Debian 12's
    // emscripten, returned by findWasmBinary in Debian 13's.
    const embedded = /"data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)"/.exec(source);
    if (!embedded)
        throw new Error(`${path}: no embedded WebAssembly module`);
    const compiled = new WebAssembly.Module(Buffer.from(embedded[1], 'base64'));
    const program = new Function('require', 'process', 'Module', '__filename', '__dirname', source);
    const require = createRequire(path);

    // Runs the tool with these arguments, standard input from inputPath and
    // standard output and error into the files given; resolves to its exit
    // status.
    return function run(args, inputPath, outPath, errPath) {
        return new Promise((resolve, reject) => {
            const fds = [openSync(inputPath, 'r'), openSync(outPath, 'w'), openSync(errPath, 'w')];
            const mapped = (fd) => (fd >= 0 && fd <= 2 ? fds[fd] : fd);
            const fs = { ...realFs };
            for (const name of FdFunctions)
                fs[name] = (fd, ...rest) => (name === 'closeSync' && fd <= 2 ? undefined : realFs[name](mapped(fd), ...rest));
            let finished = false;
            const finish = (status) => {
                if (finished)
                    return;
                finished = true;
                for (const fd of fds)
                    closeSync(fd);
                resolve(status);
            };
            const proc = Object.create(process, {
                argv: { value: [process.execPath, path, ...args] },
                on: { value() { return proc; } },
                exitCode: { value: undefined, writable: true },
                exit: { value(status) { finish(status ?? 0); throw new Error('exit'); } },
                stdin: { value: { fd: 0 } },
            });
            const Module = {
                instantiateWasm(imports, receive) {
                    WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled), reject);
                    return {};
                },
                onExit: (status) => finish(status),
                // The tool's exit unwinds its stack; the status is known by then.
                quit: (status, toThrow) => { finish(status); throw toThrow; },
                onAbort: (what) => { if (!finished) { finished = true; reject(new Error(`aborted: ${what}`)); } },
                print: (text) => realFs.writeSync(fds[1], text + '\n'),
                printErr: (text) => realFs.writeSync(fds[2], text + '\n'),
            };
            const req = (name) => (name === 'fs' || name === 'node:fs' ? fs : require(name));
            try {
                program(req, proc, Module, path, dirname(path));
            } catch (e) {
                if (!finished)
                    reject(e);
            }
        });
    };
}

// A pool of worker threads of this process, each with the tool loaded once:
// pool.run(args, input) resolves to { status, out, err } (Buffers).
export function replayPool(path, workers, scratch) {
    const idle = [], waiting = [], all = [];
    for (let i = 0; i < workers; ++i) {
        const w = new Worker(new URL(import.meta.url), { workerData: { path, scratch: join(scratch, `worker-${i}`) } });
        w.unref();
        all.push(w);
        idle.push(w);
    }
    function dispatch() {
        while (idle.length && waiting.length) {
            const w = idle.pop();
            const job = waiting.shift();
            const done = (m) => {
                w.off('error', failed);
                idle.push(w);
                dispatch();
                if (m.error)
                    job.reject(new Error(m.error));
                else
                    job.resolve({ status: m.status, out: Buffer.from(m.out), err: Buffer.from(m.err) });
            };
            const failed = (e) => job.reject(e);
            w.once('message', done);
            w.once('error', failed);
            w.postMessage({ args: job.args, input: job.input });
        }
    }
    return {
        run(args, input) {
            return new Promise((resolve, reject) => {
                waiting.push({ args, input, resolve, reject });
                dispatch();
            });
        },
        close() { return Promise.all(all.map((w) => w.terminate())); },
    };
}

if (!isMainThread && workerData?.path) {
    const { path, scratch } = workerData;
    mkdirSync(scratch, { recursive: true });
    const run = loadReplay(path);
    const files = ['in', 'out', 'err'].map((n) => join(scratch, n));
    parentPort.on('message', async ({ args, input }) => {
        try {
            writeFileSync(files[0], input);
            const status = await run(args, ...files);
            parentPort.postMessage({ status, out: readFileSync(files[1]), err: readFileSync(files[2]) });
        } catch (e) {
            parentPort.postMessage({ error: String(e?.stack ?? e) });
        }
    });
}
