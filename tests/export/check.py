#!/usr/bin/python3
"""The data tables and vector figures read by the programs users have.

check.py Readers|Spreadsheet|Octave|Figures REPLAY DATA_DUMP

Readers      the CSV of a time plot, of one with kept runs and of a sweep through Python's csv module,
             numpy.genfromtxt and pandas.read_csv, unchanged: the same values
             from all three, each the number the file holds, a missing measure
             (NaN) missing to all three, and the time plot's values are what
             the draw log draws once scaled and rounded
Spreadsheet  LibreOffice Calc, headless, under de_DE and en_US: the CSV
             imported with the import's language set to English and the
             clipboard's TSV with the German separator imported as German,
             each splitting at commas, semicolons and tabs alike; every row as
             many cells as the header, every number cell a number equal to the
             table's, a missing measure text (NaN), never a number
Octave       octave-cli's csvread, dlmread and importdata on the CSV of a time
             plot and of a sweep: every number the table's, a missing measure
             NaN (never 0), importdata without an error
Figures      --svg rendered by rsvg-convert and --pdf by pdftoppm -aa no
             -aaVector no, against --png of the same session (compare.py);
             the PDF's text in an embedded subset of the window's face
             (pdffonts), read back by pdftotext, the file under 50 KB; the
             SVG rendered by rsvg-convert with only a wide face (DejaVu Sans)
             on the font path: no text ink outside its box
Reports      --report-svg and --report-pdf of a time plot, a sweep and a
             failed sweep: the SVG read by an XML parser, each of its texts
             in what pdftotext reads from the PDF, a curve's point per row
             of the same session's --csv, both rendered at 800 x 500
Theory       --theory-svg and --theory-pdf after a sweep of error to position:
             the SVG read by an XML parser (800 x 1500, the three views'
             titles, axes with units, the margins), each of its texts in
             what pdftotext reads from the PDF, both rendered at 800 x 1500

A missing tool skips (status 77) with a message; with CI=true it fails.
"""
import csv
import html
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TIME_PLOT = 'slider Gain3 100\nslider Gain2 1\nslider Mass 10\nidle\n'
# Over-damped with a spring: no peak (NaN), the other measures numbers; the
# second run starts with the force the first ended with (the spring's).
NO_PEAK = 'slider Gain3 20\nslider Gain2 4\nslider Spring 20\nidle\nidle\n'
SWEEP = 'idle\nclick TargetPos\nidle\n'
# Two kept runs beside the live one: one long table, numbered by its first
# column, "run" (0 the live run, 1 the oldest kept run).
KEPT = NO_PEAK + 'keep\nslider Gain3 40\nidle\nkeep\nslider Gain3 10\nidle\n'
SCALES = [1, 1, 0.1, 0.001]  # the traces' scales, as drawn


def missing(what):
    print(f'missing: {what}')
    sys.exit(1 if os.environ.get('CI') == 'true' else 77)


def run(args, script, env=None):
    r = subprocess.run(args, input=script.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                       timeout=240)
    assert r.returncode == 0, (args, r.returncode, r.stderr.decode(errors='replace'))
    return r.stdout


NUMBER = r'-?[0-9.]+(e[-+][0-9]+)?'


def numeric(name, rows):
    return all(re.fullmatch(NUMBER, row[name]) for row in rows) and rows


def is_measure(name):
    """A column of the step measurements (or the model's values beside them)."""
    return re.match(r'(model )?(final value|steady-state error|rise time|peak |overshoot|settling time)', name)


def measure(name, rows):
    """A column of numbers where a missing one is NaN, with at least one NaN."""
    return all(re.fullmatch(NUMBER + '|NaN', row[name]) for row in rows) and any(row[name] == 'NaN' for row in rows)


