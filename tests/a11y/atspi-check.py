#!/usr/bin/python3
"""The running program read over the real accessibility bus (AT-SPI), as a
screen reader reads it: names, roles, values, the read-outs, the switches'
states, the plot's description and its change events, the notifications that
tell each result, after a key press, after a value set over AT-SPI and after
a sweep; then the program started with a setup file and with a link, its locked
slider.

Run inside a private session bus (dbus-run-session); starts its own display:
    atspi-check.py x11|wayland PROGRAM
Exit status 0 when every check holds, 1 on the first that does not."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

PLATFORM, PROGRAM = sys.argv[1], sys.argv[2]
FAILURES = []


class Missing(Exception):
    """An object a check needs is not on the bus: the checks stop there."""


def need(obj, what):
    """The object, or a failure naming what is missing."""
    if obj is None:
        check(False, what)
        raise Missing(what)
    return obj


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        FAILURES.append(what)
    return condition


def pump(seconds):
    """Lets the bus deliver events and the program run for a while."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_for(condition, seconds=15):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = condition()
            if value:
                return value
        except Exception:  # an object not yet on the bus
            pass
        pump(0.1)
    return None


def fresh(acc):
    """Drops what libatspi keeps of the object, so the next read asks the program."""
    try:
        acc.clear_cache()
    except AttributeError:
        pass
    return acc


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


# A role as at-spi2-core names it: the push button's role is "push button"
# in Debian 12's and "button" in Debian 13's.
ROLE_NAMES = {"push button": ("push button", "button")}

# The switches, checked while on: the controller at start, no response.
SWITCHES = {"Controlling": True, "Error to force response": False, "Error to position response": False,
            "Target to position response": False}


def press(acc):
    """Its "Press" action, as a screen reader's command or switch access does."""
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, "%r can be pressed (%r)" % (acc.name, names))
    action.doAction(names.index("Press"))


def switch_state(acc):
    """(checkable, checked) of a switch: Qt 6.4 shows no checkable state, a
    check box is one by its role."""
    states = fresh(acc).getState()
    checkable = states.contains(pyatspi.STATE_CHECKABLE) or acc.getRoleName() in ("check box", "toggle button")
    return checkable, states.contains(pyatspi.STATE_CHECKED) or states.contains(pyatspi.STATE_PRESSED)


def find(acc, name, role=None):
    for c in children(acc):
        if c is None:
            continue
        if c.name == name and (role is None or c.getRoleName() in ROLE_NAMES.get(role, (role,))):
            return c
        found = find(c, name, role)
        if found is not None:
            return found
    return None


def find_on_bus(acc, name, role=None, seconds=15):
    """The object once it is on the bus (a tree read while the program
    builds it may lack it), or None."""
    return wait_for(lambda: find(acc, name, role), seconds)


def start_display(scratch):
    """Xvfb (it picks its own display number) or a headless weston; the
    environment for the program."""
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_CONFIG_HOME=os.path.join(scratch, "config"),
               LC_ALL="C.UTF-8")
    env.pop("QT_QPA_PLATFORM", None)
    if PLATFORM == "x11":
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                                   "-noreset"],
                                  pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        env["DISPLAY"] = ":" + number.decode().strip()
        env.pop("WAYLAND_DISPLAY", None)
        return server, env
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    server = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=quorvel4-a11y", "--width=1280",
                               "--height=800", "--idle-time=0"], env=dict(env, XDG_RUNTIME_DIR=runtime),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    socket = os.path.join(runtime, "quorvel4-a11y")
    for _ in range(200):
        if os.path.exists(socket):
            break
        time.sleep(0.025)
    time.sleep(0.3)  # the shell's panel comes up after the socket
    env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="quorvel4-a11y", QT_QPA_PLATFORM="wayland")
    env.pop("DISPLAY", None)
    return server, env


