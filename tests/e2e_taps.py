#!/usr/bin/env python3
"""Instant taps reach a slow game: the real game, slowed to about 10 frames
a second (QH_FRAME_DELAY_MS), gets `xdotool key` taps and `xdotool click`
clicks that are over long before its next frame. Each must read as one
press that lasts one poll, as the game's input log shows.

usage: e2e_taps.py <quillhop binary>
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import qhdrive  # noqa: E402
from qhdrive import xdo  # noqa: E402

TAPS = 8


def fail(msg):
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


def taps(game, command, name, what):
    """Sends TAPS taps one after another; each must show as one press."""
    for n in range(1, TAPS + 1):
        at = game.mark()
        xdo(*command)
        step = "%s %d of %d to read down and up" % (what, n, TAPS)
        up = game.wait_log(r"Input: %s up after (\d+) poll" % name, after=at, what=step)
        text = game.log_text()[at:at + up.end()]
        downs = text.count("Input: %s down" % name)
        if downs != 1 or up.group(1) != "1":
            fail("%s %d read as %d press(es) lasting %s poll(s); log:\n%s" % (what, n, downs, up.group(1), text))
    print("%s: %d of %d read as one press of one poll" % (what, TAPS, TAPS), flush=True)


def main():
    binary = sys.argv[1]
    xvfb = None
    folder = qhdrive.scratch_copy(binary, "quillhop_taps_")
    try:
        xvfb = qhdrive.start_display()
        game = qhdrive.Game(folder, env={"ALSOFT_DRIVERS": "null", "QH_FRAME_DELAY_MS": "90"})
        game.wait_log(r"Frame delay: 90 ms", what="the game to take the frame delay")
        game.wait_loaded()
        # N and the right mouse button do nothing on the title screen.
        taps(game, ["key", "n"], "key 15", "tap of N")
        xdo("mousemove", "--window", game.win, "20", "20")
        taps(game, ["click", "1"], "mouse left", "left click")
        taps(game, ["click", "3"], "mouse right", "right click")
        if game.screen() != "title":
            fail("the taps changed the screen to %r" % game.screen())
        code = game.quit()
        if code != 0:
            fail("game exited with %d" % code)
    except qhdrive.DriveError as e:
        fail("%s (game folder %s)" % (e, folder))
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    shutil.rmtree(folder, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
