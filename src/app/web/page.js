// The page's side of the program: the controls as HTML elements over the
// client area's canvas, the window's font, text boxes rendered into the
// program's pixels, the copies into the canvases, the run loop's timers and
// the error box. The program itself (the WebAssembly module) calls Q4Page;
// Q4Page calls the module's exported q4_* functions.
'use strict';

const Q4Page = (() => {
    const fontFamily = 'Quorvel4 Window';
    const params = new URLSearchParams(location.search);
    // ?replay: the page starts without its run loop; quorvel4.replay(script)
    // carries out replay script lines in it (for the browser test).
    const replayMode = params.has('replay');
    // The fragment of the address carries the setup (see link()), read at
    // start-up.
    function linkAtLoad() {
        // The core's reader decodes each item. Without one, the course
        // package's setup (Q4Challenge).
        return location.hash.replace(/^#/, '') || Q4Challenge.startingLink();
    }
    // The client size and the device pixel ratio: the size of the maximised
    // window on the desktop. The page chooses them from the browser window's
    // (see chooseLayout) and starts the program again at a new size when the
    // window is resized, rotated or zoomed.
    let clientWidth = window.innerWidth, clientHeight = window.innerHeight;
    let ratio = window.devicePixelRatio || 1;
    let compact = false;
    // The control panel's width, where the plot area starts: the core's, read
    // once the module is ready.
    let PanelWidth = 0;
    const MinPlotWidth = 500, MinHeight = 600, MinCompactWidth = 720;

    const client = document.getElementById('client');
    const canvases = [document.getElementById('surface'), null];
    // The plot area over the canvas: the plot for the keyboard and
    // assistive technology.
    const plotArea = document.getElementById('plot');
    let elements = [];
    let created = []; // the elements of the program's controls, removed when it starts again
    const plotView = document.getElementById('plot-view');

    // The window's font as the desktop draws it: the core's table of the
    // face's cells, and the pixel size of a font setting.
    function metrics(px) {
        return { ascent: Module._q4_font_ascent(px), height: Module._q4_font_height(px) };
    }
    function fontPixels(inPoints, size) {
        return Module._q4_font_pixels(inPoints ? 1 : 0, size);
    }

    const scratch = document.createElement('canvas');
    const scratchContext = scratch.getContext('2d', { willReadFrequently: true });
    const advances = new Map();
    // Text width as the sum of the glyphs' advances, each rounded to whole
    // pixels as hinting does.
    function textWidth(text, px) {
        scratchContext.font = `${px}px "${fontFamily}"`;
        let width = 0;
        for (const ch of text) {
            const key = px + ch;
            let a = advances.get(key);
            if (a === undefined) {
                a = Math.round(scratchContext.measureText(ch).width);
                advances.set(key, a);
            }
            width += a;
        }
        return width;
    }

    // The glyphs of a text box as a coverage mask, cached: the time plot
    // writes the same captions on every run.
    const masks = new Map();
    function mask(text, px, w, h, ascent) {
        const key = `${px}/${w}/${h}/${ascent}/${text}`;
        let m = masks.get(key);
        if (m)
            return m;
        if (masks.size > 2000)
            masks.clear();
        scratch.width = Math.max(1, w);
        scratch.height = Math.max(1, h);
        const c = scratchContext;
        c.fillStyle = '#fff';
        c.fillRect(0, 0, w, h);
        c.fillStyle = '#000';
        c.font = `${px}px "${fontFamily}"`;
        c.textBaseline = 'alphabetic';
        // Each glyph at a whole pixel, its advance rounded, as with hinting.
        let x = 0;
        for (const ch of text) {
            c.fillText(ch, x, ascent);
            x += Math.round(c.measureText(ch).width);
        }
        const rgba = c.getImageData(0, 0, Math.max(1, w), Math.max(1, h)).data;
        m = new Uint8Array(w * h);
        // Aliased like the desktop's text: a pixel belongs to a glyph when
        // at least half of it is covered.
        for (let i = 0; i < w * h; ++i)
            m[i] = rgba[4 * i] < 128 ? 1 : 0;
        masks.set(key, m);
        return m;
    }

    function pixel(rgb) {
        return ((0xFF << 24) | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)) >>> 0;
    }

    // The opaque box of a text at (x, y) in the program's pixels, written
    // into the module's RGBA pixels at device resolution; its size in the
    // program's pixels goes to box[0..1]. Only for what the module's glyph
    // table (the desktop's own glyphs) does not cover: a device pixel ratio
    // or a character it has no images for.
    function renderText(pixels, deviceWidth, deviceHeight, r, x, y, text, inPoints, size, fontRgb, brushRgb, box) {
        const px = fontPixels(inPoints, size);
        const m = metrics(px);
        const w = textWidth(text, px);
        HEAP32[box >> 2] = w;
        HEAP32[(box >> 2) + 1] = m.height;
        const left = Math.round(x * r), top = Math.round(y * r);
        const dw = Math.round((x + w) * r) - left, dh = Math.round((y + m.height) * r) - top;
        if (dw <= 0 || dh <= 0)
            return;
        const glyphs = mask(text, px * r, dw, dh, m.ascent * r);
        const heap = HEAPU32, base = pixels >> 2;
        const ink = pixel(fontRgb), paper = pixel(brushRgb);
        const x0 = Math.max(0, left), x1 = Math.min(deviceWidth, left + dw);
        const y0 = Math.max(0, top), y1 = Math.min(deviceHeight, top + dh);
        for (let yy = y0; yy < y1; ++yy) {
            const row = base + yy * deviceWidth, mrow = (yy - top) * dw - left;
            for (let xx = x0; xx < x1; ++xx)
                heap[row + xx] = glyphs[mrow + xx] ? ink : paper;
        }
    }

    // Copies a device rectangle of the module's pixels into a canvas.
    function flush(canvasId, pixels, deviceWidth, deviceHeight, left, top, right, bottom) {
        const canvas = canvases[canvasId];
        if (!canvas || right <= left || bottom <= top)
            return;
        const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, deviceWidth * deviceHeight * 4),
                                    deviceWidth, deviceHeight);
        canvas.getContext('2d').putImageData(image, 0, 0, left, top, right - left, bottom - top);
        // The narrow layout shows the plot area on a canvas of its own.
        const from = Math.round(PanelWidth * ratio);
        if (canvasId === 0 && compact && right > from) {
            const l = Math.max(left, from);
            plotView.getContext('2d').drawImage(canvas, l, top, right - l, bottom - top, l - from, top, right - l, bottom - top);
        }
    }

    // The run loop's next step, after ms milliseconds, or as soon as the
    // browser has handled what is pending (0). One step is due at a time.
    let timer = null;
    const channel = new MessageChannel();
    let immediate = false;
    channel.port1.onmessage = () => {
        if (!immediate)
            return;
        immediate = false;
        Module._q4_tick();
    };
    function schedule(ms) {
        if (timer !== null)
            clearTimeout(timer);
        timer = null;
        immediate = false;
        if (ms <= 0) {
            immediate = true;
            channel.port2.postMessage(0);
        } else {
            timer = setTimeout(() => {
                timer = null;
                Module._q4_tick();
            }, ms);
        }
    }

    function showError(title, text) {
        const dialog = document.getElementById('error');
        dialog.querySelector('.title').textContent = title;
        dialog.querySelector('.text').textContent = text;
        dialog.showModal();
        dialog.querySelector('button').focus();
    }

    // Calls f with a copy of the text on the module's heap, not on its stack
    // as ccall would put it: a link or a script may be far larger than the
    // stack (64 KB with newer toolchains).
    function withHeapString(text, f) {
        const size = Module.lengthBytesUTF8(text) + 1;
        const at = Module._malloc(size);
        try {
            Module.stringToUTF8(text, at, size);
            return f(at);
        } finally {
            Module._free(at);
        }
    }

    function css(rgb) {
        return `rgb(${(rgb >> 16) & 0xFF}, ${(rgb >> 8) & 0xFF}, ${rgb & 0xFF})`;
    }

    // Keys of a track bar as on the desktop: one step, a page (the core's,
    // as the desktop's slider has it), the ends; the vertical one has its
    // minimum at the top, so down moves the thumb down.
    function keyStep(e, max, page, vertical) {
        switch (e.key) {
        case 'ArrowRight': return 1;
        case 'ArrowLeft': return -1;
        case 'ArrowDown': return vertical ? 1 : -1;
        case 'ArrowUp': return vertical ? -1 : 1;
        case 'PageDown': return vertical ? page : -page;
        case 'PageUp': return vertical ? -page : page;
        case 'Home': return -Infinity;
        case 'End': return Infinity;
        default: return 0;
        }
    }

    function slider(index, position) {
        Module._q4_slider(index, position);
        linkSoon();
    }

    // The address follows the setup: its fragment is replaced (no new
    // history entry per step) when a change settles: at the end of a drag or
    // a key press, after a pause in a run of changes (a key held down), at
    // once for a click, and before the page is left or hidden. Replacing it
    // on every step of a drag costs the browser more than the plotting.
    const LinkPause = 400; // ms
    let shownLink = null, linkTimer = null;
    function linkSoon() {
        if (linkTimer !== null)
            clearTimeout(linkTimer);
        linkTimer = setTimeout(updateLink, LinkPause);
    }
    function updateLink() {
        if (linkTimer !== null)
            clearTimeout(linkTimer);
        linkTimer = null;
        if (replayMode)
            return;
        const link = Module.ccall('q4_link', 'string', [], []);
        if (link === shownLink)
            return;
        shownLink = link;
        const base = location.href.replace(/#.*$/, '');
        try {
            history.replaceState(history.state, '', link ? `${base}#${link}` : base);
        } catch (e) {
            // Some file:// pages refuse it; the link control still works.
        }
    }
    function currentLink() {
        const link = Module.ccall('q4_link', 'string', [], []);
        return location.href.replace(/#.*$/, '') + (link ? `#${link}` : '');
    }

    // A short note under the page's controls, read out politely.
    let noteTimer = null;
    function note(text, keep) {
        const n = document.getElementById('note');
        n.textContent = text;
        n.hidden = !text;
        if (noteTimer !== null)
            clearTimeout(noteTimer);
        noteTimer = keep || !text ? null : setTimeout(() => { n.textContent = ''; n.hidden = true; fitTools(); }, 8000);
        fitTools();
    }
    // The page's tools under the panel's controls grow with a long note: the
    // client grows with them, below its canvas, instead of cutting them off.
    function fitTools() {
        const tools = document.getElementById('page-tools');
        client.style.height = `${Math.max(clientHeight, tools.offsetTop + tools.offsetHeight + 4)}px`;
    }

    // The page's link, or the one given, on the clipboard; true when it is
    // there.
    async function copyLink(link, field = document.getElementById('link-text')) {
        if (typeof link !== 'string')
            link = currentLink();
        try {
            await navigator.clipboard.writeText(link);
            note('Link copied.');
            return true;
        } catch (e) {
            // No clipboard for this page (file:// in some browsers): the link
            // to copy by hand, selected.
            field.value = link;
            field.hidden = false;
            field.focus();
            field.select();
            note('Copy the link from the field above.');
            return false;
        }
    }

    // A description element for aria-describedby, read by assistive
    // technology and not shown: beside the program's controls, removed with
    // them when the program starts again at a new size, or in `into` for an
    // element of the page's own that stays (a command's button), so that it
    // stays with it.
    function describe(e, id, text, into = null) {
        if (!text)
            return;
        const d = document.createElement('span');
        d.id = id;
        d.className = 'visually-hidden';
        d.textContent = text;
        (into || client).appendChild(d);
        if (!into)
            created.push(d);
        e.setAttribute('aria-describedby', id);
    }

    // A control of the window from its row (see CreateElement in main.cpp):
    // a slider as a range input named from the control table and tied to its
    // label, its value text the read-out's; a read-out as an output of its
    // slider; a button; a label; the legend's canvas.
    function createControl(c) {
        const { index, name, left, top, width, height, font: fontPx } = c;
        let e;
        if (c.kind === 'slider') {
            const { max, page, vertical } = c;
            e = document.createElement('input');
            e.type = 'range';
            e.min = 0;
            e.max = max;
            e.step = 1;
            e.value = c.position;
            if (vertical)
                e.classList.add('vertical');
            e.setAttribute('aria-label', c.accessibleName);
            e.setAttribute('aria-valuetext', c.valueText);
            if (vertical)
                e.setAttribute('aria-orientation', 'vertical');
            describe(e, `${name}-description`, c.description);
            // Every operation raises the change handler, also one that ends
            // where the thumb was: each move, and the end of a drag or a tap.
            // A touch on a horizontal slider is held back until it shows its
            // direction: sideways it moves the thumb, up or down the browser
            // scrolls the page (touch-action: pan-y, then pointercancel) and
            // the thumb goes back where it was, with no change handler; a tap
            // counts.
            let touch = null, restore = null;
            e.addEventListener('pointerdown', (event) => {
                touch = !vertical && event.pointerType === 'touch'
                    ? { x: event.clientX, y: event.clientY, value: e.value, decided: false } : null;
            });
            e.addEventListener('pointermove', (event) => {
                if (touch && !touch.decided && Math.abs(event.clientX - touch.x) > 4 &&
                    Math.abs(event.clientX - touch.x) > Math.abs(event.clientY - touch.y)) {
                    touch.decided = true;
                    slider(index, Number(e.value));
                }
            });
            e.addEventListener('pointercancel', () => {
                if (touch && !touch.decided)
                    e.value = touch.value;
                touch = null;
            });
            e.addEventListener('input', () => {
                if (restore !== null)
                    e.value = restore;
                else if (!touch || touch.decided)
                    slider(index, Number(e.value));
            });
            e.addEventListener('pointerup', (event) => {
                const swipe = touch && !touch.decided && Math.abs(event.clientY - touch.y) > 10 &&
                              Math.abs(event.clientY - touch.y) > Math.abs(event.clientX - touch.x);
                if (swipe) { // a browser that did not take it for scrolling
                    e.value = touch.value;
                    // Firefox sets the value once more as the touch ends.
                    restore = touch.value;
                    setTimeout(() => { restore = null; }, 0);
                }
                touch = null;
                if (!swipe)
                    slider(index, Number(e.value));
            });
            e.addEventListener('keydown', (event) => {
                const step = keyStep(event, max, page, vertical);
                if (!step || event.altKey || event.ctrlKey || event.metaKey)
                    return;
                event.preventDefault();
                const value = Math.min(max, Math.max(0, Number(e.value) + step));
                e.value = value;
                slider(index, value);
            });
            // The end of a drag, a tap or a key press: the address at once.
            for (const type of ['change', 'pointerup', 'keyup'])
                e.addEventListener(type, updateLink);
        } else if (c.kind === 'readout') {
            e = document.createElement('output');
            e.className = 'readout';
            e.textContent = c.caption;
            e.htmlFor = c.of;
            // An output is a live region: its slider already says the value
            // at each step, which would be heard twice.
            e.setAttribute('aria-live', 'off');
        } else if (c.kind === 'button') {
            e = document.createElement('button');
            e.type = 'button';
            e.textContent = c.caption;
            // A switch: a toggle button, pressed while on, named by the
            // table's name and the caption on it (which a voice command
            // says: WCAG's label in name). Any other button is named as the
            // window names it (the control table's name, not the caption's
            // arrows), the caption on screen.
            if (c.pressed !== null) {
                switchNames[index] = c.accessibleName;
                e.setAttribute('aria-pressed', String(c.pressed));
                nameSwitch(e, c.accessibleName);
            } else if (c.accessibleName) {
                e.setAttribute('aria-label', c.accessibleName);
            }
            describe(e, `${name}-description`, c.description);
            e.addEventListener('click', () => { Module._q4_click(index); updateLink(); });
        } else if (c.kind === 'label') {
            e = document.createElement(c.for ? 'label' : 'div');
            if (c.for)
                e.htmlFor = c.for;
            e.className = 'label';
            e.textContent = c.caption;
            e.style.color = css(c.color);
            if (c.back !== -1)
                e.style.background = css(c.back);
            if (c.centred)
                e.classList.add('centred');
        } else { // the legend's image
            e = document.createElement('canvas');
            e.width = Math.round(width * ratio);
            e.height = Math.round(height * ratio);
            e.setAttribute('role', 'img');
            e.setAttribute('aria-label', c.accessibleName);
            canvases[1] = e;
        }
        e.id = name;
        e.classList.add('control');
        e.style.left = `${left}px`;
        e.style.top = `${top}px`;
        if (c.kind === 'label') {
            e.style.minWidth = `${width}px`;
            e.style.minHeight = `${height}px`;
        } else {
            e.style.width = `${width}px`;
            e.style.height = `${height}px`;
        }
        if (fontPx)
            e.style.font = `${fontPx}px "${fontFamily}"`;
        elements[index] = e;
        client.appendChild(e);
        created.push(e);
    }

    // The plot in words beside the picture: the canvas's name and
    // description follow what it shows; a change is announced politely once
    // the words have stayed the same for a moment (never five times a
    // second); the measurements and the data table, when open, follow too.
    let plotName = '', plotWords = '', announceTimer = null, dataTimer = null, shownData = '', announcedName = '';
    function afterFrame() {
        const name = Module.ccall('q4_plot_name', 'string', [], []);
        const words = Module.ccall('q4_plot_description', 'string', [], []);
        if (name !== plotName || words !== plotWords) {
            plotArea.setAttribute('aria-label', name);
            document.getElementById('plot-description').textContent = words;
            plotName = name;
            plotWords = words;
            if (!replayMode) {
                if (announceTimer !== null)
                    clearTimeout(announceTimer);
                announceTimer = setTimeout(() => {
                    announceTimer = null;
                    // The name when it changed since the last announcement.
                    document.getElementById('announce').textContent =
                        plotName !== announcedName ? `${plotName}. ${plotWords}` : plotWords;
                    announcedName = plotName;
                }, 1500);
            }
        }
        showCursor();
        showTheory();
        Q4Challenge.afterFrame();
        if (dataTimer === null && (document.getElementById('data-details').open ||
                                   document.getElementById('measurements-details').open))
            dataTimer = setTimeout(() => { dataTimer = null; showData(); }, 500);
    }
    // The Theory panel, outside the picture and off until opened: a view of
    // the exact model that the core draws as figure operations
    // (q4_theory), painted here on a canvas of its own, its words for a
    // screen reader, its numbers, and the locus moved by keys and the
    // pointer through the slider's own path (q4_theory_move -> q4_slider).
    let theoryShown = null, theoryPole = -1;
    function theoryChoice() {
        return [Number(document.getElementById('theory-view-choice').value),
                Number(document.getElementById('theory-slider').value),
                Number(document.getElementById('theory-path').value), theoryPole];
    }
    function paintTheory(view) {
        const canvas = document.getElementById('theory-view');
        const ratio = window.devicePixelRatio || 1;
        if (canvas.width !== Math.round(800 * ratio)) {
            canvas.width = Math.round(800 * ratio);
            canvas.height = Math.round(500 * ratio);
            canvas.style.width = '800px';
            canvas.style.height = '500px';
        }
        const g = canvas.getContext('2d');
        g.setTransform(ratio, 0, 0, ratio, 0, -view.top * ratio);
        g.fillStyle = '#fff';
        g.fillRect(0, view.top, 800, 500);
        for (const op of view.ops) {
            if (op.k === 'f') {
                g.fillStyle = css(op.col);
                g.fillRect(op.a, op.b, op.c - op.a, op.d - op.b);
            } else if (op.k === 'l') {
                g.strokeStyle = css(op.col);
                g.lineWidth = Math.max(1, op.w);
                g.setLineDash([]);
                g.beginPath();
                g.moveTo(op.a + 0.5, op.b + 0.5);
                g.lineTo(op.c + 0.5, op.d + 0.5);
                g.stroke();
            } else if (op.k === 't') {
                const m = metrics(op.px);
                g.font = `${op.px}px "${fontFamily}"`;
                g.fillStyle = css(op.brush);
                g.fillRect(op.a, op.b, textWidth(op.text, op.px), m.height);
                g.fillStyle = css(op.col);
                g.fillText(op.text, op.a, op.b + m.ascent);
            } else if (op.k === 'p' && op.pts.length >= 4) {
                g.strokeStyle = css(op.col);
                g.lineWidth = Math.max(1, op.w);
                g.lineJoin = 'round';
                g.setLineDash(op.dash);
                g.beginPath();
                g.moveTo(op.pts[0], op.pts[1]);
                for (let i = 2; i + 1 < op.pts.length; i += 2)
                    g.lineTo(op.pts[i], op.pts[i + 1]);
                g.stroke();
            }
        }
    }
    function showTheory() {
        if (!document.getElementById('theory-details').open)
            return;
        const json = Module.ccall('q4_theory', 'string', ['number', 'number', 'number', 'number'], theoryChoice());
        if (!json)
            return;
        if (theoryShown && json === theoryShown.json)
            return;
        const view = JSON.parse(json);
        view.json = json;
        theoryShown = view;
        paintTheory(view);
        const canvas = document.getElementById('theory-view');
        canvas.setAttribute('aria-label', view.name);
        document.getElementById('theory-description').textContent = view.description;
        document.getElementById('theory-text').textContent = view.text;
        window.quorvel4.theoryDraws++;
    }
    function theoryMove(position) {
        Module._q4_theory_move(position);
        linkSoon();
        showTheory();
    }
    function theoryPointer(e, pressed) {
        if (!theoryShown)
            return;
        const box = e.target.getBoundingClientRect();
        const x = (e.clientX - box.left) * 800 / box.width, y = (e.clientY - box.top) * 500 / box.height;
        const at = Module._q4_theory_at(x, y + theoryShown.top);
        const view = Number(document.getElementById('theory-view-choice').value);
        if (view === 1 && pressed && at >= 0 && at !== theoryShown.current) {
            theoryMove(at);
        } else if (view === 0 && at >= 0 && at !== theoryPole) {
            theoryPole = at;
            showTheory();
        }
    }
    function createTheory() {
        const sliders = JSON.parse(Module.ccall('q4_theory_sliders', 'string', [], []));
        const sliderBox = document.getElementById('theory-slider');
        sliders.forEach((name, i) => sliderBox.add(new Option(name, String(i))));
        const pathBox = document.getElementById('theory-path');
        JSON.parse(Module.ccall('q4_theory_paths', 'string', [], [])).forEach((name, i) => pathBox.add(new Option(name, String(i))));
        pathBox.value = '1';
        const formatBox = document.getElementById('theory-format');
        for (const f of outputFormats.filter((f) => f.kind === 'theory'))
            formatBox.add(new Option(f.name, f.suffix));
        for (const id of ['theory-view-choice', 'theory-slider', 'theory-path'])
            document.getElementById(id).addEventListener('change', showTheory);
        document.getElementById('theory-details').addEventListener('toggle', showTheory);
        document.getElementById('theory-save-figure').addEventListener('click', () => {
            const formats = outputFormats.filter((f) => f.kind === 'theory');
            const f = formats.find((f) => f.suffix === formatBox.value) || formats[0];
            saveFigure(`quorvel4-theory.${f.suffix}`, f, 'q4_theory_figure', f.code);
        });
        document.getElementById('theory-save-locus').addEventListener('click', () => {
            const csv = outputFormats.find((f) => f.kind === 'data');
            download(`quorvel4-root-locus.${csv.suffix}`,
                     new Blob([Module.ccall('q4_theory_locus_csv', 'string', [], [])], { type: csv.mime }));
            note('Saved quorvel4-root-locus.csv.');
        });
        const canvas = document.getElementById('theory-view');
        canvas.addEventListener('keydown', (e) => {
            if (!theoryShown)
                return;
            const view = Number(document.getElementById('theory-view-choice').value);
            if (view === 1) {
                const step = keyStep(e, theoryShown.max, Math.max(1, Math.floor(theoryShown.max / 5)), false);
                if (step) {
                    e.preventDefault();
                    theoryMove(Math.min(theoryShown.max, Math.max(0, theoryShown.current + step)));
                }
            } else if (view === 0 && e.key.startsWith('Arrow')) {
                e.preventDefault();
                theoryPole = theoryPole === 0 ? 1 : 0;
                showTheory();
            }
        });
        canvas.addEventListener('focus', () => {
            if (Number(document.getElementById('theory-view-choice').value) === 0 && theoryPole < 0) {
                theoryPole = 0;
                showTheory();
            }
        });
        canvas.addEventListener('pointerdown', (e) => { canvas.focus(); canvas.setPointerCapture(e.pointerId); theoryPointer(e, true); });
        canvas.addEventListener('pointermove', (e) => theoryPointer(e, (e.buttons & 1) !== 0));
    }
    // The plot area is a Tab stop; its key (the table's PlotWordsKey) tells its
    // name and words again, now (a trailing no-break space, there or not,
    // makes the same words a change the live region announces).
    // The cursor's keys (the table's CursorKeys) move the plot's cursor; the
    // values there are the plot's value (aria-valuetext), after a move and
    // after a new run that changed them (once for that run: the same values
    // again are no change); its marker and read-out lie over the canvas
    // while it has the focus.
    let toldAgain = false, cursorShown = '', cursorWords = '';
    function showCursor() {
        const overlay = document.getElementById('plot-cursor');
        const visible = document.activeElement === plotArea && Module.ccall('q4_cursor_visible', 'number', [], []) === 1;
        const readout = visible ? Module.ccall('q4_cursor_readout', 'string', [], []) : '';
        const x = visible ? Module.ccall('q4_cursor_x', 'number', [], []) : -1;
        const words = visible ? Module.ccall('q4_cursor_words', 'string', [], []) : '';
        // The plot's value: the words at the cursor, a change of which (a
        // move, or a new run under the cursor) a screen reader says once.
        if (words !== cursorWords) {
            plotArea.setAttribute('aria-valuemax', String(Math.max(0, Module.ccall('q4_cursor_places', 'number', [], []) - 1)));
            plotArea.setAttribute('aria-valuenow', String(visible ? Module.ccall('q4_cursor_index', 'number', [], []) : 0));
            plotArea.setAttribute('aria-valuetext', visible ? words : 'no cursor');
        }
        cursorWords = words;
        const shown = visible ? `${x}\n${readout}` : '';
        if (shown === cursorShown)
            return;
        cursorShown = shown;
        overlay.hidden = !visible;
        if (!visible)
            return;
        const surface = canvases[0];
        const width = surface.clientWidth, height = surface.clientHeight;
        const marker = document.getElementById('plot-cursor-marker');
        marker.style.left = `${x}px`;
        marker.style.height = `${height}px`;
        const box = document.getElementById('plot-cursor-readout');
        box.textContent = readout;
        // Right of the marker, or left of it near the right edge.
        box.style.left = `${x + 6}px`;
        if (x + 8 + box.offsetWidth > width)
            box.style.left = `${x - 6 - box.offsetWidth}px`;
    }
    function watchPlotKey() {
        const key = Module.ccall('q4_plot_words_key', 'string', [], []);
        plotArea.tabIndex = 0;
        plotArea.addEventListener('blur', () => {
            Module.ccall('q4_cursor_hide', null, [], []);
            showCursor();
        });
        plotArea.addEventListener('keydown', (e) => {
            if (e.ctrlKey || e.altKey || e.metaKey || e.shiftKey)
                return;
            if (Module.ccall('q4_cursor_key', 'number', ['string'], [e.key]) !== 1)
                return;
            e.preventDefault();
            showCursor();
        });
        plotArea.addEventListener('keydown', (e) => {
            if (e.key.toUpperCase() !== key.toUpperCase() || e.ctrlKey || e.altKey || e.metaKey || e.repeat)
                return;
            e.preventDefault();
            if (announceTimer !== null) {
                clearTimeout(announceTimer);
                announceTimer = null;
            }
            toldAgain = !toldAgain;
            document.getElementById('announce').textContent = `${plotName}. ${plotWords}${toldAgain ? '\u00a0' : ''}`;
            announcedName = plotName;
        });
    }

    // The rows of a CSV table (RFC 4180): a field in double quotes may hold
    // commas, line breaks and doubled quotes; a blank line is no row.
    function parseCsv(text) {
        const rows = [];
        let row = [], field = '', quoted = false, any = false;
        for (let i = 0; i < text.length; ++i) {
            const ch = text[i];
            if (quoted) {
                if (ch === '"' && text[i + 1] === '"') {
                    field += '"';
                    ++i;
                } else if (ch === '"') {
                    quoted = false;
                } else {
                    field += ch;
                }
            } else if (ch === '"') {
                quoted = true;
                any = true;
            } else if (ch === ',') {
                row.push(field);
                field = '';
                any = true;
            } else if (ch === '\n' || ch === '\r') {
                if (ch === '\r' && text[i + 1] === '\n')
                    ++i;
                if (any || field)
                    rows.push([...row, field]);
                row = [];
                field = '';
                any = false;
            } else {
                field += ch;
            }
        }
        if (any || field)
            rows.push([...row, field]);
        return rows;
    }
    function showData() {
        // Replaced only when the words change: a screen reader reading it
        // line by line would otherwise start again at its first line.
        const measurements = document.getElementById('measurements');
        const text = Module.ccall('q4_measurements', 'string', [], []);
        if (measurements.textContent !== text)
            measurements.textContent = text;
        if (!document.getElementById('data-details').open)
            return;
        const csv = Module.ccall('q4_data_csv', 'string', [], []);
        if (csv === shownData)
            return;
        shownData = csv;
        const table = document.getElementById('data');
        const rows = parseCsv(csv);
        const header = rows[0] || [];
        // Another table (a sweep's, the time plot's) starts at its first page;
        // the same one, run again, stays at the page shown.
        const key = `${plotName}\n${header.join('\n')}`;
        if (key !== dataKey) {
            dataKey = key;
            const head = document.createElement('tr');
            for (const h of header) {
                const th = document.createElement('th');
                th.scope = 'col';
                th.textContent = h;
                head.appendChild(th);
            }
            table.tHead.replaceChildren(head);
            dataPage = 0;
        }
        dataRows = rows;
        setText(document.getElementById('data-caption'),
                `${plotName}: ${rows.length - 1} rows (${Module.ccall('q4_file_stem', 'string', [], [])}.csv), ` +
                `${DataPageRows} a page; numbers to ${CellDigits} significant digits, every digit in Save Data`);
        showDataPage();
    }
    // The data table a page of rows at a time (the time plot's has one a
    // column, a thousand and more), each number to the digits the eye reads.
    const DataPageRows = 20, CellDigits = 4;
    let dataRows = [], dataPage = 0, dataKey = '';
    function setText(e, text) {
        if (e.textContent !== text)
            e.textContent = text;
    }
    // A number of the CSV (the fewest digits that read back as the same
    // double: 0.09999999999999999) to CellDigits significant digits without
    // trailing zeros (0.1); a whole number, NaN and words as they are.
    function cellText(text) {
        if (!/^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i.test(text))
            return text;
        const x = Number(text);
        return Number.isInteger(x) ? text : String(Number(x.toPrecision(CellDigits)));
    }
    function dataPages() { return Math.max(1, Math.ceil((dataRows.length - 1) / DataPageRows)); }
    function showDataPage() {
        dataPage = Math.min(Math.max(0, dataPage), dataPages() - 1);
        const first = dataPage * DataPageRows, total = Math.max(0, dataRows.length - 1);
        const body = document.createDocumentFragment();
        for (const line of dataRows.slice(1 + first, 1 + first + DataPageRows)) {
            const tr = document.createElement('tr');
            for (const cell of line) {
                const td = document.createElement('td');
                td.textContent = cellText(cell);
                tr.appendChild(td);
            }
            body.appendChild(tr);
        }
        document.getElementById('data').tBodies[0].replaceChildren(body);
        const last = Math.min(total, first + DataPageRows);
        setText(document.getElementById('data-range'),
                total ? `Rows ${first + 1} to ${last} of ${total}` : 'No rows');
        // aria-disabled rather than disabled: the focus stays on the button
        // at the first and the last page.
        document.getElementById('data-previous').setAttribute('aria-disabled', String(dataPage === 0));
        document.getElementById('data-next').setAttribute('aria-disabled', String(dataPage === dataPages() - 1));
    }
    function turnDataPage(by) {
        const to = Math.min(Math.max(0, dataPage + by), dataPages() - 1);
        if (to === dataPage)
            return;
        dataPage = to;
        showDataPage();
    }

    // The commands of the command table that the page carries out, as the
    // desktop's menu does; the picture is the canvas's (the client area as
    // drawn, without the HTML controls over it).
    function download(name, blob) {
        const a = document.createElement('a');
        a.href = URL.createObjectURL(blob);
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }
    const stem = () => Module.ccall('q4_file_stem', 'string', [], []);
    // The output formats of the core's table; the picture in the one chosen
    // beside the commands: a picture format is the canvas's pixels at the
    // screen's resolution, a figure the drawing operations (the core's
    // figure, its bytes as made).
    let outputFormats = [];
    const pictureFormats = () => outputFormats.filter((f) => f.kind === 'picture' || f.kind === 'figure');
    const reportFormats = () => outputFormats.filter((f) => f.kind === 'report');
    // The bytes deflated in zlib's format (PDF's /FlateDecode) by the
    // browser.
    async function deflated(bytes) {
        const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
        return new Uint8Array(await new Response(stream).arrayBuffer());
    }
    // A figure the core made with make (q4_figure or q4_report_figure and
    // their arguments); a PDF's streams compressed here and handed back
    // (stored as they are where the browser has no CompressionStream).
    async function figureBytes(make, ...args) {
        const call = (f, ...args) => Module.ccall(f, 'number', args.map(() => 'number'), args);
        let at = call(make, ...args);
        const streams = call('q4_figure_streams');
        if (streams > 0 && typeof CompressionStream === 'function') {
            for (let i = 0; i < streams; ++i) {
                const from = call('q4_figure_stream', i);
                const z = await deflated(HEAPU8.slice(from, from + call('q4_figure_stream_size', i)));
                const to = Module._malloc(z.length);
                HEAPU8.set(z, to);
                call('q4_figure_deflated', i, to, z.length);
                Module._free(to);
            }
            at = call('q4_figure_compressed');
        }
        return HEAPU8.slice(at, at + call('q4_figure_size'));
    }
    // One figure at a time: the core keeps the one being compressed.
    let figureSaved = Promise.resolve();
    function saveFigure(name, f, make, ...args) {
        figureSaved = figureSaved.then(async () => {
            const bytes = await figureBytes(make, ...args);
            download(name, new Blob([bytes], { type: f.mime }));
            note(`Saved ${name}.`);
        }).catch((e) => note(`The figure was not saved: ${e.message}`));
    }
    // The report figure of what is shown, from its record, in the format
    // chosen under Report format: the figure the replay's option writes.
    function saveReportFigure() {
        const chosen = document.getElementById('report-format').value;
        const f = reportFormats().find((f) => f.suffix === chosen) || reportFormats()[0];
        saveFigure(`${stem()}-report.${f.suffix}`, f, 'q4_report_figure', f.code);
    }
    function savePicture(plotAreaOnly) {
        const name = `${stem()}${plotAreaOnly ? '-plot-area' : ''}`;
        const chosen = document.getElementById('picture-format').value;
        const f = pictureFormats().find((f) => f.suffix === chosen) || pictureFormats()[0];
        if (f.kind === 'figure') {
            saveFigure(`${name}.${f.suffix}`, f, 'q4_figure', plotAreaOnly ? 1 : 0, f.code);
        } else {
            picture(plotAreaOnly ? PanelWidth : 0, `${name}.${f.suffix}`, f.mime);
        }
    }
    function picture(left, name, mime) {
        const surface = canvases[0], k = surface.width / clientWidth;
        const out = document.createElement('canvas');
        out.width = surface.width - Math.round(left * k);
        out.height = surface.height;
        out.getContext('2d').drawImage(surface, -Math.round(left * k), 0);
        out.toBlob((blob) => { download(name, blob); note(`Saved ${name}.`); }, mime);
    }
    // Play Response: the core's samples of the last run in an AudioBuffer,
    // played through one AudioContext, made by the first command (a user's
    // gesture, which browsers ask for before they play). A new command stops
    // the sound playing.
    let audio = null, playing = null;
    function responseBuffer(context, ticks) {
        const at = Module._q4_sound(ticks ? 1 : 0);
        const pcm = new Int16Array(HEAPU8.buffer, at, Module._q4_sound_length());
        const buffer = context.createBuffer(1, Math.max(1, pcm.length), Module._q4_sound_rate());
        const data = buffer.getChannelData(0);
        for (let i = 0; i < pcm.length; ++i)
            data[i] = pcm[i] / 32768;
        return buffer;
    }
    function playResponse(ticks) {
        const refusal = Module.ccall('q4_sound_refusal', 'string', [], []);
        if (refusal) {
            note(refusal);
            return;
        }
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) {
            note('The response cannot be played: this browser has no Web Audio.');
            return;
        }
        try {
            if (!audio)
                audio = new Context();
            if (audio.state === 'suspended')
                audio.resume().catch(() => {});
            if (playing)
                playing.stop();
            const source = audio.createBufferSource();
            source.buffer = responseBuffer(audio, ticks);
            source.connect(audio.destination);
            source.onended = () => { if (playing === source) playing = null; };
            source.start();
            playing = source;
            note(`Playing the step response${ticks ? ' with ticks' : ''}: a tone for the final value, then ` +
                 'the position as pitch over 3 seconds.');
        } catch (e) {
            note(`The response cannot be played: ${e.message}`);
        }
    }
    // The kept runs' commands: what each did in the note, which stays when
    // the user must not miss it (a run let go, nothing to keep).
    function keptRuns(id) {
        const text = Module.ccall('q4_kept_runs', 'string', ['string'], [id]);
        note(text, Module.ccall('q4_kept_runs_important', 'number', [], []) === 1);
    }
    const PageCommands = {
        'play-response': () => playResponse(false),
        'play-response-ticks': () => playResponse(true),
        'save-picture': () => savePicture(false),
        'save-plot-area': () => savePicture(true),
        'save-report-figure': () => saveReportFigure(),
        'save-data': () => {
            const csv = outputFormats.find((f) => f.kind === 'data');
            const name = `${stem()}.${csv.suffix}`;
            download(name, new Blob([Module.ccall('q4_data_csv', 'string', [], [])], { type: csv.mime }));
            note(`Saved ${name}.`);
        },
        'copy-data': async () => {
            const tsv = Module.ccall('q4_data_tsv', 'string', ['string'], [decimalSeparator()]);
            try {
                await navigator.clipboard.writeText(tsv);
                note('Data copied.');
            } catch (e) {
                note('The browser refused the clipboard: use Save Data instead.');
            }
        },
        'measurements': () => {
            const d = document.getElementById('measurements-details');
            d.open = true;
            showData();
            d.querySelector('summary').focus();
            d.scrollIntoView();
        },
        'keep-run': () => keptRuns('keep-run'),
        'remove-kept-run': () => keptRuns('remove-kept-run'),
        'clear-kept-runs': () => keptRuns('clear-kept-runs'),
        'theory': () => {
            const d = document.getElementById('theory-details');
            d.open = true;
            showTheory();
            d.querySelector('summary').focus();
            d.scrollIntoView();
        },
        'distinct-colours': () => {
            const box = document.getElementById('palette');
            box.checked = !box.checked;
            usePalette(box.checked);
        },
        'keyboard-help': () => showHelp(),
        // Record Session: the first press starts the core's recording, the
        // next ends it and hands its script over as a download.
        'record-session': () => {
            const button = document.getElementById('command-record-session');
            if (!Module._q4_recording()) {
                const refusal = Module.ccall('q4_record_start', 'string', [], []);
                if (refusal) {
                    note(refusal, true);
                    return;
                }
                button.setAttribute('aria-pressed', 'true');
                note('Recording the session: Record Session again stops it and saves the script.');
                return;
            }
            const script = Module.ccall('q4_record_stop', 'string', [], []);
            button.setAttribute('aria-pressed', 'false');
            const name = `${stem()}.q4replay`;
            download(name, new Blob([script], { type: 'text/plain' }));
            note(`Saved ${name}.`);
        },
        // Setup files and New Challenge (setup.js).
        'open-setup': () => Q4Setup.open(),
        'save-setup': () => Q4Setup.save(),
        'new-challenge': () => Q4Setup.newChallenge(),
        'copy-link': () => copyLink(),
        // The page's challenge panel is shown while a challenge is in force:
        // the command takes the focus to it, as the desktop opens its window.
        'challenge': () => {
            const panel = document.getElementById('challenge');
            if (panel.hidden) {
                note('No challenge in force: open a setup with targets, or make one with New Challenge.');
                return;
            }
            panel.focus();
        },
    };
    let commands = [];
    function shortcutMatches(shortcut, e) {
        if (!shortcut)
            return false;
        const parts = shortcut.split('+');
        const key = parts.pop();
        const want = (m) => parts.includes(m);
        return want('Ctrl') === (e.ctrlKey || e.metaKey) && want('Shift') === e.shiftKey && want('Alt') === e.altKey &&
               e.key.toUpperCase() === key.toUpperCase();
    }
    function createCommands() {
        // The table's commands for the page, each carried out here.
        commands = JSON.parse(Module.ccall('q4_commands', 'string', [], []));
        for (const c of commands.filter((c) => !PageCommands[c.id]))
            console.error(`the page has no handler for the command ${c.id}`);
        commands = commands.filter((c) => PageCommands[c.id]);
        outputFormats = JSON.parse(Module.ccall('q4_output_formats', 'string', [], []));
        const bar = document.getElementById('commands');
        for (const c of commands) {
            if (c.id === 'distinct-colours' || c.id === 'keyboard-help')
                continue; // their controls are under the legend
            const b = document.createElement('button');
            b.type = 'button';
            b.id = `command-${c.id}`;
            b.textContent = c.text;
            if (c.id === 'record-session')
                b.setAttribute('aria-pressed', 'false'); // a switch: recording or not
            if (c.shortcut)
                b.setAttribute('aria-keyshortcuts', c.shortcut.replace('Ctrl', 'Control'));
            describe(b, `command-${c.id}-description`, c.description, bar);
            b.addEventListener('click', () => PageCommands[c.id]());
            bar.appendChild(b);
            // The formats beside the commands that save in them.
            const formats = { 'save-plot-area': ['Picture format ', 'picture-format', pictureFormats()],
                              'save-report-figure': ['Report format ', 'report-format', reportFormats()] }[c.id];
            if (formats) {
                const label = document.createElement('label');
                label.className = 'format';
                label.append(formats[0]);
                const select = document.createElement('select');
                select.id = formats[1];
                for (const f of formats[2])
                    select.add(new Option(f.name, f.suffix));
                label.appendChild(select);
                bar.appendChild(label);
            }
        }
        document.addEventListener('keydown', (e) => {
            if (document.querySelector('dialog[open]'))
                return;
            const c = commands.find((c) => shortcutMatches(c.shortcut, e));
            if (c) {
                e.preventDefault();
                PageCommands[c.id]();
            }
        });
    }

    function showHelp() {
        const list = document.getElementById('help-keys');
        if (!list.children.length)
            for (const [keys, what] of JSON.parse(Module.ccall('q4_key_help', 'string', [], []))) {
                const li = document.createElement('li');
                const k = document.createElement('kbd');
                k.textContent = keys;
                li.append(k, `: ${what}`);
                list.appendChild(li);
            }
        const dialog = document.getElementById('help');
        dialog.showModal();
        dialog.querySelector('button').focus();
    }

    // The opt-in palette, remembered for the next visit (the replay mode
    // never reads it).
    function usePalette(distinct) {
        Module.ccall('q4_palette', null, ['string'], [distinct ? 'distinct' : 'design']);
        try {
            localStorage.setItem('quorvel4.palette', distinct ? 'distinct' : 'design');
        } catch (e) {
            // No storage for this page: the choice lasts until it is closed.
        }
    }
    function rememberedPalette() {
        try {
            return localStorage.getItem('quorvel4.palette') === 'distinct';
        } catch (e) {
            return false;
        }
    }

    function setValueText(index, text) { elements[index].setAttribute('aria-valuetext', text); }

    // The names of the switches by index (see createControl).
    const switchNames = [];
    function nameSwitch(e, name) {
        const caption = e.textContent.trim();
        e.setAttribute('aria-label',
                       caption.toLowerCase().includes(name.toLowerCase()) ? caption : `${caption}, ${name}`);
    }
    function setCaption(index, text, name) {
        const e = elements[index];
        if (e.textContent !== text)
            e.textContent = text;
        if (switchNames[index])
            nameSwitch(e, switchNames[index]);
        else if (name)
            e.setAttribute('aria-label', name);
    }
    function setPressed(index, on) { elements[index].setAttribute('aria-pressed', String(on)); }
    function setPosition(index, position) { elements[index].value = position; }

    function decimalSeparator() {
        try {
            const part = new Intl.NumberFormat(navigator.language).formatToParts(1.5).find((p) => p.type === 'decimal');
            return part ? part.value : '.';
        } catch (e) {
            return '.';
        }
    }

    // Start-up once the module and the font are ready.
    let runtimeReady = false, fontReady = false, started = false;
    // The layout for the browser window. Where the window's design fits (the
    // 250 px panel and at least 500 px of plot) the client is the browser
    // window, at least 600 px tall (the charts' height; the page scrolls
    // down). Where it does not, the panel comes first and the plot area below
    // it at the full width: the client is the panel and the width (at least
    // 720 px in all, so that a chart and its captions are seen whole and the
    // time plot shows 2.3 s), the plot area on its own canvas scaled to the width;
    // on a portrait screen the plot area comes first and stays at the top
    // while the controls scroll beneath it, so it is in view while a slider
    // is dragged. The core's geometry stays as it is; only the client size changes.
    function chooseLayout() {
        const r = window.devicePixelRatio || 1;
        if (replayMode) // fixed at load, as the test that compares pixels needs
            return { compact: false, width: window.innerWidth, height: window.innerHeight, ratio: r };
        const width = document.documentElement.clientWidth || window.innerWidth;
        if (width >= PanelWidth + MinPlotWidth)
            return { compact: false, width, height: Math.max(window.innerHeight, MinHeight), ratio: r };
        return { compact: true, width: Math.max(MinCompactWidth, PanelWidth + width), height: MinHeight, ratio: r,
                 shown: width, portrait: window.innerHeight > width };
    }

    // sameSession: the program starts again at a new size (see relayout).
    function startProgram(layout, link, sameSession) {
        ({ width: clientWidth, height: clientHeight, ratio, compact } = layout);
        document.body.classList.toggle('compact', compact);
        document.body.classList.toggle('portrait', compact && layout.portrait);
        client.style.width = `${compact ? PanelWidth : clientWidth}px`;
        client.style.height = `${clientHeight}px`;
        const surface = canvases[0];
        surface.style.width = `${clientWidth}px`;
        surface.style.height = `${clientHeight}px`;
        surface.width = Math.round(clientWidth * ratio);
        surface.height = Math.round(clientHeight * ratio);
        if (compact) {
            const scale = Math.min(1, layout.shown / (clientWidth - PanelWidth));
            plotView.width = surface.width - Math.round(PanelWidth * ratio);
            plotView.height = surface.height;
            plotView.style.width = `${(clientWidth - PanelWidth) * scale}px`;
            plotView.style.height = `${clientHeight * scale}px`;
        }
        plotView.hidden = !compact;
        // A control scrolled to (by the focus) comes out below the plot.
        document.documentElement.style.scrollPaddingTop = compact && layout.portrait ? plotView.style.height : '';
        withHeapString(link, (at) => Module.ccall('q4_start', null,
            ['number', 'number', 'number', 'string', 'number', 'number', 'number'],
            [clientWidth, clientHeight, ratio, decimalSeparator(), replayMode ? 0 : 1, at, sameSession ? 1 : 0]));
        if (document.hidden)
            Module._q4_hidden(1);
        // The plot after the window's controls in the focus order (drawn
        // beneath them), then the page's own controls.
        client.appendChild(surface);
        plotArea.style.left = `${PanelWidth}px`;
        plotArea.style.width = `${Math.max(0, clientWidth - PanelWidth)}px`;
        plotArea.style.height = `${clientHeight}px`;
        client.appendChild(plotArea);
        client.appendChild(document.getElementById('page-tools'));
        fitTools();
        shownLink = null;
        updateLink();
    }

    // A resize, a rotation or a zoom: the program starts again at the new
    // size and ratio with the user's setup (the link's), what was shown shown
    // again (a sweep is measured again for the new size), the focus kept.
    let shownLayout = null, relayoutTimer = null;
    function relayout() {
        relayoutTimer = null;
        if (document.getElementById('error').open) {
            relayoutTimer = setTimeout(relayout, 500); // once the box is closed
            return;
        }
        // A new layout may bring or remove the scroll bar, which changes the
        // width once more: at most twice.
        for (let pass = 0; pass < 2; ++pass) {
            const layout = chooseLayout();
            if (JSON.stringify(layout) === JSON.stringify(shownLayout))
                return;
            shownLayout = layout;
            const focused = document.activeElement && document.activeElement.id;
            const link = Module.ccall('q4_link', 'string', [], []);
            Module._q4_shutdown();
            for (const e of created)
                e.remove();
            created = [];
            elements = [];
            canvases[1] = null;
            plotName = '';
            plotWords = '';
            startProgram(layout, link, true);
            if (focused && document.getElementById(focused))
                document.getElementById(focused).focus();
            window.quorvel4.layouts += 1;
        }
    }
    function layoutSoon() {
        if (replayMode || !started)
            return;
        if (relayoutTimer !== null)
            clearTimeout(relayoutTimer);
        relayoutTimer = setTimeout(relayout, 150);
    }
    // A zoom or a move to another screen changes the ratio, not always the size.
    function watchRatio() {
        const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
        query.addEventListener('change', () => { layoutSoon(); watchRatio(); }, { once: true });
    }

    function start() {
        if (started || !runtimeReady || !fontReady)
            return;
        started = true;
        shownLayout = chooseLayout();
        const palette = document.getElementById('palette');
        if (!replayMode && rememberedPalette()) {
            palette.checked = true;
            Module.ccall('q4_palette', null, ['string'], ['distinct']);
        }
        startProgram(shownLayout, replayMode ? '' : linkAtLoad(), false);
        const ignored = Module.ccall('q4_link_ignored', 'string', [], []).trim();
        const ignoredCount = Module._q4_link_ignored_count();
        const linkNote = Module.ccall('q4_link_note', 'string', [], []);
        // The page's height may have brought a scroll bar that narrows it:
        // the layout for that width at once.
        if (!replayMode)
            relayout();
        // The first few items ignored, and how many more.
        const more = ignoredCount - ignored.split('\n').length;
        const notes = [];
        if (ignored)
            notes.push(`Ignored in the link: ${ignored.split('\n').join('; ')}` +
                       `${more > 0 ? ` and ${more.toLocaleString('en-US')} more` : ''}.`);
        if (linkNote)
            notes.push(linkNote);
        if (notes.length)
            note(notes.join(' '), true);
        document.addEventListener('visibilitychange', () => {
            if (document.hidden)
                updateLink();
            Module._q4_hidden(document.hidden ? 1 : 0);
        });
        window.addEventListener('pagehide', updateLink);
        // On a portrait phone a control focused under the plot (which one
        // browser takes for seen there) comes out below it.
        document.addEventListener('focusin', (event) => {
            const e = event.target;
            if (!document.body.classList.contains('portrait') || !client.contains(e) || e.closest('dialog'))
                return;
            const plot = plotView.getBoundingClientRect(), box = e.getBoundingClientRect();
            if (box.top < plot.bottom - 0.5 || box.bottom > window.innerHeight + 0.5)
                e.scrollIntoView({ block: 'nearest' });
        });
        document.getElementById('copy-link').addEventListener('click', copyLink);
        document.getElementById('help-button').addEventListener('click', showHelp);
        createCommands();
        Q4Setup.start({ note, download, copyLink, updateLink, withHeapString });
        createTheory();
        Q4Challenge.start(() => Module.ccall('q4_link', 'string', [], []));
        watchPlotKey();
        palette.addEventListener('change', () => usePalette(palette.checked));
        for (const id of ['data-details', 'measurements-details'])
            document.getElementById(id).addEventListener('toggle', showData);
        document.getElementById('data-previous').addEventListener('click', () => turnDataPage(-1));
        document.getElementById('data-next').addEventListener('click', () => turnDataPage(1));
        window.addEventListener('resize', layoutSoon);
        // A scroll bar that comes or goes changes the width too.
        if (window.ResizeObserver)
            new ResizeObserver(layoutSoon).observe(document.documentElement);
        watchRatio();
        // Served with its manifest (not the single file): kept for offline use.
        if (/^https?:$/.test(location.protocol) && 'serviceWorker' in navigator &&
            document.querySelector('link[rel=manifest]'))
            navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' })
                .catch((e) => console.warn('no offline copy:', e.message));
        window.quorvel4.started = true;
    }

    // Whether a setup's challenge can be met (app/ChallengeScan.h): the
    // shares of its scan in workers, one a core, each with a module of its
    // own (the page's module runs the page's program, whose state the scan's
    // sessions would take), their reports merged as quorvel4-replay --scan
    // merges its child processes'. Resolves to the same report, its lines;
    // rejects with the reason for a setup it cannot scan. The runs judged
    // are those of a client of width x height (the page's by default).
    let scanWorkerUrl = null;
    function scanChallenge(setupText, { width = clientWidth, height = clientHeight,
                                        workers = navigator.hardwareConcurrency || 1 } = {}) {
        if (!scanWorkerUrl) {
            // The worker's script and the module's, as the page carries them.
            const source = ['q4-scan-worker', 'q4-module'].map((id) => document.getElementById(id).textContent);
            scanWorkerUrl = URL.createObjectURL(new Blob([source.join('\n;\n')], { type: 'text/javascript' }));
        }
        const parts = Math.max(1, Math.min(1024, Math.floor(workers) || 1));
        return new Promise((resolve, reject) => {
            const texts = new Array(parts);
            const running = [];
            let left = parts, failed = false;
            const fail = (reason) => {
                if (failed)
                    return;
                failed = true;
                running.forEach((w) => w.terminate());
                reject(new Error(reason));
            };
            for (let part = 1; part <= parts; ++part) {
                const worker = new Worker(scanWorkerUrl);
                running.push(worker);
                worker.onmessage = (event) => {
                    worker.terminate();
                    const text = event.data.text;
                    if (text.startsWith('error '))
                        return fail(text.slice(6));
                    texts[event.data.part - 1] = text;
                    if (--left === 0 && !failed)
                        resolve(mergeScan(texts));
                };
                worker.onerror = (event) => {
                    event.preventDefault();
                    fail(`a scan worker failed: ${event.message || 'no reason given'}`);
                };
                worker.postMessage({ setup: String(setupText), part, parts, width, height });
            }
        });
    }

    // The shares' reports as one: the counts added, the nearest the least
    // distance, of equal ones the first in the scan's order.
    function mergeScan(texts) {
        let tried = 0, met = 0, header = null, best = null;
        for (const text of texts) {
            const lines = text.split('\n').filter((l) => l !== '');
            const item = (key) => lines.find((l) => l === key || l.startsWith(key + ' '));
            const words = (key) => (item(key) || '').split(' ');
            const [, how, count, names] = words('scan');
            tried += Number(count);
            met += Number(words('met')[1]);
            if (!header)
                header = { how, names, lines: lines.filter((l) => /^(combinations|seed|start)( |$)/.test(l)) };
            if (item('nearest-index')) {
                const found = { index: Number(words('nearest-index')[1]), distance: Number(words('nearest-distance')[1]),
                                lines: ['nearest', 'nearest-distance', 'nearest-values'].map(item) };
                if (!best || found.distance < best.distance || (found.distance === best.distance && found.index < best.index))
                    best = found;
            }
        }
        return [`scan ${header.how} ${tried} ${header.names}`, ...header.lines, `met ${met}`,
                ...(best ? best.lines : ['nearest none'])].join('\n') + '\n';
    }

    const fontBytes = Uint8Array.from(atob(Q4_FONT), (c) => c.charCodeAt(0));
    const face = new FontFace(fontFamily, fontBytes.buffer);
    document.fonts.add(face);
    face.load().then(() => { fontReady = true; start(); },
                     (error) => { console.error('the window font did not load', error); fontReady = true; start(); });

    document.getElementById('error').addEventListener('close', () => Module._q4_error_closed());

    window.quorvel4 = {
        name: 'Quorvel4',
        parseCsv, // the data table's reader, for the tests
        version: Q4_VERSION,
        started: false,
        theoryDraws: 0, // how often the Theory panel drew its view anew
        layouts: 0, // how often the page started the program again at a new size
        challengeRuns: -1, // the judged runs the challenge panel shows
        // The client size, the ratio and the layout in use.
        get clientWidth() { return clientWidth; },
        get clientHeight() { return clientHeight; },
        get ratio() { return ratio; },
        get compact() { return compact; },
        // Replay script lines in a page opened with ?replay; an empty string
        // or "line N: reason" for the refused line.
        replay: (script) => withHeapString(script, (at) => Module.ccall('q4_replay', 'string', ['number'], [at])),
        // A challenge's scan over the cores (see scanChallenge).
        scanChallenge,
        // Play Response's AudioBuffer for a context (an OfflineAudioContext
        // in the test), from the core's samples.
        responseBuffer,
        // The client area's opaque text boxes drawn by replay, "L T R B" lines.
        textBoxes: () => Module.ccall('q4_text_boxes', 'string', [], []),
        // What the run loop does now, its runs and its steps so far.
        runLoop: () => {
            const [state, runs, steps] = Module.ccall('q4_run_loop', 'string', [], []).split(' ');
            return { state, runs: Number(runs), steps: Number(steps) };
        },
    };

    return {
        flush, renderText, schedule, showError, createControl, setCaption, setPressed, setPosition, setValueText, afterFrame,
        recordNote: (text) => note(text, true),
        runtimeReady() {
            runtimeReady = true;
            PanelWidth = Module._q4_plot_left();
            start();
        },
    };
})();

var Module = {
    onRuntimeInitialized: () => Q4Page.runtimeReady(),
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
};
