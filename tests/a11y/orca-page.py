#!/usr/bin/python3
"""The page with a real screen reader: Firefox ESR, headed (a headless
browser has no accessibility tree), on the Xvfb of orca-check.py's lab with
Orca, its own profile and the page's file address; the keys go in through
xdotool, as a student would press them:
  - Tab to the Position Gain slider (Orca's focus mode), Right five times:
    its new value, then the page's words with the new overshoot and times;
  - Tab to Controlling, Space: "not pressed" and the run without the
    controller; Space again: "pressed" and the run with it;
  - Enter on a response button: the sweep, its name said once it is done;
    Enter again: the time plot;
  - Tab to the plot: its name as a chart and its words (Orca's focus
    mode); the cursor's keys: t and the position at the cursor, each said
    once; R: its words again.
Each step waits for phrases Orca says (not an exact sequence), never for a
fixed time.

Run inside a private session bus (dbus-run-session):
    orca-page.py PAGE.html
Exit status 0 when every check holds, 1 otherwise."""

import importlib.util
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
# The lab's set-up and checks, from orca-check.py beside this file.
lab_file = importlib.util.spec_from_file_location("orca_check", os.path.join(here, "orca-check.py"))
lab = importlib.util.module_from_spec(lab_file)
lab_file.loader.exec_module(lab)
check = lab.check

PAGE = pathlib.Path(sys.argv[1]).resolve().as_uri()
FIREFOX = os.environ.get("QUORVEL4_FIREFOX", "firefox-esr")

# A quiet first start: no welcome, no updates, no reports, no tab but the
# page's; the page's language.
PREFS = {
    "browser.shell.checkDefaultBrowser": False, "app.update.enabled": False, "app.update.auto": False,
    "browser.aboutwelcome.enabled": False, "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "", "startup.homepage_welcome_url.additional": "",
    "browser.startup.firstrunSkipsHomepage": True, "browser.startup.page": 0,
    "browser.newtab.preload": False, "browser.newtabpage.enabled": False,
    "browser.sessionstore.resume_from_crash": False, "browser.tabs.warnOnClose": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.policy.dataSubmissionPolicyBypassNotification": True,
    "toolkit.telemetry.reportingpolicy.firstRun": False, "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False, "extensions.update.enabled": False,
    "intl.accept_languages": "en-US", "intl.locale.requested": "en-US",
    # Accessibility on whenever a client asks (never switched off).
    "accessibility.force_disabled": -1,
}


def said_pressed(speech, seconds=30):
    """A switch turned on: a line with "pressed" that is not "not pressed"."""
    end = time.monotonic() + seconds
    while True:
        speech.read()
        found = next((w for w in speech.since_mark() if "pressed" in w and "not pressed" not in w), None)
        if found is not None or time.monotonic() >= end:
            return found
        time.sleep(0.05)  # a short poll of the growing log, bounded by the deadline


def main():
    scratch = tempfile.mkdtemp(prefix="quorvel4-orca-page-")
    processes = []
    try:
        # No reading of the whole page as it loads: the lab's keys start
        # once it has loaded (a student would stop the reading with them).
        started = lab.screen_reader(scratch, processes, settings={"sayAllOnLoad": False})
        if started is None:
            return
        env, speech = started
        profile = os.path.join(scratch, "profile")
        os.mkdir(profile)
        with open(os.path.join(profile, "user.js"), "w") as prefs:
            for name, value in PREFS.items():
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        speech.step()
        # GNOME_ACCESSIBILITY: the tree from the start, as under a desktop
        # with a screen reader on.
        processes.append(subprocess.Popen(
            [FIREFOX, "--no-remote", "--new-instance", "--profile", profile, PAGE],
            env=dict(env, GNOME_ACCESSIBILITY="1", MOZ_CRASHREPORTER_DISABLE="1"),
            stdout=open(os.path.join(scratch, "firefox.out"), "w"), stderr=subprocess.STDOUT))

        # The page loads (the document then has the focus), and its live
        # region tells the first run's words.
        # Orca 43 says "Finished loading …"; Orca 47 names the frame (with or
        # without the page's title, as it has it yet) and reads the page's
        # landmarks and its heading.
        heading = lambda: next((w for w in speech.since_mark() if "Quorvel4" in w and "heading" in w), None)
        loaded = speech.wait_for("Finished loading", "Quorvel4", seconds=90, give_up=lambda: heading() is not None)
        check(loaded is not None or heading() is not None,
              "Orca says the page has loaded (heard: %r)" % speech.since_mark()[-6:])
        first = speech.heard("Step response.", "final value") or ""

        def keys(*names):
            speech.step()
            subprocess.run(["xdotool", "key", "--delay", "150"] + list(names), env=env, check=False)

        # The first Tab stop: the position gain, raised five steps.
        keys("Tab")
        speech.heard("Position Gain slider", "1.5")
        # Orca passes the arrows on once it is in focus mode (which it says).
        speech.wait_for("Focus mode", seconds=10)
        keys("Right", "Right", "Right", "Right", "Right")
        # The new value: Orca 43 says "2.0", Orca 47 "2".
        value = speech.wait_for("2.0", seconds=30, give_up=lambda: "2" in speech.since_mark())
        check(value is not None or "2" in speech.since_mark(),
              "Orca says the new value (heard: %r)" % speech.since_mark()[-6:])
        words = speech.heard("Position after a step", "overshoot")
        check(words is not None and words not in first, "the new run's measurements (heard: %r)" % words)

        # Controlling, switched off and on.
        keys("Tab", "Tab", "Tab", "Tab", "Tab")
        speech.heard("Controlling", "toggle button", "pressed")
        keys("space")
        speech.heard("not pressed")
        speech.heard("controller off", "final value")
        keys("space")
        check(said_pressed(speech) is not None, "Orca says pressed (heard: %r)" % speech.since_mark()[-6:])
        back = speech.heard("Position after a step", "final value")
        check(back is not None and "controller off" not in back, "the run with the controller again (heard: %r)" % back)

        # A sweep, its name said once it is done, and back.
        keys("Tab")
        speech.heard("Error to force response", "toggle button", "not pressed")
        keys("Return")
        speech.heard("Frequency response, error to force.", "Spring", seconds=60)
        keys("Return")
        speech.heard("Step response.", "final value")

        # The plot: its name as a chart and its words; the cursor's keys say
        # the values at the cursor; its key says its words again.
        keys("Tab", "Tab", "Tab", "Tab")
        speech.heard("Step response chart", "no cursor", "final value")
        # Focus mode, as on a slider: Orca passes the cursor's keys on (an
        # image kept it in browse mode, where the arrows and R were Orca's).
        speech.wait_for("Focus mode", seconds=10)
        keys("Right")
        speech.heard("t 0.005 s", "position")
        keys("Right")
        speech.heard("t 0.010 s", "position")
        keys("Next")
        speech.heard("t 0.110 s", "position")
        # (By now a second saying of the last values would have come.)
        said = [w for w in speech.spoken if w.startswith("t 0.010 s")]
        check(len(said) == 1, "the values at the cursor said once (heard: %r)" % said)
        keys("End")
        last = speech.heard("t ", "s: position", "velocity")
        check(last is not None and not last.startswith("t 0.1"), "End: the last sample (heard: %r)" % last)
        keys("r")
        speech.heard("Step response.", "settling time")
    finally:
        lab.stop(processes, scratch)


main()
sys.exit(1 if lab.FAILURES else 0)
