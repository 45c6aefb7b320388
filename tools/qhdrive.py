"""qhdrive - drives the real Quillhop binary from outside under X.

Used by the scripted tour (tools/tour.py), the end-to-end tests and the
soak test: starts the game from a scratch copy of its folder (binary +
Data, so runs never share settings or scores), finds and focuses its
window, presses keys and waits for what the game logs in answer (screen
changes, keys read, screenshots written), never for a fixed time; takes
the game's own F10 screenshots and reads the process's memory.
"""
import ctypes
import ctypes.util
import glob
import os
import re
import select
import shutil
import subprocess
import tempfile
import time

# Generous: a loaded machine can run the game at a few frames a second.
STEP_TIMEOUT = 60.0
# Keys that leave screens; see Game.wait_back_ready.
BACK_KEYS = ("Escape", "BackSpace")


class DriveError(Exception):
    pass


def xdo(*args):
    """Runs one xdotool command and returns what it printed."""
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=60).stdout.strip()


def hold(key, seconds=0.2, settle=0.2):
    """Presses a key for a while, then pauses `settle` seconds. The game
    reads every press, even one shorter than a frame; callers that wait for
    what the press changes pass settle=0."""
    xdo("keydown", key)
    time.sleep(seconds)
    xdo("keyup", key)
    if settle:
        time.sleep(settle)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(win):
    """Asks window `win` (an id as xdotool prints it) to close as a window
    manager would: a WM_DELETE_WINDOW message. xdotool's windowclose
    destroys the window under the program instead."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x11.XOpenDisplay(None)
    if not d:
        raise DriveError("cannot open the display to close window %s" % win)
    e = _XEvent()
    e.xclient.type = 33  # ClientMessage
    e.xclient.window = int(win)
    e.xclient.message_type = x11.XInternAtom(d, b"WM_PROTOCOLS", 0)
    e.xclient.format = 32
    e.xclient.data[0] = x11.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(d, int(win), 0, 0, ctypes.byref(e))
    x11.XSync(d, 0)
    x11.XCloseDisplay(d)


def display_answers():
    return subprocess.run(["xdpyinfo"], capture_output=True).returncode == 0


def start_display(timeout=30.0):
    """Starts Xvfb on a free display unless DISPLAY works; returns it or None.
    Returns only once the server answers clients, else raises DriveError."""
    if os.environ.get("DISPLAY") and display_answers():
        return None
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    deadline = time.time() + timeout
    num = b""
    while not num.endswith(b"\n") and time.time() < deadline:
        ready, _, _ = select.select([r], [], [], 0.5)
        if ready:
            chunk = os.read(r, 16)
            if not chunk:
                break
            num += chunk
    os.close(r)
    num = num.decode().strip()
    if not num:
        xvfb.kill()
        raise DriveError("Xvfb never reported its display number (waited %.0f s)" % timeout)
    os.environ["DISPLAY"] = ":" + num
    # The number comes before the socket is sure to answer.
    while time.time() < deadline:
        if xvfb.poll() is not None:
            raise DriveError("Xvfb on :%s exited before answering" % num)
        if display_answers():
            return xvfb
        time.sleep(0.1)
    xvfb.kill()
    raise DriveError("Xvfb on :%s did not answer xdpyinfo within %.0f s" % (num, timeout))


def scratch_copy(binary, prefix="quillhop_"):
    """A temporary folder holding the binary and its Data folder."""
    folder = tempfile.mkdtemp(prefix=prefix)
    shutil.copy(binary, folder)
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(binary)), "Data"), os.path.join(folder, "Data"))
    return folder


class Game:
    """One run of the game binary found in folder. The game logs every
    screen change ("Screen: title") and, with QH_INPUT_LOG=1, every key it
    reads going down and up; steps wait for those lines."""

    def __init__(self, folder, env=None, stderr_path=None, command=None):
        self.folder = folder
        self.log = open(os.path.join(folder, "run.log"), "a")
        # The log may hold earlier runs: this run's lines start here.
        self.start = self.log.tell()
        self.err = open(stderr_path, "a") if stderr_path else subprocess.STDOUT
        run_env = dict(os.environ)
        run_env["QH_INPUT_LOG"] = "1"
        run_env.update(env or {})
        # command: how to start it (the Windows build runs under wine).
        self.proc = subprocess.Popen(command or [os.path.join(folder, "quillhop")], cwd=folder, stdout=self.log,
                                     stderr=self.err, env=run_env)
        # Start-up makes a hidden small window first, then the game window,
        # shown once the saved shape is restored: wait for that.
        self.wait_log(r"Window shown", what="the game window to be shown at start-up")
        deadline = time.time() + STEP_TIMEOUT
        self.win = ""
        while not self.win and time.time() < deadline:
            self.win = xdo("search", "--name", "^Quillhop$").split("\n")[-1]
            time.sleep(0.1)
        if not self.win:
            raise DriveError("no game window within %.0f s" % STEP_TIMEOUT)
        self.focus()

    def focus(self):
        xdo("windowfocus", "--sync", self.win)

    def log_text(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()

    def mark(self):
        """A position in the log: later waits look only after it."""
        return len(self.log_text())

    def wait_log(self, pattern, timeout=STEP_TIMEOUT, after=None, what=None):
        """Waits until the log shows pattern after position `after` (this
        run's start by default); returns the match, positioned from `after`."""
        if after is None:
            after = self.start
        deadline = time.time() + timeout
        while True:
            m = re.search(pattern, self.log_text()[after:], re.M)
            if m:
                return m
            if self.proc.poll() is not None:
                raise DriveError("game exited (code %s) while waiting for %s" % (self.proc.returncode, what or repr(pattern)))
            if time.time() > deadline:
                raise DriveError("waited %.0f s for %s; last screen %r" % (timeout, what or repr(pattern), self.screen()))
            time.sleep(0.05)

    def screen(self):
        """The screen the game announced last ("" before the first)."""
        found = re.findall(r"Screen: (.+)$", self.log_text()[self.start:], re.M)
        return found[-1].strip() if found else ""

    def wait_screen(self, names, after=None, timeout=STEP_TIMEOUT, step=""):
        """Waits until the game announces one of the screens (a name or a
        list) after position `after`; returns the one it showed."""
        if isinstance(names, str):
            names = [names]
        alt = "|".join(re.escape(n) for n in names)
        what = "screen %s%s" % (" or ".join(repr(n) for n in names), " after " + step if step else "")
        return self.wait_log(r"Screen: (%s)$" % alt, timeout, after, what).group(1)

    def wait_back_ready(self, timeout=STEP_TIMEOUT):
        """Waits until the game takes Escape and Backspace: it ignores them
        until they have been quiet for a moment on the screen showing, and
        then logs "Back keys ready"."""
        deadline = time.time() + timeout
        while True:
            log = self.log_text()[self.start:]
            since = [m.start() for m in re.finditer(r"Screen: |Input: key (97|99) (down|up)", log)]
            ready = log.rfind("Back keys ready")
            if ready >= 0 and ready > max(since, default=-1):
                return
            if self.proc.poll() is not None:
                raise DriveError("game exited (code %s) while waiting for the back keys" % self.proc.returncode)
            if time.time() > deadline:
                raise DriveError("waited %.0f s for \"Back keys ready\"; last screen %r" % (timeout, self.screen()))
            time.sleep(0.05)

    def press(self, key, screens, seconds=0.1):
        """Presses key and waits for the game to show one of the screens."""
        if key in BACK_KEYS:
            self.wait_back_ready()
        at = self.mark()
        hold(key, seconds, settle=0)
        return self.wait_screen(screens, at, step="pressing " + key)

    def wait_loaded(self):
        """Waits for the loader to finish: the title screen shows."""
        self.wait_screen("title", step="loading")

    def hold_f10(self):
        """Starts holding F10 and waits until the game reads it down."""
        self.f10_at = self.mark()
        xdo("keydown", "F10")
        self.wait_log(r"Input: key 66 down", after=self.f10_at, what="the game reading F10 down")

    def release_f10(self):
        """Lets go of F10 and returns the path of the last screenshot, once
        it is written. The last frame held is handed to the writer when its
        second is over, which is always after the game has read F10 up."""
        xdo("keyup", "F10")
        up = self.wait_log(r"Input: key 66 up after", after=self.f10_at, what="the game reading F10 up")
        at = self.f10_at + up.end()
        saving = self.wait_log(r"Saving Image - \d+x\d+  to (.+)$", after=at, what="the last F10 screenshot to be saved")
        path = saving.group(1).strip()
        done = self.wait_log(r"(Screenshot written: %s|The image save didn't work).*$" % re.escape(path), after=at,
                             what="the writer to finish " + path)
        if not done.group(0).startswith("Screenshot written: " + path):
            raise DriveError("the game could not write %s: %s" % (path, done.group(0)))
        return path

    def screenshot(self, keep_as):
        """Holds F10 briefly and copies the game's screenshot to keep_as."""
        self.hold_f10()
        time.sleep(0.1)
        shutil.copy(self.release_f10(), keep_as)
        return keep_as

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

    def wait_exit(self, timeout=STEP_TIMEOUT, step="quitting"):
        """Waits for the process to end and returns its exit code."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise DriveError("game did not quit within %.0f s after %s; last screen %r" % (timeout, step, self.screen()))

    def quit(self, timeout=STEP_TIMEOUT):
        """Presses F4 and returns the exit code."""
        if self.proc.poll() is None:
            self.focus()
            hold("F4", settle=0)
        return self.wait_exit(timeout, "pressing F4")
