#!/usr/bin/env python3
"""Writes the draw-log corpus: the scenarios whose draw log and model state
tests/drawlog/sha256.txt pins.

    tests/drawlog/make-corpus.py BUILD_DIR > tests/drawlog/corpus.txt

Scenarios: every session the core tests replay (recorded with
QUORVEL4_RECORD_SCRIPTS, those run at a client size alone), the README's
figure scripts, the fuzzer's seed inputs (decoded and cut as the fuzzer cuts
them) and 300 seeded random sessions of 30 events, each at 700x560 and at
1280x800. The corpus is kept in the repository, so a change to a test or to
the random-session generator does not change what is pinned.
"""
import os
import subprocess
import sys
import tempfile

src = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = sys.argv[1]
out = sys.stdout.buffer
scenarios = []


def add(name, width, height, script):
    scenarios.append((name, width, height, script))


with tempfile.TemporaryDirectory() as d:
    subprocess.run([os.path.join(build, 'tests', 'core_tests')], env={**os.environ, 'QUORVEL4_RECORD_SCRIPTS': d},
                   stdout=subprocess.DEVNULL, check=False)
    for name in sorted(os.listdir(d)):
        text = open(os.path.join(d, name), 'rb').read()
        first, _, script = text.partition(b'\n')
        args = first.split(b'\t')[1:]
        if len(args) == 2 and args[0] == b'--client':
            w, _, h = args[1].partition(b'x')
            if w.isdigit() and h.isdigit() and int(w) > 0 and int(h) > 0:
                add('tests/' + name[:-4], int(w), int(h), script)

for name in ('timeplot', 'frequency'):
    add('docs/' + name, 1280, 800, open(os.path.join(src, 'docs', name + '.script'), 'rb').read())

# The fuzzer's decoding of its inputs: two bytes of width and two of height,
# then the script cut after as many idle lines as its column budget allowed
# when the corpus was pinned (60000 columns, at most 3 idle lines; the fuzzer
# now allows more, the pinned scenarios stay as they were).
for name in sorted(os.listdir(os.path.join(src, 'fuzz', 'corpus'))):
    data = open(os.path.join(src, 'fuzz', 'corpus', name), 'rb').read()
    width, height, script = 700, 560, b''
    if len(data) >= 4:
        width = 1 + (data[0] << 8 | data[1]) % 25000
        height = 1 + (data[2] << 8 | data[3]) % 4000
        script = data[4:]
        allowed = max(1, min(3, 60000 // width))
        idles, start = 0, 0
        while start < len(script):
            end = script.find(b'\n', start)
            end = len(script) if end < 0 else end
            line = script[start:end].lstrip(b' \t\r')
            if line[:4] == b'idle' and line[4:5] in (b'', b' ', b'\t', b'\r'):
                idles += 1
                if idles == allowed:
                    script = script[:end + 1]
                    break
            start = end + 1
    add('fuzz/' + name, width, height, script)

generator = os.path.join(build, 'tests', 'quorvel4-random-script')
for seed in range(1, 301):
    script = subprocess.run([generator, str(seed), '30'], stdout=subprocess.PIPE, check=True).stdout
    script = script.partition(b'\n')[2]  # its size comment: the sizes are chosen here
    for w, h in ((700, 560), (1280, 800)):
        add('random/%d-%dx%d' % (seed, w, h), w, h, script)

for name, w, h, script in scenarios:
    out.write(b'=== %s %dx%d %d\n' % (name.encode(), w, h, len(script)) + script + b'\n')
