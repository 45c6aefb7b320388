#!/usr/bin/env python3
"""The real game keeps the window's shape and full screen across runs:
  1. a fresh player starts in an 800 x 600 window;
  2. Q+3 (a portrait shape), quit: the next start is in that shape;
  3. F11, quit: the next start is full screen, and F11 then gives back
     the Q+3 shape, not 800 x 600.

usage: e2e_window_shape.py <quillhop binary>
Uses $DISPLAY when set, else starts its own Xvfb.
"""
import os
import re
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import qhdrive  # noqa: E402
from qhdrive import xdo  # noqa: E402

BINARY = sys.argv[1]
STEP_TIMEOUT = 60.0


class Failed(Exception):
    pass


def size(win):
    m = re.search(r"Geometry: (\d+)x(\d+)", xdo("getwindowgeometry", win))
    if not m:
        raise Failed("no geometry for window %s" % win)
    return int(m.group(1)), int(m.group(2))


def keys_until(game, keys, pattern, step):
    """Holds keys (pressed in order) until the log shows pattern after
    this point, then lets them go."""
    at = game.mark()
    for k in keys:
        xdo("keydown", k)
    try:
        game.wait_log(pattern, STEP_TIMEOUT, after=at, what=pattern + " after " + step)
    finally:
        for k in reversed(keys):
            xdo("keyup", k)


def refind(game):
    """The window after a re-creation (the newest one of the title)."""
    deadline = time.time() + STEP_TIMEOUT
    while time.time() < deadline:
        found = xdo("search", "--name", "^Quillhop$").split("\n")[-1]
        if found and found != game.win:
            game.win = found
            game.focus()
            return
        time.sleep(0.05)
    raise Failed("the re-created window never appeared")


def run(folder, env):
    game = qhdrive.Game(folder, env=env)
    game.wait_loaded()
    return game


def quit_game(game, step):
    if game.quit() != 0:
        raise Failed("the game exited badly after " + step)


def main():
    xvfb = qhdrive.start_display()
    folder = qhdrive.scratch_copy(BINARY, prefix="quillhop_shape_")
    env = {"QUILLHOP_HOME": folder}
    try:
        game = run(folder, env)
        if size(game.win) != (800, 600):
            raise Failed("a fresh player starts in %dx%d, not 800x600" % size(game.win))
        keys_until(game, ["q", "3"], r"Opened Window", "Q+3")
        refind(game)
        shape = size(game.win)
        if shape[1] <= shape[0]:
            raise Failed("Q+3 gave %dx%d, not a portrait window" % shape)
        quit_game(game, "Q+3")

        game = run(folder, env)
        if size(game.win) != shape:
            raise Failed("the second start is %dx%d, not the Q+3 shape %dx%d" % (size(game.win) + shape))
        keys_until(game, ["F11"], r"Opened Fullscreen", "F11")
        quit_game(game, "F11")

        game = run(folder, env)
        start = game.log_text()[game.start:]
        if "Opened Fullscreen" not in start:
            raise Failed("the third start is not full screen:\n" + start[-800:])
        keys_until(game, ["F11"], r"Opened Window", "F11 in the third run")
        refind(game)
        if size(game.win) != shape:
            raise Failed("leaving full screen gave %dx%d, not the Q+3 shape %dx%d" % (size(game.win) + shape))
        quit_game(game, "leaving full screen")
        print("ok   shape %dx%d and full screen kept across runs" % shape, flush=True)
    except (Failed, qhdrive.DriveError) as e:
        print("FAIL " + str(e), flush=True)
        sys.exit(1)
    finally:
        if os.environ.get("KEEP_E2E") is None:
            shutil.rmtree(folder, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    main()
