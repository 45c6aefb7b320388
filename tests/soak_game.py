#!/usr/bin/env python3
"""Soak: the real game (built with AddressSanitizer) runs for a few minutes
of ticks under X, idling on the title screen and playing rounds, while its
resident memory is sampled. Passes when the game quits cleanly, the
sanitizers reported nothing and memory stayed flat after warming up.

usage: soak_game.py <quillhop binary> [seconds]
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import qhdrive  # noqa: E402
from qhdrive import hold, xdo  # noqa: E402

# Growth allowed between the warmed-up sample and the last one. The
# sanitizer's quarantine is capped below so freed memory cannot pose as
# growth.
ALLOWED_GROWTH_KB = 24 * 1024


def fail(msg):
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


def play_round(game):
    """Starts a round from the speed menu and plays until the game is back
    on the speed menu, waiting for each screen the game announces."""
    at = game.mark()
    game.press("Return", "round")
    for key, secs in [("space", 0.2), ("Right", 0.6), ("space", 0.2), ("Left", 0.6)]:
        hold(key, secs, settle=0)
    xdo("keydown", "Left")
    xdo("keydown", "space")
    try:
        game.wait_screen("over", at, timeout=120, step="walking into the left gate")
    finally:
        xdo("keyup", "space")
        xdo("keyup", "Left")
    game.wait_screen("speed", at, step="the end-of-play caption")


def main():
    binary = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 150.0
    xvfb = None
    folder = qhdrive.scratch_copy(binary, "quillhop_soak_")
    errfile = os.path.join(folder, "stderr.log")
    env = {
        "ALSOFT_DRIVERS": "null",
        # The GL driver and the X libraries keep memory until exit by
        # design; leaks are judged by the resident memory over time.
        "ASAN_OPTIONS": "detect_leaks=0:quarantine_size_mb=16:halt_on_error=1",
        "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
    }
    samples = []
    try:
        xvfb = qhdrive.start_display()
        game = qhdrive.Game(folder, env=env, stderr_path=errfile)
        game.wait_loaded()
        game.press("Return", "speed")  # start disc -> speed menu
        start = time.time()
        warm = None
        cycle = 0
        while time.time() - start < seconds:
            cycle += 1
            time.sleep(4.0)  # the menu idles a while: part of the load, not a wait for a step
            play_round(game)
            rss = game.rss_kb()
            if rss == 0:
                fail("the game died during cycle %d; stderr in %s" % (cycle, errfile))
            samples.append(rss)
            if warm is None and time.time() - start > 30:
                warm = rss
            print("cycle %2d  t=%5.1f s  rss=%7.1f MiB" % (cycle, time.time() - start, rss / 1024.0), flush=True)
        code = game.quit(timeout=60)
    except qhdrive.DriveError as e:
        fail(str(e))
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()

    with open(errfile, errors="replace") as f:
        err = f.read()
    for marker in ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"):
        if marker in err:
            fail("sanitizer report in %s:\n%s" % (errfile, err[-4000:]))
    if code != 0:
        fail("game exited with %d" % code)
    if warm is None or len(samples) < 3:
        fail("too few samples: %s" % samples)
    growth = samples[-1] - warm
    print("resident memory: warmed up %.1f MiB, last %.1f MiB, peak %.1f MiB, growth %.1f MiB"
          % (warm / 1024.0, samples[-1] / 1024.0, max(samples) / 1024.0, growth / 1024.0))
    if growth > ALLOWED_GROWTH_KB:
        fail("resident memory grew by %.1f MiB" % (growth / 1024.0))
    shutil.rmtree(folder, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
