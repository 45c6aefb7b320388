"""Verified scores: uploaded rounds, played again by the verifier, stored with
the score they really reach.

    POST /Replay.php?Game=0011&Score=<record>   body: the replay file
    GET  /Replay.php?Game=0011&Speed=S&Rank=K   the stored round of online rank K

The upload's record is the exchange's own (the same scrambled text after
Score=). The round is played again (verify.py); its score must be the
record's best for the round's speed. Each round (the verifier's seed token
and speed) belongs to the first identity that uploads it, so a round taken
from a download cannot be uploaded again under another identity (409). The
best verified round of each identity and speed is kept, with its replay.

With online_tables=verified (the default) the tables show only verified
scores; online_tables=plain shows the exchange's scores, as before. The name
of an identity that has verified rounds follows its verified rounds: it
changes only with a new best verified round, never through the plain
exchange, so a captured request can neither take the name over nor keep the
owner from getting it back.
"""
import collections
import logging
import os
import re
import time

from . import protocol, verify
from .store import Refused, now_us

log = logging.getLogger("gunicorn.error")

MODES = ("verified", "plain")


def schema(db):
    blob = "BYTEA" if db.placeholder == "%s" else "BLOB"
    return [
        # The best verified round of each identity and speed.
        "CREATE TABLE IF NOT EXISTS replays ("
        " player TEXT NOT NULL, speed INTEGER NOT NULL, score BIGINT NOT NULL, ticks BIGINT NOT NULL,"
        " round TEXT NOT NULL, version TEXT NOT NULL, name TEXT NOT NULL, at BIGINT NOT NULL,"
        " data %s NOT NULL, PRIMARY KEY (player, speed))" % blob,
        "CREATE INDEX IF NOT EXISTS replays_rank ON replays (speed, score DESC, at, player)",
        # Every round ever verified, and the identity that uploaded it first.
        "CREATE TABLE IF NOT EXISTS rounds ("
        " speed INTEGER NOT NULL, round TEXT NOT NULL, player TEXT NOT NULL, score BIGINT NOT NULL,"
        " at BIGINT NOT NULL, PRIMARY KEY (speed, round))",
    ]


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


class ReplaySettings:
    """The settings of uploads and verification (see deploy/scores.cfg)."""

    def __init__(self, conf, number):
        self.mode = conf.get("online_tables", "") or "verified"
        if self.mode not in MODES:
            raise ValueError("online_tables= must be verified or plain")
        self.verifier = conf.get("verifier", "") or verify.default_verifier()
        self.verifier_data = conf.get("verifier_data", "") or None
        self.max_bytes = number("replay_max_bytes", 64 * 1024)
        self.cpu_seconds = number("verify_cpu_seconds", 5)
        self.memory_mb = number("verify_memory_mb", 512)
        self.wall_seconds = number("verify_timeout", 15)
        self.running = number("verify_concurrency", 1)
        self.waiting = number("verify_queue", 3)
        self.nice = number("verify_nice", 10)
        self.refused_lines = number("refused_log_per_minute", 30)
        self.refused_per_address = number("refused_uploads_per_minute", 10)
        self.folder = conf.get("upload_folder", "") or None
        if not 1 <= self.running <= 64 or self.waiting > 1024:
            raise ValueError("verify_concurrency= must be 1 to 64 and verify_queue= at most 1024")
        if self.cpu_seconds < 1 or self.wall_seconds < 1 or self.memory_mb < 16:
            raise ValueError("verify_cpu_seconds=, verify_timeout= must be at least 1, verify_memory_mb= 16")


def add_hooks(db, settings):
    """The store's side: the verified tables when the mode says so."""
    if settings.mode == "verified":
        db.top_all, db.top_query = TOP_ALL, TOP


def precheck(db, record):
    """Refuses before verifying what would be refused anyway."""
    db.check(record)
    name_banned, row, _ = db.first_look(db.conn(), record)
    if name_banned:
        raise Refused(403, "banned name")
    if row is not None and row[2]:
        raise Refused(403, "banned identity")


def store_round(db, record, rnd, data, now=None):
    """Stores a verified round (and the record as the exchange would) in
    one transaction; returns the tables to answer with and a note."""
    now = int(time.time()) if now is None else now
    c = db.conn()
    db.run(c, db.begin)
    try:
        note = keep_round(db, c, record, rnd, data, now)
        try:
            db.write(c, record, now)
        except Refused as e:
            # The verified round stands; the rest of the record is the
            # exchange's business.
            note += "; the record's other scores: %s" % e
        tables = db.tables(c)
        db.run(c, "COMMIT")
    except BaseException:
        db.rollback(c)
        raise
    db.wrote(c)
    return tables, note


def keep_round(db, c, record, rnd, data, now):
    ident = record["id"]
    db.run(c, "INSERT INTO rounds (speed, round, player, score, at) VALUES (?, ?, ?, ?, ?)"
           " ON CONFLICT (speed, round) DO NOTHING", (rnd.speed, rnd.seed, ident, rnd.score, now))
    owner = db.run(c, "SELECT player FROM rounds WHERE speed = ? AND round = ?", (rnd.speed, rnd.seed)).fetchone()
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
    c = db.conn()
    if mode == "verified":
        row = db.run(c, RANKED, (speed, rank - 1)).fetchone()
        return None if row is None else bytes(row[0])
    row = db.run(c, PLAIN_RANKED, (speed, rank - 1)).fetchone()
    if row is None:
        return None
    got = db.run(c, "SELECT data FROM replays WHERE player = ? AND speed = ? AND score = ?",
                 (row[0], speed, row[1])).fetchone()
    return None if got is None else bytes(got[0])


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
        self.verifier = verify.Verifier(rs.verifier, rs.verifier_data, rs.cpu_seconds, rs.memory_mb,
                                        rs.wall_seconds, rs.nice, folder)
        self.queue = verify.VerifyQueue(rs.running, rs.waiting)
        self.refusals = verify.RefusalLog(log, rs.refused_lines, rs.refused_per_address)
        # Uploads by outcome (HTTP status) and the time spent verifying, in
        # this process, for the service's metrics.
        self.counts = collections.Counter()
        self.verify_seconds = 0.0

    def refuse(self, addr, status, reason, bad=True):
        self.counts[status] += 1
        self.refusals.refused(addr, status, reason, bad=bad)
        return status, reason + "\n", "text/plain; charset=iso-8859-1"

    def upload(self, environ, addr):
        if self.refusals.blocked(addr):
            return self.refuse(addr, 429, "too many refused uploads from one address")
        length = environ.get("CONTENT_LENGTH", "")
        if environ.get("HTTP_TRANSFER_ENCODING") or not DIGITS.match(length):
            return self.refuse(addr, 411, "an upload needs a Content-Length")
        if int(length) > self.rs.max_bytes:
            return self.refuse(addr, 413, "replay over %d bytes" % self.rs.max_bytes)
        data = environ["wsgi.input"].read(int(length))
        if len(data) != int(length):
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
            self.counts[503] += 1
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
        self.counts[200] += 1
        return 200, protocol.reply_text(tables), "text/plain; charset=iso-8859-1"

    def timed(self, data):
        t0 = time.monotonic()
        try:
            return self.verifier.verify(data)
        finally:
            self.verify_seconds += time.monotonic() - t0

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
        self.db.reset()
        first = str(e).strip().splitlines()
        log.warning("%s: 503 database error: %s", addr, first[0] if first else type(e).__name__)
        return 503, "database error\n", "text/plain; charset=iso-8859-1"
