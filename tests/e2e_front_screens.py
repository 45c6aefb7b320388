#!/usr/bin/env python3
"""Drives every front-end screen of the real game under X with real clicks
and keys, waiting on the game's "Screen:" and "Choice:" log lines.

- title screen at 800x600, Q+3 and Q+7: a click on each icon's centre opens
  that icon's screen and nothing else (quit ends the program);
- typing a name with the keyboard, Backspace erasing it;
- Escape and Backspace leaving every screen;
- the redefine screen's clear (the cleared control stops working) and
  restore (it works again).

usage: e2e_front_screens.py <quillhop binary>
Runs the binary from a temporary copy of its folder. Uses $DISPLAY when set,
else starts its own Xvfb.
"""
import os
import re
import subprocess
import sys
import time

BINARY = sys.argv[1]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import qhdrive  # noqa: E402
from qhdrive import start_display, xdo  # noqa: E402

STEP_TIMEOUT = 30.0

# Start-menu buttons: number, centre x for a view width, screen it opens.
ICONS = [
    (1, lambda w: w - 52, "options"),
    (-2, lambda w: 52, "credits"),
    (0, lambda w: w / 2, "speed"),
]


def fail(msg):
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


class Front(qhdrive.Game):
    """One run, with presses held until the game's log shows their effect."""

    def mark(self):
        return len(self.log_text())

    def since(self, mark):
        return self.log_text()[mark:]

    def wait_since(self, mark, pattern, step, timeout=STEP_TIMEOUT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if re.search(pattern, self.since(mark)):
                return
            if self.proc.poll() is not None:
                fail("%s: game exited while waiting for %r" % (step, pattern))
            time.sleep(0.05)
        fail("%s: log never showed %r; it showed:\n%s" % (step, pattern, self.since(mark)[-600:]))

    def seen_within(self, mark, pattern, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if re.search(pattern, self.since(mark)):
                return True
            if self.proc.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def press(self, down, up, pattern, step):
        """Holds a key or button until the log shows pattern, then lets go.
        A slow loop can miss a release followed at once by the next press
        (its latch then never opens), so a press the log does not answer is
        released and made again, each time with a longer gap."""
        m = self.mark()
        for attempt in range(8):
            down()
            try:
                if self.seen_within(m, pattern, 4.0):
                    return m
            finally:
                up()
            if self.proc.poll() is not None:
                break
            # Let the release reach a poll before pressing again.
            if self.seen_within(m, pattern, 0.2 * (attempt + 1)):
                return m
        fail("%s: log never showed %r; it showed:\n%s" % (step, pattern, self.since(m)[-600:]))

    def key(self, key, pattern, step):
        """Holds key until the log shows pattern."""
        if key in qhdrive.BACK_KEYS:
            self.wait_back_ready()
        return self.press(lambda: xdo("keydown", key), lambda: xdo("keyup", key), pattern, step)

    def view(self):
        """Window pixels and the game's view: (cw, ch, screen_w, screen_h, to_window)."""
        geo = xdo("getwindowgeometry", self.win)
        cw, ch = map(int, re.search(r"Geometry: (\d+)x(\d+)", geo).groups())
        vw = 512 if ch > cw else 800
        full_h = vw * ch / cw
        pp = vw / cw
        offx, offy = int(vw / 2), int(full_h / 2)
        sw, sh = vw, full_h
        if full_h > 2 * vw:  # very tall: the view loses 32 units at the bottom
            sh -= 32
            offy -= 32
        if vw > 2 * full_h:
            sw -= 32
            offx -= 32

        def to_window(x, y):
            return round((x - offx) / pp + cw / 2), round((y - offy) / pp + ch / 2)
        return cw, ch, sw, sh, to_window

    def click(self, x, y, pattern, step):
        """Presses the mouse at view point (x, y) until the log shows pattern."""
        _, _, _, _, to_window = self.view()
        px, py = to_window(x, y)
        xdo("mousemove", "--window", self.win, str(px), str(py))
        return self.press(lambda: xdo("mousedown", "1"), lambda: xdo("mouseup", "1"), pattern, step)

    def reshape(self, digit):
        """Q + digit: the game re-creates its window in that shape."""
        old = self.win
        m = self.mark()
        xdo("keydown", "q")
        xdo("keydown", digit)
        try:
            self.wait_since(m, r"Opened Window", "Q+" + digit)
        finally:
            xdo("keyup", digit)
            xdo("keyup", "q")
        deadline = time.time() + STEP_TIMEOUT
        while time.time() < deadline:
            found = xdo("search", "--name", "^Quillhop$").split("\n")[-1]
            if found and found != old:
                self.win = found
                self.focus()
                cw, ch, _, _, _ = self.view()
                if ch > cw:
                    return
            time.sleep(0.1)
        fail("Q+%s: no portrait game window appeared" % digit)


def start(folder):
    g = Front(folder)
    g.wait_log(r"Load SFX\s+:\s+6")
    g.wait_log(r"Screen: title")
    return g


def title_icons(folder, shape, turn):
    """Each icon's centre opens its own screen only; the back keys return."""
    g = start(folder)
    if shape:
        g.reshape(shape)
    name = "800x600" if not shape else "Q+" + shape
    cw, ch, sw, sh, _ = g.view()
    y = sh - 96
    print("%s: window %dx%d, view %dx%.1f" % (name, cw, ch, sw, sh), flush=True)
    back_keys = ["Escape", "BackSpace"]
    for i, (button, x_of, screen) in enumerate(ICONS):
        step = "%s %s" % (name, screen)
        x = x_of(sw)
        log = g.log_text()
        chosen = re.findall(r"Choice: title (-?\d+)", log)
        current = int(chosen[-1]) if chosen else 0
        if current != button:
            m = g.click(x, y, r"Choice: title %d\b" % button, step + " highlight")
        m = g.click(x, y, r"Screen: \w+", step + " open")
        opened = re.findall(r"Screen: (\w+)", g.since(m))
        if opened[:1] != [screen]:
            fail("%s: opened %s" % (step, opened))
        back = back_keys[(i + turn) % 2]  # each screen is left both ways over the shapes
        m = g.key(back, r"Screen: title", step + " " + back)
        if g.proc.poll() is not None:
            fail(step + ": the game ended")
    # Quit last: highlight it, then a second press ends the program.
    x = max(sw / 2 - 160, 128)
    g.click(x, y, r"Choice: title -1\b", name + " quit highlight")
    _, _, _, _, to_window = g.view()
    px, py = to_window(x, y)
    xdo("mousemove", "--window", g.win, str(px), str(py))
    xdo("mousedown", "1")
    try:
        code = g.proc.wait(STEP_TIMEOUT)
    except subprocess.TimeoutExpired:
        g.proc.kill()
        fail(name + ": quit icon did not end the game")
    finally:
        xdo("mouseup", "1")
    if code != 0:
        fail("%s: exit code %d" % (name, code))
    if re.search(r"Screen: (options|credits|speed)", g.log_text().split("Choice: title -1")[-1]):
        fail(name + ": the quit press opened a screen")
    print("%s: every icon opened its own screen" % name, flush=True)


def open_options(g):
    g.key("Right", r"Choice: title 1\b", "highlight options")
    g.key("Return", r"Screen: options", "open options")


def option(g, n, screen):
    """From the options screen's first entry, down to entry n and open it."""
    for k in range(1, n + 1):
        g.key("Down", r"Choice: options %d\b" % k, "options entry %d" % k)
    g.key("Return", r"Screen: %s" % screen, "open " + screen)


def name_and_back_keys(folder):
    g = start(folder)
    open_options(g)

    # Typing a name: the characters go in whatever their keys are bound to.
    option(g, 3, "name")
    m = g.mark()
    xdo("type", "--delay", "120", "Dave-7")
    # Q then 7 typed with ordinary rollover are text, not the Q+7 shape.
    m = g.mark()
    for action, key in (("keydown", "q"), ("keydown", "7"), ("keyup", "q"), ("keyup", "7")):
        xdo(action, key)
    g.wait_since(m, r"Choice: name 8\b", "typing q7 with rollover")
    if re.search(r"Opened Window", g.since(m)):
        fail("Q and 7 typed into the name re-created the window")
    g.key("BackSpace", r"Choice: name 7\b", "erase the 7")
    g.key("BackSpace", r"Choice: name 6\b", "erase the q")
    g.key("Return", r"Name: \[Dave-7\]", "finish the name with Enter")
    g.wait_since(m, r"Screen: options", "back to options after the name")

    # Escape leaves name entry only, keeping the name.
    option(g, 3, "name")
    g.key("Escape", r"Name: \[Dave-7\]", "Escape from name entry")
    g.wait_log(r"Screen: options")
    if re.search(r"Screen: title", g.log_text().split("Name: [Dave-7]")[-1]):
        fail("Escape in name entry left the options screen too")

    # A burst of Backspace taps erases from the end and stops at the empty
    # name; a Backspace after a pause leaves it.
    option(g, 3, "name")
    m = g.mark()
    taps = 9
    xdo("key", "--delay", "60", *["BackSpace"] * taps)
    deadline = time.time() + STEP_TIMEOUT
    while len(re.findall(r"Input: key 97 up", g.since(m))) < taps:
        if time.time() > deadline:
            fail("the game read %d of %d Backspace taps" % (len(re.findall(r"Input: key 97 up", g.since(m))), taps))
        time.sleep(0.05)
    erased = re.findall(r"Choice: name (\d+)", g.since(m))
    if erased != ["5", "4", "3", "2", "1", "0"]:
        fail("the burst moved the cursor %s" % erased)
    if re.search(r"Screen: (options|title)", g.since(m)):
        fail("a burst of Backspace taps ran on past the empty name: %s" % re.findall(r"Screen: \w+", g.since(m)))
    g.key("BackSpace", r"Name: \[\]", "Backspace on the empty name")
    g.wait_log(r"Screen: options")

    # Back keys from the options screen and the credits.
    g.key("BackSpace", r"Screen: title", "Backspace from options")
    g.key("Right", r"Choice: title -2\b", "highlight credits")
    g.key("Return", r"Screen: credits", "open credits")
    g.key("BackSpace", r"Screen: title", "Backspace from credits")

    # Pause: Escape pauses, Escape and Backspace resume.
    g.key("Left", r"Choice: title 1\b", "highlight options")
    g.key("Left", r"Choice: title 0\b", "highlight start")
    g.key("Return", r"Screen: speed", "open the speed menu")
    g.key("BackSpace", r"Screen: title", "Backspace from the speed menu")
    g.key("Return", r"Screen: speed", "open the speed menu again")
    g.key("Return", r"Screen: round", "start a round")
    for back in ("Escape", "BackSpace"):
        g.key("Escape", r"Screen: pause", "pause")
        g.key(back, r"Screen: round", back + " from the pause menu")
    return g


def redefine(g):
    """Clears Left's bindings, checks Left is dead, restores the defaults."""
    g.key("Escape", r"Screen: pause", "pause to quit")
    g.key("Left", r"Choice: pause 0\b", "highlight quit round")
    # The round was started from the speed menu, which it returns to.
    g.key("Return", r"Screen: speed", "quit the round")
    g.key("Escape", r"Screen: title", "speed menu back to the title")
    open_options(g)
    option(g, 7, "redefine")
    for target in (14, 0, 3):
        g.key("Down", r"Choice: redefine %d\b" % target, "redefine cursor to %d" % target)
    g.key("Delete", r"Bindings: control 3 cleared", "Delete clears Left")
    g.key("BackSpace", r"Screen: options", "Backspace from redefine")
    g.key("Escape", r"Screen: title", "Escape from options")

    # A, bound to Left, is dead now; the Left arrow still drives the menu.
    m = g.mark()
    xdo("keydown", "a")
    g.wait_since(m, r"Input: key 3 down", "the game reading A down")
    xdo("keyup", "a")
    g.wait_since(m, r"Input: key 3 up", "the game reading A up")
    if re.search(r"Choice: title", g.since(m)):
        fail("A still moved the title highlight after Left's bindings were cleared")
    g.key("Left", r"Choice: title 0\b", "the Left arrow with Left unbound")
    g.key("Right", r"Choice: title 1\b", "Right back to options")
    g.key("Return", r"Screen: options", "open options again")
    option(g, 7, "redefine")
    g.key("Up", r"Choice: redefine -2\b", "up to Save")
    g.key("Right", r"Choice: redefine -3\b", "right to Defaults")
    g.key("Return", r"Bindings: defaults restored", "restore the defaults")
    g.key("Escape", r"Screen: options", "Escape from redefine")
    g.key("Escape", r"Screen: title", "Escape from options")
    g.key("a", r"Choice: title 0\b", "A works again")
    code = g.quit()
    if code != 0:
        fail("exit code %d" % code)


def main():
    xvfb = start_display()
    try:
        for turn, shape in enumerate((None, "3", "7")):
            title_icons(qhdrive.scratch_copy(BINARY, "qh_front_"), shape, turn)
        g = name_and_back_keys(qhdrive.scratch_copy(BINARY, "qh_front_"))
        redefine(g)
        print("PASS", flush=True)
    finally:
        if xvfb:
            xvfb.terminate()


if __name__ == "__main__":
    main()
