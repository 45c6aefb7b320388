#!/usr/bin/env python3
"""Rounds played with real key presses in the desktop build give, through
the verifier, the score and tick count the game logged for them.

Each round is started from the speed menu, played with held keys (walking,
hopping, a pause and resume in the first) and ended at the left gate; the
game logs "Round over: speed S, score N, ticks T" and keeps the round as
Replays/Last_S.qhr. `quillhop-replay verify` must print "score N ticks T".
Then `quillhop-replay play` shows the first round in a window to its end.
Every step waits for what the game logs, never for a fixed time.

usage: e2e_replay_desktop.py <quillhop binary> <quillhop-replay binary>
"""
import os
import re
import shutil
import subprocess
import sys

BINARY, VERIFIER = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import qhdrive  # noqa: E402
from qhdrive import hold, start_display, xdo  # noqa: E402


def fail(msg):
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


def verify(path):
    r = subprocess.run([VERIFIER, "verify", path], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        fail("verifier refused %s (exit %d): %s" % (path, r.returncode, r.stderr.strip()))
    m = re.match(r"score (\d+) ticks (\d+)\nspeed (\d) seed \S+ version \d+\n$", r.stdout)
    if not m:
        fail("verifier printed %r" % r.stdout)
    return int(m.group(1)), int(m.group(2)), int(m.group(3))


def play_round(game, folder, number, pause):
    at = game.mark()
    if game.press("Return", ["round", "over"]) == "round" and pause:
        if game.press("Escape", ["pause", "over"]) == "pause":
            game.press("Return", ["round", "over"])  # resume
    for key, secs in [("Right", 0.4), ("space", 0.2), ("Left", 0.3), ("space", 0.3), ("Right", 0.2)]:
        hold(key, secs, settle=0)
    xdo("keydown", "Left")
    xdo("keydown", "space")
    over = game.wait_log(r"Round over: speed (\d), score (\d+), ticks (\d+)$", timeout=180, after=at,
                         what="the end of round %d" % number)
    xdo("keyup", "space")
    xdo("keyup", "Left")
    speed, score, ticks = (int(g) for g in over.groups())
    name = "Replays/Last_%d.qhr" % speed
    game.wait_log(r"Replay: \[%s\] kept" % re.escape(name), after=at, what="round %d's replay to be kept" % number)
    game.wait_screen("speed", at, step="the end of round %d" % number)
    kept = os.path.join(folder, "round_%d.qhr" % number)
    shutil.copy(os.path.join(folder, name), kept)
    got = verify(kept)
    print("round %d: game speed %d score %d ticks %d; verifier score %d ticks %d speed %d"
          % (number, speed, score, ticks, got[0], got[1], got[2]), flush=True)
    if got != (score, ticks, speed):
        fail("round %d: the verifier gives score %d ticks %d speed %d, the game logged score %d ticks %d speed %d"
             % (number, got[0], got[1], got[2], score, ticks, speed))


def watch(folder):
    """`quillhop-replay play` shows the first round in a window and ends
    with it, having played it to the same score and tick."""
    kept = os.path.join(folder, "round_1.qhr")
    score, ticks, _ = verify(kept)
    env = dict(os.environ, QUILLHOP_HOME=os.path.join(folder, "viewer"))
    r = subprocess.run([VERIFIER, "play", kept], capture_output=True, text=True, timeout=qhdrive.STEP_TIMEOUT * 5,
                       env=env)
    if r.returncode != 0:
        fail("play exited %d: %s" % (r.returncode, (r.stdout + r.stderr)[-2000:]))
    for line in ("Screen: replay", "Replay: [%s] over: score %d, ticks %d" % (kept, score, ticks)):
        if line not in r.stdout:
            fail("play never logged %r:\n%s" % (line, r.stdout[-2000:]))
    print("play: the window showed round 1 to score %d at tick %d" % (score, ticks), flush=True)


def main():
    xvfb = None
    folder = qhdrive.scratch_copy(BINARY, prefix="quillhop_replay_e2e_")
    try:
        xvfb = start_display()
        game = qhdrive.Game(folder)
        game.wait_loaded()
        game.press("Return", "speed")  # Normal is selected
        for number in (1, 2):
            play_round(game, folder, number, pause=number == 1)
        if game.quit() != 0:
            fail("the game exited badly")
        watch(folder)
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


if __name__ == "__main__":
    main()
