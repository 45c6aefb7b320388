"""Starting the real score service (and PostgreSQL, nginx) for tests and
benchmarks, and talking to it as the game does."""
import glob
import os
import pwd
import random
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "server"))
from quillhop_scores import protocol  # noqa: E402

PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
KEYWORD = "Test phrase of ten words 4 the loopback score server here ok"
GAME = 11
# Generous: the machine may be busy compiling on both cores.
WAIT = 60 * max(1, int(os.environ.get("QH_BUSY", "1") or 1))


class Failed(AssertionError):
    pass


def wait_for(check, what, timeout=WAIT, pause=0.02):
    """Polls check() until it returns something true; fails naming the step."""
    end = time.monotonic() + timeout
    while True:
        got = check()
        if got:
            return got
        if time.monotonic() > end:
            raise Failed("waited %d s for %s" % (timeout, what))
        time.sleep(pause)


def free_port():
    """A free port of 127.0.0.1; from QH_PORT_RANGE (such as 18100-18199)
    when it is set, so that several people's tests on one machine keep to
    their own ports."""
    span = os.environ.get("QH_PORT_RANGE", "")
    if span:
        low, high = (int(p) for p in span.split("-"))
        for port in random.sample(range(low, high + 1), high - low + 1):
            with socket.socket() as s:
                try:
                    s.bind(("127.0.0.1", port))
                except OSError:
                    continue
                return port
        raise Failed("no free port in QH_PORT_RANGE=%s" % span)
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_config(path, **settings):
    with open(path, "w") as f:
        f.write("host=127.0.0.1\nkeyword=%s\n" % KEYWORD)
        for key, value in settings.items():
            f.write("%s=%s\n" % (key, value))
    return path


