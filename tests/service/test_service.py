"""The score service, started for real (tools/scoreserver.py: gunicorn with
the service's worker), against SQLite and against a PostgreSQL server of the
test's own."""
import json
import os
import resource
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import tempfile
import threading
import time
import unittest

from harness import (GAME, KEYWORD, PYTHON, ROOT, WAIT, Failed, Postgres, Service, best_rows, exchange, game_raw,
                     query, read_only_wrapper, submit, tables, wait_for)
from quillhop_scores import protocol

ADMIN = os.path.join(ROOT, "tools", "scoreadmin.py")
# Rate limits out of the way unless a test is about them; the exchange's own
# tables (test_replays.py has the verified ones).
OPEN = {"requests_per_minute": 0, "writes_per_hour": 100000, "online_tables": "plain"}
# Idle connections one client holds open in the slow-client test.
IDLE = 2000


def room(files):
    """Lets this process open `files` files (the soft limit up to the hard
    one), or skips the test."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != resource.RLIM_INFINITY and soft < files:
        if hard != resource.RLIM_INFINITY and hard < files:
            raise unittest.SkipTest("at most %d open files here, %d wanted" % (hard, files))
        resource.setrlimit(resource.RLIMIT_NOFILE, (files, hard))


def scrambled_query(text):
    return protocol.escape(protocol.scramble(text, KEYWORD, GAME))


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def read(path):
    with open(path) as f:
        return f.read()


def get(target, extra=b""):
    if isinstance(target, str):
        target = target.encode("latin-1")
    return b"GET " + target + b" HTTP/1.1\r\nHost: x\r\n" + extra + b"Connection: close\r\n\r\n"


class ServiceCases:
    """Every case runs against both databases (the subclasses below)."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qh-scores-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.db = self.new_database()
        self.services = []

    def tearDown(self):
        # A client never makes the service write a traceback.
        for svc in self.services:
            svc.stop()
            self.assertNotIn("Traceback", svc.log(), "service log:\n" + svc.log())

    def start(self, *args, wrap=(), **settings):
        conf = dict(OPEN)
        conf.update(settings)
        svc = Service(self.tmp, self.db, args, wrap, **conf)
        self.services.append(svc)
        return svc

    def admin(self, *args, ok=True):
        r = subprocess.run([PYTHON, ADMIN, "--db", self.db] + list(args), capture_output=True, text=True)
        if ok:
            self.assertEqual(r.returncode, 0, "scoreadmin %s: %s" % (" ".join(args), r.stderr))
        return r

    def names(self):
        return dict(query(self.db, "SELECT player, name FROM players"))

    # -- the exchange ------------------------------------------------------
    def test_keeps_best_per_speed_and_ranks_the_top_five(self):
        svc = self.start()
        status, head, body = submit(svc.port, "ALICEA", "ALICE", [300, 1000, 0])
        self.assertEqual(status, 200, body)
        self.assertEqual(head["access-control-allow-origin"], "*")
        self.assertEqual(tables(body), {1: [("ALICE", 300)], 2: [("ALICE", 1000)], 3: []})
        submit(svc.port, "BOBBYB", "BOB", [500, 0, 0])
        status, _, body = submit(svc.port, "ALICEA", "ALICE", [100, 1000, 0])
        self.assertEqual(tables(body)[1], [("BOB", 500), ("ALICE", 300)])
        # Six more players: five ranks shown, best first, the earlier of two
        # equal scores first.
        for i, score in enumerate([700, 50, 700, 600, 10, 900]):
            submit(svc.port, "P" + "ABCDEF"[i], "P%d" % i, [score, 0, 0])
        _, _, body = submit(svc.port, "PA", "P0", [700, 0, 0])
        self.assertEqual(tables(body)[1], [("P5", 900), ("P0", 700), ("P2", 700), ("P3", 600), ("BOB", 500)])
        self.assertEqual(best_rows(self.db)[("ALICEA", 1)], 300)

    def test_a_request_with_nothing_new_writes_nothing(self):
        svc = self.start()
        submit(svc.port, "ALICEA", "ALICE", [300, 0, 0])
        before = self.write_marker()
        for scores in ([300, 0, 0], [200, 0, 0]):
            status, _, body = submit(svc.port, "ALICEA", "ALICE", scores)
            self.assertEqual((status, tables(body)[1]), (200, [("ALICE", 300)]))
        self.assertEqual(self.write_marker(), before, "a request that brought nothing new wrote")
        submit(svc.port, "ALICEA", "ALICE", [301, 0, 0])
        self.assertNotEqual(self.write_marker(), before, "the marker does not see writes")

    def test_every_bad_request_gets_a_4xx_and_a_log_line(self):
        svc = self.start()
        good = game_raw("ALICEA", "ALICE", [300, 0, 0]).split(b" ")[1].decode()
        score = good.split("Score=", 1)[1]

        def record(text):
            return get("/Scores.php?Game=0011&Score=" + scrambled_query(text))
        cases = [
            ("superscript digits in Game", get(b"/Scores.php?Game=00\xb2\xb2&Score=" + score.encode()), 400),
            ("another game", get("/Scores.php?Game=0012&Score=" + score), 400),
            ("no Score", get("/Scores.php?Game=0011"), 400),
            ("Game twice", get("/Scores.php?Game=0011&Game=0011&Score=" + score), 400),
            ("bytes the game never sends", get(b"/Scores.php?Game=0011&Score=\xb2\x7f" + score.encode()), 400),
            ("scrambled with another keyword", get("/Scores.php?Game=0011&Score=" + protocol.escape(
                protocol.scramble("ALICEA{ALICE       {0011{0001{0000{300{1{0{0{0{0{ZOLT{", "x" * 60, GAME))), 400),
            ("lower-case identity", record("alice{ALICE       {0011{0001{0000{300{1{ZOLT{"), 400),
            ("name of 11 characters", record("ALICEA{ALICE      {0011{0001{0000{300{1{ZOLT{"), 400),
            ("blank name", record("ALICEA{            {0011{0001{0000{300{1{ZOLT{"), 400),
            ("ten-digit score", record("ALICEA{ALICE       {0011{0001{0000{1000000000{1{ZOLT{"), 400),
            ("five score pairs", record("ALICEA{ALICE       {0011{0001{0000" + "{1{1" * 5 + "{ZOLT{"), 400),
            ("odd score fields", record("ALICEA{ALICE       {0011{0001{0000{300{ZOLT{"), 400),
            ("no ZOLT", record("ALICEA{ALICE       {0011{0001{0000{300{1{"), 400),
            ("unknown path", get("/index.html"), 404),
            ("POST", good and b"POST /Scores.php HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab", 405),
            ("GET with a body", get(good, b"Content-Length: 5\r\n") + b"hello", 413),
            ("HTTP/9.9", get(good).replace(b"HTTP/1.1", b"HTTP/9.9"), 505),
        ]
        for what, raw, expected in cases:
            with self.subTest(what):
                before = svc.log().count("\n")
                status, head, _ = exchange(svc.port, raw)
                self.assertEqual(status, expected)
                self.assertIn("access-control-allow-origin", head)
                wait_for(lambda: any(": %d " % expected in line for line in svc.log().splitlines()[before:]),
                         "the log line of '%s'" % what)
        # What gunicorn's parser refuses never reaches the application: a
        # 400 from gunicorn (logged at its debug level).
        for what, raw in (
                ("request line of 3000 bytes", get("/Scores.php?Game=0011&Score=" + "a" * 3000)),
                ("40 header fields", get(good, b"".join(b"X-%d: y\r\n" % i for i in range(40)))),
                ("header field of 5000 bytes", get(good, b"X-Big: " + b"y" * 5000 + b"\r\n")),
                ("not HTTP", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\x00" * 40 + b"\r\n\r\n"),
                ("bad HTTP version", b"GET / HTTP/7\r\n\r\n"),
                ("control byte in a header name", get(good, b"X\x01Y: z\r\n"))):
            with self.subTest(what):
                self.assertEqual(exchange(svc.port, raw)[0], 400)
        self.assertEqual(best_rows(self.db), {})

    # -- concurrency and slow clients --------------------------------------
    def test_every_accepted_submission_of_concurrent_clients_is_stored(self):
        svc = self.start("--workers", "2")
        accepted = {}
        failures = []
        lock = threading.Lock()

        def client(n):
            ident = "C" + "".join(chr(65 + (n >> (4 * k)) % 16) for k in range(3))
            for step in range(1, 13):
                scores = [step * 10 + n, step if step % 3 else 0, 0]
                try:
                    status, _, _ = submit(svc.port, ident, "C%d" % n, scores)
                except OSError as e:
                    status = repr(e)
                with lock:
                    if status == 200:
                        for s, v in enumerate(scores, start=1):
                            if v:
                                accepted[(ident, s)] = max(v, accepted.get((ident, s), 0))
                    else:
                        failures.append(status)
        threads = [threading.Thread(target=client, args=(n,)) for n in range(16)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(failures, [])
        self.assertEqual(best_rows(self.db), accepted)

    def test_idle_and_trickling_clients_do_not_hold_up_others(self):
        # One client holding 2,000 connections open straight to the
        # one-command server, sending nothing, and one sending a byte a
        # second: others are answered at once, while all of them are open.
        room(IDLE + 64)
        svc = self.start()
        idle = [socket.create_connection(("127.0.0.1", svc.port)) for _ in range(IDLE)]
        for s in idle:
            self.addCleanup(s.close)
        raw = game_raw("SLOWLY", "SLOW", [5, 0, 0])
        stop = threading.Event()
        sent = []

        def trickle():
            try:
                with socket.create_connection(("127.0.0.1", svc.port)) as s:
                    for byte in raw:
                        if stop.wait(1.0):
                            return
                        s.sendall(bytes([byte]))
                        sent.append(byte)
            except OSError:
                pass  # closed at the deadline
        t = threading.Thread(target=trickle)
        t.start()
        self.addCleanup(t.join)
        self.addCleanup(stop.set)
        wait_for(lambda: len(sent) >= 2, "the trickling client to send its first bytes")
        status, _, body = submit(svc.port, "ALICEA", "ALICE", [300, 0, 0])
        self.assertEqual((status, tables(body)[1]), (200, [("ALICE", 300)]))
        # ... while every slow client was still connected.
        self.assertTrue(t.is_alive() and len(sent) < len(raw), "the trickling client finished first")
        still_open = 0
        for s in idle:
            s.setblocking(False)
            try:
                s.recv(1)
            except BlockingIOError:
                still_open += 1
        self.assertEqual(still_open, IDLE, "idle connections answered or closed before the others' answer")
        # The deadline closes them without a word (nothing was asked).
        for s in idle:
            s.settimeout(WAIT)
            self.assertEqual(s.recv(100), b"")
        wait_for(lambda: not t.is_alive(), "the trickling client to be cut off")
        self.assertLess(len(sent), len(raw), "the trickling client got its whole request in")

    def test_a_full_worker_waits_for_a_free_place_without_spinning(self):
        svc = self.start("--max-connections", "4")
        worker = int(svc.wait_log(r"Booting worker with pid: (\d+)", "the worker's pid").group(1))
        idle = [socket.create_connection(("127.0.0.1", svc.port)) for _ in range(4)]
        for s in idle:
            self.addCleanup(s.close)
        cpu0, t0 = cpu_seconds(worker), time.monotonic()
        # Waits in the listen backlog until the idle ones reach their
        # deadline (10 s) and leave their places.
        status, _, body = submit(svc.port, "ALICEA", "ALICE", [300, 0, 0])
        self.assertEqual((status, tables(body)[1]), (200, [("ALICE", 300)]))
        cpu, wall = cpu_seconds(worker) - cpu0, time.monotonic() - t0
        self.assertGreater(wall, 9, "answered before the idle connections left (the worker was not full)")
        self.assertLess(cpu, wall / 2, "the worker used %.1f s of CPU in %.1f s while full" % (cpu, wall))
        for s in idle:
            s.settimeout(WAIT)
            self.assertEqual(s.recv(100), b"")

    def test_a_reload_drops_no_connection(self):
        svc = self.start("--workers", "2")
        stop = threading.Event()
        results = []

        def client(n):
            k = 0
            while not stop.is_set():
                k += 1
                try:
                    results.append(submit(svc.port, "R" + "ABCDEFGH"[n], "R%d" % n, [k, 0, 0])[0])
                except OSError as e:
                    results.append(repr(e))
        threads = [threading.Thread(target=client, args=(n,)) for n in range(8)]
        for t in threads:
            t.start()
        try:
            for reload in range(1, 4):
                wait_for(lambda: len(results) >= 50 * reload, "requests before reload %d" % reload)
                booted = svc.log().count("Booting worker")
                exited = svc.log().count("Worker exiting")
                os.kill(svc.proc.pid, signal.SIGHUP)
                wait_for(lambda: svc.log().count("Booting worker") >= booted + 2, "new workers after reload %d" % reload)
                wait_for(lambda: svc.log().count("Worker exiting") >= exited + 2, "old workers to leave, reload %d" % reload)
            n = len(results)
            wait_for(lambda: len(results) >= n + 50, "requests after the last reload")
        finally:
            stop.set()
            for t in threads:
                t.join()
        self.assertEqual([r for r in results if r != 200], [])

    # -- lost answers and retries ------------------------------------------
    def test_a_lost_answer_and_its_retry_store_the_submission_once(self):
        svc = self.start()
        raw = game_raw("ALICEA", "ALICE", [300, 40, 0])
        with socket.create_connection(("127.0.0.1", svc.port)) as s:
            s.sendall(raw)
            # Reset instead of reading the answer.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        wait_for(lambda: len(best_rows(self.db)) == 2, "the unanswered submission to be stored")
        stored = sorted(query(self.db, "SELECT player, speed, score, at FROM best"))
        results = []
        threads = [threading.Thread(target=lambda: results.append(exchange(svc.port, raw)[0])) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(results, [200] * 8)
        self.assertEqual(sorted(query(self.db, "SELECT player, speed, score, at FROM best")), stored)
        self.assertEqual(query(self.db, "SELECT writes FROM players"), [(1,)])

    # -- abuse within the protocol -----------------------------------------
    def test_implausible_scores_and_rate_limits_are_refused(self):
        svc = self.start(score_cap="1000,2000,3000", writes_per_hour=2)
        status, _, body = submit(svc.port, "ALICEA", "ALICE", [100, 2001, 0])
        self.assertEqual(status, 403, body)
        self.assertEqual(best_rows(self.db), {})
        for score, expected in ((100, 200), (200, 200), (300, 429), (200, 200)):
            with self.subTest(score=score):
                self.assertEqual(submit(svc.port, "ALICEA", "ALICE", [score, 0, 0])[0], expected)
        self.assertEqual(best_rows(self.db), {("ALICEA", 1): 200})
        svc.wait_log(r"429 too many new scores from one identity", "the log line of the identity limit")

        limited = self.start(requests_per_minute=3)
        codes = [submit(limited.port, "BOBBYB", "BOB", [5, 0, 0])[0] for _ in range(4)]
        self.assertEqual(codes, [200, 200, 200, 429])
        limited.wait_log(r"429 too many requests from one address", "the log line of the address limit")

    def test_only_a_trusted_proxy_names_the_client_address(self):
        def from_(svc, addr):
            raw = game_raw("BOBBYB", "BOB", [5, 0, 0]).replace(b"Connection:", b"X-Real-IP: %s\r\nConnection:" % addr)
            return exchange(svc.port, raw)[0]
        behind = self.start(requests_per_minute=2, trusted_proxies="127.0.0.1")
        self.assertEqual([from_(behind, a) for a in (b"192.0.2.1", b"192.0.2.1", b"192.0.2.1", b"192.0.2.2")],
                         [200, 200, 429, 200])
        behind.wait_log(r"192\.0\.2\.1: 429", "the limited address in the log")
        # Without a trusted proxy the header is the client's own claim.
        direct = self.start(requests_per_minute=2)
        self.assertEqual([from_(direct, a) for a in (b"192.0.2.1", b"192.0.2.2", b"192.0.2.3")], [200, 200, 429])

    def test_an_identity_keeps_its_name_without_a_plausible_record(self):
        svc = self.start(rename_interval=0)
        submit(svc.port, "ALICEA", "ALICE", [300, 1000, 0])
        # A captured identity with made-up scores: the scores count, the
        # name does not change.
        status, _, body = submit(svc.port, "ALICEA", "MALLORY", [5000, 0, 0])
        self.assertEqual((status, tables(body)[1]), (200, [("ALICE", 5000)]))
        svc.wait_log(r"identity ALICEA: name change refused", "the log line of the refused name")
        # The owner's full record renames.
        status, _, body = submit(svc.port, "ALICEA", "ALICIA", [5000, 1000, 0])
        self.assertEqual(tables(body)[2], [("ALICIA", 1000)])
        svc.stop()
        # Not twice within the interval.
        svc = self.start(rename_interval=3600)
        submit(svc.port, "ALICEA", "ALICE2", [5000, 1000, 0])
        self.assertEqual(self.names(), {"ALICEA": "ALICIA"})

    def test_banned_identities_and_names_are_refused(self):
        svc = self.start()
        submit(svc.port, "ALICEA", "ALICE", [300, 0, 0])
        submit(svc.port, "BOBBYB", "Rude Word", [900, 0, 0])
        self.assertIn("banned 1 identity", self.admin("ban", "--id", "ALICEA").stdout)
        self.assertIn("banned 1 identity", self.admin("ban", "--name", "rude word").stdout)
        self.assertEqual(best_rows(self.db), {})
        for ident, name in (("ALICEA", "ALICE"), ("CAROLC", "RUDE WORD")):
            with self.subTest(ident=ident):
                self.assertEqual(submit(svc.port, ident, name, [1, 0, 0])[0], 403)
        self.assertEqual(self.admin("bans").stdout, "identity ALICEA\nname rude word\n")
        self.admin("unban", "--id", "ALICEA")
        self.admin("unban", "--name", "Rude Word")
        self.assertEqual(submit(svc.port, "ALICEA", "ALICE", [1, 0, 0])[0], 200)
        self.assertEqual(submit(svc.port, "CAROLC", "RUDE WORD", [1, 0, 0])[0], 200)

    # -- administration ----------------------------------------------------
    def test_admin_lists_removes_exports_and_imports(self):
        svc = self.start()
        for ident, name, scores in (("ALICEA", "ALICE", [300, 7, 0]), ("BOBBYB", "BOB", [500, 0, 0]),
                                    ("CAROLC", "BOB", [100, 0, 9])):
            submit(svc.port, ident, name, scores)
        self.assertEqual(self.admin("top", "--count", "2", "--plain").stdout,
                         "Speed 1\n   1         500  BOB           BOBBYB\n   2         300  ALICE         ALICEA\n"
                         "Speed 2\n   1           7  ALICE         ALICEA\n"
                         "Speed 3\n   1           9  BOB           CAROLC\n")
        csv_path = os.path.join(self.tmp, "scores.csv")
        self.admin("export", csv_path)
        exported = read(csv_path)
        self.assertEqual(self.admin("remove", "--name", "bob").stdout, "removed 2 identities\n")
        self.assertEqual(self.admin("remove", "--id", "ALICEA").stdout, "removed 1 identity\n")
        self.assertEqual(best_rows(self.db), {})
        self.admin("import", csv_path)
        self.admin("export", csv_path)
        self.assertEqual(read(csv_path), exported)
        # Import merges: higher scores win, known identities keep their name.
        with open(csv_path, "w") as f:
            f.write("player,name,speed,score,at\nALICEA,NEWNAME,1,250,1\nALICEA,NEWNAME,3,40,1\n")
        self.admin("import", csv_path)
        self.assertEqual(best_rows(self.db)[("ALICEA", 1)], 300)
        self.assertEqual(best_rows(self.db)[("ALICEA", 3)], 40)
        self.assertEqual(self.names()["ALICEA"], "ALICE")
        # A bad row stops the import before anything is written.
        before = best_rows(self.db)
        with open(csv_path, "w") as f:
            f.write("player,name,speed,score,at\nDAVEDD,DAVE,1,5,1\nEVE,EVE,4,5,1\n")
        r = self.admin("import", csv_path, ok=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("line 3 is not a score row", r.stderr)
        self.assertEqual(best_rows(self.db), before)

    def test_admin_runs_as_a_module_and_refuses_a_mistyped_database(self):
        svc = self.start()
        submit(svc.port, "ALICEA", "ALICE", [300, 0, 0])
        env = dict(os.environ, PYTHONPATH=os.path.join(ROOT, "server"))
        r = subprocess.run([PYTHON, "-m", "quillhop_scores.admin", "--db", self.db, "top", "--count", "1"],
                           capture_output=True, text=True, env=env, cwd=self.tmp)
        self.assertEqual((r.returncode, r.stdout.splitlines()[:2]), (0, ["Speed 1", "   1         300  ALICE         ALICEA"]),
                         r.stderr)
        typo = self.mistyped()
        r = subprocess.run([PYTHON, "-m", "quillhop_scores.admin", "--db", typo, "top"], capture_output=True,
                           text=True, env=env, cwd=self.tmp)
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stderr, r"^scoreadmin: (no database file|no score tables)")
        self.assertFalse(os.path.exists(typo))

    # -- browsers ----------------------------------------------------------
    def test_every_reply_names_the_allowed_origin(self):
        svc = self.start("--allow-origin", "https://play.example.org")
        good = game_raw("ALICEA", "ALICE", [300, 0, 0])
        for what, raw, status in (("answer", good, 200), ("bad record", get("/Scores.php?Game=0011&Score=x"), 400),
                                  ("preflight", b"OPTIONS /Scores.php HTTP/1.1\r\nHost: x\r\n\r\n", 204)):
            with self.subTest(what):
                got, head, _ = exchange(svc.port, raw)
                self.assertEqual(got, status)
                self.assertEqual(head.get("access-control-allow-origin"), "https://play.example.org")


class SqliteTest(ServiceCases, unittest.TestCase):
    def new_database(self):
        return os.path.join(self.tmp, "scores.sqlite3")

    def mistyped(self):
        return os.path.join(self.tmp, "scores.sqlite")

    def write_marker(self):
        # The file's change counter (header bytes 24..27) moves with every
        # committed write once the WAL is checkpointed; the WAL itself grows.
        wal = self.db + "-wal"
        return (os.path.getsize(wal) if os.path.exists(wal) else 0,
                query(self.db, "SELECT COUNT(*), SUM(score), SUM(at) FROM best"))

    def test_a_read_only_file_system_answers_reads_and_refuses_writes(self):
        data = os.path.join(self.tmp, "data")
        os.mkdir(data)
        self.db = os.path.join(data, "scores.sqlite3")
        svc = self.start()
        submit(svc.port, "ALICEA", "ALICE", [300, 0, 0])
        svc.stop()
        wrap = read_only_wrapper(data)
        if wrap is None:
            self.skipTest("cannot mount a folder read-only here (no mount namespace)")
        svc = self.start(wrap=wrap)
        status, _, body = submit(svc.port, "ALICEA", "ALICE", [300, 0, 0])
        self.assertEqual((status, tables(body)[1]), (200, [("ALICE", 300)]))
        status, _, body = submit(svc.port, "BOBBYB", "BOB", [500, 0, 0])
        self.assertEqual((status, body), (503, b"scores are not available now\n"))
        svc.wait_log(r"WARNING\] quillhop_scores.app: 127.0.0.1: 503 .*readonly database",
                     "the log line of the refused write")
        status, _, body = exchange(svc.port, get("/health"))
        self.assertEqual(status, 200, body)
        self.assertEqual(json.loads(body)["writable"], False)
        self.assertEqual(best_rows(self.db), {("ALICEA", 1): 300})

    def test_the_top_five_reads_the_index_not_the_table(self):
        self.start()
        from quillhop_scores import store
        plan = " | ".join(r[-1] for r in query(self.db, "EXPLAIN QUERY PLAN " + store.TOP_ALL))
        self.assertIn("USING INDEX best_rank", plan)
        # No pass over either table (the temporary tree orders the 5 rows).
        self.assertNotRegex(plan, r"SCAN (best|players|p)\b")

    def test_the_first_layout_is_carried_over(self):
        c = sqlite3.connect(self.db)
        c.execute("CREATE TABLE best (player TEXT NOT NULL, speed INTEGER NOT NULL, name TEXT NOT NULL,"
                  " score INTEGER NOT NULL, PRIMARY KEY (player, speed))")
        c.executemany("INSERT INTO best VALUES (?, ?, ?, ?)", [("ALICEA", 1, "ALICE", 300), ("BOBBYB", 1, "BOB", 300),
                                                              ("BOBBYB", 2, "BOB", 9)])
        c.commit()
        c.close()
        svc = self.start()
        _, _, body = submit(svc.port, "CAROLC", "CAROL", [1, 0, 0])
        self.assertEqual(tables(body), {1: [("ALICE", 300), ("BOB", 300), ("CAROL", 1)], 2: [("BOB", 9)], 3: []})


class PostgresTest(ServiceCases, unittest.TestCase):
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

    def mistyped(self):
        # A database that exists but holds no score tables.
        return self.server.new_database()

    def test_a_database_outage_is_a_503_that_names_nothing(self):
        svc = self.start()
        submit(svc.port, "ALICEA", "ALICE", [300, 0, 0])
        name = self.db.rsplit("/", 1)[1]
        admin = self.server.dsn_base + "postgres"

        def sql(text):
            import psycopg2
            c = psycopg2.connect(admin)
            c.autocommit = True
            try:
                c.cursor().execute(text)
            finally:
                c.close()
        sql("ALTER DATABASE %s ALLOW_CONNECTIONS false" % name)
        sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%s'" % name)
        for attempt in range(2):  # the broken connection, then a refused new one
            status, _, body = submit(svc.port, "BOBBYB", "BOB", [500, 0, 0])
            self.assertEqual((status, body), (503, b"scores are not available now\n"))
        for secret in (b"127.0.0.1", str(self.server.port).encode(), name.encode(), b"postgres"):
            self.assertNotIn(secret, body)
        svc.wait_log(r"503 scores are not available now \(database: ", "the 503's log line naming the cause")
        status, _, body = exchange(svc.port, get("/health"))
        self.assertEqual((status, json.loads(body)["database"]), (503, "unreachable"))
        # Back again: the service reconnects by itself.
        sql("ALTER DATABASE %s ALLOW_CONNECTIONS true" % name)
        status, _, body = submit(svc.port, "BOBBYB", "BOB", [500, 0, 0])
        self.assertEqual((status, tables(body)[1]), (200, [("BOB", 500), ("ALICE", 300)]))
        self.assertEqual(exchange(svc.port, get("/health"))[0], 200)

    def write_marker(self):
        # Every written row gets a new transaction id.
        return query(self.db, "SELECT xmin::text, player FROM players UNION ALL"
                     " SELECT xmin::text, player FROM best ORDER BY 2, 1")


if __name__ == "__main__":
    unittest.main(verbosity=2)