def readers(replay, _dump, tmp):
    try:
        import numpy
        import pandas
    except ImportError as e:
        missing(f'{e.name} (Debian: python3-numpy python3-pandas)')
    for script, width in ((TIME_PLOT, 1280), (NO_PEAK, 1280), (KEPT, 1280), (SWEEP, 800)):
        path = os.path.join(tmp, 'data.csv')
        log = run([replay, '--client', f'{width}x600', '--csv', path], script).decode()
        with open(path, newline='', encoding='utf-8') as f:
            rows = list(csv.DictReader(f))
        names = list(rows[0].keys())
        # No separator in the time plot's names (the sweep's phase lag has
        # a semicolon, in quotes).
        assert all(re.fullmatch(r'[^\x00-\x1f,"]+' if script is SWEEP else r'[^\x00-\x1f,;"]+', n) for n in names), names
        if script is not SWEEP:
            # The definitions in the names, in the characters they are written with.
            assert 'rise time 10\u201390 % (s)' in names and 'settling time \u00b12 % after the step (s)' in names, names
        assert all(None not in row for row in rows), 'a row split into more cells than the header has'
        arrays = numpy.genfromtxt(path, delimiter=',', names=True, dtype=None, encoding='utf-8')
        frame = pandas.read_csv(path)
        exact = pandas.read_csv(path, float_precision='round_trip')
        assert len(arrays) == len(frame) == len(rows), (len(arrays), len(frame), len(rows))
        assert list(frame.columns) == names
        checked = 0
        for i, name in enumerate(names):
            if measure(name, rows):
                column = arrays[arrays.dtype.names[i]]
                for v, a, p, e in zip((r[name] for r in rows), column, frame[name], exact[name]):
                    if v == 'NaN':
                        assert math.isnan(float(a)) and pandas.isna(p) and pandas.isna(e), (name, a, p, e)
                    else:
                        assert float(a) == float(v) == float(e), (name, v, a, e)
                checked += 1
                continue
            if not numeric(name, rows):
                continue
            values = [float(r[name]) for r in rows]
            column = arrays[arrays.dtype.names[i]]
            assert [float(v) for v in column] == values, name
            # pandas' default parser is fast rather than correctly rounded:
            # off by up to about 1e-13 of a value written with an exponent;
            # its round-trip parser is exact.
            assert all(math.isclose(float(v), w, rel_tol=1e-12, abs_tol=5e-324)
                       for v, w in zip(frame[name], values)), name
            assert [float(v) for v in exact[name]] == values, name
            checked += 1
        assert checked >= 10, checked
        if script is NO_PEAK:
            assert rows[0]['peak value (px)'] == 'NaN' and numeric('rise time 10\u201390 % (s)', rows), rows[0]
            assert float(rows[0]['force carried into the run (model units)']) != 0, rows[0]
        if script is KEPT:
            # The run column first, a number every reader reads; each run's
            # rows with its own parameters; the live run's rows first.
            assert names[0] == 'run' and arrays.dtype.names[0] == 'run', (names[:2], arrays.dtype.names[:2])
            runs = [int(r['run']) for r in rows]
            assert runs == sorted(runs) and set(runs) == {0, 1, 2}, sorted(set(runs))
            assert [int(v) for v in arrays['run']] == runs and list(frame['run']) == runs
            per_run = {k: [r for r in rows if int(r['run']) == k] for k in (0, 1, 2)}
            assert len(per_run[0]) == len(per_run[1]) == len(per_run[2]) == len(rows) // 3
            gains = {k: {float(r['PosGain']) for r in per_run[k]} for k in (0, 1, 2)}
            assert gains == {0: {1.0}, 1: {2.0}, 2: {4.0}}, gains
            assert list(frame.groupby('run')['PosGain'].first()) == [1.0, 2.0, 4.0]
            for k in (0, 1, 2):
                assert [float(r['time (s)']) for r in per_run[k]] == [c / 200 for c in range(len(per_run[k]))]
        elif script is not SWEEP:
            # The draw log's last run: four segments per column after the zero line.
            lines = [l.split() for l in log.splitlines() if l.startswith('line ')]
            start = max(i for i, l in enumerate(lines) if l[1] == '250' and l[3] == str(width - 1))
            segments = lines[start + 1:]
            signals = ['Target (px)', 'MassPosition (px)', 'MassVelocity (px/s)', 'Force (model units)']
            assert len(segments) == 4 * len(rows), (len(segments), len(rows))
            for c, row in enumerate(rows):
                assert float(row['time (s)']) == c / 200
                for t, name in enumerate(signals):
                    y = 240 - round(SCALES[t] * float(row[name]))  # both round half to even
                    assert int(segments[4 * c + t][4]) == y, (c, name, segments[4 * c + t], row[name])
        if script is SWEEP:
            sweep_columns(rows)
        print(f'{len(rows)} rows, {checked} numeric columns read alike by csv, numpy and pandas')
    # A sweep that fails: the row of the point that failed, incomplete, with
    # the error and nothing measured.
    path = os.path.join(tmp, 'failed.csv')
    run([replay, '--client', '800x600', '--csv', path], 'slider Gain2 0\nidle\n' + SWEEP)
    with open(path, newline='', encoding='utf-8') as f:
        rows = list(csv.DictReader(f))
    assert len(rows) == 1, rows
    row = rows[0]
    assert row['Complete (1 yes)'] == '0' and row['Error'] == 'Floating point division by zero', row
    assert row['gain: output RMS / input RMS over cycles 1-8 from rest (ratio)'] == 'NaN', row
    assert row['note'].startswith('not measured: Floating point division by zero'), row
    print('a failed sweep: its failed point, incomplete, with the error')


