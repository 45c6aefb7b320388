#!/usr/bin/env python3
"""The real game's score exchange against loopback servers that behave
like ordinary, slow and broken web hosts.

For each server the game starts from a scratch copy of its folder (binary +
Data) with a player who has an online name and a config pointing at the
server, so the start-up exchange talks to it. The test checks
  - the log line of the exchange (tables received, or one "HTTP: [stage]"
    line naming why it failed) and, for good replies, that the title
    screen's panel shows the online page with the server's first place;
  - that the game answers a key press (F10 writes a screenshot) within the
    exchange deadline plus one second, counted from the moment the game
    logged that it was sending, with a margin for a loaded machine.
The come-back case fails first, then works when Options is left with the
back control. A quit signal during the start-up exchange ends its wait; the
game saves and exits, and the window shows the loading picture meanwhile.

usage: e2e_online_servers.py <quillhop binary> <online_prime binary> [case name part]
Uses $DISPLAY when set, else starts its own Xvfb.
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BINARY, PRIME = sys.argv[1], sys.argv[2]
ONLY = sys.argv[3] if len(sys.argv) > 3 else ""  # run only cases whose name holds this
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import persist_servers  # noqa: E402
import qhdrive  # noqa: E402
from qhdrive import hold, xdo  # noqa: E402

EXCHANGE_DEADLINE = 10.0  # the game's bound on one exchange
BUSY_MARGIN = 4.0         # scheduling slack on a loaded machine
STEP_TIMEOUT = 60.0

DATA, END = persist_servers.DATA.decode(), persist_servers.END.decode()


def block(name, score):
    fields = ["OnlineScores", "x"]
    for k in range(5):
        fields += [name if k == 0 else "", str(score if k == 0 else 0), "", ""]
    return "{".join(fields) + "{"


GOOD = DATA + block("CAROL", 800) + block("DAVE", 700) + block("ERIN", 600) + END
TABLES = r"Scores: \[online\] tables received, first places 1:CAROL 800 2:DAVE 700 3:ERIN 600"
PANEL = r"Scores: \[panel\] Top Online shown, first DAVE 700"  # the player's speed is 2

# name, server modes (None: nothing listens), host, log line, good reply
CASES = [
    ("markers split at every byte", ["drip", "GOOD"], None, TABLES, True),
    ("chunked", ["chunked", "GOOD"], None, TABLES, True),
    ("301 redirect", ["status", "301", "GOOD"], None,
     r"HTTP: \[status\] 301 Moved Permanently, redirect to https://scores\.example\.org/Scores\.php not followed",
     False),
    ("404", ["status", "404"], None, r"HTTP: \[status\] 404 Not Found", False),
    ("500 with markers", ["status", "500", "GOOD"], None, r"HTTP: \[status\] 500 Internal Server Error", False),
    ("silent", ["silence"], None, r"HTTP: \[timeout\] server silent for 5 s", False),
    ("trickle", ["trickle"], None, r"HTTP: \[timeout\] no complete reply within 10 s", False),
    ("5 MiB", ["big"], None, r"HTTP: \[size\] reply too large: more than 1048576 bytes", False),
    ("garbage", ["garbage"], None, r"HTTP: \[reply\] not an HTTP reply", False),
    ("reset", ["reset"], None, r"HTTP: \[reply\] connection lost: Connection reset by peer", False),
    ("nothing listening", None, None, r"HTTP: \[connect\] 127\.0\.0\.1:\d+: Connection refused", False),
    ("unknown name", None, "name.invalid", r"HTTP: \[lookup\] .*name\.invalid", False),
]


class Failed(Exception):
    pass


def shipped_keyword():
    with open(os.path.join(os.path.dirname(os.path.abspath(BINARY)), "Data", "11", "server.cfg")) as f:
        for line in f:
            if line.startswith("keyword="):
                return line.strip()[8:]
    raise Failed("no keyword in the shipped server.cfg")


def prepare(folder, host, port, env):
    with open(os.path.join(folder, "Data", "11", "server.cfg"), "w") as f:
        f.write("host=%s\nport=%d\nkeyword=%s\n" % (host, port, shipped_keyword()))
    out = subprocess.run([PRIME, folder, "ALICE"], capture_output=True, text=True, timeout=60, env=env).stdout
    if "name=ALICE" not in out:
        raise Failed("could not give the player an online name: " + out)


def count(game, pattern):
    return len(re.findall(pattern, game.log_text()))


def exchange(game, nth, pattern, what):
    """Waits for the nth "Sending Highscores", holds F10 at once and checks
    that a screenshot comes within the deadline plus one second; then
    waits for the exchange's log line."""
    deadline = time.time() + STEP_TIMEOUT
    while count(game, r"Sending Highscores") < nth:
        if time.time() > deadline:
            raise Failed("%s: the game never logged sending (exchange %d)" % (what, nth))
        if game.proc.poll() is not None:
            raise Failed("%s: the game exited before sending" % what)
        time.sleep(0.05)
    sent_at = time.time()
    before = set(glob.glob(os.path.join(game.folder, "Screenshot_*.png")))
    xdo("keydown", "F10")
    try:
        limit = EXCHANGE_DEADLINE + 1 + BUSY_MARGIN
        while not set(glob.glob(os.path.join(game.folder, "Screenshot_*.png"))) - before:
            if time.time() - sent_at > limit:
                raise Failed("%s: no answer to F10 within %.0f s of sending (exchange %d)" % (what, limit, nth))
            time.sleep(0.05)
        answered = time.time() - sent_at
    finally:
        xdo("keyup", "F10")
    try:
        game.wait_log(pattern, STEP_TIMEOUT)
    except qhdrive.DriveError:
        raise Failed("%s: log never showed %r; log:\n%s" % (what, pattern, tail(game)))
    return answered


