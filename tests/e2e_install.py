#!/usr/bin/env python3
"""The installed game as a player meets it.

Installs the build into a temporary prefix and runs the installed program
as an unprivileged user (nobody) through PATH from an unrelated working
folder, on a display of its own, with real key presses:

  no display       non-zero exit and one clear line on standard error
  first start      a round played; settings and scores land in the user's
                   XDG data folder, nothing in the working folder
  second start     both files load without a checksum error
  quit signal      SIGTERM while a save runs: exit 0, loadable files
  read-only folder the note is shown, the old files stay, no part file
  window failure   a failed re-creation falls back to 800 x 600; when that
                   fails too the game saves and exits non-zero

Every step waits for something the game shows (a log line, a file); a
failure names the step. Needs root (to act as nobody).
  e2e_install.py <build-folder>
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from qhdrive import hold, xdo  # noqa: E402

NOBODY = 65534
TIMEOUT = 60.0
SCORES = "Save_11_Quillhop.sav"


class StepFailed(Exception):
    pass


def start_display():
    """An Xvfb of this test's own, so no other window takes the focus. A
    random high display number keeps clear of other servers on the machine
    (some may not be visible in this /tmp); one that does not come up is
    replaced by another."""
    import random
    for _ in range(8):
        num = random.randint(300, 899)
        if os.path.exists("/tmp/.X11-unix/X%d" % num) or os.path.exists("/tmp/.X%d-lock" % num):
            continue
        xvfb = subprocess.Popen(["Xvfb", ":%d" % num, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = ":%d" % num
        deadline = time.time() + 30
        while xvfb.poll() is None and time.time() < deadline:
            if subprocess.run(["xdpyinfo"], capture_output=True).returncode == 0:
                return xvfb
            time.sleep(0.1)
        xvfb.kill()
        xvfb.wait()
    raise StepFailed("no Xvfb display came up")


def nobody_dir(path, mode=0o755):
    os.makedirs(path, exist_ok=True)
    os.chown(path, NOBODY, NOBODY)
    os.chmod(path, mode)
    return path


def wait_for(what, check, timeout=TIMEOUT, proc=None):
    deadline = time.time() + timeout
    while time.time() < deadline:
        got = check()
        if got:
            return got
        if proc is not None and proc.poll() is not None:
            raise StepFailed("the game exited (%s) while waiting for %s" % (proc.returncode, what))
        time.sleep(0.02)
    raise StepFailed("timed out waiting for " + what)


def note_pixels(win):
    """Pixels in the note's text colour (its tint times the font's shading)
    across the top of the window."""
    shot = subprocess.run(["import", "-window", win, "-depth", "8", "rgb:-"], capture_output=True)
    m = re.search(r"Geometry: (\d+)x(\d+)", xdo("getwindowgeometry", win))
    if shot.returncode != 0 or not m:
        return 0
    w = int(m.group(1))
    raw = shot.stdout[:w * 3 * 50]
    n = 0
    for i in range(0, len(raw) - 2, 3):
        r, g, b = raw[i], raw[i + 1], raw[i + 2]
        if r > 120 and abs(g / r - 208 / 255) < 0.03 and abs(b / r - 96 / 255) < 0.03:
            n += 1
    return n


def play_count(path):
    """The rounds-started counter, the score file's first integer (0: no file)."""
    try:
        with open(path, "rb") as f:
            head = f.read(4)
        return struct.unpack("<i", head)[0] if len(head) == 4 else 0
    except OSError:
        return 0


