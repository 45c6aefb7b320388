"""qhdrive - drives the real Quillhop binary from outside under X.

Used by the scripted tour (tools/tour.py) and the soak test: starts the
game from a scratch copy of its folder (binary + Data, so runs never share
settings or scores), finds and focuses its window, holds keys long enough
for a 16 ms poll to see them, takes the game's own F10 screenshots and
reads the process's memory.
"""
import glob
import os
import re
import shutil
import subprocess
import tempfile
import time

STEP_TIMEOUT = 30.0


class DriveError(Exception):
    pass


def xdo(*args):
    """Runs one xdotool command and returns what it printed."""
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


def hold(key, seconds=0.2, settle=0.2):
    """Holds a key for a while, then lets the game see the release."""
    xdo("keydown", key)
    time.sleep(seconds)
    xdo("keyup", key)
    time.sleep(settle)


def start_display():
    """Starts Xvfb on a free display unless DISPLAY works; returns it or None."""
    if os.environ.get("DISPLAY") and subprocess.run(["xdpyinfo"], capture_output=True).returncode == 0:
        return None
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    num = os.read(r, 16).decode().strip()
    os.close(r)
    os.environ["DISPLAY"] = ":" + num
    # Make sure clients can connect before anyone tries.
    deadline = time.time() + 10
    while subprocess.run(["xdpyinfo"], capture_output=True).returncode != 0 and time.time() < deadline:
        time.sleep(0.1)
    return xvfb


def scratch_copy(binary, prefix="quillhop_"):
    """A temporary folder holding the binary and its Data folder."""
    folder = tempfile.mkdtemp(prefix=prefix)
    shutil.copy(binary, folder)
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(binary)), "Data"), os.path.join(folder, "Data"))
    return folder


class Game:
    """One run of the game binary found in folder."""

    def __init__(self, folder, env=None, stderr_path=None):
        self.folder = folder
        self.log = open(os.path.join(folder, "run.log"), "a")
        self.err = open(stderr_path, "a") if stderr_path else subprocess.STDOUT
        run_env = dict(os.environ)
        run_env.update(env or {})
        self.proc = subprocess.Popen([os.path.join(folder, "quillhop")], cwd=folder, stdout=self.log,
                                     stderr=self.err, env=run_env)
        # Start-up opens a small window first and replaces it with the game
        # window; the settings load comes after, so wait for it.
        self.wait_log(r"Load Settings")
        deadline = time.time() + STEP_TIMEOUT
        self.win = ""
        while not self.win and time.time() < deadline:
            self.win = xdo("search", "--name", "^Quillhop$").split("\n")[-1]
            time.sleep(0.1)
        if not self.win:
            raise DriveError("no game window")
        self.focus()

    def focus(self):
        xdo("windowfocus", "--sync", self.win)

    def log_text(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()

    def wait_log(self, pattern, timeout=STEP_TIMEOUT):
        """Waits until the game's log shows pattern."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if re.search(pattern, self.log_text()):
                return
            if self.proc.poll() is not None:
                raise DriveError("game exited while waiting for %r" % pattern)
            time.sleep(0.1)
        raise DriveError("log never showed %r" % pattern)

    def wait_loaded(self):
        """Waits for the loader's last stage and its closing animation."""
        self.wait_log(r"Load SFX\s+:\s+6")
        time.sleep(1.5)

    def screenshot(self, keep_as):
        """Holds F10 briefly and copies the game's newest screenshot to keep_as."""
        time.sleep(1.05)  # the game names screenshots to the second
        before = set(glob.glob(os.path.join(self.folder, "Screenshot_*.png")))
        hold("F10", 0.25)
        deadline = time.time() + 10
        while time.time() < deadline:
            new = set(glob.glob(os.path.join(self.folder, "Screenshot_*.png"))) - before
            if new:
                time.sleep(0.3)  # let the last held frame's file be written
                shutil.copy(max(new, key=os.path.getmtime), keep_as)
                return keep_as
            time.sleep(0.1)
        raise DriveError("F10 wrote no screenshot for " + keep_as)

    def rss_kb(self):
        """Resident memory of the game process in kB (0 once it has gone)."""
        try:
            with open("/proc/%d/status" % self.proc.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return 0

    def quit(self, timeout=STEP_TIMEOUT):
        """Presses F4 and returns the exit code."""
        if self.proc.poll() is None:
            self.focus()
            hold("F4")
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise DriveError("game did not quit")
