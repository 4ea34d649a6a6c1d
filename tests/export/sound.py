#!/usr/bin/python3
"""The step response as sound, read back from quorvel4-replay --wav.

sound.py Pitch|Ticks REPLAY

Pitch  for a few runs (the start-up's, an under-damped one at a high position
       gain, the open loop): the WAV read by Python's wave module (16-bit mono
       PCM at 44.1 kHz, as many frames as its data holds); the trace's pitch,
       tracked from the analytic signal's phase, follows the run's positions
       (the --csv of the same session): log2 of the frequency against the
       position correlates by at least 0.999, and spans 220 to 1760 Hz over the
       run's range; the reference tone before the trace at the final value's
       pitch (the step's where the run does not settle)
Ticks  with --wav-ticks: every landmark the measurements have (the 10 % and
       90 % points of the rise, the peak, the entry into the 2 % band) has its
       tick, and no other tick is heard, each within one 5 ms sample of the
       run of the CSV's measurement (columns matched by their names' start,
       "rise time", "peak time", "settling time", "final value")

A missing tool skips (status 77) with a message; with CI=true it fails.
"""
import csv
import math
import os
import subprocess
import sys
import tempfile
import wave

RATE = 44100
LOW_HZ, OCTAVES = 220.0, 3
REFERENCE_S, PAUSE_S, TRACE_S = 0.5, 0.25, 3.0
STEP_TIME, STEP_COLUMN = 0.15, 30
TICK_HZ = {'10 % rise': 3000, '90 % rise': 3000, 'peak': 4000, 'settling': 5000}

START_UP = 'idle\nidle\n'
UNDER_DAMPED = 'slider Gain3 100\nslider Gain2 1\nslider Mass 10\nidle\n'
OPEN_LOOP = 'click Button3\nidle\nidle\n'


def missing(what):
    print(f'missing: {what}')
    sys.exit(1 if os.environ.get('CI') == 'true' else 77)


try:
    import numpy
except ImportError:
    missing('numpy (Debian: python3-numpy)')


