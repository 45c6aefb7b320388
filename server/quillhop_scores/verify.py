"""Playing an uploaded round again with the game's own verifier.

The verifier (quillhop-replay, built from the game's sources over the
headless backend) runs as a child process under prlimit: a CPU-time limit,
an address-space limit and a wall-clock deadline, at a lower priority than
the service, so no file can make it hang the service or starve the requests
that only read. A fixed number of verifications run at once in each worker
process and a bounded number wait; beyond that an upload is turned away at
once (VerifyQueue.Full), so a flood of uploads cannot take every request
thread or grow a queue without end.
"""
import collections
import os
import re
import subprocess
import tempfile
import threading
import time

PRLIMIT = "/usr/bin/prlimit"
NICE = "/usr/bin/nice"
SCORE_LINE = re.compile(r"score ([0-9]{1,9}) ticks ([0-9]{1,10})\Z")
ROUND_LINE = re.compile(r"speed ([0-9]{1,2}) seed ([\x21-\x7e]{1,64}) version ([\x21-\x7e]{1,32})\Z")
# The most of the verifier's output read; its answer is two short lines.
MAX_OUTPUT = 4096


class Unverified(Exception):
    """The round was not verified: the reason, for the log and the reply."""


class Unavailable(Exception):
    """The service cannot verify at all (no verifier): not the client's fault."""


class Round:
    def __init__(self, score, ticks, speed, seed, version):
        self.score, self.ticks, self.speed, self.seed, self.version = score, ticks, speed, seed, version

    def __repr__(self):
        return "Round(score %d ticks %d speed %d seed %s version %s)" % (
            self.score, self.ticks, self.speed, self.seed, self.version)


def default_verifier():
    """The verifier built beside the service in this work tree."""
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.normpath(os.path.join(here, "..", "..", "build", "tools", "quillhop-replay"))


class Verifier:
    def __init__(self, path, cpu_seconds=5, memory_mb=512, wall_seconds=15, nice=10, folder=None):
        self.path = path
        self.cpu_seconds = cpu_seconds
        self.memory = memory_mb * 1024 * 1024
        self.wall_seconds = wall_seconds
        self.nice = nice
        self.folder = folder

    def command(self, file):
        argv = [PRLIMIT, "--cpu=%d:%d" % (self.cpu_seconds, self.cpu_seconds + 1), "--as=%d" % self.memory, "--"]
        if self.nice:
            argv += [NICE, "-n", str(self.nice)]
        return argv + [self.path, "verify", file]

    def verify(self, data):
        """The round the replay's bytes hold, played again: a Round, or
        Unverified naming why not."""
        with tempfile.NamedTemporaryFile(prefix="upload-", suffix=".qhr", dir=self.folder) as f:
            f.write(data)
            f.flush()
            return self.run(f.name)

    def run(self, file):
        if not os.access(self.path, os.X_OK):
            raise Unavailable("no verifier at %s" % self.path)
        try:
            proc = subprocess.Popen(self.command(file), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, close_fds=True)
        except OSError as e:
            raise Unavailable("cannot start the verifier: %s" % e.strerror)
        try:
            out, err = proc.communicate(timeout=self.wall_seconds)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            raise Unverified("verification took over %g s" % self.wall_seconds)
        out = out[:MAX_OUTPUT].decode("latin-1")
        err = err[:MAX_OUTPUT].decode("latin-1")
        if proc.returncode == 0:
            lines = out.split("\n")
            if lines[-1] == "":
                lines.pop()
            first = SCORE_LINE.match(lines[0]) if len(lines) == 2 else None
            second = ROUND_LINE.match(lines[1]) if first else None
            if not second:
                raise Unverified("the verifier's answer is not understood")
            return Round(int(first.group(1)), int(first.group(2)), int(second.group(1)), second.group(2),
                         second.group(3))
        if proc.returncode == 2:
            # "Replay: [FILE] <reason>": the reason, without our file name.
            line = (err.strip().splitlines() or [""])[0]
            reason = line.split("] ", 1)[1] if "] " in line else line
            raise Unverified("not verified: %s" % (printable(reason) or "no reason given"))
        if proc.returncode < 0:
            raise Unverified("the verifier was stopped by signal %d (CPU or memory limit)" % -proc.returncode)
        raise Unverified("the verifier failed with exit code %d" % proc.returncode)


def printable(text, limit=120):
    return "".join(ch if " " <= ch <= "~" else "?" for ch in text.strip())[:limit]


class VerifyQueue:
    """At most `running` verifications at once, at most `waiting` more
    waiting for their turn; the next one raises Full without waiting."""

    class Full(Exception):
        pass

    def __init__(self, running, waiting):
        self.limit = max(1, running)
        self.max_waiting = max(0, waiting)
        self.cond = threading.Condition()
        self.running = 0
        self.waiting = 0

    def run(self, work):
        with self.cond:
            if self.running >= self.limit:
                if self.waiting >= self.max_waiting:
                    raise VerifyQueue.Full()
                self.waiting += 1
                try:
                    while self.running >= self.limit:
                        self.cond.wait()
                finally:
                    self.waiting -= 1
            self.running += 1
        try:
            return work()
        finally:
            with self.cond:
                self.running -= 1
                self.cond.notify()


class AddressRefusals:
    """Each address's refused uploads in the current minute (in this
    process), so the service can stop verifying for an address that sends
    nothing but bad rounds."""

    def __init__(self, per_minute, clock=time.monotonic):
        self.per_minute = per_minute
        self.clock = clock
        self.lock = threading.Lock()
        self.window = None
        self.counts = collections.Counter()

    def roll(self):
        now = self.clock()
        if self.window is None or now - self.window >= 60 or len(self.counts) > 100_000:
            self.window = now
            self.counts.clear()

    def add(self, addr):
        with self.lock:
            self.roll()
            self.counts[addr] += 1

    def blocked(self, addr):
        """Whether the address has used up its refused uploads for this minute."""
        if self.per_minute <= 0:
            return False
        with self.lock:
            self.roll()
            return self.counts[addr] >= self.per_minute
