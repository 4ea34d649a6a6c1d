#!/usr/bin/python3
"""A lab with a real screen reader: Debian's Orca runs on the program's own
Xvfb (under openbox, which activates the window as a desktop does) and speaks
through speech-dispatcher into a module that plays nothing; what Orca says is
read from its debug log ('SPEECH OUTPUT' lines). The keys go in through
xdotool, as a student would press them:
  - Right on the Position Gain slider: the new measurements are spoken;
  - Space on Controlling: "not checked", then the run without the controller;
  - Enter on a response button: "checked", then the sweep with its name;
    Enter again: the time plot;
  - Tab to the plot: its name and words; R on it: its words again.
Each step waits for phrases Orca says (not an exact sequence), never for a
fixed time.

Run inside a private session bus (dbus-run-session):
    orca-check.py PROGRAM
Exit status 0 when every check holds, 1 otherwise."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

PROGRAM = sys.argv[1]
FAILURES = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        FAILURES.append(what)
    return condition


class Speech:
    """What Orca has said, from its debug log as it grows."""

    def __init__(self, path):
        self.path = path
        self.buffer = b""
        self.offset = 0
        self.spoken = []  # every 'SPEECH OUTPUT' line's words
        self.mark = 0     # the lines heard before the step under way

    def read(self):
        try:
            with open(self.path, "rb") as log:
                log.seek(self.offset)
                chunk = log.read()
        except FileNotFoundError:
            return
        self.offset += len(chunk)
        self.buffer += chunk
        *lines, self.buffer = self.buffer.split(b"\n")
        for line in lines:
            text = line.decode("utf-8", "replace")
            # SPEECH OUTPUT: 'the words'{'established': False} (the voice's
            # settings after the words, at times with a space before them)
            at = text.find("SPEECH OUTPUT: '")
            if at >= 0:
                words = text[at + len("SPEECH OUTPUT: '"):]
                # The settings are a dictionary that may hold dictionaries
                # (Orca 47): the words end at the first one's opening.
                ends = [i for i in (words.find("'{'"), words.find("' {'")) if i >= 0]
                if ends:
                    words = words[:min(ends)]
                else:
                    settings = words.rfind("{'")
                    words = (words[:settings] if settings >= 0 else words).rstrip(" ")
                    words = words[:-1] if words.endswith("'") else words
                self.spoken.append(words)

    def since_mark(self):
        return self.spoken[self.mark:]

    def step(self):
        """What is heard from now on belongs to the next step."""
        self.read()
        self.mark = len(self.spoken)

    def wait_for(self, *phrases, seconds=30, exact=False, give_up=None):
        """The first line since the mark that holds every phrase (or two
        lines in a row that do; exact: a line that is one of the phrases),
        once Orca has said it (the log read again as it grows), or None;
        None at once when give_up() holds."""
        end = time.monotonic() + seconds
        while True:
            self.read()
            lines = self.since_mark()
            for words in lines:
                if (words in phrases) if exact else all(p in words for p in phrases):
                    return words
            # A role and the words after it may come as two utterances
            # (Orca 47: "notification", then the words).
            if not exact:
                for first, second in zip(lines, lines[1:]):
                    if all(p in first + " " + second for p in phrases):
                        return first + " " + second
            if time.monotonic() >= end or (give_up is not None and give_up()):
                return None
            time.sleep(0.05)  # a short poll of the growing log, bounded by the deadline

    def heard_state(self, on, seconds=30):
        """A switch's new state: Orca 43 says "checked" or "not checked",
        Orca 47 the whole switch again ("Controlling check box checked.")."""
        def said(words):
            words = words.rstrip(".")
            return ("not checked" in words) if not on else (words.endswith("checked") and "not checked" not in words)
        end = time.monotonic() + seconds
        found = None
        while found is None:
            self.read()
            found = next((w for w in self.since_mark() if said(w)), None)
            if found is None and time.monotonic() >= end:
                break
            if found is None:
                time.sleep(0.05)  # a short poll of the growing log, bounded by the deadline
        check(found is not None, "Orca says %s (heard: %r)" % ("checked" if on else "not checked",
                                                              self.since_mark()[-6:]))

    def heard(self, *phrases, seconds=30, exact=False):
        words = self.wait_for(*phrases, seconds=seconds, exact=exact)
        check(words is not None, "Orca says %s (heard: %r)" % (" + ".join(repr(p) for p in phrases),
                                                              words if words else self.since_mark()[-6:]))
        return words


def start_x(scratch):
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                               "-noreset"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def wait_until(condition, seconds=15):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return False


def screen_reader(scratch, processes, settings=None):
    """Xvfb, openbox, speech-dispatcher and Orca, each added to processes as
    it starts: the environment of the display and what Orca says, once it
    has said it is on; None when it did not start. settings: Orca's own
    settings other than its defaults, as its preferences dialog keeps them."""
    server, display = start_x(scratch)
    processes.append(server)
    env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(scratch, "config"),
               LC_ALL="C.UTF-8")
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)  # the screen reader turns it on, as on a desktop

    # Openbox, ready once it has announced itself.
    processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
    check(wait_until(lambda: "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True).stdout),
        "openbox runs")

    # speech-dispatcher of its own, its dummy module's sound to ALSA's
    # null device: nothing is played, and nothing needs a sound card.
    speechd = os.path.join(scratch, "config", "speech-dispatcher")
    os.makedirs(speechd)
    with open(os.path.join(speechd, "speechd.conf"), "w") as conf:
        conf.write('AudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
                   'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n')
    # (Short options: the long ones take their values only after "=".)
    processes.append(subprocess.Popen(["speech-dispatcher", "-s", "-t", "0", "-C", speechd], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    check(wait_until(lambda: os.path.exists(os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher",
                                                         "speechd.sock"))), "speech-dispatcher runs")

    # Orca writes its debug log in blocks of a few kilobytes: the last
    # words would wait in its buffer. Python opens it line-buffered
    # here (a sitecustomize module of the test's, in Orca's process only).
    log = os.path.join(scratch, "orca.log")
    site = os.path.join(scratch, "site")
    os.mkdir(site)
    with open(os.path.join(site, "sitecustomize.py"), "w") as custom:
        custom.write("import builtins\n"
                     "_open = builtins.open\n"
                     "def open(file, mode='r', buffering=-1, *args, **kwargs):\n"
                     "    if file == %r and 'w' in mode and 'b' not in mode:\n"
                     "        buffering = 1\n"
                     "    return _open(file, mode, buffering, *args, **kwargs)\n"
                     "builtins.open = open\n" % log)
    if settings:
        prefs = os.path.join(scratch, "orca")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as conf:
            json.dump({"general": dict(settings),
                       "profiles": {"default": dict(settings, profile=["Default", "default"])},
                       "pronunciations": {}, "keybindings": {}}, conf)
    said = open(os.path.join(scratch, "orca.out"), "w+")
    orca = subprocess.Popen(["orca", "--disable=braille", "--user-prefs=" + os.path.join(scratch, "orca"),
                             "--debug-file=" + log], env=dict(env, PYTHONPATH=site), stdin=subprocess.DEVNULL,
                            stdout=said, stderr=subprocess.STDOUT)
    processes.append(orca)
    speech = Speech(log)
    if not check(speech.wait_for("Screen reader on", seconds=60, give_up=lambda: orca.poll() is not None)
                 is not None,
                 "Orca starts (%s)" % (orca.poll() is not None and open(said.name).read().strip() or "running")):
        return None
    return env, speech


def stop(processes, scratch):
    """The processes ended, newest first; Orca's last words after a failure."""
    for p in reversed(processes):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
    if FAILURES and os.path.exists(os.path.join(scratch, "orca.log")):
        print("     Orca's last words:", flush=True)
        speech = Speech(os.path.join(scratch, "orca.log"))
        speech.read()
        for words in speech.spoken[-20:]:
            print("       %r" % words, flush=True)
    if os.environ.get("QUORVEL4_KEEP_ORCA_LOG"):
        print("     kept: " + scratch)
    else:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    scratch = tempfile.mkdtemp(prefix="quorvel4-orca-")
    processes = []
    try:
        lab = screen_reader(scratch, processes)
        if lab is None:
            return
        env, speech = lab
        speech.step()
        processes.append(subprocess.Popen([PROGRAM], env=env))

        # The window comes up with the first slider focused, and the first
        # run's words are told.
        speech.heard("Position Gain slider", seconds=60)
        speech.heard("notification", "final value")

        def keys(*names):
            speech.step()
            subprocess.run(["xdotool", "key", "--delay", "150"] + list(names), env=env, check=False)

        # The gain raised five steps: its value, then the new measurements.
        keys("Right", "Right", "Right", "Right", "Right")
        # The new value: Orca 43 says "2.0", Orca 47 "2".
        speech.read()
        value = speech.wait_for("2.0", seconds=30, give_up=lambda: "2" in speech.since_mark())
        check(value is not None or "2" in speech.since_mark(),
              "Orca says the new value (heard: %r)" % speech.since_mark()[-6:])
        speech.heard("notification", "overshoot")

        # Controlling, switched off and on; on the way, each slider said by
        # its name (not its label's capitals: "Mass slider", never "MASS").
        # One Tab at a time: Orca passes over a focus that is gone again by the
        # time it speaks, as in a quick run of keys on a busy machine.
        for name in ("Velocity gain", "Mass", "Spring", "Damping"):
            keys("Tab")
            speech.heard(name + " slider")
        keys("Tab")
        speech.heard("Controlling", "check box", "checked")
        keys("space")
        speech.heard_state(False)
        speech.heard("notification", "controller off", "final value")
        keys("space")
        speech.heard_state(True)
        speech.heard("notification", "final value")

        # A sweep and back.
        keys("Tab")
        speech.heard("Error to force response")
        keys("Return")
        speech.heard_state(True)
        speech.heard("notification Frequency response, error to force.", "Spring (PROPORTIONAL): at")
        keys("Return")
        speech.heard_state(False)
        speech.heard("notification Step response.", "final value")

        # The plot: its name and words when Tab reaches it, and again on its key.
        keys("Tab", "Tab", "Tab", "Tab")
        speech.heard("Step response", "chart")
        keys("r")
        speech.heard("notification Step response.", "settling time")
    finally:
        stop(processes, scratch)


if __name__ == "__main__":
    main()
    sys.exit(1 if FAILURES else 0)
