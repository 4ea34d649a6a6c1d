// The page's setup files and New Challenge (app/Setup.h; the core reads and
// carries out, the page hands it the file and shows what it says): Open
// Setup reads a setup file chosen in the browser's file dialog, Save Setup As
// downloads the window's setup, and New Challenge makes a challenge from the
// sliders' positions now in a dialog of its own.
'use strict';

const Q4Setup = (() => {
    const FileName = 'quorvel4.q4setup';
    const FileType = 'application/x-quorvel4-setup';
    // What the page lends (see start): its note, its downloads, its link.
    let page = null;
    const call = (name, types, args) => Module.ccall(name, 'string', types, args);

    // The note of a setup's result (q4_open_setup's JSON): the first items
    // ignored and how many more, as the link's note says them, then why a
    // response is not shown. Kept until the next note when it says anything.
    function showResult(result, from, done) {
        const notes = [];
        const ignored = result.ignored.trim();
        if (ignored) {
            const lines = ignored.split('\n');
            const more = result.count - lines.length;
            notes.push(`Ignored in ${from}: ${lines.join('; ')}` +
                       `${more > 0 ? ` and ${more.toLocaleString('en-US')} more` : ''}.`);
        }
        if (result.note)
            notes.push(result.note);
        page.note(notes.length ? `${done} ${notes.join(' ')}` : done, notes.length > 0);
        page.updateLink();
    }

    // Open Setup: the browser's file dialog, then the file's bytes (at most
    // one more than a setup may have) to the core.
    let fileInput = null;
    function open() {
        fileInput.value = '';
        fileInput.click();
    }
    async function openFile(file) {
        const limit = Module._q4_setup_max_size();
        let bytes;
        try {
            bytes = new Uint8Array(await file.slice(0, limit + 1).arrayBuffer());
        } catch (e) {
            page.note(`The setup ${file.name} could not be read: ${e.message}. The window stays as it was.`, true);
            window.quorvel4.setupsOpened += 1;
            return;
        }
        const at = Module._malloc(Math.max(1, bytes.length));
        let result;
        try {
            HEAPU8.set(bytes, at);
            result = JSON.parse(call('q4_open_setup', ['number', 'number'], [at, bytes.length]));
        } finally {
            Module._free(at);
        }
        if (result.error)
            page.note(`The setup ${file.name} could not be opened: ${result.error}. The window stays as it was.`, true);
        else
            showResult(result, `the setup ${file.name}`, `Opened ${file.name}.`);
        window.quorvel4.setupsOpened += 1;
    }

    function save() {
        page.download(FileName, new Blob([call('q4_setup_file', [], [])], { type: FileType }));
        page.note(`Saved ${FileName}.`);
    }

    // New Challenge: a modal dialog with a title, a row per target of the
    // core's table (a box to set it and its limit), a box per slider to lock
    // it and one to hide its value, and the Theory window; the challenge's
    // items go to the core with the window's setup now.
    const dialog = () => document.getElementById('new-challenge');
    const byId = (id) => document.getElementById(id);
    let opener = null;
    function element(tag, props = {}, ...children) {
        const e = document.createElement(tag);
        for (const [k, v] of Object.entries(props)) {
            if (k in e && !k.startsWith('aria'))
                e[k] = v;
            else
                e.setAttribute(k, v);
        }
        e.append(...children);
        return e;
    }
    function fillChoices() {
        const choices = JSON.parse(call('q4_challenge_choices', [], []));
        byId('new-challenge-name').value = choices.title;
        const targets = byId('new-challenge-targets');
        targets.replaceChildren(element('legend', {}, 'Targets'));
        for (const t of choices.targets) {
            const box = element('input', { type: 'checkbox', id: `new-challenge-goal-${t.key}` });
            box.checked = t.limit !== null;
            const limit = element('input', { type: 'number', step: 'any', id: `new-challenge-limit-${t.key}`,
                                             'aria-label': `${t.name} limit in ${t.unit}` });
            limit.value = t.limit === null ? '' : String(t.limit);
            limit.addEventListener('input', () => { box.checked = limit.value !== ''; });
            targets.append(element('div', { className: 'row' },
                                   box, element('label', { htmlFor: box.id }, `${t.name} ${t.sense}`),
                                   limit, element('span', { 'aria-hidden': 'true' }, t.unit)));
        }
        for (const [which, legend, flag] of [['lock', 'Locked sliders', 'locked'],
                                              ['hide', 'Hidden sliders', 'hidden']]) {
            const set = byId(`new-challenge-${which}`);
            set.replaceChildren(element('legend', {}, legend));
            for (const s of choices.sliders) {
                const box = element('input', { type: 'checkbox', id: `new-challenge-${which}-${s.name}`, value: s.name });
                box.checked = s[flag];
                set.append(element('div', { className: 'row' },
                                   box, element('label', { htmlFor: box.id }, s.accessibleName)));
            }
        }
        byId('new-challenge-theory').checked = false;
        byId('new-challenge-link-text').hidden = true;
        status('');
    }
    // The challenge's items as a link has them.
    function items() {
        const list = [];
        const title = byId('new-challenge-name').value.trim();
        if (title)
            list.push(`title=${encodeURIComponent(title)}`);
        for (const box of byId('new-challenge-targets').querySelectorAll('input[type=checkbox]:checked')) {
            const key = box.id.replace('new-challenge-goal-', '');
            list.push(`goal.${key}=${encodeURIComponent(byId(`new-challenge-limit-${key}`).value.trim())}`);
        }
        for (const which of ['lock', 'hide']) {
            const names = [...byId(`new-challenge-${which}`).querySelectorAll('input:checked')].map((b) => b.value);
            if (names.length)
                list.push(`${which}=${names.join(',')}`);
        }
        if (byId('new-challenge-theory').checked)
            list.push('theory=off');
        return list.join('&');
    }
    function made(asFile) {
        const text = withItems((at) => call('q4_challenge_setup', ['number', 'number'], [at, asFile ? 1 : 0]));
        const result = JSON.parse(call('q4_challenge_ignored', [], []));
        return { text, ignored: result.ignored.trim() ? result.ignored.trim().split('\n').join('; ') : '' };
    }
    function withItems(f) {
        return page.withHeapString(items(), f);
    }
    function status(text) {
        byId('new-challenge-status').textContent = text;
    }
    // What the challenge could not use, after what was done.
    function statusOf(done, ignored) {
        status(ignored ? `${done} Ignored: ${ignored}.` : done);
    }

    function newChallenge() {
        fillChoices();
        opener = document.activeElement;
        dialog().showModal();
        byId('new-challenge-name').focus();
    }
    async function check() {
        const { text, ignored } = made(true);
        const scan = window.quorvel4 && window.quorvel4.scanChallenge;
        if (typeof scan !== 'function') {
            status('The solvability check is not available in this build.');
            window.quorvel4.challengeChecks += 1;
            return;
        }
        status('Checking every setting of the free sliders\u2026');
        try {
            const report = String(await scan(text)).trim();
            statusOf(report || 'The check gave no report.', ignored);
        } catch (e) {
            status(`The check failed: ${e.message}`);
        }
        window.quorvel4.challengeChecks += 1;
    }
    function startChallenge() {
        const result = JSON.parse(withItems((at) => call('q4_start_challenge', ['number'], [at])));
        dialog().close();
        showResult(result, 'the challenge', 'Challenge started.');
        window.quorvel4.challengesStarted += 1;
    }
    function saveChallenge() {
        const { text, ignored } = made(true);
        page.download(FileName, new Blob([text], { type: FileType }));
        statusOf(`Saved ${FileName}.`, ignored);
    }
    async function copyChallengeLink() {
        const { text, ignored } = made(false);
        const link = location.href.replace(/#.*$/, '') + (text ? `#${text}` : '');
        const copied = await page.copyLink(link, byId('new-challenge-link-text'));
        statusOf(copied ? 'Link copied.' : 'Copy the link from the field above.', ignored);
    }

    // Once the program has started: page's functions lent (note, download,
    // copyLink, updateLink, withHeapString).
    function start(lent) {
        page = lent;
        fileInput = element('input', { type: 'file', id: 'open-setup-file', hidden: true,
                                       accept: `.q4setup,${FileType},text/plain`, 'aria-label': 'Setup file to open' });
        fileInput.addEventListener('change', () => {
            if (fileInput.files.length)
                openFile(fileInput.files[0]);
        });
        byId('commands').appendChild(fileInput);
        byId('new-challenge-check').addEventListener('click', check);
        byId('new-challenge-start').addEventListener('click', startChallenge);
        byId('new-challenge-save').addEventListener('click', saveChallenge);
        byId('new-challenge-copy').addEventListener('click', copyChallengeLink);
        byId('new-challenge-close').addEventListener('click', () => dialog().close());
        // Back where it was opened from, also after Escape.
        dialog().addEventListener('close', () => {
            if (opener && opener.isConnected)
                opener.focus();
            opener = null;
        });
        Object.assign(window.quorvel4, { setupsOpened: 0, challengeChecks: 0, challengesStarted: 0 });
    }

    return { start, open, save, newChallenge };
})();
