"""The request rules in-process: the WSGI application called directly, on a
SQLite database of the test's own (the process-level cases in
test_service.py run it under gunicorn)."""
import json
import logging
import os
import shutil
import sqlite3
import tempfile
import unittest

from harness import GAME, KEYWORD
from quillhop_scores import app, config, logs, metrics, protocol

# The lines are checked with assertLogs; nothing to print besides.
logging.getLogger("quillhop_scores").addHandler(logging.NullHandler())


def settings(**extra):
    conf = {"keyword": KEYWORD, "requests_per_minute": "0", "trusted_proxies": "127.0.0.1"}
    conf.update({k: str(v) for k, v in extra.items()})
    return config.Settings(conf)


def target(ident, name, scores):
    record = protocol.record_text(ident, name, GAME, [(b, b) for b in scores])
    return protocol.request_target(record, KEYWORD, GAME)


class Reply:
    def __init__(self, application, environ):
        self.headers = {}

        def start_response(status, headers, exc_info=None):
            self.status = int(status.split()[0])
            self.headers = {k.lower(): v for k, v in headers}
        self.body = b"".join(application(environ, start_response))


def call(application, path_and_query, method="GET", protocol_version="HTTP/1.1", addr="192.0.2.1", **headers):
    path, _, query = path_and_query.partition("?")
    environ = {"REQUEST_METHOD": method, "PATH_INFO": path, "QUERY_STRING": query,
               "SERVER_PROTOCOL": protocol_version, "REMOTE_ADDR": addr}
    environ.update(headers)
    return Reply(application, environ)


def metric(name, **labels):
    value = metrics.REGISTRY.get_sample_value(name, labels)
    return value or 0.0


class RequestRulesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qh-app-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.db = os.path.join(self.tmp, "scores.sqlite3")
        self.app = app.make_app(settings(database=self.db))
        self.addCleanup(self.app.store.close)

    def test_methods_versions_paths_and_bodies(self):
        good = target("ALICEA", "ALICE", [300, 0, 0])
        for what, kw, status in (
                ("the exchange", {}, 200),
                ("HTTP/1.0", {"protocol_version": "HTTP/1.0"}, 200),
                ("HTTP/9.9", {"protocol_version": "HTTP/9.9"}, 505),
                ("HTTP/2.0", {"protocol_version": "HTTP/2.0"}, 505),
                ("lower-case get", {"method": "get"}, 405),
                ("POST", {"method": "POST"}, 405),
                ("a body", {"CONTENT_LENGTH": "5"}, 413),
                ("chunked body", {"HTTP_TRANSFER_ENCODING": "chunked"}, 413)):
            with self.subTest(what):
                r = call(self.app, good, **kw)
                self.assertEqual(r.status, status, r.body)
                self.assertEqual(r.headers["access-control-allow-origin"], "*")
        self.assertEqual(call(self.app, "/", method="OPTIONS").status, 204)
        self.assertEqual(call(self.app, "/").status, 404)
        self.assertEqual(call(self.app, "/Scores.php/x?" + good.split("?")[1]).status, 404)

    def test_health_and_metrics(self):
        r = call(self.app, "/health")
        self.assertEqual((r.status, r.headers["content-type"]), (200, "application/json"))
        self.assertEqual(json.loads(r.body), {"database": "reachable", "queues": {"writes": 0},
                                              "schema_version": 2, "writable": True})
        before = {k: metric("quillhop_scores_requests_total", outcome=k) for k in ("ok", "bad_request", "limited")}
        stored = metric("quillhop_scores_submissions_total", result="stored")
        unchanged = metric("quillhop_scores_submissions_total", result="unchanged")
        count = metric("quillhop_scores_request_seconds_count")
        call(self.app, target("ALICEA", "ALICE", [300, 0, 0]))
        call(self.app, target("ALICEA", "ALICE", [300, 0, 0]))
        call(self.app, "/Scores.php?Game=0011&Score=x")
        limited = app.make_app(settings(database=self.db, requests_per_minute=1), db=self.app.store)
        call(limited, "/Scores.php?Game=0011&Score=x")
        call(limited, "/Scores.php?Game=0011&Score=x")
        r = call(self.app, "/metrics")
        self.assertEqual(r.status, 200)
        self.assertTrue(r.headers["content-type"].startswith("text/plain; version=0.0.4"))
        self.assertIn(b"# TYPE quillhop_scores_request_seconds histogram", r.body)
        self.assertIn(b'quillhop_scores_queue_length{queue="writes"} 0.0', r.body)
        # The two exchanges and the /metrics request itself.
        self.assertEqual(metric("quillhop_scores_requests_total", outcome="ok") - before["ok"], 3)
        self.assertEqual(metric("quillhop_scores_requests_total", outcome="bad_request") - before["bad_request"], 2)
        self.assertEqual(metric("quillhop_scores_requests_total", outcome="limited") - before["limited"], 1)
        self.assertEqual(metric("quillhop_scores_submissions_total", result="stored") - stored, 1)
        self.assertEqual(metric("quillhop_scores_submissions_total", result="unchanged") - unchanged, 1)
        self.assertEqual(metric("quillhop_scores_request_seconds_count") - count, 6)

    def test_one_line_per_stored_submission(self):
        with self.assertLogs("quillhop_scores.app", logging.INFO) as logged:
            call(self.app, target("ALICEA", "ALICE", [300, 0, 7]), addr="127.0.0.1", HTTP_X_REAL_IP="198.51.100.7")
            call(self.app, target("ALICEA", "ALICE", [300, 0, 7]))  # nothing new: no line
            call(self.app, target("ALICEA", "ALICE", [400, 0, 7]), addr="203.0.113.9", HTTP_X_REAL_IP="10.0.0.1")
        self.assertEqual([line.split(":", 2)[2] for line in logged.output], [
            'accepted address=198.51.100.7 identity=ALICEA name="ALICE" speeds=1:300,3:7 new=1:300,3:7',
            # Only a trusted proxy names the client.
            'accepted address=203.0.113.9 identity=ALICEA name="ALICE" speeds=1:400,3:7 new=1:400'])

    def test_a_database_failure_is_a_503_that_names_nothing(self):
        call(self.app, target("ALICEA", "ALICE", [300, 0, 0]))
        c = sqlite3.connect(self.db)
        c.execute("DROP TABLE best")
        c.commit()
        c.close()
        with self.assertLogs("quillhop_scores.app", logging.WARNING) as logged:
            r = call(self.app, target("BOBBYB", "BOB", [500, 0, 0]))
        self.assertEqual((r.status, r.body), (503, b"scores are not available now\n"))
        self.assertEqual(len(logged.output), 1)
        self.assertIn("(database: no such table: best)", logged.output[0])


class LimitedWarningsTest(unittest.TestCase):
    def test_a_flood_leaves_a_bounded_log_and_a_count(self):
        now = [0.0]
        log = logging.getLogger("quillhop_scores.test_flood")
        warnings = logs.LimitedWarnings(log, per_minute=5, clock=lambda: now[0])
        dropped = metric("quillhop_scores_log_lines_suppressed_total", kind="400")
        with self.assertLogs(log, logging.WARNING) as logged:
            for i in range(1000):
                warnings.warning("400", "bad request %d", i)
                warnings.warning("403", "refused %d", i) if i < 3 else None
            now[0] = 61.0
            warnings.warning("400", "bad request after the minute")
        lines = [line.split(":", 2)[2] for line in logged.output]
        self.assertEqual(lines[:8], ["bad request 0", "refused 0", "bad request 1", "refused 1", "bad request 2",
                                     "refused 2", "bad request 3", "bad request 4"])
        self.assertEqual(lines[8:], ["995 further 400 warnings left out of the log in the last minute",
                                     "bad request after the minute"])
        self.assertEqual(metric("quillhop_scores_log_lines_suppressed_total", kind="400") - dropped, 995)


if __name__ == "__main__":
    unittest.main(verbosity=2)