def main():
    scratch = tempfile.mkdtemp(prefix="quorvel4-a11y-")
    server, env = start_display(scratch)
    program = subprocess.Popen([PROGRAM], env=env)
    descriptions = []
    notices = []
    try:
        def app():
            desktop = fresh(pyatspi.Registry.getDesktop(0))
            for i in range(desktop.childCount):
                try:  # one application gone does not hide the others
                    a = desktop.getChildAtIndex(i)
                    if a is not None and a.name == "quorvel4":
                        return a
                except Exception:
                    pass
            return None

        application = wait_for(app, 60)
        if not check(application is not None, "the program is on the accessibility bus"):
            desktop = fresh(pyatspi.Registry.getDesktop(0))
            print("     the program's status: %r; applications on the bus: %r"
                  % (program.poll(), [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]))
            return
        frame = wait_for(lambda: next(c for c in children(application) if c.getRoleName() == "frame"))
        if not check(frame is not None, "its main window is a frame"):
            return
        check(frame.name == "Quorvel4", "the frame is named Quorvel4 (%r)" % frame.name)

        # Names and roles.
        sliders = {"Position Gain": 1.5, "Velocity gain": 75, "Mass": 0, "Spring": 0, "Damping": 0,
                   "Reference step height": 50}
        for name, value in sliders.items():
            s = find(frame, name, "slider")
            if check(s is not None, "a slider named %r" % name):
                v = s.queryValue()
                check(abs(v.currentValue - value) < 1e-9, "%s is %g (%g)" % (name, value, v.currentValue))
                check(bool(s.description), "%s describes its range (%r)" % (name, s.description))
        for name, on in SWITCHES.items():
            b = find(frame, name)
            if check(b is not None, "a switch named %r" % name):
                check(bool(b.description), "%r says what it does" % name)
                check(switch_state(b) == (True, on), "%r is checkable and %s (%r, %s)"
                      % (name, "checked" if on else "not checked", b.getRoleName(), switch_state(b)))
        for name in ["Adjust gains", "Adjust load parameters", "Adjust reference", "Find frequency responses"]:
            check(find(frame, name) is not None, "a group named %r" % name)
        check(find(frame, "Position Gain", "label") is not None, "the label without its trailing space")

        gain3 = need(find_on_bus(frame, "Position Gain", "slider"), "a slider named 'Position Gain'")
        readout = gain3.getChildAtIndex(0) if gain3.childCount else None
        if check(readout is not None and readout.getRoleName() == "label", "the read-out is a part of its slider"):
            check(readout.name == "1.5", "the read-out says 1.5 (%r)" % readout.name)
            check(not readout.getState().contains(pyatspi.STATE_FOCUSABLE), "the read-out is no Tab stop")
        spring = need(find_on_bus(frame, "Spring", "slider"), "a slider named 'Spring'")
        check(spring.getChildAtIndex(0).name == "0.0", "the spring's read-out is heard as 0.0 before it is moved")

        plot = need(find_on_bus(frame, "Step response", "chart"), "the plot is a chart named 'Step response'")
        first = wait_for(lambda: "final value" in fresh(plot).description and plot.description)
        check(bool(first), "the plot's description holds the measurements (%r)" % plot.description)

        # The description's change events, and the notifications that tell
        # each result: an object of its own for each, which keeps its words,
        # so that an event the bus hands over late still names the words
        # told with it.
        def on_description(event):
            if event.source == plot:
                descriptions.append(time.monotonic())

        def on_shown(event):
            try:
                if event.detail1 and event.source.getRoleName() == "notification":
                    notices.append(event.source.name)
            except Exception:  # gone already: more than a few told since
                notices.append(None)

        pyatspi.Registry.registerEventListener(on_description, "object:property-change:accessible-description")
        pyatspi.Registry.registerEventListener(on_shown, "object:state-changed:showing")
        check(wait_for(lambda: any(w and "final value" in w for w in notices), 30) is not None,
              "the first run's words were told (%r)" % notices)

        # A key press, where a tool can press keys (X11).
        if PLATFORM == "x11" and shutil.which("xdotool"):
            gain3.queryComponent().grabFocus()
            pump(0.3)
            subprocess.run(["xdotool", "key", "Right"], env=env, check=False)
            check(wait_for(lambda: abs(fresh(gain3).queryValue().currentValue - 1.6) < 1e-9, 5) is not None,
                  "Right: Position Gain is 1.6 (%g)" % gain3.queryValue().currentValue)
            check(wait_for(lambda: fresh(gain3.getChildAtIndex(0)).name == "1.6", 5) is not None,
                  "the read-out follows the key (%r)" % gain3.getChildAtIndex(0).name)

        # A value set over AT-SPI goes through the handler: the read-out and
        # the plot follow. (After the words of the key's run were told.)
        check(wait_for(lambda: notices and notices[-1] == fresh(plot).description, 30) is not None,
              "the words settled and were told (%r)" % notices[-2:])
        before = fresh(plot).description
        gain2 = need(find_on_bus(frame, "Velocity gain", "slider"), "a slider named 'Velocity gain'")
        gain2.queryValue().currentValue = 100.0
        check(wait_for(lambda: abs(fresh(gain2).queryValue().currentValue - 100) < 1e-9, 5) is not None,
              "Velocity gain set to 100 over AT-SPI")
        check(wait_for(lambda: fresh(gain2.getChildAtIndex(0)).name == "100.0", 5) is not None,
              "its read-out says 100.0 (%r)" % gain2.getChildAtIndex(0).name)
        changed = wait_for(lambda: fresh(plot).description != before and "final value" in plot.description
                           and plot.description, 30)
        check(bool(changed), "the plot's description follows (%r)" % plot.description)
        check(bool(descriptions), "description-changed events came (%d)" % len(descriptions))
        # The notification that tells the new words (those of the run the
        # words settle on, which may follow the one read here), however late
        # the bus brings it.
        check(wait_for(lambda: any(w and "final value" in w and w != before for w in notices), 30) is not None,
              "a notification told the new words (%r)" % notices[-3:])

        # Many changes in a moment: the description changes at most once a
        # second, the words are told once they have settled.
        descriptions.clear()
        del notices[:]
        start = time.monotonic()
        # Nine gains, then the step's height: only the last change's run
        # has a step of another height, which its words name.
        step = need(find_on_bus(frame, "Reference step height", "slider"), "a slider named 'Reference step height'")
        old_step = fresh(plot).description.split(":")[0]  # "Position after a step of N px"
        for i in range(9):
            gain3.queryValue().currentValue = 2.0 + 0.5 * i
            pump(0.1)
        step.queryValue().currentValue = 40.0
        pump(0.1)

        # Until the last change's words were told.
        def settled():
            return any(w and "final value" in w and not w.startswith(old_step + ":") for w in notices)

        check(wait_for(settled, 30) is not None, "the words of the last change were told (%r)" % notices)
        elapsed = time.monotonic() - start
        check(1 <= len(descriptions) <= 1 + elapsed, "%d description events in %.1f s for ten changes"
              % (len(descriptions), elapsed))
        check(len(notices) <= 1 + elapsed / 4, "%d notifications in %.1f s for ten changes: %r"
              % (len(notices), elapsed, notices))
        # None while the words stay: each one told says something new.
        # (The run after a change starts with the force the run before it
        # left, so the next run's numbers may still move, and their new
        # words are told then.)
        pump(2.2)
        repeats = sum(1 for a, b in zip(notices, notices[1:]) if a == b)
        check(repeats == 0, "none while the words stay (%d of %d notifications repeat the one before: %r)"
              % (repeats, len(notices), notices))

        # The controller switched off over AT-SPI: unchecked, and the words
        # say so.
        control = need(find_on_bus(frame, "Controlling"), "a switch named 'Controlling'")
        press(control)
        check(wait_for(lambda: switch_state(control) == (True, False), 5) is not None,
              "Controlling is no longer checked once pressed (%r)" % (switch_state(control),))
        check(fresh(control).name == "Controlling", "its name stays (%r)" % control.name)
        check(wait_for(lambda: any(w and "controller off" in w for w in notices), 20) is not None,
              "the run without the controller was told (%r)" % notices[-2:])
        press(control)
        check(wait_for(lambda: switch_state(control) == (True, True), 5) is not None,
              "and checked again when pressed again (%r)" % (switch_state(control),))

        # A sweep, pressed over AT-SPI.
        button = need(find_on_bus(frame, "Target to position response"),
                      "a switch named 'Target to position response' to press")
        press(button)
        swept = wait_for(lambda: fresh(plot).name == "Frequency response, target to position"
                         and fresh(plot).description.startswith("Spring (PROPORTIONAL): at"), 20)
        check(bool(swept), "after a sweep: %r, %r" % (plot.name, plot.description))
        check("Free mass (DBL INTEGRAL): " in plot.description, "the sweep's words name each plant")
        check(wait_for(lambda: switch_state(button) == (True, True), 5) is not None,
              "the response shown is checked (%r)" % (switch_state(button),))
        check(wait_for(lambda: any(w and w.startswith("Frequency response, target to position. Spring (PROPORTIONAL): at")
                                   for w in notices), 20) is not None,
              "the sweep was told with its name (%r)" % notices[-2:])
    except Missing as missing:
        print("     stopped: %s is not on the bus" % missing, flush=True)
    finally:
        stop(program)
    try:
        path = os.path.join(scratch, "lab.q4setup")
        with open(path, "w") as f:
            f.write("# a lab\nGain3=30\nMass=50\nlock=Mass\n")
        for setup in (path, "https://quorvel4.invalid/quorvel4.html#Gain3=30&Mass=50&lock=Mass"):
            setup_from_command_line(env, setup)
    finally:
        server.terminate()
        server.wait(5)
        shutil.rmtree(scratch, ignore_errors=True)


