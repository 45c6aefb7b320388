"""Verified scores, end to end: rounds played by the game's verifier bot
(quillhop-replay make), uploaded to the real service (tools/scoreserver.py)
and played again there by the same verifier, against SQLite and PostgreSQL."""
import os
import shutil
import stat
import subprocess
import tempfile
import threading
import unittest

from harness import (PYTHON, ROOT, VERIFIER, Failed, PostgresDatabase, Round, Service, download, exchange, query,
                     submit, tables, upload, upload_raw, wait_for)
from quillhop_scores import verify

ADMIN = os.path.join(ROOT, "tools", "scoreadmin.py")
OPEN = {"requests_per_minute": 0, "writes_per_hour": 100000, "refused_uploads_per_minute": 0, "verifier": VERIFIER}
ROUNDS = None


def rounds():
    """Rounds made once for every case: per speed, rounds with different
    positive scores, lowest first."""
    global ROUNDS
    if ROUNDS is None:
        folder = tempfile.mkdtemp(prefix="qh-rounds-")
        out = {}
        for speed in (1, 2):
            got = {}
            seed = 1
            while len(got) < 3:
                r = Round(folder, speed, seed, ticks=3600)
                if r.score > 0 and r.score not in got:
                    got[r.score] = r
                seed += 1
                if seed > 40:
                    raise Failed("40 bot rounds of speed %d gave only %d different positive scores" % (speed, len(got)))
            out[speed] = [got[s] for s in sorted(got)]
        ROUNDS = out
    return ROUNDS


def script(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + text)
    os.chmod(path, stat.S_IRWXU)
    return path