NOMINAL = [0.1, 0.15, 0.225, 0.338, 0.507, 0.76, 1.14, 1.71, 2.57, 3.85, 5.78, 8.67, 13]
LOADS = {'PROPORTIONAL': 0, 'INTEGRAL': 0, 'DBL INTEGRAL': 20}


def sweep_columns(rows):
    """The sweep's masses and frequencies as a reader gets them."""
    assert len(rows) == 39, len(rows)
    for i, row in enumerate(rows):
        load = LOADS[row['chart']]
        assert float(row['BaseMass']) == 0.2 and float(row['LoadMass']) == load, row
        assert float(row['TotalMass']) == 0.2 + load, row
        nominal = float(row['nominal angular frequency to 3 significant digits (rad/s)'])
        assert int(row['point (1-13)']) == i % 13 + 1 and nominal == NOMINAL[i % 13], row
        w = float(row['angular frequency (rad/s)'])
        assert abs(w / nominal - 1) < 0.005, row
        model = float(row['model gain: continuous model in steady state (ratio)'])
        assert model > 0 and float(row['model gain (dB)']) == float(row['model gain (dB)']), row
        note = int(row['note code (0 none)'])
        assert (note == 0) == (row['note'] == ''), row
    assert float(rows[0]['angular frequency (rad/s)']) != 0.1  # the double the sweep ran at


def sheet_cells(xlsx):
    """The first sheet's cells: (row, column) -> (type, text)."""
    with zipfile.ZipFile(xlsx) as z:
        # The shared strings as XML writes them: entities read back.
        shared = [html.unescape(s) for s in re.findall(r'<si>(?:<t[^>]*>(.*?)</t>)?',
                                                         z.read('xl/sharedStrings.xml').decode())] \
            if 'xl/sharedStrings.xml' in z.namelist() else []
        sheet = z.read('xl/worksheets/sheet1.xml').decode()
    cells = {}
    for ref, attrs, value in re.findall(r'<c r="([A-Z]+[0-9]+)"([^>]*?)(?:/>|>(?:<f>.*?</f>)?<v>(.*?)</v></c>)',
                                        sheet):
        col = 0
        letters = re.match('[A-Z]+', ref).group(0)
        for ch in letters:
            col = col * 26 + ord(ch) - 64
        row = int(ref[len(letters):])
        kind = re.search(r't="(\w+)"', attrs)
        kind = kind.group(1) if kind else 'n'
        cells[(row, col)] = (kind, shared[int(value)] if kind == 's' and value else value)
    return cells


