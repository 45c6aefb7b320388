"""Verified scores: uploaded rounds, played again by the verifier, stored with
the score they really reach.

    POST /Replay.php?Game=0011&Score=<record>   body: the replay file
    GET  /Replay.php?Game=0011&Speed=S&Rank=K   the stored round of online rank K

The upload's record is the exchange's own (the same scrambled text after
Score=). The round is played again (verify.py); its score must be the
record's best for the round's speed. Each round (its speed, the verifier's
seed token and its outcome) belongs to the first identity that uploads it,
so a round taken from a download cannot be uploaded again under another
identity (409). The
best verified round of each identity and speed is kept, with its replay.

With online_tables=verified (the default) the tables show only verified
scores; online_tables=plain shows the exchange's scores, as before. The name
of an identity that has verified rounds follows its verified rounds: it
changes only with a new best verified round, never through the plain
exchange, so a captured request can neither take the name over nor keep the
owner from getting it back.
"""
import logging
import os
import re
import socket
import time

from . import metrics, protocol, verify
from .logs import LimitedWarnings
from .store import Refused, now_us

log = logging.getLogger(__name__)


TOP_ALL = " UNION ALL ".join(
    "SELECT * FROM (SELECT %d AS speed, p.name, r.score FROM replays r JOIN players p ON p.player = r.player"
    " WHERE r.speed = %d ORDER BY r.score DESC, r.at LIMIT 5) v%d" % (s, s, s)
    for s in range(1, protocol.SPEEDS + 1))
TOP = ("SELECT p.name, r.score, r.player FROM replays r JOIN players p ON p.player = r.player"
       " WHERE r.speed = ? ORDER BY r.score DESC, r.at LIMIT ?")
RANKED = ("SELECT r.data FROM replays r JOIN players p ON p.player = r.player"
          " WHERE r.speed = ? ORDER BY r.score DESC, r.at LIMIT 1 OFFSET ?")
PLAIN_RANKED = ("SELECT b.player, b.score FROM best b JOIN players p ON p.player = b.player"
                " WHERE b.speed = ? ORDER BY b.score DESC, b.at LIMIT 1 OFFSET ?")


def add_hooks(db, settings):
    """The store's side: the verified tables when the mode says so."""
    if settings.mode == "verified":
        db.top_all, db.top_query = TOP_ALL, TOP


def precheck(db, record):
    """Refuses before verifying what would be refused anyway."""
    db.check(record)
    with db.connection() as c:
        name_banned, row, _ = db.first_look(c, record)
    if name_banned:
        raise Refused(403, "banned name")
    if row is not None and row[2]:
        raise Refused(403, "banned identity")


def store_round(db, record, rnd, data, now=None):
    """Stores a verified round (and the record as the exchange would) in
    one transaction; returns the tables to answer with and a note."""
    now = int(time.time()) if now is None else now

    def body():
        note = keep_round(db, c, record, rnd, data, now)
        try:
            db.write(c, record, now)
        except Refused as e:
            # The verified round stands; the rest of the record is the
            # exchange's business.
            note += "; the record's other scores: %s" % e
        return note
    with db.connection() as c:
        return db.transaction(c, body)


def keep_round(db, c, record, rnd, data, now):
    ident = record["id"]
    if rnd.score <= 0:
        # As the exchange: a round that scored nothing goes on no table.
        return "verified speed %d score 0: nothing to keep" % rnd.speed
    key = (rnd.speed, rnd.seed, rnd.ticks, rnd.score)
    db.run(c, "INSERT INTO rounds (speed, round, ticks, score, player, at) VALUES (?, ?, ?, ?, ?, ?)"
           " ON CONFLICT (speed, round, ticks, score) DO NOTHING", key + (ident, now))
    owner = db.run(c, "SELECT player FROM rounds WHERE speed = ? AND round = ? AND ticks = ? AND score = ?",
                   key).fetchone()
    if owner[0] != ident:
        raise Refused(409, "round already claimed by another identity")
    db.run(c, "INSERT INTO players (player, name, renamed_at) VALUES (?, ?, ?) ON CONFLICT (player) DO NOTHING",
           (ident, record["name"], now))
    held = db.run(c, "SELECT score FROM replays WHERE player = ? AND speed = ?" + db.lock,
                  (ident, rnd.speed)).fetchone()
    if held is not None and held[0] >= rnd.score:
        return "verified speed %d score %d (not above its verified best %d)" % (rnd.speed, rnd.score, held[0])
    db.run(c, "INSERT INTO replays (player, speed, score, ticks, round, version, name, at, data)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (player, speed) DO UPDATE SET"
           " score = excluded.score, ticks = excluded.ticks, round = excluded.round, version = excluded.version,"
           " name = excluded.name, at = excluded.at, data = excluded.data",
           (ident, rnd.speed, rnd.score, rnd.ticks, rnd.seed, rnd.version, record["name"], now_us(),
            db.binary(data)))
    renamed = db.run(c, "UPDATE players SET name = ?, renamed_at = ? WHERE player = ? AND name <> ?",
                     (record["name"], now, ident, record["name"])).rowcount
    return "verified speed %d score %d ticks %d%s" % (rnd.speed, rnd.score, rnd.ticks,
                                                      ", renamed with the round" if renamed else "")


