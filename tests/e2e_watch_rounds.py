#!/usr/bin/env python3
"""Watching the best round in the real game, with real key presses and
clicks under X.

The game folder holds a best round of speed 2 made by the verifier's bot
(quillhop-replay make). From the speed menu the watch screen opens with the
watch key (C) and with a click on the panel's watch button; the player's
best round is chosen with Return and with a click, plays back (screen
"replay"), and Escape comes back to the watch screen; Escape and the back
arrow return to the speed menu. A round whose file is damaged is refused
with a note and the screen stays. Then, with an online name and a score
server on loopback (tests/round_server.py) whose first place has that
round, the first online row is fetched, kept as Replays/Online_2_1.qhr and
played back.

usage: e2e_watch_rounds.py <quillhop binary> <quillhop-replay binary> <online_prime binary>
Uses $DISPLAY when set, else starts its own Xvfb.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import qhdrive  # noqa: E402
from qhdrive import Game, xdo  # noqa: E402

BINARY, TOOL, PRIME = sys.argv[1], sys.argv[2], sys.argv[3]

# Where things are in the 800 x 600 window (virtual units = pixels there).
WATCH_BUTTON = (702, 510)   # under the scoreboard panel
OWN_BEST_ROW = (400, 150)   # first row of the watch screen
BACK_ARROW = (32, 32)


def fail(msg):
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


def click(game, xy, screens, step):
    at = game.mark()
    xdo("mousemove", "--window", game.win, str(xy[0]), str(xy[1]))
    xdo("click", "1")
    return game.wait_screen(screens, at, step=step)


def watch_and_leave(game, how):
    """The round is playing: it shows, then Escape comes back to the list."""
    game.wait_log(r"Replay: \[Replays/Best_2\.qhr\] playing speed 2", what="playback of the best round (%s)" % how)
    game.press("Escape", "watch")


def shipped_keyword():
    with open(os.path.join(os.path.dirname(os.path.abspath(BINARY)), "Data", "11", "server.cfg")) as f:
        for line in f:
            if line.startswith("keyword="):
                return line.strip()[8:]
    fail("no keyword in the shipped server.cfg")


def watch_online(folder, round_file):
    """The first online place's round, fetched from the server and watched."""
    kept = tempfile.mkdtemp(prefix="qh_rounds_")
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "round_server.py"), kept, "--download", round_file],
                              stdout=subprocess.PIPE, text=True)
    try:
        port = int(server.stdout.readline().split()[1])
        with open(os.path.join(folder, "Data", "11", "server.cfg"), "w") as f:
            f.write("host=127.0.0.1\nport=%d\nkeyword=%s\n" % (port, shipped_keyword()))
        out = subprocess.run([PRIME, folder, "ALICE"], capture_output=True, text=True, timeout=60).stdout
        if "name=ALICE" not in out:
            fail("could not give the player an online name: " + out)
        game = Game(folder)
        game.wait_log(r"Scores: \[online\] tables received", what="the start-up exchange's tables")
        game.wait_loaded()
        game.press("Return", "speed")
        game.press("c", "watch")
        at = game.mark()
        qhdrive.hold("Down", settle=0)
        game.wait_log(r"Choice: watch 21$", after=at, what="the first online row chosen")
        game.press("Return", "replay")
        game.wait_log(r"Replay: \[download\] saved Replays/Online_2_1\.qhr", after=at, what="the fetched round kept")
        with open(round_file, "rb") as a, open(os.path.join(folder, "Replays", "Online_2_1.qhr"), "rb") as b:
            if a.read() != b.read():
                fail("the kept online round is not the server's bytes")
        game.press("Escape", "watch")
        game.press("Escape", "speed")
        game.press("Escape", "title")
        game.wait_back_ready()
        qhdrive.hold("Escape", settle=0)
        if game.wait_exit(step="quitting after the online round") != 0:
            fail("the game exited with an error after the online round")
        got = sorted(os.listdir(kept))
        gets = [n for n in got if open(os.path.join(kept, n), "rb").read().startswith(b"GET /Replay.php?Game=0011&Speed=2&Rank=1 ")]
        if len(gets) != 1:
            fail("the server did not get one request for the round: %s" % got)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(kept, ignore_errors=True)


def main():
    xvfb = qhdrive.start_display()
    folder = qhdrive.scratch_copy(BINARY, prefix="quillhop_watch_")
    try:
        os.makedirs(os.path.join(folder, "Replays"))
        made = subprocess.run([TOOL, "make", "--speed", "2", "--seed", "7", "--ticks", "600",
                               os.path.join(folder, "Replays", "Best_2.qhr")], capture_output=True, text=True,
                              timeout=120)
        if made.returncode != 0:
            fail("the bot's round could not be made: %s" % made.stderr.strip())
        shutil.copy(os.path.join(folder, "Replays", "Best_2.qhr"), os.path.join(folder, "Replays", "Best_2.qhr") + ".made")
        game = Game(folder)
        game.wait_loaded()
        game.press("Return", "speed")

        # Keys: C opens the list, Return watches, Escape leaves twice.
        game.press("c", "watch")
        game.press("Return", "replay")
        watch_and_leave(game, "Return")
        game.press("Escape", "speed")

        # Clicks: the panel's button, the row, the back arrow.
        click(game, WATCH_BUTTON, "watch", "clicking the watch button")
        click(game, OWN_BEST_ROW, "replay", "clicking the best round")
        watch_and_leave(game, "a click")
        click(game, BACK_ARROW, "speed", "clicking the back arrow")

        # A damaged round: a note, and the list stays.
        with open(os.path.join(folder, "Replays", "Best_2.qhr"), "r+b") as f:
            f.seek(50)
            f.write(b"\xff\x00\xff\x00")
        game.press("c", "watch")
        at = game.mark()
        qhdrive.hold("Return", settle=0)
        game.wait_log(r"Replay: \[Replays/Best_2\.qhr\] .+", after=at, what="the refusal of a damaged round")
        if game.screen() != "watch":
            fail("a damaged round left the watch screen for %r" % game.screen())

        game.press("Escape", "speed")
        game.press("Escape", "title")
        game.wait_back_ready()
        qhdrive.hold("Escape", settle=0)
        code = game.wait_exit(step="quitting from the title")
        if code != 0:
            fail("the game exited with %d" % code)

        shutil.copy(os.path.join(folder, "Replays", "Best_2.qhr") + ".made", os.path.join(folder, "Replays", "Best_2.qhr"))
        watch_online(folder, os.path.join(folder, "Replays", "Best_2.qhr"))
    except qhdrive.DriveError as e:
        fail("%s (folder %s)" % (e, folder))
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        if os.environ.get("KEEP_E2E") is None:
            shutil.rmtree(folder, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