def spreadsheet(replay, dump, tmp):
    office = shutil.which('soffice') or shutil.which('libreoffice')
    if not office:
        missing('soffice (Debian: libreoffice-calc-nogui)')
    csv_path = os.path.join(tmp, 'table.csv')
    tsv_path = os.path.join(tmp, 'clip.csv')
    sweep_path = os.path.join(tmp, 'sweep.csv')
    run([replay, '--client', '1280x600', '--csv', csv_path], NO_PEAK)
    run([replay, '--client', '800x600', '--csv', sweep_path], SWEEP)
    kept_path = os.path.join(tmp, 'kept.csv')
    run([replay, '--client', '800x600', '--csv', kept_path], KEPT)
    german = dict(os.environ, LC_ALL='de_DE.UTF-8', LANG='de_DE.UTF-8', LANGUAGE='de')
    with open(tsv_path, 'wb') as f:
        f.write(run([dump, '1280x600', 'tsv', ','], NO_PEAK, german))
    # Filter options: separators (44 comma, 59 semicolon, 9 tab; several
    # joined by /: every one ticked splits), text delimiter ("), UTF-8 (76),
    # first line, column formats, language: 1033 English (USA), 1031 German.
    # The clipboard's numbers have the German decimal comma, so its import
    # splits at tabs and semicolons only.
    imports = ((csv_path, csv_path, '44/59/9,34,76,1,,1033'), (tsv_path, csv_path, '9/59,34,76,1,,1031'),
               (sweep_path, sweep_path, '44/59/9,34,76,1,,1033'), (kept_path, kept_path, '44/59/9,34,76,1,,1033'))
    for language in ('de_DE', 'en_US'):
        env = dict(os.environ, LC_ALL=f'{language}.UTF-8', LANG=f'{language}.UTF-8', LANGUAGE=language[:2],
                   HOME=os.path.join(tmp, language))  # a fresh profile, away from the user's
        for path, source, options in imports:
            out = os.path.join(tmp, 'out')
            r = subprocess.run([office, '--headless', '--norestore', f'--infilter=CSV:{options}', '--convert-to',
                                'xlsx', '--outdir', out, path], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=240)
            xlsx = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.xlsx')
            assert r.returncode == 0 and os.path.exists(xlsx), r.stdout.decode(errors='replace')
            cells = sheet_cells(xlsx)
            os.remove(xlsx)
            with open(source, newline='', encoding='utf-8') as f:
                rows = list(csv.reader(f))
            # No row split: nothing right of the header's last column, the
            # header's names whole.
            assert max(c for _, c in cells) == len(rows[0]), (path, max(c for _, c in cells), len(rows[0]))
            header = [cells.get((1, j), ('', ''))[1] for j in range(1, len(rows[0]) + 1)]
            assert header == rows[0], (path, [(a, b) for a, b in zip(header, rows[0]) if a != b])
            numbers = nans = 0
            for i, row in enumerate(rows[1:], start=2):
                for j, text in enumerate(row, start=1):
                    kind, value = cells.get((i, j), ('missing', None))
                    if text == 'NaN':
                        assert kind in ('s', 'str', 'inlineStr') and value == 'NaN', (path, i, j, kind, value)
                        nans += 1
                        continue
                    if not re.fullmatch(NUMBER, text):
                        continue
                    assert kind == 'n', (path, i, j, text, kind, value)
                    # The sheet keeps 15 significant digits.
                    assert math.isclose(float(value), float(text), rel_tol=1e-14, abs_tol=1e-300), (i, j, text, value)
                    numbers += 1
            if path != sweep_path:
                assert nans > 0, path
            print(f'{os.path.basename(path)} under {language}: {numbers} cells read as numbers, {nans} as text NaN, '
                  'no row split at a comma, semicolon or tab')


OCTAVE_SCRIPT = r"""
f = argv(){1};
out = fopen(argv(){2}, 'w');
put = @(name, m) fprintf(out, '%s %d %d\n%s\n', name, rows(m), columns(m), sprintf('%.17g ', m'));
put('csvread', csvread(f, 1, 0));
put('dlmread', dlmread(f, ',', 1, 0));
s = importdata(f, ',', 1);
put('importdata', s.data);
fprintf(out, 'headers %d\n', numel(s.colheaders));
fclose(out);
"""