def session(replay, tmp, script, client, ticks=False):
    """The WAV's samples (as floats of full scale) and the CSV's rows."""
    wav, table = os.path.join(tmp, 'sound.wav'), os.path.join(tmp, 'data.csv')
    args = [replay, '--client', client, '--wav', wav, '--csv', table] + (['--wav-ticks'] if ticks else [])
    r = subprocess.run(args, input=script.encode(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    assert r.returncode == 0, (args, r.returncode, r.stderr.decode(errors='replace'))
    with wave.open(wav, 'rb') as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getcomptype()) == (1, 2, RATE, 'NONE')
        frames = w.readframes(w.getnframes())
        assert len(frames) == 2 * w.getnframes()
    # The header's sizes are the file's.
    size = os.path.getsize(wav)
    with open(wav, 'rb') as f:
        head = f.read(44)
    assert head[:4] == b'RIFF' and head[8:16] == b'WAVEfmt ' and head[36:40] == b'data', head
    assert int.from_bytes(head[4:8], 'little') == size - 8
    assert int.from_bytes(head[40:44], 'little') == size - 44 == len(frames)
    samples = numpy.frombuffer(frames, dtype='<i2').astype(float) / 32767
    with open(table, newline='', encoding='utf-8') as f:
        rows = list(csv.DictReader(f))
    return samples, rows


def column(rows, start):
    """The values of the column whose name starts with start (None for a
    missing measure, which the table writes NaN)."""
    names = [n for n in rows[0] if n.lower().startswith(start)]
    assert len(names) == 1, (start, list(rows[0]))
    return [None if r[names[0]] in ('', 'NaN') else float(r[names[0]]) for r in rows]


def measure(rows, start):
    return column(rows, start)[0]


def instantaneous_hz(x):
    """The frequency of a tone at every sample, from its analytic signal."""
    n = len(x)
    spectrum = numpy.fft.fft(x)
    h = numpy.zeros(n)
    h[0] = 1
    h[1:(n + 1) // 2] = 2
    if n % 2 == 0:
        h[n // 2] = 1
    phase = numpy.unwrap(numpy.angle(numpy.fft.ifft(spectrum * h)))
    return numpy.diff(phase) * RATE / (2 * math.pi)


def check_pitch(replay, tmp):
    for name, script, client in (('start-up', START_UP, '700x560'), ('start-up', START_UP, '1280x800'),
                                 ('under-damped', UNDER_DAMPED, '1280x800'), ('open loop', OPEN_LOOP, '700x560')):
        samples, rows = session(replay, tmp, script, client)
        positions = numpy.array(column(rows, 'massposition'))
        step = measure(rows, 'stepheight')
        final = measure(rows, 'final value')
        reference = final if final is not None else step
        n = len(positions)
        start, trace = round((REFERENCE_S + PAUSE_S) * RATE), round(TRACE_S * RATE)
        assert len(samples) == start + trace, (name, len(samples))
        low = min(positions.min(), 0, step, reference)
        high = max(positions.max(), 0, step, reference)

        def octaves(p):
            return OCTAVES * (p - low) / (high - low)

        # The trace: the mean frequency over each sample's share of it, away
        # from the fades at its ends.
        hz = instantaneous_hz(samples[start:])
        slot = trace / (n - 1)
        centres = numpy.arange(n) * slot
        inner = (centres > 0.02 * RATE) & (centres < trace - 0.02 * RATE)
        tracked = numpy.array([hz[max(0, int(c - slot / 2)):int(c + slot / 2) + 1].mean() for c in centres[inner]])
        pitch = numpy.log2(tracked)
        r = numpy.corrcoef(pitch, positions[inner])[0, 1]
        assert r >= 0.999, f'{name} {client}: correlation {r}'
        # Higher up is higher in pitch, over the three octaves.
        worst = numpy.abs(pitch - (math.log2(LOW_HZ) + octaves(positions[inner]))).max()
        assert worst < 0.02, f'{name} {client}: {worst} octaves off the mapping'
        # The reference tone, away from its fades.
        ref_hz = instantaneous_hz(samples[:round(REFERENCE_S * RATE)])[round(0.05 * RATE):round(0.45 * RATE)].mean()
        want = LOW_HZ * 2 ** octaves(reference)
        assert abs(math.log2(ref_hz / want)) < 0.002, f'{name} {client}: reference {ref_hz} Hz, not {want} Hz'
        # Silence between them.
        assert not samples[round(REFERENCE_S * RATE):start].any(), f'{name} {client}: no pause'
        print(f'{name} {client}: {n} samples, correlation {r:.7f}, at most {worst:.4f} octaves off, '
              f'reference {ref_hz:.1f} Hz')


def tick_times(samples, hz):
    """The centres of the tone bursts at hz: the envelope's peaks above half
    its highest, from the signal shifted down by hz and smoothed over 10 ms."""
    t = numpy.arange(len(samples)) / RATE
    shifted = samples * numpy.exp(-2j * math.pi * hz * t)
    window = numpy.hanning(round(0.01 * RATE))
    envelope = numpy.abs(numpy.convolve(shifted, window / window.sum(), mode='same'))
    top = envelope.max()
    peaks = [i for i in range(1, len(envelope) - 1)
             if envelope[i] > top / 2 and envelope[i] >= envelope[i - 1] and envelope[i] > envelope[i + 1]]
    return [i / RATE for i in peaks], top


def check_ticks(replay, tmp):
    for name, script, client, landmarks in (
            ('under-damped', UNDER_DAMPED, '1280x800', {'10 % rise', '90 % rise', 'peak', 'settling'}),
            ('start-up', START_UP, '1280x800', {'10 % rise', '90 % rise', 'settling'}),
            ('start-up', START_UP, '700x560', set())):
        samples, rows = session(replay, tmp, script, client, ticks=True)
        plain, _ = session(replay, tmp, script, client)
        positions = column(rows, 'massposition')
        times = column(rows, 'time')
        first, last = times[0], times[-1]

        def sound_time(run_time):
            return REFERENCE_S + PAUSE_S + (run_time - first) / (last - first) * TRACE_S

        # The landmarks from the CSV's measures; the 10 % point where the
        # positions first reach a tenth of the final value after the step.
        expected = {}
        final, rise = measure(rows, 'final value'), measure(rows, 'rise time')
        if rise is not None:
            i = next(i for i in range(STEP_COLUMN, len(positions)) if positions[i] / final >= 0.1)
            y0, y1 = positions[i - 1] / final, positions[i] / final
            t10 = times[i - 1] + (0.1 - y0) / (y1 - y0) * (times[i] - times[i - 1])
            expected['10 % rise'] = t10
            expected['90 % rise'] = t10 + rise
        if measure(rows, 'peak time') is not None:
            expected['peak'] = STEP_TIME + measure(rows, 'peak time')
        if measure(rows, 'settling time') is not None:
            expected['settling'] = STEP_TIME + measure(rows, 'settling time')
        assert set(expected) == landmarks, (name, client, sorted(expected))
        one_sample = 0.005 / (last - first) * TRACE_S  # of the run, in the sound
        for hz in sorted(set(TICK_HZ.values())):
            want = sorted(sound_time(t) for what, t in expected.items() if TICK_HZ[what] == hz)
            heard, top = tick_times(samples, hz)
            if not want:
                # Nothing there: the envelope of the plain sound's level.
                _, quiet = tick_times(plain, hz)
                assert top < 2 * quiet + 1e-3, f'{name} {client}: a tick at {hz} Hz where none is due'
                continue
            assert len(heard) == len(want), f'{name} {client} {hz} Hz: ticks at {heard}, due at {want}'
            for h, w in zip(heard, want):
                assert abs(h - w) <= one_sample, f'{name} {client} {hz} Hz: tick at {h} s, due at {w} s'
        # Apart from the ticks the sound is the plain one.
        assert len(samples) == len(plain)
        print(f'{name} {client}: ticks ' + ', '.join(f'{w} at {t:.4f} s' for w, t in sorted(expected.items())))


def main():
    check, replay = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as tmp:
        {'Pitch': check_pitch, 'Ticks': check_ticks}[check](replay, tmp)


main()