def ranked_replay(db, mode, speed, rank):
    """The replay of online rank `rank` of `speed` as the tables show it,
    or None. In plain mode only where the shown score is the verified one."""
    with db.connection() as c:
        return ranked_on(db, c, mode, speed, rank)


def ranked_on(db, c, mode, speed, rank):
    if mode == "verified":
        row = db.run(c, RANKED, (speed, rank - 1)).fetchone()
        return None if row is None else bytes(row[0])
    row = db.run(c, PLAIN_RANKED, (speed, rank - 1)).fetchone()
    if row is None:
        return None
    got = db.run(c, "SELECT data FROM replays WHERE player = ? AND speed = ? AND score = ?",
                 (row[0], speed, row[1])).fetchone()
    return None if got is None else bytes(got[0])


# The whole body of an upload must arrive within this many seconds.
BODY_SECONDS = 10


def read_body(environ, length):
    """Up to `length` bytes of the request's body, or None when they do not
    come within BODY_SECONDS (a client sending a byte now and then holds no
    more than that)."""
    sock = environ.get("gunicorn.socket")
    stream = environ["wsgi.input"]
    deadline = time.monotonic() + BODY_SECONDS
    pieces, left = [], length
    try:
        while left > 0:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            if sock is not None:
                sock.settimeout(remaining)
            piece = stream.read(min(left, 16384))
            if not piece:
                break
            pieces.append(piece)
            left -= len(piece)
    except (socket.timeout, OSError):
        return None
    return b"".join(pieces)


# Outcome of an upload (metrics), by status.
OUTCOMES = {400: "bad_request", 408: "bad_request", 403: "refused", 409: "claimed", 411: "bad_request", 413: "too_large",
            422: "not_verified", 429: "limited", 503: "queue_full"}
DIGITS = re.compile(r"[0-9]{1,9}\Z")