class ReplayCases:
    def setUp(self):
        if not os.access(VERIFIER, os.X_OK):
            raise Failed("no verifier at %s (cmake --build build --target quillhop-replay)" % VERIFIER)
        self.tmp = tempfile.mkdtemp(prefix="qh-replays-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.db = self.new_database()
        self.services = []
        self.r1, self.r2 = rounds()[1], rounds()[2]

    def tearDown(self):
        for svc in self.services:
            svc.stop()
            self.assertNotIn("Traceback", svc.log(), "service log:\n" + svc.log())

    def start(self, **settings):
        conf = dict(OPEN)
        conf.update(settings)
        svc = Service(self.tmp, self.db, (), **conf)
        self.services.append(svc)
        return svc

    def names(self):
        return dict(query(self.db, "SELECT player, name FROM players"))

    def assert_logged(self, svc, pattern, what):
        svc.wait_log(pattern, what)

    def test_only_verified_rounds_reach_the_tables(self):
        svc = self.start()
        low, high = self.r1[0], self.r1[2]
        # A forged record alone: stored as the exchange always did, never shown.
        status, _, body = submit(svc.port, "MALLOR", "MALLORY", [999999, 999999, 999999])
        self.assertEqual((status, tables(body)), (200, {1: [], 2: [], 3: []}))
        status, head, body = upload(svc.port, "ALICEA", "ALICE", low.scores(), low.data)
        self.assertEqual(status, 200, body)
        self.assertEqual(head["access-control-allow-origin"], "*")
        self.assertEqual(tables(body), {1: [("ALICE", low.score)], 2: [], 3: []})
        svc.wait_log(r"identity ALICEA: verified speed 1 score %d ticks %d" % (low.score, low.ticks),
                     "the log line of the verified round")
        # Alice's identity with a forged higher score: the table keeps the
        # verified one.
        _, _, body = submit(svc.port, "ALICEA", "ALICE", [999999, 0, 0])
        self.assertEqual(tables(body)[1], [("ALICE", low.score)])
        status, _, body = upload(svc.port, "BOBBYB", "BOB", high.scores([0, self.r2[0].score, 0]), high.data)
        self.assertEqual(tables(body), {1: [("BOB", high.score), ("ALICE", low.score)], 2: [], 3: []})
        # Downloads follow the tables' ranks.
        for speed, rank, expected in ((1, 1, high.data), (1, 2, low.data), (1, 3, None), (2, 1, None)):
            with self.subTest(speed=speed, rank=rank):
                status, head, body = download(svc.port, speed, rank)
                if expected is None:
                    self.assertEqual(status, 404)
                else:
                    self.assertEqual((status, head["content-type"], body), (200, "application/octet-stream", expected))
        for bad in ("Game=0011&Speed=4&Rank=1", "Game=0011&Speed=1&Rank=6", "Game=0012&Speed=1&Rank=1",
                    "Game=0011&Speed=1&Speed=1&Rank=1", "Game=0011&Speed=01&Rank=1"):
            with self.subTest(bad=bad):
                raw = ("GET /Replay.php?%s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % bad).encode()
                self.assertEqual(exchange(svc.port, raw)[0], 400)
        r = subprocess.run([PYTHON, ADMIN, "--db", self.db, "top", "--count", "1"], capture_output=True, text=True)
        self.assertIn("%11d  BOB" % high.score, r.stdout)
        self.assertNotIn("999999", r.stdout)

    def test_names_follow_verified_rounds(self):
        svc = self.start(rename_interval=0)
        first, better, best = self.r1
        # A name taken by a plain request before the owner's first round.
        submit(svc.port, "ALICEA", "MALLORY", [5, 0, 0])
        _, _, body = upload(svc.port, "ALICEA", "ALICE", first.scores(), first.data)
        self.assertEqual(tables(body)[1], [("ALICE", first.score)])
        # Captured plain requests, even one that knows every score, cannot
        # rename an identity with verified rounds ...
        for scores in ([999999, 999999, 999999], first.scores()):
            status, _, body = submit(svc.port, "ALICEA", "MALLORY", scores)
            self.assertEqual((status, tables(body)[1]), (200, [("ALICE", first.score)]))
        svc.wait_log(r"identity ALICEA: name change refused \(the name follows its verified rounds\)",
                     "the log line of the refused name")
        # ... and do not lock the owner out: the owner's own plain request
        # is taken, and the owner's next round renames.
        self.assertEqual(submit(svc.port, "ALICEA", "ALICE", first.scores())[0], 200)
        _, _, body = upload(svc.port, "ALICEA", "ALICIA", better.scores(), better.data)
        self.assertEqual(tables(body)[1], [("ALICIA", better.score)])
        # A round below the identity's verified best does not rename.
        _, _, body = upload(svc.port, "ALICEA", "MALLORY", first.scores(), first.data)
        self.assertEqual(tables(body)[1], [("ALICIA", better.score)])
        self.assertEqual(self.names()["ALICEA"], "ALICIA")

    def test_a_round_belongs_to_the_identity_that_uploaded_it_first(self):
        svc = self.start()
        r = self.r1[1]
        self.assertEqual(upload(svc.port, "ALICEA", "ALICE", r.scores(), r.data)[0], 200)
        status, _, copied = download(svc.port, 1, 1)
        self.assertEqual(status, 200)
        status, _, body = upload(svc.port, "MALLOR", "MALLORY", r.scores(), copied)
        self.assertEqual(status, 409, body)
        svc.wait_log(r": 409 identity MALLOR: round already claimed by another identity", "the log line of the copy")
        # The owner may send it again (a retry after a lost answer): nothing changes.
        before = query(self.db, "SELECT player, speed, score, at FROM replays")
        status, _, body = upload(svc.port, "ALICEA", "ALICE", r.scores(), copied)
        self.assertEqual((status, tables(body)[1]), (200, [("ALICE", r.score)]))
        self.assertEqual(query(self.db, "SELECT player, speed, score, at FROM replays"), before)
        self.assertEqual(query(self.db, "SELECT player FROM rounds"), [("ALICEA",)])
        # Another player's round from the same starting state (the game
        # seeds from its own clock) is that player's own.
        other = Round(self.tmp, r.speed, r.bot_seed, ticks=r.ticks // 2)
        self.assertEqual(other.seed, r.seed)
        self.assertNotEqual((other.ticks, other.score), (r.ticks, r.score))
        status, _, body = upload(svc.port, "BOBBYB", "BOB", other.scores(), other.data)
        self.assertEqual(status, 200, body)

    def test_bad_uploads_are_refused_with_one_log_line(self):
        svc = self.start()
        r = self.r1[1]
        data = r.data
        mid = len(data) // 2
        cases = [
            ("damaged", data[:mid] + bytes([data[mid] ^ 0x5A]) + data[mid + 1:], r.scores(), 422),
            ("truncated", data[:mid], r.scores(), 422),
            ("empty", b"", r.scores(), 422),
            ("foreign", os.urandom(len(data)), r.scores(), 422),
            ("another kind of file", b"\x89PNG\r\n\x1a\n" + data[8:], r.scores(), 422),
            ("claims more than the round scores", data, [r.score + 1, 0, 0], 422),
            ("claims less than the round scores", data, [r.score - 1, 0, 0], 422),
            ("the round's score claimed on another speed", data, [0, r.score, 0], 422),
            ("over 64 KiB", data + b"\0" * (64 * 1024 + 1 - len(data)), r.scores(), 413),
        ]
        for what, body, scores, expected in cases:
            with self.subTest(what):
                before = svc.log().count("\n")
                status, head, reply = upload(svc.port, "ALICEA", "ALICE", scores, body)
                self.assertEqual(status, expected, reply)
                self.assertIn("access-control-allow-origin", head)
                wait_for(lambda: [ln for ln in svc.log().splitlines()[before:] if ": %d " % expected in ln],
                         "the log line of '%s'" % what)
        # The record itself must be the game's.
        raw = upload_raw("ALICEA", "ALICE", r.scores(), data).replace(b"Game=0011&Score=", b"Game=0011&Score=x")
        self.assertEqual(exchange(svc.port, raw)[0], 400)
        self.assertEqual(exchange(svc.port, upload_raw("ALICEA", "ALICE", r.scores(), data, length="none"))[0], 411)
        self.assertEqual(query(self.db, "SELECT COUNT(*) FROM replays"), [(0,)])
        # A body that never comes in full: the request deadline, not a thread.
        with __import__("socket").create_connection(("127.0.0.1", svc.port)) as s:
            s.sendall(upload_raw("ALICEA", "ALICE", r.scores(), data, length=len(data) + 10))
            s.settimeout(60)
            self.assertTrue(s.recv(100).startswith(b"HTTP/1.1 408"))
        svc.wait_log(r"408 (request|upload) body incomplete", "the log line of the unfinished body")

    def test_an_address_sending_only_bad_rounds_is_turned_away(self):
        svc = self.start(refused_uploads_per_minute=3)
        r = self.r1[0]
        codes = [upload(svc.port, "ALICEA", "ALICE", r.scores(), b"junk")[0] for _ in range(4)]
        self.assertEqual(codes, [422, 422, 422, 429])
        # ... good rounds included, until its minute is over.
        self.assertEqual(upload(svc.port, "ALICEA", "ALICE", r.scores(), r.data)[0], 429)
        svc.wait_log(r": 429 too many refused uploads from one address", "the log line of the turned-away address")

    def test_a_full_queue_answers_503_and_fetches_go_on(self):
        gate = os.path.join(self.tmp, "gate")
        os.mkdir(gate)
        slow = script(self.tmp, "gated-verifier",
                      'touch "%s/started.$$"\nwhile [ ! -e "%s/open" ]; do sleep 0.05; done\nexec "%s" "$@"\n'
                      % (gate, gate, VERIFIER))
        svc = self.start(verifier=slow, verify_concurrency=1, verify_queue=1, verify_timeout=3600)
        a, b, c = self.r1
        results = {}

        def send(key, ident, r):
            results[key] = upload(svc.port, ident, ident, r.scores(), r.data)[0]
        first = threading.Thread(target=send, args=("a", "ALICEA", a))
        first.start()
        wait_for(lambda: [f for f in os.listdir(gate) if f.startswith("started.")], "the first verification to start")
        later = [threading.Thread(target=send, args=(k, ident, r)) for k, ident, r in (("b", "BOBBYB", b),
                                                                                     ("c", "CAROLC", c))]
        for t in later:
            t.start()
        wait_for(lambda: 503 in results.values(), "one of two further uploads to be turned away")
        # Fetches are answered while one round is verified and one waits.
        for _ in range(5):
            status, _, body = submit(svc.port, "DAVEDD", "DAVE", [7, 0, 0])
            self.assertEqual((status, tables(body)[1]), (200, []))
        self.assertEqual(download(svc.port, 1, 1)[0], 404)
        self.assertEqual(len(results), 1, "the queued upload was answered before its turn")
        open(os.path.join(gate, "open"), "w").close()
        for t in [first] + later:
            t.join()
        self.assertEqual(sorted(results.values()), [200, 200, 503])
        svc.wait_log(r": 503 verification queue full", "the log line of the full queue")

    def test_the_verifier_runs_under_limits(self):
        r = self.r1[0]
        spin = script(self.tmp, "spinning-verifier", "while :; do :; done\n")
        stuck = script(self.tmp, "stuck-verifier", "exec sleep 3600\n")
        for what, path, settings, expected, line in (
                ("spins", spin, {"verify_cpu_seconds": 1, "verify_timeout": 3600}, 422, r"422 identity ALICEA: the verifier was stopped by signal"),
                ("hangs", stuck, {"verify_timeout": 1}, 422, r"422 identity ALICEA: verification took over 1 s"),
                ("is missing", os.path.join(self.tmp, "none"), {}, 503, r"503 no verifier at")):
            with self.subTest(what):
                svc = self.start(verifier=path, **settings)
                self.assertEqual(upload(svc.port, "ALICEA", "ALICE", r.scores(), r.data)[0], expected)
                svc.wait_log(line, "the log line of a verifier that %s" % what)
        self.assertEqual(query(self.db, "SELECT COUNT(*) FROM replays"), [(0,)])

    def test_plain_tables_show_unverified_scores(self):
        svc = self.start(online_tables="plain")
        low, high = self.r1[0], self.r1[2]
        _, _, body = upload(svc.port, "BOBBYB", "BOB", low.scores(), low.data)
        self.assertEqual(tables(body)[1], [("BOB", low.score)])
        _, _, body = submit(svc.port, "MALLOR", "MALLORY", [999999, 0, 0])
        self.assertEqual(tables(body)[1], [("MALLORY", 999999), ("BOB", low.score)])
        # Only a shown score that was verified has a round to download.
        self.assertEqual(download(svc.port, 1, 1)[0], 404)
        self.assertEqual(download(svc.port, 1, 2)[2], low.data)
        _, _, body = submit(svc.port, "BOBBYB", "BOB", [high.score, 0, 0])
        self.assertEqual(tables(body)[1][1], ("BOB", high.score))
        self.assertEqual(download(svc.port, 1, 2)[0], 404)


class AddressRefusalsTest(unittest.TestCase):
    def test_an_address_is_blocked_for_the_rest_of_its_minute(self):
        now = [1000.0]
        refusals = verify.AddressRefusals(3, clock=lambda: now[0])
        for i in range(5):
            refusals.add("192.0.2.%d" % (i % 2))
        self.assertEqual([refusals.blocked(a) for a in ("192.0.2.0", "192.0.2.1", "192.0.2.9")],
                         [True, False, False])
        now[0] += 59
        self.assertTrue(refusals.blocked("192.0.2.0"))
        now[0] += 1
        self.assertFalse(refusals.blocked("192.0.2.0"))
        self.assertFalse(verify.AddressRefusals(0).blocked("192.0.2.0"))


class SqliteReplayTest(ReplayCases, unittest.TestCase):
    def new_database(self):
        return os.path.join(self.tmp, "scores.sqlite3")


class PostgresReplayTest(PostgresDatabase, ReplayCases, unittest.TestCase):
    pass


if __name__ == "__main__":
    unittest.main(verbosity=2)