class Player:
    """One run of the installed game as nobody, started by name via PATH."""

    def __init__(self, prefix, home, cwd, env=None, display=True):
        self.out = tempfile.NamedTemporaryFile("w+", prefix="qh_out_", delete=False)
        self.err = tempfile.NamedTemporaryFile("w+", prefix="qh_err_", delete=False)
        run_env = ["HOME=" + home, "PATH=%s/bin:/usr/bin:/bin" % prefix, "ALSOFT_DRIVERS=null"]
        if display:
            run_env.append("DISPLAY=" + os.environ["DISPLAY"])
        run_env += ["%s=%s" % kv for kv in (env or {}).items()]
        cmd = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
               "env", "-i"] + run_env + ["quillhop"]
        self.proc = subprocess.Popen(cmd, cwd=cwd, stdout=self.out, stderr=self.err)
        self.win = ""

    def log(self):
        with open(self.out.name, errors="replace") as f:
            return f.read()

    def stderr(self):
        with open(self.err.name, errors="replace") as f:
            return f.read()

    def wait_log(self, pattern, timeout=TIMEOUT):
        return wait_for("log line %r" % pattern, lambda: re.search(pattern, self.log()), timeout, self.proc)

    def focus(self):
        if not self.win:
            self.win = wait_for("the game window", lambda: xdo("search", "--name", "^Quillhop$").split("\n")[-1],
                                proc=self.proc)
        xdo("windowfocus", "--sync", self.win)

    def wait_loaded(self):
        # The loader's last stage, then the start-up save: the menu is up.
        self.wait_log(r"Load SFX\s+:\s+6")
        self.focus()

    def wait_exit(self, what):
        try:
            return self.proc.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise StepFailed("the game did not end after " + what)

    def quit(self):
        self.focus()
        hold("F4")
        return self.wait_exit("F4")


def expect(cond, what, player=None):
    if not cond:
        extra = ""
        if player is not None:
            extra = "\n--- log ---\n%s\n--- stderr ---\n%s" % (player.log()[-3000:], player.stderr()[-2000:])
        raise StepFailed(what + extra)


