#!/usr/bin/env python3
"""Moments a player meets, driven in the real game with real clicks, keys
and focus changes under X, each step waiting for the game's log lines:

- one click on the Start disc opens the speed menu and nothing more, also
  where a speed row rests under the same spot (800x600 and portrait Q+3);
- a round that loses the focus shows the pause menu, still there when the
  focus comes back, until the player resumes it;
- the first round shows the controls hint for the keyboard, and once the
  player has walked and hopped it is learned (and not shown again);
- "How to Play" opens from Options and goes back with Escape.

usage: e2e_front_moments.py <quillhop binary>
Uses $DISPLAY when set, else starts its own Xvfb.
"""
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import qhdrive  # noqa: E402
from qhdrive import hold, xdo  # noqa: E402

BINARY = sys.argv[1]
STEP_TIMEOUT = 60.0


class Failed(Exception):
    pass


def since(game, at):
    return game.log_text()[at:]


def view(game):
    """Window size and the game's view size (see the renderer's fit)."""
    geo = xdo("getwindowgeometry", game.win)
    cw, ch = map(int, re.search(r"Geometry: (\d+)x(\d+)", geo).groups())
    vw = 512 if ch > cw else 800
    return cw, ch, vw, vw * ch / cw


def click_at(game, x, y, until, step):
    """Presses the mouse at view point (x, y), holds it until the log shows
    `until`, then lets go and waits until the game has read the release
    and then run a quiet spell on the screen it shows."""
    cw, ch, vw, vh = view(game)
    px, py = round(x * cw / vw), round(y * ch / vh)
    xdo("mousemove", "--window", game.win, str(px), str(py))
    at = game.mark()
    xdo("mousedown", "1")
    try:
        game.wait_log(until, after=at, what=until + " after " + step)
    finally:
        xdo("mouseup", "1")
    up = game.wait_log(r"Input: mouse left up", after=at, what="the release of " + step)
    game.wait_log(r"Back keys ready", after=at + up.end(), what="a quiet spell after " + step)
    return at


def reshape(game, digit):
    at = game.mark()
    xdo("keydown", "q")
    xdo("keydown", digit)
    try:
        game.wait_log(r"Opened Window", after=at, what="Q+" + digit)
    finally:
        xdo("keyup", digit)
        xdo("keyup", "q")
    deadline = time.time() + STEP_TIMEOUT
    while time.time() < deadline:
        found = xdo("search", "--name", "^Quillhop$").split("\n")[-1]
        if found and found != game.win:
            game.win = found
            game.focus()
            return
        time.sleep(0.05)
    raise Failed("the window of Q+%s never appeared" % digit)


def one_click_on_start(folder, shape):
    """Visits the speed menu once (so its rows rest in place), goes back,
    then clicks a spot of the Start disc that a speed row covers once the
    menu is up: the click opens the menu only."""
    game = qhdrive.Game(folder, env={"QUILLHOP_HOME": folder, "ALSOFT_DRIVERS": "null"})
    try:
        game.wait_loaded()
        if shape == "portrait":
            reshape(game, "3")
        game.wait_back_ready()
        game.press("Return", "speed")
        game.wait_back_ready()   # the rows have eased into place
        game.press("Escape", "title")
        _, _, vw, vh = view(game)
        # Landscape: the selected row (Normal) rests under the disc's upper
        # left; portrait: the row below it (Fast) rests under the disc's top.
        x, y = (350, 480) if shape == "landscape" else (vw / 2 - 16, vh - 170)
        at = click_at(game, x, y, r"Screen: speed", "a click on Start (%s)" % shape)
        after = since(game, at)
        taken = re.findall(r"Screen: (?:setup|round)|Choice: speed \d", after)
        if taken:
            raise Failed("%s: one click on Start also did %s; log:\n%s" % (shape, taken, after[-800:]))
        print("ok   one click on Start (%s) opens the speed menu only" % shape, flush=True)
        if game.quit() != 0:
            raise Failed("the game exited badly")
    finally:
        if game.proc.poll() is None:
            game.proc.kill()


def start_round(game):
    game.press("Return", "speed")
    game.press("Return", ["round", "over"])


def in_a_round(game, act, pattern, step):
    """Starts a round and does act in it until the log shows pattern. A
    hazard can end a round first: then the game goes back to the speed
    menu by itself, and another round is started (three at most)."""
    at = None
    for attempt in range(3):
        if at is None:
            at = game.mark()
            start_round(game)
        else:
            game.wait_screen("speed", at, step="the early end of a round")
            at = game.mark()
            game.press("Return", ["round", "over"])
        act()
        m = game.wait_log(r"(%s)|Screen: over" % pattern, after=at, what=step)
        if not m.group(0).startswith("Screen: over"):
            return at
        game.focus()
    raise Failed("no round lasted long enough for " + step)


