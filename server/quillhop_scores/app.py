"""The score exchange as a WSGI application.

    application(environ, start_response)

is built by make_app(settings); quillhop_scores.wsgi builds the one gunicorn
serves from the file named by QUILLHOP_SCORES_CONFIG (see deploy/scores.cfg).

    GET /Scores.php?Game=0011&Score=...   the game's exchange
    GET /health                           database reachable, queue lengths (JSON)
    GET /metrics                          figures in Prometheus' text format

Every reply carries Access-Control-Allow-Origin so the browser build of the
game can read it.
"""
import json
import logging
import threading
import time

from . import metrics, protocol, replays, store
from .config import Settings  # noqa: F401 (the application's settings)
from .logs import LimitedWarnings

log = logging.getLogger(__name__)

REASONS = {200: "OK", 204: "No Content", 400: "Bad Request", 403: "Forbidden", 404: "Not Found", 408: "Request Timeout",
           405: "Method Not Allowed", 409: "Conflict", 411: "Length Required", 413: "Payload Too Large",
           422: "Unprocessable Entity", 429: "Too Many Requests",
           500: "Internal Server Error", 503: "Service Unavailable", 505: "HTTP Version Not Supported"}
CHUNK = 64
VERSIONS = ("HTTP/1.0", "HTTP/1.1")


class AddressLimit:
    """Requests per address in a minute from its first counted request,
    counted in this process (with W worker processes an address gets up to W
    times the limit; nginx's limit_req in front holds the limit for the whole
    host)."""

    def __init__(self, per_minute):
        self.per_minute = per_minute
        self.lock = threading.Lock()
        self.counts = {}

    def allow(self, addr, now):
        if self.per_minute <= 0:
            return True
        with self.lock:
            since, n = self.counts.get(addr, (now, 0))
            if now - since >= 60:
                since, n = now, 0
            self.counts[addr] = (since, n + 1)
            if len(self.counts) > 100_000:
                # Forget the addresses whose minute is over.
                self.counts = {a: v for a, v in self.counts.items() if now - v[0] < 60}
        return n + 1 <= self.per_minute


def accepted_line(addr, record, change):
    """One line per stored submission, key=value, for tracing an entry back
    to where it came from (names hold only letters, digits, - _ and space)."""
    speeds = ",".join("%d:%d" % (s, b) for s, b in enumerate(record["scores"], start=1) if b)
    new = ",".join("%d:%d" % item for item in sorted(change.new.items()))
    return 'accepted address=%s identity=%s name="%s" speeds=%s new=%s' % (
        addr or "-", record["id"], record["name"], speeds or "-", new or "-")