def main():
    build = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        print("needs root to run the game as an unprivileged user; skipped")
        return 77
    top = tempfile.mkdtemp(prefix="qh_install_")
    os.chmod(top, 0o755)
    prefix = os.path.join(top, "prefix")
    r = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True)
    if r.returncode != 0:
        print("install failed:\n" + r.stdout + r.stderr)
        return 1
    for dirpath, dirs, files in os.walk(top):
        for name in dirs + files:
            p = os.path.join(dirpath, name)
            os.chmod(p, os.stat(p).st_mode | 0o444 | (0o111 if os.path.isdir(p) else 0))
    home = nobody_dir(os.path.join(top, "home"))
    cwd = nobody_dir(os.path.join(top, "elsewhere"))
    xdg = os.path.join(home, ".local", "share", "quillhop")
    xvfb = None
    p = None
    step = "start"
    try:
        step = "no display"
        p = Player(prefix, home, cwd, display=False)
        code = p.wait_exit("a start without a display")
        lines = [ln for ln in p.stderr().splitlines() if ln.strip()]
        expect(code != 0, "exit status %d without a display" % code, p)
        expect(len(lines) == 1 and "no window could be opened" in lines[0] and "DISPLAY" in lines[0],
               "one clear line on stderr, got %r" % lines, p)

        xvfb = start_display()

        step = "first start: a round with real keys"
        p = Player(prefix, home, cwd)
        p.wait_log(re.escape("Data folder [%s/share/quillhop]" % os.path.realpath(prefix)))
        p.wait_log(re.escape("Player files in [%s]" % xdg))
        p.wait_log("No settings yet, using defaults")
        expect("Error Reading File" not in p.log(), "a first start logs no read error", p)
        p.wait_loaded()
        scores = os.path.join(xdg, SCORES)

        def round_played():
            # Start (Enter on the start disc, then Enter for Normal), then
            # walk into the left gate hopping: the round ends and the game
            # saves its counters. Repeated until the saved file shows it.
            p.focus()
            hold("Return", 0.12, 0.3)
            hold("Return", 0.12, 0.3)
            xdo("keydown", "Left")
            xdo("keydown", "space")
            time.sleep(1.5)
            xdo("keyup", "space")
            xdo("keyup", "Left")
            return play_count(scores) >= 1

        wait_for("a played round in the saved score file", round_played, timeout=180, proc=p.proc)
        code = p.quit()
        expect(code == 0, "F4 exit status %d" % code, p)
        for name in ("Settings.sav", SCORES):
            expect(os.path.isfile(os.path.join(xdg, name)), name + " in the XDG data folder", p)
            expect(os.stat(os.path.join(xdg, name)).st_uid == NOBODY, name + " belongs to the player", p)
        expect(not [n for n in os.listdir(xdg) if n.endswith(".part")], "no part file left", p)
        expect(os.listdir(cwd) == [], "nothing written to the working folder: %r" % os.listdir(cwd), p)

        step = "second start loads the files"
        p = Player(prefix, home, cwd)
        p.wait_loaded()
        code = p.quit()
        log = p.log()
        expect(code == 0, "exit status %d" % code, p)
        expect("Load Scores" in log and "Checksum Error" not in log and "No settings yet" not in log
               and "No scores yet" not in log and "Error Reading File" not in log, "files loaded cleanly", p)
        expect(play_count(scores) >= 1, "the round count survived", p)

        step = "SIGTERM while a save runs"
        part = os.path.join(xdg, "Settings.sav.part")
        p = Player(prefix, home, cwd)
        wait_for("the start-up save's part file", lambda: os.path.exists(part), proc=p.proc)
        p.proc.send_signal(signal.SIGTERM)
        code = p.wait_exit("SIGTERM")
        expect(code == 0, "SIGTERM exit status %d" % code, p)
        expect(re.search(r"Quit signal 15", p.log()), "the signal ended the loop", p)
        expect(not [n for n in os.listdir(xdg) if n.endswith(".part")], "no part file after the signal", p)
        p = Player(prefix, home, cwd)
        p.wait_loaded()
        expect(p.quit() == 0, "exit after the signal run", p)
        expect("Checksum Error" not in p.log() and "No scores yet" not in p.log(), "files loadable after the signal", p)

        step = "read-only folder"
        ro = os.path.join(top, "readonly")
        nobody_dir(ro)
        for name in ("Settings.sav", SCORES):
            shutil.copy(os.path.join(xdg, name), ro)
            os.chown(os.path.join(ro, name), NOBODY, NOBODY)
        before = {n: open(os.path.join(ro, n), "rb").read() for n in os.listdir(ro)}
        os.chmod(ro, 0o555)
        p = Player(prefix, home, cwd, env={"QUILLHOP_HOME": ro})
        p.wait_log(re.escape("Player files in [%s] (QUILLHOP_HOME)" % ro))
        p.wait_log(r"Note shown: Settings could not be saved: folder not writable")
        p.focus()
        wait_for("the note's text on screen", lambda: note_pixels(p.win) > 20, timeout=20, proc=p.proc)
        expect(p.quit() == 0, "exit status with a read-only folder", p)
        after = {n: open(os.path.join(ro, n), "rb").read() for n in os.listdir(ro)}
        expect(after == before, "the old files stay as they were, nothing added: %r" % sorted(after), p)
        expect(p.log().count("Note shown:") == 1, "the note is shown once", p)

        step = "window re-creation fails, the fallback works"
        p = Player(prefix, home, cwd, env={"QUILLHOP_TEST_FAIL_WINDOW": "3"})
        p.wait_loaded()
        hold("F11")
        p.wait_log(r"fell back to 800 x 600")
        p.win = ""
        expect(p.quit() == 0, "quit after the fallback", p)

        step = "window re-creation and the fallback fail"
        settings = os.path.join(xdg, "Settings.sav")
        os.utime(settings, (1, 1))
        p = Player(prefix, home, cwd, env={"QUILLHOP_TEST_FAIL_WINDOW": "3,4"})
        p.wait_loaded()
        wait_for("the start-up save", lambda: os.stat(settings).st_mtime > 1, proc=p.proc)
        os.utime(settings, (1, 1))
        hold("F11")
        code = p.wait_exit("losing the window")
        expect(code != 0, "exit status %d after losing the window" % code, p)
        expect("the window could not be re-created" in p.stderr(), "a message on stderr", p)
        expect(os.stat(settings).st_mtime > 1, "the settings were saved on the way out", p)
        p = Player(prefix, home, cwd)
        p.wait_loaded()
        expect(p.quit() == 0 and "Checksum Error" not in p.log(), "files loadable after the lost window", p)
    except StepFailed as e:
        print("FAILED at step '%s': %s" % (step, e))
        return 1
    finally:
        if p is not None and p.proc.poll() is None:
            p.proc.kill()
            p.proc.wait()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(top, ignore_errors=True)
    print("installed game: all steps passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
