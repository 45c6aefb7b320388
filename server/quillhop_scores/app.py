"""The score exchange as a WSGI application.

    application(environ, start_response)

is built by make_app(settings); quillhop_scores.wsgi builds the one gunicorn
serves from the file named by QUILLHOP_SCORES_CONFIG (see deploy/scores.cfg).
Every reply carries Access-Control-Allow-Origin so the browser build of the
game can read it.
"""
import logging
import threading
import time

from . import protocol, replays, store

log = logging.getLogger("gunicorn.error")

REASONS = {200: "OK", 204: "No Content", 400: "Bad Request", 403: "Forbidden", 404: "Not Found",
           405: "Method Not Allowed", 409: "Conflict", 411: "Length Required", 413: "Payload Too Large", 422: "Unprocessable Entity", 429: "Too Many Requests",
           500: "Internal Server Error", 503: "Service Unavailable"}
CHUNK = 64


class Settings:
    """The service's settings, from a key=value file (the game's own
    deployment config works: it holds keyword=) and overrides."""

    def __init__(self, conf):
        def number(key, default):
            value = conf.get(key, "")
            if value == "":
                return default
            if not (value.isascii() and value.isdigit()):
                raise ValueError("%s= must be a whole number" % key)
            return int(value)

        self.keyword = conf.get("keyword", "")
        if not self.keyword:
            raise ValueError("no keyword= in the config")
        self.game = number("game", 11)
        self.database = conf.get("database", "") or "scores.sqlite3"
        self.allow_origin = conf.get("allow_origin", "") or "*"
        caps = [c.strip() for c in conf.get("score_cap", "").split(",") if c.strip()]
        if caps and (len(caps) != protocol.SPEEDS or not all(c.isascii() and c.isdigit() for c in caps)):
            raise ValueError("score_cap= must be %d whole numbers, one per speed" % protocol.SPEEDS)
        self.rules = store.Rules(
            score_cap=[int(c) for c in caps] or store.Rules().score_cap,
            writes_per_hour=number("writes_per_hour", 30),
            rename_interval=number("rename_interval", 3600))
        self.requests_per_minute = number("requests_per_minute", 120)
        self.trusted_proxies = {a.strip() for a in conf.get("trusted_proxies", "").split(",") if a.strip()}
        self.synchronous = conf.get("sqlite_synchronous", "") or "FULL"
        self.chunked = conf.get("chunked", "") in ("1", "yes", "true")
        self.replays = replays.ReplaySettings(conf, number)

    @classmethod
    def from_file(cls, path, **overrides):
        conf = protocol.read_config(path)
        conf.update({k: str(v) for k, v in overrides.items() if v is not None})
        return cls(conf)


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


def make_app(settings, db=None):
    db = db or store.open_store(settings.database, settings.rules, settings.synchronous)
    replays.add_hooks(db, settings.replays)
    uploads = replays.Uploads(settings, db)
    limit = AddressLimit(settings.requests_per_minute)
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
        data = body if isinstance(body, bytes) else body.encode("latin-1", "replace")
        headers = [("Content-Type", content_type), ("Cache-Control", "no-store")] + cors
        headers += list(extra)
        if settings.chunked and status == 200:
            # No length: the server frames the pieces as chunks.
            start_response("%d %s" % (status, REASONS[status]), headers)
            return [data[i:i + CHUNK] for i in range(0, len(data), CHUNK)]
        headers.append(("Content-Length", str(len(data))))
        start_response("%d %s" % (status, REASONS[status]), headers)
        return [data]

    def refuse(start_response, addr, status, reason):
        log.warning("%s: %d %s", addr, status, reason)
        return answer(start_response, status, reason + "\n")

    def application(environ, start_response):
        addr = client_address(environ)
        method = environ.get("REQUEST_METHOD", "")
        if method == "OPTIONS":
            return answer(start_response, 204, "", [("Access-Control-Allow-Methods", "GET, POST, OPTIONS"),
                                                     ("Access-Control-Max-Age", "86400")])
        if environ.get("PATH_INFO", "") == "/Replay.php" and method in ("GET", "POST"):
            if not limit.allow(addr, time.time()):
                return refuse(start_response, addr, 429, "too many requests from one address")
            status, body, kind = (uploads.upload if method == "POST" else uploads.download)(environ, addr)
            extra = [("Retry-After", "60")] if status == 503 else []
            return answer(start_response, status, body, extra, kind)
        if method != "GET":
            return refuse(start_response, addr, 405, "only GET is served")
        if environ.get("PATH_INFO", "") != "/Scores.php":
            return refuse(start_response, addr, 404, "unknown path")
        if environ.get("CONTENT_LENGTH", "") not in ("", "0") or environ.get("HTTP_TRANSFER_ENCODING"):
            return refuse(start_response, addr, 413, "a request body is not expected")
        if not limit.allow(addr, time.time()):
            return refuse(start_response, addr, 429, "too many requests from one address")
        try:
            record = protocol.decode_record(environ.get("QUERY_STRING", ""), settings.keyword, settings.game)
            tables, note = db.submit(record)
        except (protocol.BadRequest, store.Refused) as e:
            return refuse(start_response, addr, e.status, str(e))
        except db.errors as e:
            # The database went away or failed: nothing was committed, the
            # game tries again at its next exchange.
            db.reset()
            first = str(e).strip().splitlines()
            return refuse(start_response, addr, 503, "database error: %s" % (first[0] if first else type(e).__name__))
        if note:
            log.info("%s: identity %s: %s", addr, record["id"], note)
        if getattr(last, "tables", None) is not tables:
            last.tables, last.body = tables, protocol.reply_text(tables)
        return answer(start_response, 200, last.body)

    application.store = db
    application.uploads = uploads
    application.max_body = settings.replays.max_bytes
    application.refused = uploads.refusals.refused
    application.allow_origin = settings.allow_origin
    return application
