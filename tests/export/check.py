#!/usr/bin/python3
"""The data tables and vector figures read by the programs users have.

check.py Readers|Spreadsheet|Figures REPLAY DATA_DUMP

Readers      the CSV of a time plot and of a sweep through Python's csv module,
             numpy.genfromtxt and pandas.read_csv, unchanged: the same values
             from all three, each the number the file holds, and the time
             plot's values are what the draw log draws once scaled and rounded
Spreadsheet  LibreOffice Calc, headless, under de_DE: the CSV imported with
             the import's language set to English, and the clipboard's TSV
             with the German separator imported as German; every number cell
             a number equal to the table's
Figures      --svg rendered by rsvg-convert and --pdf by pdftoppm -aa no
             -aaVector no, against --png of the same session (compare.py)
Reports      --report-svg and --report-pdf of a time plot, a sweep and a
             failed sweep: the SVG read by an XML parser, each of its texts
             in what pdftotext reads from the PDF, a curve's point per row
             of the same session's --csv, both rendered at 800 x 500

A missing tool skips (status 77) with a message; with CI=true it fails.
"""
import csv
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
SWEEP = 'idle\nclick TargetPos\nidle\n'
SCALES = [1, 1, 0.1, 0.001]  # the traces' scales, as drawn


def missing(what):
    print(f'missing: {what}')
    sys.exit(1 if os.environ.get('CI') == 'true' else 77)


def run(args, script, env=None):
    r = subprocess.run(args, input=script.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                       timeout=240)
    assert r.returncode == 0, (args, r.returncode, r.stderr.decode(errors='replace'))
    return r.stdout


def numeric(name, rows):
    return all(re.fullmatch(r'-?[0-9.]+(e[-+][0-9]+)?', row[name]) for row in rows) and rows


def readers(replay, _dump, tmp):
    try:
        import numpy
        import pandas
    except ImportError as e:
        missing(f'{e.name} (Debian: python3-numpy python3-pandas)')
    for script, width in ((TIME_PLOT, 1280), (SWEEP, 800)):
        path = os.path.join(tmp, 'data.csv')
        log = run([replay, '--client', f'{width}x600', '--csv', path], script).decode()
        with open(path, newline='', encoding='utf-8') as f:
            rows = list(csv.DictReader(f))
        names = list(rows[0].keys())
        assert all(re.fullmatch(r'[ -~]+', n) for n in names), names
        arrays = numpy.genfromtxt(path, delimiter=',', names=True, dtype=None, encoding='utf-8')
        frame = pandas.read_csv(path)
        exact = pandas.read_csv(path, float_precision='round_trip')
        assert len(arrays) == len(frame) == len(rows), (len(arrays), len(frame), len(rows))
        assert list(frame.columns) == names
        checked = 0
        for i, name in enumerate(names):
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
        if script is TIME_PLOT:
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
        print(f'{len(rows)} rows, {checked} numeric columns read alike by csv, numpy and pandas')


def sheet_cells(xlsx):
    """The first sheet's cells: (row, column) -> (type, text)."""
    with zipfile.ZipFile(xlsx) as z:
        shared = re.findall(r'<si>(?:<t[^>]*>(.*?)</t>)?', z.read('xl/sharedStrings.xml').decode()) \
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
    env = dict(os.environ, LC_ALL='de_DE.UTF-8', LANG='de_DE.UTF-8', LANGUAGE='de',
               HOME=tmp)  # a fresh profile, away from the user's
    csv_path = os.path.join(tmp, 'table.csv')
    tsv_path = os.path.join(tmp, 'clip.csv')
    run([replay, '--client', '800x600', '--csv', csv_path], TIME_PLOT)
    with open(tsv_path, 'wb') as f:
        f.write(run([dump, '800x600', 'tsv', ','], TIME_PLOT, env))
    # Filter options: separator, text delimiter ("), UTF-8 (76), first line,
    # column formats, language: 1033 English (USA), 1031 German.
    for path, options, delimiter in ((csv_path, '44,34,76,1,,1033', ','), (tsv_path, '9,34,76,1,,1031', '\t')):
        out = os.path.join(tmp, 'out')
        r = subprocess.run([office, '--headless', '--norestore', f'--infilter=CSV:{options}', '--convert-to', 'xlsx',
                            '--outdir', out, path], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=240)
        xlsx = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.xlsx')
        assert r.returncode == 0 and os.path.exists(xlsx), r.stdout.decode(errors='replace')
        cells = sheet_cells(xlsx)
        with open(csv_path, newline='', encoding='utf-8') as f:
            rows = list(csv.reader(f))
        numbers = 0
        for i, row in enumerate(rows[1:], start=2):
            for j, text in enumerate(row, start=1):
                if not re.fullmatch(r'-?[0-9.]+(e[-+][0-9]+)?', text):
                    continue
                kind, value = cells.get((i, j), ('missing', None))
                assert kind == 'n', (path, i, j, text, kind, value)
                # The sheet keeps 15 significant digits.
                assert math.isclose(float(value), float(text), rel_tol=1e-14, abs_tol=1e-300), (i, j, text, value)
                numbers += 1
        print(f'{os.path.basename(path)}: {numbers} cells read as numbers under de_DE')


def figures(replay, _dump, tmp):
    for tool in ('rsvg-convert', 'pdftoppm'):
        if not shutil.which(tool):
            missing(f'{tool} (Debian: librsvg2-bin, poppler-utils)')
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


def main():
    check, replay, dump = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as tmp:
        {'Readers': readers, 'Spreadsheet': spreadsheet, 'Figures': figures, 'Reports': reports}[check](
            replay, dump, tmp)


main()