class Uploads:
    """The HTTP side of /Replay.php; answers (status, body, content type)."""

    def __init__(self, settings, db):
        self.settings = settings
        self.game = settings.game
        self.keyword = settings.keyword
        rs = self.rs = settings.replays
        self.db = db
        folder = rs.folder
        if folder:
            os.makedirs(folder, exist_ok=True)
        self.verifier = verify.Verifier(rs.verifier, rs.cpu_seconds, rs.memory_mb,
                                        rs.wall_seconds, rs.nice, folder)
        self.queue = verify.VerifyQueue(rs.running, rs.waiting)
        self.warnings = LimitedWarnings(log, settings.warnings_per_minute)
        self.refusals = verify.AddressRefusals(rs.refused_per_address)
        metrics.add_queue("verification", lambda: self.queue.waiting)

    def refuse(self, addr, status, reason, bad=True):
        """One refused upload: a log line (a limited number a minute) and
        its count; bad ones count against the address."""
        metrics.VERIFICATIONS.labels(outcome=OUTCOMES.get(status, "bad_request")).inc()
        if bad:
            self.refusals.add(addr)
        self.warnings.warning("upload", "%s: %d %s", addr, status, reason)
        return status, reason + "\n", "text/plain; charset=iso-8859-1"

    def upload(self, environ, addr):
        if self.refusals.blocked(addr):
            return self.refuse(addr, 429, "too many refused uploads from one address")
        length = environ.get("CONTENT_LENGTH", "")
        if environ.get("HTTP_TRANSFER_ENCODING") or not DIGITS.match(length):
            return self.refuse(addr, 411, "an upload needs a Content-Length")
        length = int(length)
        over = length > self.rs.max_bytes
        # Even a body refused for its size is read (up to twice the bound),
        # so that the client reads the refusal instead of a reset.
        data = read_body(environ, min(length, 2 * self.rs.max_bytes) if over else length)
        if data is None:
            return self.refuse(addr, 408, "upload body incomplete after %d s" % BODY_SECONDS)
        if over:
            return self.refuse(addr, 413, "replay over %d bytes" % self.rs.max_bytes)
        if len(data) != length:
            return self.refuse(addr, 400, "replay shorter than its Content-Length")
        try:
            record = protocol.decode_record(environ.get("QUERY_STRING", ""), self.keyword, self.game)
            precheck(self.db, record)
        except (protocol.BadRequest, Refused) as e:
            return self.refuse(addr, e.status, str(e))
        except self.db.errors as e:
            return self.database_error(addr, e)
        try:
            rnd = self.queue.run(lambda: self.timed(data))
        except verify.VerifyQueue.Full:
            return self.refuse(addr, 503, "verification queue full", bad=False)
        except verify.Unavailable as e:
            log.error("%s: 503 %s", addr, e)
            metrics.VERIFICATIONS.labels(outcome="unavailable").inc()
            return 503, "verification unavailable\n", "text/plain; charset=iso-8859-1"
        except verify.Unverified as e:
            return self.refuse(addr, 422, "identity %s: %s" % (record["id"], e))
        if not 1 <= rnd.speed <= protocol.SPEEDS:
            return self.refuse(addr, 422, "identity %s: round of speed %d" % (record["id"], rnd.speed))
        claimed = record["scores"][rnd.speed - 1] if rnd.speed <= len(record["scores"]) else 0
        if claimed != rnd.score:
            return self.refuse(addr, 422, "identity %s: the record's best for speed %d is %d, the round scores %d"
                               % (record["id"], rnd.speed, claimed, rnd.score))
        try:
            tables, note = store_round(self.db, record, rnd, data)
        except Refused as e:
            return self.refuse(addr, e.status, "identity %s: %s" % (record["id"], e))
        except self.db.errors as e:
            return self.database_error(addr, e)
        log.info("%s: identity %s: %s", addr, record["id"], note)
        metrics.VERIFICATIONS.labels(outcome="verified").inc()
        return 200, protocol.reply_text(tables), "text/plain; charset=iso-8859-1"

    def timed(self, data):
        t0 = time.monotonic()
        try:
            return self.verifier.verify(data)
        finally:
            metrics.VERIFY_SECONDS.observe(time.monotonic() - t0)

    def download(self, environ, addr):
        params = {}
        for part in environ.get("QUERY_STRING", "").split("&"):
            key, _, value = part.partition("=")
            if key in params:
                return self.refuse(addr, 400, "bad query: a field given twice", bad=False)
            params[key] = value
        g, speed, rank = params.get("Game", ""), params.get("Speed", ""), params.get("Rank", "")
        if not protocol.DIGITS4.match(g) or int(g) != self.game:
            return self.refuse(addr, 400, "bad game", bad=False)
        if not (len(speed) == 1 and "1" <= speed <= str(protocol.SPEEDS) and len(rank) == 1 and "1" <= rank <= "5"):
            return self.refuse(addr, 400, "bad query: Speed 1 to %d and Rank 1 to 5" % protocol.SPEEDS, bad=False)
        try:
            data = ranked_replay(self.db, self.rs.mode, int(speed), int(rank))
        except self.db.errors as e:
            return self.database_error(addr, e)
        if data is None:
            return 404, "no round at that rank\n", "text/plain; charset=iso-8859-1"
        return 200, data, "application/octet-stream"

    def database_error(self, addr, e):
        first = str(e).strip().splitlines()
        log.warning("%s: 503 database error: %s", addr, first[0] if first else type(e).__name__)
        return 503, "database error\n", "text/plain; charset=iso-8859-1"
