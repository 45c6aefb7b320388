#!/usr/bin/env python3
"""The Windows zip as a player uses it, under wine: unpacked into a folder
of its own, quillhop.exe opens its window (title "Quillhop"), reaches the
title screen with sound, plays a round started and ended by key presses,
writes a screenshot on F10, saves its scores and settings in
%APPDATA%\\Quillhop, and quits with status 0 on F4. The sound goes through
ALSA into a WAV file (a capture device of the test's own), which must hold
sound at the levels the game's mixer gives.

usage: e2e_windows.py <zip> <wine-run.sh>
Uses $DISPLAY when set, else starts its own Xvfb.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

ZIP, WINE_RUN = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from qhdrive import DriveError, Game, hold, start_display, xdo  # noqa: E402


def fail(msg):
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


def capture_levels(path):
    """Peak and RMS (dBFS) of the captured 16-bit WAV, over all samples."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"data")
    if data[:4] != b"RIFF" or at < 0:
        raise DriveError("%s is no WAV file" % path)
    pcm = data[at + 8:]
    n = len(pcm) // 2
    if n == 0:
        return -999.0, -999.0, 0
    samples = struct.unpack("<%dh" % n, pcm[:n * 2])
    peak = max(abs(s) for s in samples) / 32768.0
    loud = [s for s in samples if s != 0]
    rms = math.sqrt(sum(s * s for s in loud) / len(loud)) / 32768.0 if loud else 0
    db = lambda v: 20 * math.log10(v) if v > 0 else -999.0
    return db(peak), db(rms), len(loud)


def unix_path(win_path):
    return subprocess.run([WINE_RUN, "winepath", "-u", win_path], capture_output=True, text=True).stdout.strip()


def main():
    xvfb = start_display()
    work = tempfile.mkdtemp(prefix="qh_win_")
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(work)
    folder = os.path.join(work, os.path.splitext(os.path.basename(ZIP))[0])
    if not os.path.isfile(os.path.join(folder, "quillhop.exe")) or not os.path.isdir(os.path.join(folder, "Data")):
        fail("the zip holds no quillhop.exe beside Data/")
    # ALSA's default device writes into a file: the game's sound, captured.
    home = os.path.join(work, "home")
    os.makedirs(home)
    cap = os.path.join(work, "cap.wav")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.capfile { type file; slave.pcm "null"; file "%s"; format "wav" }\n' % cap)
        f.write('pcm.!default { type plug; slave { pcm "capfile"; format S16_LE } }\n')
    env = {"HOME": home}
    # The prefix is made before the game starts (so its start-up is not
    # timed); the player's folder of an earlier run in it goes.
    appdata = subprocess.run([WINE_RUN, "cmd", "/c", "echo", "%APPDATA%"], capture_output=True, text=True,
                             timeout=300).stdout.strip()
    saves = unix_path(appdata + "\\Quillhop")
    if not appdata or not saves:
        fail("no %APPDATA% in the wine prefix")
    shutil.rmtree(saves, ignore_errors=True)
    game = Game(folder, env=env, command=[WINE_RUN, os.path.join(folder, "quillhop.exe")])
    try:
        if not xdo("search", "--name", "^Quillhop$"):
            fail("no window titled Quillhop")
        game.wait_loaded()
        game.wait_log(r"Sound output: ", what="the mixer's output to start")
        print("ok   window and title screen; " + game.wait_log(r"Sound output: .*$").group(0), flush=True)
        game.hold_f10()
        shot = unix_path(game.release_f10())
        if not shot.startswith(saves) or os.path.getsize(shot) < 1000:
            fail("the screenshot %s is not in the player's folder or too small" % shot)
        print("ok   F10 wrote %s (%d bytes)" % (os.path.basename(shot), os.path.getsize(shot)), flush=True)

        game.press("Return", "speed")
        at = game.mark()
        game.press("Return", "round")
        # Walk into the left gate, hopping, until the round is over.
        xdo("keydown", "Left")
        xdo("keydown", "space")
        game.wait_screen("over", at, timeout=120, step="walking into the left gate")
        xdo("keyup", "space")
        xdo("keyup", "Left")
        game.wait_screen("speed", at, step="the end of the round")
        print("ok   a round played by key presses", flush=True)
        code = game.quit()
    except DriveError as e:
        fail(str(e))
    finally:
        if game.proc.poll() is None:
            game.proc.kill()
        if xvfb:
            xvfb.terminate()
    if code != 0:
        fail("exit status %d after F4" % code)
    print("ok   F4 quit with status 0", flush=True)
    names = sorted(os.listdir(saves)) if os.path.isdir(saves) else []
    if "Settings.sav" not in names or not any(n.lower().startswith("score") or n.endswith(".sav") and n != "Settings.sav" for n in names):
        fail("%%APPDATA%%\\Quillhop holds %s" % names)
    print("ok   saves in %%APPDATA%%\\Quillhop: %s" % ", ".join(names), flush=True)
    peak, rms, loud = capture_levels(cap)
    print("     captured sound: %d non-zero samples, peak %.2f dBFS, RMS %.2f dBFS" % (loud, peak, rms), flush=True)
    if loud < 44100 or peak < -40 or peak > -0.01:
        fail("the captured sound is silent or clipped")
    print("ok   sound captured", flush=True)


main()