def panel_shows_online(game, what):
    """Opens the speed menu, whose panel turns to the online page after
    its local pages when there are online tables."""
    game.wait_loaded()
    hold("Return")  # title: Start -> speed menu with the panel
    try:
        game.wait_log(PANEL, STEP_TIMEOUT)
    except qhdrive.DriveError:
        raise Failed("%s: the panel never showed the online page; log:\n%s" % (what, tail(game)))


def tail(game):
    return "\n".join(game.log_text().splitlines()[-15:])


class Scratch:
    """A scratch copy of the game's folder with its own player files; on
    leaving, the game (if still running) is killed, the server closed and,
    unless KEEP_E2E is set, the folder removed."""

    def __enter__(self):
        self.folder = qhdrive.scratch_copy(BINARY, prefix="quillhop_online_")
        home = os.path.join(self.folder, "home")
        self.env = {"QUILLHOP_HOME": self.folder, "HOME": home,
                    "XDG_DATA_HOME": os.path.join(home, "data"),
                    "XDG_CONFIG_HOME": os.path.join(home, "config")}
        os.makedirs(home, exist_ok=True)
        self.run_env = dict(os.environ)
        self.run_env.update(self.env)
        self.game = None
        self.srv = None
        return self

    def __exit__(self, *exc):
        if self.game and self.game.proc.poll() is None:
            self.game.proc.kill()
            self.game.proc.wait()
        if self.srv:
            self.srv.close()
        if os.environ.get("KEEP_E2E") is None:
            shutil.rmtree(self.folder, ignore_errors=True)
        return False


def run_case(name, modes, host, pattern, good, root):
    with Scratch() as s:
        if modes is not None:
            argv = [os.path.join(root, "good.txt") if a == "GOOD" else a for a in modes]
            port, s.srv, served = persist_servers.start(argv)
        else:
            probe = persist_servers.listen()
            port = probe.getsockname()[1]
            probe.close()  # nothing listens there now
        prepare(s.folder, host or "127.0.0.1", port, s.run_env)
        game = s.game = qhdrive.Game(s.folder, env=s.env)
        answered = exchange(game, 1, pattern, name)
        text = game.log_text()
        failures = re.findall(r"HTTP: \[.*", text)
        if good:
            if failures:
                raise Failed("%s: a good reply logged a failure: %s" % (name, failures))
            panel_shows_online(game, name)
        else:
            if len(failures) != 1:
                raise Failed("%s: expected one HTTP failure line, got %s" % (name, failures))
            if "tables received" in text or "[panel]" in text:
                raise Failed("%s: a failed exchange produced online tables" % name)
        print("ok   %-28s F10 answered %.1f s after sending; %s" %
              (name, answered, failures[0] if failures else "tables shown"), flush=True)
        if game.quit() != 0:
            raise Failed("%s: the game exited badly" % name)