def stop(program):
    program.terminate()
    try:
        program.wait(5)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait(5)


def setup_from_command_line(env, setup):
    """The program started with a setup file or a link: its sliders where the
    setup puts them, the locked one not enabled and said to be locked, its
    value as it was after a value set over AT-SPI."""
    print("     started with %s" % setup, flush=True)
    program = subprocess.Popen([PROGRAM, setup], env=env)
    try:
        def app():
            desktop = fresh(pyatspi.Registry.getDesktop(0))
            for i in range(desktop.childCount):
                try:
                    a = desktop.getChildAtIndex(i)
                    if a is not None and a.name == "quorvel4" and a.get_process_id() == program.pid:
                        return a
                except Exception:
                    pass
            return None

        application = need(wait_for(app, 60), "the program started with a setup")
        frame = need(wait_for(lambda: next(c for c in children(application) if c.getRoleName() == "frame")),
                     "its frame")
        gain3 = need(find_on_bus(frame, "Position Gain", "slider"), "a slider named 'Position Gain'")
        check(wait_for(lambda: abs(fresh(gain3).queryValue().currentValue - 3.0) < 1e-9, 10) is not None,
              "the setup put Position Gain at 3.0 (%g)" % gain3.queryValue().currentValue)
        mass = need(find_on_bus(frame, "Mass", "slider"), "a slider named 'Mass'")
        check(wait_for(lambda: abs(fresh(mass).queryValue().currentValue - 5.0) < 1e-9, 10) is not None,
              "and Mass at 5.0 (%g)" % mass.queryValue().currentValue)
        states = fresh(mass).getState()
        check(not states.contains(pyatspi.STATE_ENABLED) and not states.contains(pyatspi.STATE_SENSITIVE),
              "the locked Mass is neither enabled nor sensitive")
        check("locked" in mass.description, "its description says it is locked (%r)" % mass.description)
        mass.queryValue().currentValue = 12.0
        # Handled in order: once the next request has been carried out, the
        # one before it has been refused.
        gain3.queryValue().currentValue = 2.0
        check(wait_for(lambda: abs(fresh(gain3).queryValue().currentValue - 2.0) < 1e-9, 10) is not None,
              "Position Gain, not locked, set over AT-SPI")
        check(abs(fresh(mass).queryValue().currentValue - 5.0) < 1e-9,
              "Mass stays at 5.0 after a value set over AT-SPI (%g)" % mass.queryValue().currentValue)
    except Missing as missing:
        print("     stopped: %s is not on the bus" % missing, flush=True)
    finally:
        stop(program)


main()
sys.exit(1 if FAILURES else 0)