def make_app(settings, db=None):
    db = db or store.open_store(settings.database, settings.rules, settings.synchronous)
    replays.add_hooks(db, settings.replays)
    uploads = replays.Uploads(settings, db)
    limit = AddressLimit(settings.requests_per_minute)
    warnings = LimitedWarnings(log, settings.warnings_per_minute)
    metrics.add_queue("writes", lambda: db.pending)
    # The reply of the last tables each thread answered with: most requests
    # change nothing and get the same tables object back from the store.
    last = threading.local()
    cors = [("Access-Control-Allow-Origin", settings.allow_origin)]
    if settings.allow_origin != "*":
        cors.append(("Vary", "Origin"))

    def client_address(environ):
        addr = environ.get("REMOTE_ADDR", "")
        if addr in settings.trusted_proxies:
            addr = environ.get("HTTP_X_REAL_IP", addr)
        return addr

    def answer(start_response, status, body, extra=(), content_type="text/plain; charset=iso-8859-1"):
        data = body.encode("latin-1", "replace") if isinstance(body, str) else body
        headers = [("Content-Type", content_type), ("Cache-Control", "no-store")] + cors
        headers += list(extra)
        if settings.chunked and status == 200:
            # No length: the server frames the pieces as chunks.
            start_response("%d %s" % (status, REASONS[status]), headers)
            return [data[i:i + CHUNK] for i in range(0, len(data), CHUNK)]
        headers.append(("Content-Length", str(len(data))))
        start_response("%d %s" % (status, REASONS[status]), headers)
        return [data]

    def refuse(start_response, addr, status, reason, detail=""):
        warnings.warning(str(status), "%s: %d %s%s", addr, status, reason, detail)
        return answer(start_response, status, reason + "\n")

    def health(start_response):
        report = {"database": "reachable", "queues": metrics.queue_lengths(),
                  "writable": not getattr(db, "read_only", False)}
        try:
            report["schema_version"] = db.ping()
            status = 200
        except db.errors as e:
            report["database"] = "unreachable"
            status = 503
            warnings.warning("health", "health: database unreachable: %s", first_line(e))
        return answer(start_response, status, json.dumps(report, sort_keys=True) + "\n",
                      content_type="application/json")

    def exchange(environ, start_response, addr):
        if not limit.allow(addr, time.time()):
            return refuse(start_response, addr, 429, "too many requests from one address")
        try:
            record = protocol.decode_record(environ.get("QUERY_STRING", ""), settings.keyword, settings.game)
            tables, change = db.submit(record)
        except (protocol.BadRequest, store.Refused) as e:
            if isinstance(e, store.Refused):
                metrics.SUBMISSIONS.labels(result="refused").inc()
            return refuse(start_response, addr, e.status, str(e))
        except db.errors as e:
            # The database went away or failed: nothing was committed, the
            # game tries again at its next exchange. What failed is the
            # operator's business, not the client's.
            return refuse(start_response, addr, 503, "scores are not available now",
                          " (database: %s)" % first_line(e))
        if change.wrote:
            metrics.SUBMISSIONS.labels(result="stored").inc()
            log.info("%s", accepted_line(addr, record, change))
        else:
            metrics.SUBMISSIONS.labels(result="unchanged").inc()
        if change.note:
            log.info("%s: identity %s: %s", addr, record["id"], change.note)
        if getattr(last, "tables", None) is not tables:
            last.tables, last.body = tables, protocol.reply_text(tables)
        return answer(start_response, 200, last.body)

    def route(environ, start_response):
        addr = client_address(environ)
        method = environ.get("REQUEST_METHOD", "")
        path = environ.get("PATH_INFO", "")
        if environ.get("SERVER_PROTOCOL", "HTTP/1.1") not in VERSIONS:
            return refuse(start_response, addr, 505, "only HTTP/1.0 and HTTP/1.1 are served")
        if method == "OPTIONS":
            # A page's upload is a POST of application/octet-stream, which
            # the browser sends only once the preflight allows that type.
            return answer(start_response, 204, "", [("Access-Control-Allow-Methods", "GET, POST, OPTIONS"),
                                                     ("Access-Control-Allow-Headers", "Content-Type"),
                                                     ("Access-Control-Max-Age", "86400")])
        if path == "/Replay.php" and method in ("GET", "POST"):
            if not limit.allow(addr, time.time()):
                return refuse(start_response, addr, 429, "too many requests from one address")
            status, body, kind = (uploads.upload if method == "POST" else uploads.download)(environ, addr)
            extra = [("Retry-After", "60")] if status == 503 else []
            return answer(start_response, status, body, extra, kind)
        if method != "GET":
            return refuse(start_response, addr, 405, "only GET is served")
        if environ.get("CONTENT_LENGTH", "") not in ("", "0") or environ.get("HTTP_TRANSFER_ENCODING"):
            return refuse(start_response, addr, 413, "a request body is not expected")
        if path == "/Scores.php":
            return exchange(environ, start_response, addr)
        if path == "/health":
            return health(start_response)
        if path == "/metrics":
            content_type, body = metrics.exposition()
            return answer(start_response, 200, body, content_type=content_type)
        return refuse(start_response, addr, 404, "unknown path")

    def application(environ, start_response):
        started = time.monotonic()
        status = []

        def recording_start(line, headers, exc_info=None):
            status.append(int(line.split(" ", 1)[0]))
            return start_response(line, headers, exc_info) if exc_info else start_response(line, headers)
        body = route(environ, recording_start)
        metrics.observe(status[0], started)
        return body

    application.store = db
    application.uploads = uploads
    application.max_body = settings.replays.max_bytes
    application.refused = uploads.refuse
    application.allow_origin = settings.allow_origin
    return application


def first_line(e):
    lines = str(e).strip().splitlines()
    return lines[0] if lines else type(e).__name__
