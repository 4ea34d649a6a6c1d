// A worker of a challenge's scan (quorvel4.scanChallenge in page.js): a
// module of the program of its own, whose source the page puts after this
// one in the worker's script (a Blob, so that the one-file page works from
// file:// too). A message {setup, part, parts, width, height} is answered
// with {part, text}: the text of q4_scan_part, one share's report, or
// "error REASON".
'use strict';

let q4ScanReady;
const q4ScanStarted = new Promise((resolve) => { q4ScanReady = resolve; });

var Module = {
    onRuntimeInitialized: () => q4ScanReady(),
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
};

self.onmessage = async (event) => {
    await q4ScanStarted;
    const { setup, part, parts, width, height } = event.data;
    // The setup on the module's heap, not its stack: a setup file may be
    // larger than the stack.
    const size = Module.lengthBytesUTF8(setup) + 1;
    const at = Module._malloc(size);
    let text;
    try {
        Module.stringToUTF8(setup, at, size);
        text = Module.ccall('q4_scan_part', 'string', ['number', 'number', 'number', 'number', 'number'],
                            [at, part, parts, width, height]);
    } catch (e) {
        text = `error ${e && e.message ? e.message : e}`;
    } finally {
        Module._free(at);
    }
    self.postMessage({ part, text });
};
