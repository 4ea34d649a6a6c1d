// node make-page.mjs TEMPLATE PAGE_SCRIPTS SCAN_WORKER MODULE_SCRIPT FONT ICON VERSION OUT
// Puts the page together as one self-contained file: the template with the
// page's scripts (PAGE_SCRIPTS: files joined by "+", in that order), the scan
// worker's (as text, for the workers' Blob), the module (its WebAssembly inside, as emscripten's
// SINGLE_FILE output has it), the font and the icon in base64.
import { readFileSync, renameSync, writeFileSync } from 'node:fs';

const [template, page, worker, module, font, icon, version, out] = process.argv.slice(2);
// Nothing inside a script element may end it early.
const script = (file) => readFileSync(file, 'utf8').replace(/<\/(script)/gi, '<\\/$1');
const parts = {
    '@VERSION@': version,
    '@FONT@': readFileSync(font).toString('base64'),
    '@ICON@': readFileSync(icon).toString('base64'),
    '@PAGE@': page.split('+').map(script).join('\n'),
    '@SCAN_WORKER@': script(worker),
    '@MODULE@': script(module),
};
let html = readFileSync(template, 'utf8');
for (const [key, value] of Object.entries(parts))
    html = html.split(key).join(value);
writeFileSync(out + '.part', html);
renameSync(out + '.part', out);