def octave(replay, _dump, tmp):
    octave_cli = shutil.which('octave-cli')
    if not octave_cli:
        missing('octave-cli (Debian: octave)')
    program = os.path.join(tmp, 'read.m')
    with open(program, 'w') as f:
        f.write(OCTAVE_SCRIPT)
    for script, width in ((TIME_PLOT, 1280), (NO_PEAK, 1280), (KEPT, 800), (SWEEP, 800)):
        path, out = os.path.join(tmp, 'data.csv'), os.path.join(tmp, 'read.txt')
        run([replay, '--client', f'{width}x600', '--csv', path], script)
        with open(path, newline='', encoding='utf-8') as f:
            table = list(csv.reader(f))
        head, rows = table[0], table[1:]
        r = subprocess.run([octave_cli, '--no-gui', '--norc', '--quiet', program, path, out], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=240)
        assert r.returncode == 0, r.stdout.decode(errors='replace')
        assert b'warning' not in r.stdout and b'error' not in r.stdout, r.stdout.decode(errors='replace')
        with open(out) as f:
            lines = f.read().split('\n')
        read = {}
        for i in range(0, 6, 2):
            name, n, m = lines[i].split()
            values = [math.nan if v == 'NA' else float(v) for v in lines[i + 1].split()]  # NA: Octave's missing
            read[name] = [values[k * int(m):(k + 1) * int(m)] for k in range(int(n))]
        assert lines[6] == f'headers {len(head)}', (lines[6], len(head))
        # csvread and dlmread: every number where the file has it, NaN for a
        # missing measure; text reads as 0 (Octave's numeric readers know no text).
        nans = 0
        for reader in ('csvread', 'dlmread'):
            matrix = read[reader]
            assert len(matrix) == len(rows), (reader, len(matrix), len(rows))
            for row, got in zip(rows, matrix):
                assert len(got) >= len(head), (reader, len(got))
                for j, text in enumerate(row):
                    if is_measure(head[j]) and not re.fullmatch(NUMBER, text):
                        assert math.isnan(got[j]), (reader, head[j], repr(text), got[j])
                        nans += 1
                    elif re.fullmatch(NUMBER, text):
                        assert got[j] == float(text), (reader, head[j], text, got[j])
        # importdata: the numbers from the first numeric column on, a missing
        # measure NaN; NaN or NA for a text cell.
        data = read['importdata']
        assert len(data) == len(rows), ('importdata', len(data), len(rows))
        first = next(j for j, text in enumerate(rows[0]) if re.fullmatch(NUMBER, text))
        for row, got in zip(rows, data):
            for j, text in enumerate(row[first:first + len(got)]):
                if re.fullmatch(NUMBER, text):
                    assert got[j] == float(text), ('importdata', head[first + j], text, got[j])
                else:
                    assert math.isnan(got[j]), ('importdata', head[first + j], text, got[j])
        if script is NO_PEAK:
            assert nans >= 2 * 2 * len(rows), nans  # peak value and time, by both readers
        if script is KEPT:
            # The run column read as the number of each row's run.
            assert head[0] == 'run' and [m[0] for m in read['csvread']] == [float(r[0]) for r in rows]
            assert {m[0] for m in read['csvread']} == {0.0, 1.0, 2.0}
        print(f'{os.path.basename(path)} ({len(rows)} rows): csvread, dlmread and importdata read it, {nans} NaN cells')


WIDE_FACE = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'


def without_the_face(tmp):
    """An environment whose fontconfig knows one wide face only, not the
    window's."""
    fonts = os.path.join(tmp, 'fonts')
    os.makedirs(fonts, exist_ok=True)
    shutil.copy(WIDE_FACE, fonts)
    conf = os.path.join(tmp, 'fonts.conf')
    with open(conf, 'w') as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                f'<fontconfig><dir>{fonts}</dir><cachedir>{os.path.join(tmp, "fc-cache")}</cachedir></fontconfig>\n')
    env = dict(os.environ, FONTCONFIG_FILE=conf)
    env.pop('FONTCONFIG_PATH', None)
    return env


def text_outside_boxes(svg, tmp, env):
    """Renders the SVG with and without its texts: the pixels the texts
    inked, and those of them outside every text's box."""
    import numpy
    sys.path.insert(0, HERE)
    from compare import read_png  # noqa: E402 (the PNG reader of compare.py)
    doc = open(svg, encoding='utf-8').read()
    bare = os.path.join(tmp, 'bare.svg')
    with open(bare, 'w', encoding='utf-8') as f:
        f.write(re.sub(r'<text[^>]*>.*?</text>', '', doc, flags=re.S))
    pictures = []
    for name in (svg, bare):
        out = os.path.join(tmp, 'fit.png')
        subprocess.run(['rsvg-convert', name, '-o', out], check=True, env=env)
        pictures.append(read_png(out))
    ink = pictures[0] != pictures[1]
    inside = numpy.zeros(ink.shape, dtype=bool)
    dx, dy = (int(v) for v in re.search(r'<g transform="translate\((-?\d+) (-?\d+)\)"', doc).groups())
    for x, y, w, h in re.findall(r'<clipPath id="[^"]*"><rect x="(-?\d+)" y="(-?\d+)" width="(\d+)" '
                                 r'height="(\d+)"/></clipPath>', doc):
        x, y = int(x) + dx, int(y) + dy
        inside[max(0, y):max(0, y + int(h)), max(0, x):max(0, x + int(w))] = True
    return int(ink.sum()), int((ink & ~inside).sum())


