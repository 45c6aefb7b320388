#!/usr/bin/env python3
"""A short scripted tour of the real game with real key presses.

title -> options -> speed menu -> a round with hops -> pause -> resume ->
game over -> back to the menu with the score in the tables. Each step is
saved with the game's own F10 screenshots into the output folder, and the
folder and file names are printed.

usage: tour.py <quillhop binary> [output folder]
Uses $DISPLAY when it works, else starts its own Xvfb.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qhdrive  # noqa: E402
from qhdrive import hold, xdo  # noqa: E402


def tour(binary, out):
    os.makedirs(out, exist_ok=True)
    folder = qhdrive.scratch_copy(binary, "quillhop_tour_")
    shots = []

    def shot(game, name, caption):
        path = game.screenshot(os.path.join(out, name + ".png"))
        shots.append((path, caption))
        print("  %-40s %s" % (os.path.basename(path), caption), flush=True)

    try:
        # A silent audio device that really mixes, so sound runs as for a player.
        game = qhdrive.Game(folder, env={"ALSOFT_DRIVERS": "null"})
        game.wait_loaded()
        shot(game, "01-title", "the title screen")

        at = game.mark()
        hold("Right", settle=0)  # start -> options cog (highlight only)
        game.wait_log(r"Input: key 5 up", after=at, what="the game reading Right")
        game.press("Return", "options")
        shot(game, "02-options", "the options screen")
        game.press("Escape", "title")  # leave options (saves the settings)
        at = game.mark()
        hold("Left", settle=0)  # back to the start disc
        game.wait_log(r"Input: key 3 up", after=at, what="the game reading Left")

        game.press("Return", "speed")
        shot(game, "03-speed-menu", "the speed menu with the scoreboard panel")

        game.press("Return", "round")  # Normal -> a round
        for key, secs in [("space", 0.15), ("Right", 0.35), ("space", 0.15), ("Left", 0.3)]:
            hold(key, secs, settle=0)
        shot(game, "04-round", "a round: hopping between the rows")

        if game.press("Escape", ["pause", "over"]) == "pause":
            shot(game, "05-paused", "the pause menu")
            game.press("Return", ["round", "over"])  # resume is highlighted

        # Walk into the left gate while hopping: the round ends.
        at = game.mark()
        xdo("keydown", "Left")
        xdo("keydown", "space")
        game.wait_screen("over", at, timeout=120, step="walking into the left gate")
        xdo("keyup", "space")
        xdo("keyup", "Left")
        shot(game, "06-game-over", "game over")

        game.wait_screen("speed", at, step="the end-of-play caption")
        shot(game, "07-scores", "back on the speed menu with the score in the tables")

        game.press("Escape", "title")  # speed menu -> start menu
        code = game.quit()
        if code != 0:
            print("the game exited with %d; its log: %s" % (code, game.log.name))
            return 1
    except qhdrive.DriveError as e:
        print("tour stopped: %s (game folder %s)" % (e, folder))
        return 1
    shutil.rmtree(folder, ignore_errors=True)
    print("Tour complete: %d screenshots in %s" % (len(shots), os.path.abspath(out)))
    return 0


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.getcwd(), "out", "tour")
    try:
        xvfb = qhdrive.start_display()
    except qhdrive.DriveError as e:
        print("tour stopped: no display: %s" % e)
        return 1
    try:
        return tour(binary, out)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
