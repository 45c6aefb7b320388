#!/usr/bin/env python3
"""Plays the real game through its menus under X with real key presses.

title -> start -> speed menu -> round (walk, hop) -> pause -> resume ->
game over at a gate -> back to the title with the score in the tables ->
quit; then a second launch loads the same score file. F10 screenshots are
taken along the way and must show different screens. Every step waits for
the screen change the game logs, never for a fixed time.

usage: e2e_front_playthrough.py <quillhop binary> <scorecheck binary>
Runs the binary from a temporary copy of its folder (binary + Data), so
runs never share settings or score files. Uses $DISPLAY when set, else
starts its own Xvfb.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

BINARY, SCORECHECK = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import qhdrive  # noqa: E402
from qhdrive import hold, start_display, xdo  # noqa: E402

def fail(msg):
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


class Game(qhdrive.Game):
    """One run of the game binary in the folder, keeping named screenshots."""

    def __init__(self, folder):
        super().__init__(folder)
        self.shots = {}

    def screenshot(self, name):
        keep = super().screenshot(os.path.join(self.folder, "step_%s.png" % name))
        self.shots[name] = keep
        print("screenshot %-10s %s" % (name, keep), flush=True)
        return keep


def difference(a, b):
    """Normalised RMS difference of two screenshots (0 same .. 1)."""
    r = subprocess.run(["compare", "-metric", "RMSE", a, b, "null:"], capture_output=True, text=True)
    m = re.search(r"\(([0-9.eE+-]+)\)", r.stderr)
    if not m:
        fail("compare failed: " + r.stderr)
    return float(m.group(1))


def scorecheck(folder, *extra):
    out = subprocess.run([SCORECHECK, folder, *extra], capture_output=True, text=True, timeout=30).stdout
    m = re.search(r"plays=(-?\d+) speed=(\d+) best=([-\d,]+) last=([-\d,]+)", out)
    if not m:
        fail("score check printed nothing useful: " + out)
    if "Checksum Error" in out:
        fail("score file damaged: " + out)
    return int(m.group(2)), [int(v) for v in m.group(3).split(",")], [int(v) for v in m.group(4).split(",")]


def main():
    xvfb = None
    folder = tempfile.mkdtemp(prefix="quillhop_e2e_")
    try:
        xvfb = start_display()
        shutil.copy(BINARY, folder)
        shutil.copytree(os.path.join(os.path.dirname(BINARY), "Data"), os.path.join(folder, "Data"))
        play(folder)
    except qhdrive.DriveError as e:
        fail("%s (run again with KEEP_E2E=1 to keep %s)" % (e, folder))
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        if os.environ.get("KEEP_E2E") is None:
            shutil.rmtree(folder, ignore_errors=True)
        else:
            print("kept " + folder)
    print("1 passed, 0 failed")


def score_file(folder):
    files = glob.glob(os.path.join(folder, "Save_*.sav"))
    if not files:
        fail("no score file in " + folder)
    return files[0]


def play(folder):
    # Known tables first: a finished round then shows as a shift of the
    # last five, whatever its score.
    _, primed_best, primed_last = scorecheck(folder, "--prime")
    game = Game(folder)
    game.wait_loaded()
    game.screenshot("title")
    game.press("Return", "speed")  # start -> speed menu (Normal is selected)
    game.screenshot("speeds")

    # A hazard can end a round before the pause: then the game goes back to
    # the speed menu by itself, and another round is started.
    rounds = 0
    for attempt in range(3):
        rounds += 1
        at = game.mark()
        game.press("Return", "round")
        game.screenshot("round")
        if game.screen() == "round" and game.press("Escape", ["pause", "over"]) == "pause":
            game.screenshot("pause")
            if game.press("Return", ["round", "over"]) == "round":  # resume is highlighted
                break
        print("round %d ended early, again" % rounds, flush=True)
        game.wait_screen("speed", at, step="the early end of round %d" % rounds)
    else:
        fail("no round lasted long enough to pause")

    # Hop and move about, then walk to the left edge and keep hopping there
    # until a gate or a hazard ends the round; the return to the menu saves
    # the score file. F10 stays held meanwhile, so the end-of-play caption
    # is caught in the screenshots (one file per second). The hop control
    # (button 1) held over into the menu acts only after a release.
    before = set(glob.glob(os.path.join(folder, "Screenshot_*.png")))
    game.hold_f10()
    at = game.mark()
    for key, secs in [("Right", 0.3), ("space", 0.3), ("Left", 0.3), ("space", 0.3)]:
        hold(key, secs, settle=0)
    xdo("keydown", "Left")
    xdo("keydown", "space")
    game.wait_screen("over", at, timeout=120, step="walking into the left gate")
    game.wait_screen("speed", at, step="the end-of-play caption")
    xdo("keyup", "space")
    xdo("keyup", "Left")
    last = game.release_f10()
    ending = sorted(set(glob.glob(os.path.join(folder, "Screenshot_*.png"))) - before)
    print("end of round: %d screenshots, last %s" % (len(ending), last), flush=True)
    if len(ending) < 2:
        fail("too few screenshots of the end of the round: %s" % ending)
    game.screenshot("back")

    game.press("Escape", "title")  # speed menu -> start menu
    game.wait_back_ready()
    hold("Escape", settle=0)  # quit
    code = game.wait_exit(step="pressing Escape on the title screen")
    if code != 0:
        fail("game exited with %d" % code)

    names = ["title", "speeds", "round", "pause", "back"]
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            d = difference(game.shots[a], game.shots[b])
            print("difference %-7s %-7s %.3f" % (a, b, d), flush=True)
            if d < 0.01:
                fail("screens %s and %s look the same" % (a, b))

    speed, best, last = scorecheck(folder)
    print("after %d round(s) at speed %d: best=%s last=%s" % (rounds, speed, best, last), flush=True)
    if speed != 2:
        fail("the speed choice changed")
    if last[rounds:] != primed_last[:5 - rounds]:
        fail("the last five did not take the round: %s -> %s" % (primed_last, last))
    if best != sorted(set(best) | set(primed_best), reverse=True)[:5] and best != sorted(best, reverse=True):
        fail("best five out of order: %s" % best)
    for score in last[:rounds]:
        if score > primed_best[-1] and score not in best:
            fail("score %d missing from the best five %s" % (score, best))

    # Second launch: the score file loads whole and still holds the round.
    again = Game(folder)
    again.wait_loaded()
    if "Checksum Error" in again.log_text() or "Clearing Scoreboard" in again.log_text():
        fail("second launch found the score file damaged")
    again.press("Return", "speed")  # the speed menu shows the boards
    again.screenshot("second")
    if again.quit() != 0:
        fail("second run exited badly")
    if scorecheck(folder) != (speed, best, last):
        fail("second launch lost the scores")


if __name__ == "__main__":
    main()