class Service:
    """tools/scoreserver.py on a free port; its log in a file."""

    def __init__(self, folder, db, args=(), wrap=(), command=None, **settings):
        self.folder = folder
        self.db = db
        cfg = write_config(os.path.join(folder, "server-%d.cfg" % id(self)), **settings)
        self.log_path = os.path.join(folder, "service-%d.log" % id(self))
        self.err = open(self.log_path, "wb")
        command = command or [PYTHON, os.path.join(ROOT, "tools", "scoreserver.py")]
        self.proc = subprocess.Popen(list(wrap) + command + ["--port", "0", "--config", cfg, "--db", db] + list(args),
                                     stdout=subprocess.PIPE, stderr=self.err)
        line = b""
        end = time.monotonic() + WAIT
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([self.proc.stdout], [], [], max(0.0, end - time.monotonic()))
            piece = os.read(self.proc.stdout.fileno(), 1) if ready else b""
            if not piece:
                self.stop()
                raise Failed("waited for the service's address line; got %r; log:\n%s" % (line, self.log()))
            line += piece
        self.port = int(line.rsplit(b":", 1)[1])
        # The address is printed before the worker starts: wait until it answers.
        wait_for(lambda: "Booting worker" in self.log(), "the service's worker to boot")

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("latin-1")

    def wait_log(self, pattern, what):
        return wait_for(lambda: re.search(pattern, self.log()), what)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(WAIT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.err.close()


def read_only_wrapper(folder):
    """A command prefix that runs a program with `folder` mounted read-only
    (a private mount namespace: as root, or as a user namespace's root), or
    None where neither is allowed."""
    script = 'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" "$1" && shift && exec "$@"'
    for unshare in (["unshare", "-m"], ["unshare", "-rm"]):
        cmd = unshare + ["sh", "-c", script, "sh", folder]
        probe = subprocess.run(cmd + ["sh", "-c", 'touch "$0/.probe"', folder], capture_output=True)
        if probe.returncode != 0 and b"Read-only file system" in probe.stderr:
            return cmd
    return None


def exchange(port, raw, timeout=WAIT):
    """Sends raw bytes, reads to the end: (status, headers dict, body)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(raw)
        data = b""
        while True:
            piece = s.recv(65536)
            if not piece:
                break
            data += piece
    return parse_reply(data)


def parse_reply(data):
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    if not lines[0].startswith("HTTP/"):
        return 0, {}, data
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        key, _, value = line.partition(":")
        headers[key.strip().lower()] = value.strip()
    if headers.get("transfer-encoding") == "chunked":
        out = b""
        while True:
            size, _, body = body.partition(b"\r\n")
            n = int(size, 16)
            if n == 0:
                break
            out, body = out + body[:n], body[n + 2:]
        body = out
    return status, headers, body


def game_raw(ident, name, scores, host="127.0.0.1", keyword=KEYWORD):
    """The request the game sends, byte for byte; scores: bests per speed."""
    record = protocol.record_text(ident, name, GAME, [(b, max(b, 1) if b else 0) for b in scores])
    target = protocol.request_target(record, keyword, GAME)
    return ("GET %s HTTP/1.1\r\nHost: %s\r\nUser-Agent: Quillhop/1 ZOLTFrame/v0.95\r\nConnection: close\r\n\r\n"
            % (target, host)).encode("latin-1")


def submit(port, ident, name, scores, **kw):
    return exchange(port, game_raw(ident, name, scores, **kw))


def tables(body):
    """The reply's online tables: {speed: [(name, score)]} without empty ranks."""
    text = body.decode("latin-1")
    if protocol.DATA_MARKER not in text:
        return None
    text = text.split(protocol.DATA_MARKER, 1)[1].split(protocol.END_MARKER, 1)[0]
    fields = text.split("{")
    out = {}
    for t in range(protocol.SPEEDS):
        block = fields[22 * t:22 * t + 22]
        if block[0] != "OnlineScores":
            return None
        out[t + 1] = [(block[2 + 4 * k], int(block[3 + 4 * k])) for k in range(5) if block[2 + 4 * k]]
    return out


def run_as_user():
    """The unprivileged account PostgreSQL runs under when we are root."""
    if os.geteuid() != 0:
        return None
    for name in ("postgres", "nobody"):
        try:
            return pwd.getpwnam(name)
        except KeyError:
            pass
    return None


class Postgres:
    """A PostgreSQL server of our own: initdb in a temporary folder, on a free
    port of 127.0.0.1, as an unprivileged user; trust authentication. The
    server's durability settings are PostgreSQL's defaults (a commit is
    flushed to disk before it is acknowledged), as in a deployment."""

    @staticmethod
    def missing():
        """Why PostgreSQL cannot be used here, or None."""
        try:
            import psycopg2  # noqa: F401
        except ImportError:
            return "python3-psycopg2 is not installed (scripts/deps.sh installs it)"
        if not glob.glob("/usr/lib/postgresql/*/bin/initdb"):
            return "PostgreSQL is not installed (scripts/deps.sh installs the postgresql package)"
        if os.geteuid() == 0 and run_as_user() is None:
            return "no unprivileged user to run PostgreSQL as"
        return None

    def __init__(self):
        self.bin = sorted(glob.glob("/usr/lib/postgresql/*/bin"))[-1]
        self.folder = tempfile.mkdtemp(prefix="qh-pg-")
        self.user = run_as_user()
        if self.user:
            os.chown(self.folder, self.user.pw_uid, self.user.pw_gid)
        self.data = os.path.join(self.folder, "data")
        self.port = free_port()
        self.as_user([os.path.join(self.bin, "initdb"), "-D", self.data, "-U", "postgres", "--auth=trust",
                      "-E", "UTF8", "--no-sync"], stdout=subprocess.DEVNULL)
        self.log_path = os.path.join(self.folder, "postgres.log")
        self.proc = self.as_user([os.path.join(self.bin, "postgres"), "-D", self.data, "-p", str(self.port),
                                  "-k", self.folder, "-c", "listen_addresses=127.0.0.1",
                                  "-c", "max_connections=200"], wait=False)
        self.dsn_base = "postgresql://postgres@127.0.0.1:%d/" % self.port
        import psycopg2
        wait_for(lambda: self.try_connect(psycopg2), "PostgreSQL to accept connections")
        self.count = 0

    def as_user(self, cmd, wait=True, **kw):
        def drop():
            if self.user:
                os.setgid(self.user.pw_gid)
                os.setgroups([])
                os.setuid(self.user.pw_uid)
        if wait:
            subprocess.run(cmd, check=True, preexec_fn=drop, cwd=self.folder, **kw)
            return None
        with open(os.path.join(self.folder, "postgres.log"), "wb") as log:
            return subprocess.Popen(cmd, preexec_fn=drop, cwd=self.folder, stdout=log, stderr=log)

    def try_connect(self, psycopg2):
        if self.proc.poll() is not None:
            raise Failed("PostgreSQL exited: %s" % open(self.log_path, errors="replace").read()[-2000:])
        try:
            psycopg2.connect(self.dsn_base + "postgres").close()
            return True
        except psycopg2.OperationalError:
            return False

    def new_database(self):
        """A fresh, empty database: its connection URI."""
        import psycopg2
        self.count += 1
        name = "scores%d" % self.count
        c = psycopg2.connect(self.dsn_base + "postgres")
        c.autocommit = True
        c.cursor().execute("CREATE DATABASE " + name)
        c.close()
        return self.dsn_base + name

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)  # fast shutdown
            try:
                self.proc.wait(WAIT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class PostgresDatabase:
    """Mixin of a TestCase class: one PostgreSQL server for the class (the
    class is skipped, saying why, where PostgreSQL is missing), a fresh
    database for each case."""
    server = None

    @classmethod
    def setUpClass(cls):
        why = Postgres.missing()
        if why:
            raise unittest.SkipTest(why)
        cls.server = Postgres()

    @classmethod
    def tearDownClass(cls):
        if cls.server:
            cls.server.stop()

    def new_database(self):
        return self.server.new_database()


def query(db, sql, args=()):
    """Reads the service's database directly (SQLite file or PostgreSQL URI)."""
    if db.startswith("postgresql://"):
        import psycopg2
        c = psycopg2.connect(db)
        try:
            cur = c.cursor()
            cur.execute(sql.replace("?", "%s"), args)
            return cur.fetchall()
        finally:
            c.close()
    import sqlite3
    c = sqlite3.connect(db)
    try:
        return c.execute(sql, args).fetchall()
    finally:
        c.close()


def best_rows(db):
    """{(player, speed): score} as stored."""
    return {(p, s): v for p, s, v in query(db, "SELECT player, speed, score FROM best")}


# -- verified rounds -----------------------------------------------------------
# The game's verifier, built beside the service (cmake --build build --target
# quillhop-replay); QH_VERIFIER names another.
VERIFIER = os.environ.get("QH_VERIFIER") or os.path.join(ROOT, "build", "tools", "quillhop-replay")


class Round:
    """A round played by the verifier's bot: its file's bytes and what the
    verifier says of it."""

    def __init__(self, folder, speed, seed, ticks=600):
        self.bot_seed = seed
        self.path = os.path.join(folder, "round-%d-%d-%d.qhr" % (speed, seed, ticks))
        if not os.path.exists(self.path):
            r = subprocess.run([VERIFIER, "make", "--speed", str(speed), "--seed", str(seed), "--ticks", str(ticks),
                                self.path], capture_output=True, text=True, timeout=WAIT)
            if r.returncode != 0:
                raise Failed("quillhop-replay make failed: %s" % r.stderr)
        with open(self.path, "rb") as f:
            self.data = f.read()
        r = subprocess.run([VERIFIER, "verify", self.path], capture_output=True, text=True, timeout=WAIT)
        m = re.match(r"score (\d+) ticks (\d+)\nspeed (\d+) seed (\S+) version (\S+)\n\Z", r.stdout)
        if r.returncode != 0 or not m:
            raise Failed("quillhop-replay verify of its own round: %d %r %r" % (r.returncode, r.stdout, r.stderr))
        self.score, self.ticks = int(m.group(1)), int(m.group(2))
        self.speed, self.seed = int(m.group(3)), m.group(4)

    def scores(self, others=(0, 0, 0)):
        """A record's bests with this round's score on its speed."""
        out = list(others)
        out[self.speed - 1] = self.score
        return out


def scoring_round(folder, speed, ticks=3600):
    """The first bot round of the speed that scores."""
    for seed in range(1, 41):
        r = Round(folder, speed, seed, ticks)
        if r.score > 0:
            return r
    raise Failed("40 bot rounds of speed %d scored nothing" % speed)


def upload_raw(ident, name, scores, data, keyword=KEYWORD, length=None):
    """The game's upload of a round with its record."""
    record = protocol.record_text(ident, name, GAME, [(b, max(b, 1) if b else 0) for b in scores])
    target = protocol.request_target(record, keyword, GAME).replace("/Scores.php", "/Replay.php")
    head = ("POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Quillhop/1 ZOLTFrame/v0.95\r\n"
            "Content-Type: application/octet-stream\r\n" % target)
    if length != "none":
        head += "Content-Length: %d\r\n" % (len(data) if length is None else length)
    return (head + "Connection: close\r\n\r\n").encode("latin-1") + data


def upload(port, ident, name, scores, data, **kw):
    return exchange(port, upload_raw(ident, name, scores, data, **kw))


def download(port, speed, rank):
    return exchange(port, ("GET /Replay.php?Game=%04d&Speed=%d&Rank=%d HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Connection: close\r\n\r\n" % (GAME, speed, rank)).encode("latin-1"))
