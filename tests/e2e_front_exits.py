#!/usr/bin/env python3
"""Whatever the player changed on the options, name entry or redefine
screen is kept on every way out of the game: for each of the close button,
F4, SIGTERM, SIGINT and SIGHUP, the real game is left with one of those
screens open right after a change, exits with status 0, and its settings
file holds the change.

usage: e2e_front_exits.py <quillhop binary>
Runs the binary from a temporary copy of its folder per case. Uses $DISPLAY
when set, else starts its own Xvfb.
"""
import os
import shutil
import signal
import struct
import sys

BINARY = sys.argv[1]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import qhdrive  # noqa: E402
from qhdrive import DriveError, close_window, hold, start_display  # noqa: E402

# The name alphabet: code 0 space, 1 "-", then digits, capitals, small letters.
ALPHABET = " -0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def settings(folder):
    """The settings file's 1,124 integers: 100 settings, then 64 binding
    rows for each of the 16 controls."""
    with open(os.path.join(folder, "Settings.sav"), "rb") as f:
        data = f.read()
    if len(data) != 1124 * 4:
        raise DriveError("Settings.sav has %d bytes" % len(data))
    return struct.unpack("<1124i", data)


def name_of(values):
    cells = []
    for i in range(12):
        v = values[50 + i // 2]
        cells.append(ALPHABET[(v if i % 2 == 0 else v >> 8) & 63])
    return "".join(cells).rstrip()


def step(game, key, pattern, what):
    at = game.mark()
    hold(key, 0.1, settle=0)
    game.wait_log(pattern, after=at, what=what)


def open_options(game):
    step(game, "Right", r"Choice: title 1\b", "highlighting options")
    step(game, "Return", r"Screen: options", "opening options")


def to_entry(game, n, screen):
    for k in range(1, n + 1):
        step(game, "Down", r"Choice: options %d\b" % k, "options entry %d" % k)
    step(game, "Return", r"Screen: %s" % screen, "opening " + screen)


# Each change leaves its screen open; check(values) says whether the file
# holds it.
def change_sfx(game):
    open_options(game)
    step(game, "Down", r"Choice: options 1\b", "selecting SFX")
    step(game, "Left", r"Input: key 3 up", "SFX one step down")
    return lambda v: v[0] == 6, "SFX 6"


def change_name(game):
    open_options(game)
    to_entry(game, 3, "name")
    at = game.mark()
    qhdrive.xdo("type", "--delay", "120", "Dave-7")
    game.wait_log(r"Choice: name 6\b", after=at, what="typing Dave-7")
    return lambda v: name_of(v) == "Dave-7", "name Dave-7"


def change_binding(game):
    open_options(game)
    to_entry(game, 7, "redefine")
    for target in (14, 0, 3):
        step(game, "Down", r"Choice: redefine %d\b" % target, "redefine cursor to %d" % target)
    step(game, "Delete", r"Bindings: control 3 cleared", "clearing Left")
    return lambda v: not any(v[100 + 3 * 64:100 + 4 * 64]), "Left unbound"


def close_button(game):
    close_window(game.win)


def f4(game):
    game.focus()
    hold("F4", settle=0)


def send(sig):
    return lambda game: game.proc.send_signal(sig)


CASES = [
    ("close button", close_button, change_sfx),
    ("F4", f4, change_name),
    ("SIGTERM", send(signal.SIGTERM), change_binding),
    ("SIGINT", send(signal.SIGINT), change_sfx),
    ("SIGHUP", send(signal.SIGHUP), change_name),
    ("close button", close_button, change_binding),
]


def main():
    xvfb = start_display()
    failures = []
    try:
        for way, leave, change in CASES:
            folder = qhdrive.scratch_copy(BINARY, "qh_exit_")
            game = qhdrive.Game(folder)
            try:
                game.wait_loaded()
                check, what = change(game)
                screen = game.screen()
                leave(game)
                code = game.wait_exit(step=way)
                values = settings(folder)
                if code != 0:
                    failures.append("%s on %s: exit status %d" % (way, screen, code))
                elif not check(values):
                    failures.append("%s on %s: the settings file lost the change (%s)" % (way, screen, what))
                else:
                    print("ok   %-13s on %-9s keeps %s" % (way, screen, what), flush=True)
            except DriveError as e:
                failures.append("%s: %s" % (way, e))
            finally:
                if game.proc.poll() is None:
                    game.proc.kill()
                    game.proc.wait()
            if not failures:
                shutil.rmtree(folder, ignore_errors=True)
    finally:
        if xvfb:
            xvfb.terminate()
    for f in failures:
        print("FAIL: " + f, flush=True)
    if failures:
        sys.exit(1)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
