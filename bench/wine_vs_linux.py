#!/usr/bin/env python3
"""Frames a second of the Windows build under wine against the Linux build,
side by side on the same X display at 800 x 600: each program shows its
title screen for the given seconds (QH_FPS_LOG=1 logs the frames shown each
second), then quits on F4. Prints the median of each, their ratio and the
load average.

usage: wine_vs_linux.py <linux quillhop> <windows zip> <wine-run.sh> [seconds]
(bench/wine_vs_linux.sh builds both and starts Xvfb.)"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from qhdrive import Game, scratch_copy  # noqa: E402

LINUX, ZIP, WINE_RUN = (os.path.abspath(a) for a in sys.argv[1:4])
SECONDS = float(sys.argv[4]) if len(sys.argv) > 4 else 10


def load():
    return "load average %s" % " ".join(open("/proc/loadavg").read().split()[:3])


def measure(name, folder, command):
    home = tempfile.mkdtemp(prefix="qh_fps_home_")
    game = Game(folder, env={"QH_FPS_LOG": "1", "QUILLHOP_HOME": home}, command=command)
    try:
        game.wait_loaded()
        at = game.mark()
        time.sleep(SECONDS)   # the measurement itself: frames counted over this time
        rates = [float(r) for r in re.findall(r"Frame rate: ([\d.]+)", game.log_text()[at:])]
    finally:
        game.quit()
    if not rates:
        sys.exit("%s logged no frame rate" % name)
    fps = statistics.median(rates)
    print("%-22s %6.1f frames a second (median of %d seconds; %s)" % (name, fps, len(rates), load()), flush=True)
    return fps


def main():
    linux = measure("Linux build", scratch_copy(LINUX, "qh_fps_linux_"), None)
    work = tempfile.mkdtemp(prefix="qh_fps_win_")
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(work)
    folder = os.path.join(work, os.path.splitext(os.path.basename(ZIP))[0])
    subprocess.run([WINE_RUN, "cmd", "/c", "exit"], capture_output=True, timeout=300)
    wine = measure("Windows build (wine)", folder, [WINE_RUN, os.path.join(folder, "quillhop.exe")])
    print("wine / Linux: %.2f (goal >= 0.9; %s)" % (wine / linux, load()))


main()