def figures(replay, _dump, tmp):
    for tool in ('rsvg-convert', 'pdftoppm', 'pdffonts', 'pdftotext'):
        if not shutil.which(tool):
            missing(f'{tool} (Debian: librsvg2-bin, poppler-utils)')
    if not os.path.exists(WIDE_FACE):
        missing(f'{WIDE_FACE} (Debian: fonts-dejavu-core)')
    narrow = without_the_face(tmp)
    ok = True
    for name, script, size in (('time plot', TIME_PLOT, '1280x800'), ('sweep', SWEEP, '800x600')):
        png, svg, pdf = (os.path.join(tmp, 'f.' + e) for e in ('png', 'svg', 'pdf'))
        log = os.path.join(tmp, 'f.log')
        with open(log, 'wb') as f:
            f.write(run([replay, '--client', size, '--png', png, '--svg', svg, '--pdf', pdf], script))
        subprocess.run(['rsvg-convert', svg, '-o', os.path.join(tmp, 'svg.png')], check=True)
        subprocess.run(['pdftoppm', '-aa', 'no', '-aaVector', 'no', '-r', '72', '-png', '-singlefile', pdf,
                        os.path.join(tmp, 'pdf')], check=True)
        for rendered in ('svg.png', 'pdf.png'):
            r = subprocess.run(['/usr/bin/python3', os.path.join(HERE, 'compare.py'), png,
                                os.path.join(tmp, rendered), log], stdout=subprocess.PIPE, text=True)
            print(f'{name}, {rendered[:3].upper()}: {r.stdout.strip()}')
            ok = ok and r.returncode == 0
        # The PDF: one font, the window's face as an embedded subset with a
        # Unicode map; its text read back; its streams compressed.
        fonts = subprocess.run(['pdffonts', pdf], stdout=subprocess.PIPE, text=True, check=True).stdout
        rows = fonts.strip().split('\n')[2:]
        print(f'{name}, PDF: {os.path.getsize(pdf)} bytes; {" | ".join(rows)}')
        assert len(rows) == 1 and re.match(r'[A-Z]{6}\+LiberationSansNarrow +CID TrueType +Identity-H +yes yes yes ',
                                           rows[0]), fonts
        words = subprocess.run(['pdftotext', pdf, '-'], stdout=subprocess.PIPE, text=True, check=True).stdout
        for word in ('ADJUST', 'GAINS', 'PARAMETERS') + (('TARGET TO POSITION', 'Degrees vs Rad/Sec')
                                                         if script == SWEEP else ()):
            assert word in words, (name, word, words)
        assert os.path.getsize(pdf) <= 50 * 1024, os.path.getsize(pdf)
        # The SVG where the window's face is not installed: the texts inked
        # something and nothing outside their boxes.
        inked, outside = text_outside_boxes(svg, tmp, narrow)
        print(f'{name}, SVG without the face: text ink {inked}, outside its boxes {outside}')
        ok = ok and inked > 1000 and outside == 0
    assert ok


def png_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    assert head[:8] == b'\x89PNG\r\n\x1a\n', path
    return int.from_bytes(head[16:20], 'big'), int.from_bytes(head[20:24], 'big')


