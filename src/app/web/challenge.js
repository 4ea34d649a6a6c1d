// The page's side of a challenge (app/Challenge.h; the core judges, the page
// shows): the challenge panel beside the picture, the locked sliders, the
// Theory panel gone when the challenge turns it off, the report to the host
// page (report=ORIGIN, postMessage to that origin alone) and, in the course
// package, the course's SCORM 1.2 run-time (window.API).
'use strict';

const Q4Challenge = (() => {
    // The state as the core gives it (q4_challenge_json).
    function state() {
        return JSON.parse(Module.ccall('q4_challenge_json', 'string', [], []));
    }
    // The page's setup in the course package, baked in when it was made.
    function metaContent(name) {
        const m = document.querySelector(`meta[name="${name}"]`);
        return m ? m.getAttribute('content') : '';
    }
    const packaged = metaContent('quorvel4-package') === 'scorm12';

    // The course's SCORM 1.2 run-time: window.API of a parent frame (at most
    // 7 frames up) or of the window that opened this one, as SCORM 1.2's
    // run-time environment finds it. A frame of another origin is not looked
    // into (the browser refuses).
    function apiIn(win) {
        for (let tries = 0; win; ++tries) {
            try {
                if (win.API)
                    return win.API;
            } catch (e) {
                return null;
            }
            if (tries >= 7 || !win.parent || win.parent === win)
                return null;
            win = win.parent;
        }
        return null;
    }
    function findApi() {
        if (!packaged)
            return null;
        let api = apiIn(window.parent !== window ? window.parent : null);
        if (!api) {
            try {
                api = window.opener ? apiIn(window.opener) : null;
            } catch (e) {
                api = null;
            }
        }
        return api && typeof api.LMSInitialize === 'function' ? api : null;
    }
    const SuspendLimit = 4096; // cmi.suspend_data's size in SCORM 1.2
    const scorm = { api: null, open: false, passed: false, best: 0, resume: '' };
    function lmsSet(element, value) {
        try {
            return scorm.api.LMSSetValue(element, String(value)) === 'true';
        } catch (e) {
            return false;
        }
    }
    function lmsGet(element) {
        try {
            return String(scorm.api.LMSGetValue(element) ?? '');
        } catch (e) {
            return '';
        }
    }
    function lmsCommit() {
        try {
            scorm.api.LMSCommit('');
        } catch (e) {
            // The course's run-time keeps what it has.
        }
    }
    // At load, before the program starts: the session opened, the status
    // incomplete (passed stays passed), the setup of a session left before
    // to go on with.
    function openScorm() {
        scorm.api = findApi();
        if (!scorm.api)
            return;
        let opened = false;
        try {
            opened = String(scorm.api.LMSInitialize('')) === 'true';
        } catch (e) {
            opened = false;
        }
        if (!opened) {
            scorm.api = null;
            return;
        }
        scorm.open = true;
        scorm.passed = lmsGet('cmi.core.lesson_status') === 'passed';
        scorm.best = Math.max(0, Number(lmsGet('cmi.core.score.raw')) || 0);
        scorm.resume = lmsGet('cmi.suspend_data');
        if (!scorm.passed)
            lmsSet('cmi.core.lesson_status', 'incomplete');
        lmsSet('cmi.core.score.min', 0);
        lmsSet('cmi.core.score.max', 100);
        lmsCommit();
    }
    // The setup link, cut at an item's end to fit cmi.suspend_data.
    function boundedLink(link) {
        if (link.length <= SuspendLimit)
            return link;
        const cut = link.lastIndexOf('&', SuspendLimit);
        return cut > 0 ? link.slice(0, cut) : '';
    }
    // The score: the targets met of all, 0 to 100; the best of the session
    // (and of the sessions before) is kept. Passed once every target is met.
    function scormJudged(s, link) {
        if (!scorm.open)
            return;
        const total = s.targets.length;
        const score = total ? Math.round(100 * s.targets.filter((t) => t.met).length / total) : 0;
        scorm.best = Math.max(scorm.best, score);
        lmsSet('cmi.core.score.raw', scorm.best);
        if (s.succeeded && !scorm.passed) {
            scorm.passed = true;
            lmsSet('cmi.core.lesson_status', 'passed');
        }
        lmsSet('cmi.suspend_data', boundedLink(link));
        lmsCommit();
    }
    // HHHH:MM:SS.SS, as cmi.core.session_time takes it.
    function sessionTime(seconds) {
        const hundredths = Math.round(seconds * 100);
        const h = Math.min(9999, Math.floor(hundredths / 360000));
        const m = Math.floor(hundredths / 6000) % 60;
        const s = (hundredths % 6000) / 100;
        return `${String(h).padStart(4, '0')}:${String(m).padStart(2, '0')}:${s.toFixed(2).padStart(5, '0')}`;
    }
    function closeScorm(link) {
        if (!scorm.open)
            return;
        scorm.open = false;
        lmsSet('cmi.core.session_time', sessionTime((performance.now() - startedAt) / 1000));
        lmsSet('cmi.suspend_data', boundedLink(link));
        lmsSet('cmi.core.exit', scorm.passed ? '' : 'suspend');
        lmsCommit();
        try {
            scorm.api.LMSFinish('');
        } catch (e) {
            // Nothing more to tell the course.
        }
    }
    const startedAt = performance.now();
    openScorm();

    // The link the program starts with when the address has no fragment:
    // in the course package, the setup of the session left before, else the
    // one baked in.
    function startingLink() {
        if (!packaged)
            return '';
        return scorm.resume || metaContent('quorvel4-setup');
    }

    // The report to the host page: only with report=ORIGIN, only to a
    // parent frame, only to that origin.
    let lastSent = '';
    function report(s, link, event) {
        if (!s.reportOrigin || window.parent === window)
            return;
        const values = {};
        for (const t of s.targets)
            values[t.key] = t.measured ? t.value : null;
        const message = {
            type: 'quorvel4-challenge', event, title: s.title, met: s.met, succeeded: s.succeeded, values,
            targets: s.targets.map((t) => ({ key: t.key, words: t.words, limit: t.limit, value: t.measured ? t.value : null,
                                             missing: t.missing, met: t.met })),
            judgedRuns: s.judgedRuns, timeTaken: Math.round((performance.now() - startedAt) / 100) / 10, setup: link,
        };
        try {
            window.parent.postMessage(message, s.reportOrigin);
        } catch (e) {
            console.warn('no report to the host page:', e.message);
        }
    }

    // The panel: its heading, a line per target (replaced only when its text
    // changes), the success once, said through the page's live region.
    let shownRuns = -1, shownLayouts = -1, announced = false, linkOf = () => '';
    function line(li, text, met) {
        if (li.dataset.text === text)
            return;
        li.dataset.text = text;
        li.className = met ? 'met' : 'not-met';
        li.querySelector('.text').textContent = text;
    }
    function show() {
        const s = state();
        const panel = document.getElementById('challenge');
        panel.hidden = !s.active;
        if (!s.active)
            return s;
        const title = s.title ? `Challenge: ${s.title}` : 'Challenge';
        const heading = document.getElementById('challenge-title');
        if (heading.textContent !== title)
            heading.textContent = title;
        const list = document.getElementById('challenge-targets');
        while (list.children.length > s.targets.length)
            list.lastElementChild.remove();
        while (list.children.length < s.targets.length) {
            const li = document.createElement('li');
            const mark = document.createElement('span');
            mark.className = 'mark';
            mark.setAttribute('aria-hidden', 'true');
            const text = document.createElement('span');
            text.className = 'text';
            li.append(mark, text);
            list.appendChild(li);
        }
        s.targets.forEach((t, i) => line(list.children[i], t.line, t.met));
        const notes = [];
        const named = (names) => names.map((n) => {
            const e = document.getElementById(n);
            return (e && e.getAttribute('aria-label')) || n;
        }).join(', ');
        if (s.locked.length)
            notes.push(`Locked: ${named(s.locked)}.`);
        if (s.hidden.length)
            notes.push(`Hidden: ${named(s.hidden)}.`);
        if (s.theoryOff)
            notes.push('The Theory panel is off.');
        const noteText = notes.join(' ');
        const noteBox = document.getElementById('challenge-notes');
        if (noteBox.textContent !== noteText)
            noteBox.textContent = noteText;
        noteBox.hidden = !noteText;
        return s;
    }
    // After each frame: anew when the core has judged another run (or the
    // program started again at a new size, which starts its count again).
    function afterFrame() {
        const runs = Module._q4_challenge_runs();
        const layouts = window.quorvel4 ? window.quorvel4.layouts : 0;
        if (runs === shownRuns && layouts === shownLayouts)
            return;
        const judgedAnew = runs !== shownRuns && runs > 0;
        shownRuns = runs;
        shownLayouts = layouts;
        const s = show();
        window.quorvel4.challengeRuns = runs; // for the tests: the panel shows this count's state
        if (!s.active || !judgedAnew || !s.judged)
            return;
        const link = linkOf();
        const success = s.succeeded && !announced;
        if (success) {
            announced = true;
            const result = document.getElementById('challenge-result');
            result.textContent = s.success;
            result.hidden = false;
            document.getElementById('announce').textContent = s.success;
        }
        const sent = JSON.stringify([s.met, s.targets.map((t) => [t.value, t.met, t.missing])]);
        if (success || sent !== lastSent) {
            lastSent = sent;
            report(s, link, success ? 'success' : 'judged');
        }
        scormJudged(s, link);
    }

    // A locked slider: disabled (neither pointer nor keys move it; the core
    // refuses its operation anyway) and described as locked.
    function setLocked(name, locked) {
        const e = document.getElementById(name);
        if (!e)
            return;
        e.disabled = locked;
        const ids = (e.getAttribute('aria-describedby') || '').split(' ').filter((id) => id && id !== 'challenge-locked');
        if (locked)
            ids.push('challenge-locked');
        if (ids.length)
            e.setAttribute('aria-describedby', ids.join(' '));
        else
            e.removeAttribute('aria-describedby');
    }

    // Once the program has started with its setup.
    function start(link) {
        linkOf = link;
        const s = show();
        // The Theory panel is not offered (its command is not either).
        if (s.theoryOff) {
            const d = document.getElementById('theory-details');
            d.open = false;
            d.hidden = true;
        }
        window.addEventListener('pagehide', () => closeScorm(linkOf()));
        document.addEventListener('visibilitychange', () => {
            if (document.hidden && scorm.open) {
                lmsSet('cmi.suspend_data', boundedLink(linkOf()));
                lmsCommit();
            }
        });
    }

    return { afterFrame, setLocked, start, startingLink,
             get scorm() { return { found: scorm.api !== null, open: scorm.open, passed: scorm.passed }; } };
})();