def come_back(root):
    """A reset at start-up, then a good reply when Options is left with the
    back control: the online page appears."""
    name = "comes back after a failure"
    with Scratch() as s:
        port, s.srv, served = persist_servers.start(["reset", "+", "sized", os.path.join(root, "good.txt")])
        prepare(s.folder, "127.0.0.1", port, s.run_env)
        game = s.game = qhdrive.Game(s.folder, env=s.env)
        exchange(game, 1, r"HTTP: \[reply\] connection lost", name + " (first)")
        game.wait_loaded()
        hold("Right")      # title: Start -> Options
        hold("Return")     # open Options
        game.press("BackSpace", "title")  # leave with the back control: a new exchange
        answered = exchange(game, 2, TABLES, name + " (second)")
        if "[panel]" in game.log_text():
            raise Failed("%s: the panel showed an online page before any tables came" % name)
        hold("Left")  # back to Start
        panel_shows_online(game, name)
        if served != ["reset", "sized"]:
            raise Failed("%s: the server saw %s" % (name, served))
        print("ok   %-28s F10 answered %.1f s after sending" % (name, answered), flush=True)
        if game.quit() != 0:
            raise Failed("%s: the game exited badly" % name)


def window_pixel(win, what):
    """The colour of the middle pixel of window win, read from X."""
    out = subprocess.run(["import", "-window", win, "-depth", "8", "ppm:-"], capture_output=True, timeout=60).stdout
    parts = out.split(maxsplit=4)
    if len(parts) < 5 or parts[0] != b"P6":
        raise Failed("%s: could not read the window's picture" % what)
    w, h, data = int(parts[1]), int(parts[2]), parts[4]
    i = ((h // 2) * w + w // 2) * 3
    return tuple(data[i:i + 3])


def quit_while_waiting():
    """A quit signal or F4 while the start-up exchange waits on a server
    that never finishes its reply: the game saves and exits at once instead
    of waiting out the exchange. While it waits, the window shows the
    loading picture (its purple backdrop), not black."""
    for sig, num in (("TERM", 15), ("INT", 2), ("HUP", 1), ("F4", 0)):
        name = ("%s while waiting" if sig == "F4" else "SIG%s while waiting") % sig
        if ONLY not in name:
            continue
        with Scratch() as s:
            port, s.srv, served = persist_servers.start(["trickle"])
            prepare(s.folder, "127.0.0.1", port, s.run_env)
            game = s.game = qhdrive.Game(s.folder, env=s.env)
            game.wait_log(r"Sending Highscores", STEP_TIMEOUT, what="the start-up exchange")
            if sig == "TERM":
                r, g, b = window_pixel(game.win, name)
                if not (r > 20 and b > 20 and g < r and g < b):
                    raise Failed("%s: the window shows (%d, %d, %d) while it waits, not the loading picture" %
                                 (name, r, g, b))
            at = game.mark()
            sent_at = time.time()
            if sig == "F4":
                game.focus()
                hold("F4", 0.1, settle=0)
            else:
                game.proc.send_signal(getattr(signal, "SIG" + sig))
            # Unheeded, the trickle holds the wait to the 10 s deadline.
            code = game.wait_exit(5 + BUSY_MARGIN, sig)
            took = time.time() - sent_at
            text = game.log_text()[at:]
            if code != 0:
                raise Failed("%s: exit status %s" % (name, code))
            wants = [r"HTTP: \[quit\] wait ended", r"Closing OpenGL Window"] + ([r"Quit signal %d" % num] if num else [])
            for want in wants:
                if not re.search(want, text):
                    raise Failed("%s: the log lacks %r after the signal:\n%s" % (name, want, tail(game)))
            if not os.path.exists(os.path.join(s.folder, "Settings.sav")):
                raise Failed("%s: no settings saved" % name)
            print("ok   %-28s exited %.1f s after the %s" % (name, took, "key" if sig == "F4" else "signal"), flush=True)


def main():
    xvfb = qhdrive.start_display()
    root = tempfile.mkdtemp(prefix="quillhop_online_replies_")
    with open(os.path.join(root, "good.txt"), "w") as f:
        f.write(GOOD)
    failed = []
    try:
        for case in CASES:
            if ONLY not in case[0]:
                continue
            try:
                run_case(*case, root)
            except (Failed, qhdrive.DriveError) as e:
                print("FAIL " + str(e), flush=True)
                failed.append(case[0])
        try:
            quit_while_waiting()
        except (Failed, qhdrive.DriveError) as e:
            print("FAIL " + str(e), flush=True)
            failed.append("quit while waiting")
        try:
            if ONLY in "comes back after a failure":
                come_back(root)
        except (Failed, qhdrive.DriveError) as e:
            print("FAIL " + str(e), flush=True)
            failed.append("come back")
    finally:
        shutil.rmtree(root, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    print("%d failed%s" % (len(failed),
                                      (": " + ", ".join(failed)) if failed else ""))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