def reports(replay, _dump, tmp):
    import xml.etree.ElementTree as ET
    for tool in ('rsvg-convert', 'pdftoppm', 'pdftotext'):
        if not shutil.which(tool):
            missing(f'{tool} (Debian: librsvg2-bin, poppler-utils)')
    svg_ns = '{http://www.w3.org/2000/svg}'
    cases = (('time plot', TIME_PLOT, ['time (s)', 'position (px, up)', 'force (model units)', 'POSITION', 'FORCE']),
             ('sweep', SWEEP, ['angular frequency (rad/s)', 'gain (dB)', '0.1', '10', 'PROPORTIONAL (Spring)']),
             ('failed sweep', 'slider Gain2 0\nidle\nclick ErrForce\nidle\n', ['The sweep stopped: ', 'gain (dB)']))
    for name, script, wanted in cases:
        svg, pdf, csv_path = (os.path.join(tmp, 'r.' + e) for e in ('svg', 'pdf', 'csv'))
        run([replay, '--client', '1000x600', '--report-svg', svg, '--report-pdf', pdf, '--csv', csv_path], script)
        root = ET.parse(svg).getroot()
        assert (root.get('width'), root.get('height')) == ('800', '500'), root.attrib
        texts = [t.text for t in root.iter(svg_ns + 'text')]
        for w in wanted:
            assert any(w in t for t in texts), (name, w, texts)
        read = subprocess.run(['pdftotext', '-raw', pdf, '-'], stdout=subprocess.PIPE, check=True).stdout.decode()
        words = ' '.join(read.split())
        for t in texts:
            assert ' '.join(t.split()) in words, (name, t, words[:400])
        with open(csv_path, newline='', encoding='utf-8') as f:
            rows = list(csv.DictReader(f))
        lines = [p.get('points').split() for p in root.iter(svg_ns + 'polyline')]
        if name == 'time plot':
            # The four traces, a point per sample; then the legend's strokes.
            assert [len(p) for p in lines[:4]] == [len(rows)] * 4, ([len(p) for p in lines], len(rows))
        elif name == 'sweep':
            assert sorted(len(p) for p in lines[:6]) == [13] * 6 and len(rows) == 39, ([len(p) for p in lines], len(rows))
        subprocess.run(['rsvg-convert', svg, '-o', os.path.join(tmp, 'svg.png')], check=True)
        subprocess.run(['pdftoppm', '-r', '72', '-png', '-singlefile', pdf, os.path.join(tmp, 'pdf')], check=True)
        for rendered in ('svg.png', 'pdf.png'):
            assert png_size(os.path.join(tmp, rendered)) == (800, 500), (name, rendered)
        print(f'{name}: {len(texts)} texts in the SVG and the PDF, {len(lines)} polylines, rendered at 800 x 500')


def theory(replay, _dump, tmp):
    import xml.etree.ElementTree as ET
    for tool in ('rsvg-convert', 'pdftoppm', 'pdftotext'):
        if not shutil.which(tool):
            missing(f'{tool} (Debian: librsvg2-bin, poppler-utils)')
    svg_ns = '{http://www.w3.org/2000/svg}'
    svg, pdf = (os.path.join(tmp, 't.' + e) for e in ('svg', 'pdf'))
    run([replay, '--client', '1000x600', '--theory-svg', svg, '--theory-pdf', pdf],
        'slider Gain3 30\nslider Gain2 4\nidle\nclick ErrPos\nidle\n')
    root = ET.parse(svg).getroot()
    assert (root.get('width'), root.get('height')) == ('800', '1500'), root.attrib
    texts = [t.text for t in root.iter(svg_ns + 'text')]
    for w in ('Pole map', 'real part \u03c3 (1/s)', 'imaginary part \u03c9 (rad/s)', 'Root locus against position gain',
              'Exact frequency response, ERROR TO POSITION', 'gain (dB)', 'angular frequency (rad/s)',
              'phase margin', 'measured by the sweep'):
        assert any(w in t for t in texts), (w, texts)
    read = subprocess.run(['pdftotext', '-raw', pdf, '-'], stdout=subprocess.PIPE, check=True).stdout.decode()
    words = ' '.join(read.split())
    for t in texts:
        assert ' '.join(t.split()) in words, (t, words[:400])
    lines = list(root.iter(svg_ns + 'polyline'))
    assert len(lines) > 20, len(lines)
    subprocess.run(['rsvg-convert', svg, '-o', os.path.join(tmp, 'svg.png')], check=True)
    subprocess.run(['pdftoppm', '-r', '72', '-png', '-singlefile', pdf, os.path.join(tmp, 'pdf')], check=True)
    for rendered in ('svg.png', 'pdf.png'):
        assert png_size(os.path.join(tmp, rendered)) == (800, 1500), rendered
    print(f'theory: {len(texts)} texts in the SVG and the PDF, {len(lines)} polylines, rendered at 800 x 1500')


def main():
    check, replay, dump = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as tmp:
        {'Readers': readers, 'Spreadsheet': spreadsheet, 'Octave': octave, 'Figures': figures, 'Reports': reports,
         'Theory': theory}[check](
            replay, dump, tmp)


main()