def focus_and_hint(folder):
    game = qhdrive.Game(folder, env={"QUILLHOP_HOME": folder, "ALSOFT_DRIVERS": "null"})
    try:
        game.wait_loaded()
        root = re.search(r"Window id: (0x[0-9a-f]+)", subprocess.run(["xwininfo", "-root"], capture_output=True,
                                                                     text=True).stdout).group(1)
        # The focus goes to the root window mid-round, then comes back.
        at = in_a_round(game, lambda: xdo("windowfocus", root), r"Focus lost: round paused",
                        "the round to pause on losing the focus")
        if not re.search(r"Hint: controls shown \(keyboard\)", since(game, at)):
            raise Failed("no keyboard controls hint in the round:\n" + since(game, at)[-600:])
        game.wait_log(r"Screen: pause", after=at, what="the pause menu on losing the focus")
        back = game.mark()
        game.focus()
        game.wait_log(r"Back keys ready", after=back, what="updates after the focus came back")
        if re.search(r"Screen: (round|over)", since(game, back)):
            raise Failed("the round went on by itself when the focus came back:\n" + since(game, back)[-600:])
        game.press("Return", ["round", "over"])  # resume is highlighted
        print("ok   a round that lost the focus waits in the pause menu", flush=True)

        # Walk and hop: the hint is learned.
        def walk_and_hop():
            for key in ("Right", "space"):
                xdo("keydown", key)
                time.sleep(0.1)
                xdo("keyup", key)
        if game.screen() == "round":
            walk_and_hop()
            m = game.wait_log(r"Hint: controls learned|Screen: over", after=back, what="the hint to be learned")
            learned = m.group(0).startswith("Hint")
        else:
            learned = False
        if not learned:
            in_a_round(game, walk_and_hop, r"Hint: controls learned", "the hint to be learned")
        print("ok   the controls hint is learned after a walk and a hop", flush=True)
        # The round's end saves it: quit the round from the pause menu.
        at = game.mark()
        if game.screen() == "round" and game.press("Escape", ["pause", "over"]) == "pause":
            hold("Left", settle=0)
            game.wait_log(r"Choice: pause 0", after=at, what="the quit icon")
            game.press("Return", ["over"])
        game.wait_screen("speed", at, step="the end of the round")
        if game.quit() != 0:
            raise Failed("the game exited badly")
    finally:
        if game.proc.poll() is None:
            game.proc.kill()

    # Next run, next round: no hint.
    game = qhdrive.Game(folder, env={"QUILLHOP_HOME": folder, "ALSOFT_DRIVERS": "null"})
    try:
        game.wait_loaded()
        at = game.mark()
        start_round(game)
        game.press("Escape", ["pause", "over"])
        if "Hint:" in since(game, at):
            raise Failed("the learned hint showed again:\n" + since(game, at)[-400:])
        print("ok   a learned hint stays away in the next run", flush=True)
        if game.quit() != 0:
            raise Failed("the game exited badly")
    finally:
        if game.proc.poll() is None:
            game.proc.kill()


def how_to_play(folder):
    game = qhdrive.Game(folder, env={"QUILLHOP_HOME": folder, "ALSOFT_DRIVERS": "null"})
    try:
        game.wait_loaded()
        hold("Right", settle=0)            # Start -> Options
        game.press("Return", "options")
        for n in range(1, 12):             # down to the last entry
            at = game.mark()
            hold("Down", 0.1, settle=0)
            game.wait_log(r"Choice: options %d$" % n, after=at, what="option entry %d" % n)
        game.press("Return", "howto")
        game.press("Escape", "options")
        print("ok   How to Play opens from Options and goes back", flush=True)
        if game.quit() != 0:
            raise Failed("the game exited badly")
    finally:
        if game.proc.poll() is None:
            game.proc.kill()


def main():
    xvfb = qhdrive.start_display()
    failed = []
    cases = [("one click landscape", lambda f: one_click_on_start(f, "landscape")),
             ("one click portrait", lambda f: one_click_on_start(f, "portrait")),
             ("focus and hint", focus_and_hint),
             ("how to play", how_to_play)]
    try:
        for name, case in cases:
            folder = qhdrive.scratch_copy(BINARY, prefix="quillhop_moments_")
            try:
                case(folder)
            except (Failed, qhdrive.DriveError) as e:
                print("FAIL %s: %s" % (name, e), flush=True)
                failed.append(name)
            finally:
                if os.environ.get("KEEP_E2E") is None:
                    shutil.rmtree(folder, ignore_errors=True)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    print("%d failed%s" % (len(failed), (": " + ", ".join(failed)) if failed else ""))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
