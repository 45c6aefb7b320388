"""Each player's best score per speed, in SQLite (the embedded default) or in
PostgreSQL (one database shared by several application servers).

Requests that bring nothing new only read. A request that does bring
something writes in one short transaction that re-reads what it decides on,
so concurrent submissions of the same player merge instead of racing, and a
repeated submission (a client retrying after a lost answer) changes nothing.
"""
import csv
import sqlite3
import threading
import time

from . import protocol

SCHEMA = [
    "CREATE TABLE IF NOT EXISTS players ("
    " player TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " renamed_at BIGINT NOT NULL DEFAULT 0, banned INTEGER NOT NULL DEFAULT 0,"
    " writes_since BIGINT NOT NULL DEFAULT 0, writes INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS best ("
    " player TEXT NOT NULL, speed INTEGER NOT NULL, score BIGINT NOT NULL,"
    " at BIGINT NOT NULL, PRIMARY KEY (player, speed))",
    # The top five of a speed reads five entries of this index, however many
    # players there are.
    "CREATE INDEX IF NOT EXISTS best_rank ON best (speed, score DESC, at)",
    "CREATE TABLE IF NOT EXISTS banned_names (name TEXT PRIMARY KEY)",
]

TOP = ("SELECT p.name, b.score, b.player FROM best b JOIN players p ON p.player = b.player"
       " WHERE b.speed = ? ORDER BY b.score DESC, b.at LIMIT ?")
TOP_ALL = " UNION ALL ".join(
    "SELECT * FROM (SELECT %d AS speed, p.name, b.score FROM best b JOIN players p ON p.player = b.player"
    " WHERE b.speed = %d ORDER BY b.score DESC, b.at LIMIT 5) t%d" % (s, s, s)
    for s in range(1, protocol.SPEEDS + 1))

# Whether an identity has verified rounds (replays.py): its name then follows them.
VERIFIED = "EXISTS (SELECT 1 FROM replays r WHERE r.player = %s.player)"
LOOK = ("SELECT (SELECT 1 FROM banned_names WHERE name = ?), p.name, p.renamed_at, p.banned, p.writes_since, p.writes, "
        + VERIFIED % "p" + ", "
        + ", ".join("(SELECT score FROM best WHERE player = ? AND speed = %d)" % s for s in range(1, protocol.SPEEDS + 1))
        + " FROM (SELECT 1) one LEFT JOIN players p ON p.player = ?")

# How long a PostgreSQL server may answer with the tables it read last.
TABLES_SECONDS = 1.0

CSV_FIELDS = ["player", "name", "speed", "score", "at"]


class Refused(Exception):
    """A well-formed request the service will not store: status and reason."""

    def __init__(self, status, reason):
        super().__init__(reason)
        self.status = status


class Rules:
    """What the service accepts from a well-formed record."""

    def __init__(self, score_cap=(1_000_000,) * protocol.SPEEDS, writes_per_hour=30, rename_interval=3600):
        self.score_cap = list(score_cap)
        self.writes_per_hour = writes_per_hour
        self.rename_interval = rename_interval


def name_key(name):
    return name.strip().upper()


def now_us():
    return int(time.time() * 1_000_000)


class Waiter:
    def __init__(self, record, now):
        self.record, self.now = record, now
        self.result = self.error = None


class GroupCommit:
    """Submissions that arrive while another commits are written together,
    in one transaction with one flush to disk, by whichever thread gets the
    writer's turn first; each still gets its own answer, and only after the
    commit. With synchronous=FULL the flush is most of a submission's cost."""

    def __init__(self, write_batch):
        self.write_batch = write_batch
        self.turn = threading.Lock()
        self.queue_lock = threading.Lock()
        self.queue = []

    def submit(self, record, now):
        me = Waiter(record, now)
        with self.queue_lock:
            self.queue.append(me)
        with self.turn:
            with self.queue_lock:
                batch, self.queue = self.queue, []
            if batch:
                self.write_batch(batch)
        # Whoever took me into a batch answered me before giving up the turn.
        if me.error is not None:
            raise me.error
        return me.result


class Store:
    """Common logic; the subclasses hold one connection per thread."""
    placeholder = "?"
    begin = "BEGIN"
    # The queries of the online tables; replays.add_hooks sets the verified ones.
    top_all = TOP_ALL
    top_query = TOP
    lock = ""
    greatest = "MAX"

    def __init__(self, rules=None):
        self.rules = rules or Rules()
        self.local = threading.local()

    # -- connections ---------------------------------------------------
    def sql(self, text):
        return text.replace("?", self.placeholder)

    def run(self, c, text, args=()):
        cur = c.cursor()
        cur.execute(self.sql(text), args)
        return cur

    def conn(self):
        c = getattr(self.local, "conn", None)
        if c is None:
            c = self.local.conn = self.connect()
            self.local.cache = None
        return c

    def reset(self):
        """Drops this thread's connection after a database error."""
        c = getattr(self.local, "conn", None)
        self.local.conn = None
        if c is not None:
            try:
                c.close()
            except self.errors:
                pass

    def schema(self):
        from . import replays
        return SCHEMA + replays.schema(self)

    def binary(self, data):
        return data

    def init_schema(self):
        c = self.conn()
        self.migrate(c)
        for statement in self.schema():
            self.run(c, statement)

    def migrate(self, c):
        pass

    # -- the exchange --------------------------------------------------
    def tables(self, c=None):
        """{speed: [(name, score)]}, best first."""
        c = c or self.conn()
        out = {s: [] for s in range(1, protocol.SPEEDS + 1)}
        for speed, name, score in self.run(c, self.top_all).fetchall():
            out[speed].append((name, score))
        return out

    def cached_tables(self, c):
        return self.tables(c)

    def look(self, c, ident, lock=""):
        """The identity's row (None if unknown) and {speed: best}."""
        row = self.run(c, "SELECT name, renamed_at, banned, writes_since, writes, " + VERIFIED % "players"
                       + " FROM players WHERE player = ?" + lock, (ident,)).fetchone()
        stored = dict(self.run(c, "SELECT speed, score FROM best WHERE player = ?", (ident,)).fetchall())
        return row, stored

    def first_look(self, c, record):
        """look() and whether the name is banned, in one round trip."""
        r = self.run(c, LOOK, (name_key(record["name"]),) + (record["id"],) * (protocol.SPEEDS + 1)).fetchone()
        row = None if r[1] is None else r[1:7]
        stored = {s: v for s, v in zip(range(1, protocol.SPEEDS + 1), r[7:]) if v is not None}
        return bool(r[0]), row, stored

    def plan(self, record, row, stored, now):
        """What the record changes: (new player?, rename?, {speed: score})."""
        raises = {s: b for s, b in enumerate(record["scores"], start=1) if b > 0 and b > stored.get(s, 0)}
        if row is None:
            return True, False, raises
        rename = False
        if row[0] != record["name"] and not row[5]:
            # A new name only with a record that knows every score the
            # identity already holds, and not more often than the interval:
            # one captured request cannot keep renaming another player.
            plausible = all(b >= stored[s] for s, b in enumerate(record["scores"], start=1) if s in stored) \
                and all(s <= len(record["scores"]) for s in stored)
            rename = plausible and now - row[1] >= self.rules.rename_interval
        return False, rename, raises

    def check(self, record):
        for speed, best in enumerate(record["scores"], start=1):
            if best > self.rules.score_cap[speed - 1]:
                raise Refused(403, "implausible score for speed %d" % speed)

    def submit(self, record, now=None):
        """Stores what the record brings; returns the tables to answer with,
        read in the committed transaction, and a note for the log. Raises
        Refused."""
        now = int(time.time()) if now is None else now
        self.check(record)
        c = self.conn()
        name_banned, row, stored = self.first_look(c, record)
        if name_banned:
            raise Refused(403, "banned name")
        if row is not None and row[2]:
            raise Refused(403, "banned identity")
        new, rename, raises = self.plan(record, row, stored, now)
        if not (new or rename or raises):
            return self.cached_tables(c), self.name_note(row, record, rename)
        return self.write_transaction(c, record, now)

    def write_transaction(self, c, record, now):
        self.run(c, self.begin)
        try:
            note = self.write(c, record, now)
            tables = self.tables(c)
            self.run(c, "COMMIT")
        except BaseException:
            self.rollback(c)
            raise
        self.wrote(c)
        return tables, note

    def rollback(self, c):
        try:
            self.run(c, "ROLLBACK")
        except self.errors:
            self.reset()

    def wrote(self, c):
        pass

    def write(self, c, record, now):
        """The write transaction's body; returns a note for the log."""
        ident = record["id"]
        inserted = self.run(c, "INSERT INTO players (player, name, renamed_at) VALUES (?, ?, ?)"
                            " ON CONFLICT (player) DO NOTHING", (ident, record["name"], now)).rowcount == 1
        row, stored = self.look(c, ident, self.lock)
        if row[2]:
            raise Refused(403, "banned identity")
        _, rename, raises = self.plan(record, row, stored, now)
        if not (inserted or rename or raises):
            return ""
        # An hour from the first write counted, not a clock hour, so that a
        # burst across the full hour is counted whole.
        since = row[3] if now - row[3] < 3600 else now
        writes = row[4] + 1 if since == row[3] else 1
        if writes > self.rules.writes_per_hour:
            raise Refused(429, "too many new scores from one identity")
        self.run(c, "UPDATE players SET writes_since = ?, writes = ? WHERE player = ?", (since, writes, ident))
        if rename:
            self.run(c, "UPDATE players SET name = ?, renamed_at = ? WHERE player = ?", (record["name"], now, ident))
        at = now_us()
        for speed, score in sorted(raises.items()):
            self.run(c, "INSERT INTO best (player, speed, score, at) VALUES (?, ?, ?, ?) ON CONFLICT (player, speed)"
                     " DO UPDATE SET score = excluded.score, at = excluded.at WHERE excluded.score > best.score",
                     (ident, speed, score, at))
        return self.name_note(row, record, rename)

    @staticmethod
    def name_note(row, record, rename):
        if row[0] == record["name"] or rename:
            return ""
        return "name change refused" + (" (the name follows its verified rounds)" if row[5] else "")

    # -- administration ------------------------------------------------
    def top(self, speed, count):
        return [(name, score, player) for name, score, player in
                self.run(self.conn(), self.top_query, (speed, count)).fetchall()]

    def edit(self, statements):
        c = self.conn()
        self.run(c, self.begin)
        try:
            counts = [self.run(c, text, args).rowcount for text, args in statements]
            self.run(c, "COMMIT")
        except BaseException:
            self.rollback(c)
            raise
        self.wrote(c)
        return counts

    def remove(self, ident=None, name=None, ban=False):
        """Removes an identity (or every identity going by a name) and its
        scores; with ban, refuses them from now on. Returns the number of
        identities removed."""
        if ident is not None:
            who, args = "player = ?", (ident,)
        else:
            who, args = "UPPER(TRIM(name)) = ?", (name_key(name),)
        statements = [("DELETE FROM best WHERE player IN (SELECT player FROM players WHERE %s)" % who, args),
                      ("DELETE FROM replays WHERE player IN (SELECT player FROM players WHERE %s)" % who, args)]
        if ban and ident is not None:
            statements.append(("INSERT INTO players (player, name) VALUES (?, '') ON CONFLICT (player) DO NOTHING", args))
            statements.append(("UPDATE players SET banned = 1 WHERE " + who, args))
        else:
            statements.append(("DELETE FROM players WHERE " + who, args))
        if ban and name is not None:
            statements.append(("INSERT INTO banned_names (name) VALUES (?) ON CONFLICT (name) DO NOTHING",
                               (name_key(name),)))
        counts = self.edit(statements)
        return counts[2] if not (ban and ident is not None) else counts[3]

    def unban(self, ident=None, name=None):
        if ident is not None:
            return self.edit([("DELETE FROM players WHERE player = ? AND banned = 1", (ident,))])[0]
        return self.edit([("DELETE FROM banned_names WHERE name = ?", (name_key(name),))])[0]

    def bans(self):
        c = self.conn()
        ids = [r[0] for r in self.run(c, "SELECT player FROM players WHERE banned = 1 ORDER BY player").fetchall()]
        names = [r[0] for r in self.run(c, "SELECT name FROM banned_names ORDER BY name").fetchall()]
        return ids, names

    def export_csv(self, out):
        w = csv.writer(out, lineterminator="\n")
        w.writerow(CSV_FIELDS)
        rows = self.run(self.conn(), "SELECT b.player, p.name, b.speed, b.score, b.at FROM best b"
                        " JOIN players p ON p.player = b.player ORDER BY b.player, b.speed").fetchall()
        w.writerows(rows)
        return len(rows)

    def import_csv(self, src):
        """Merges rows into the store: a player's name is taken only for an
        identity the store does not know, a score only where it is higher.
        Rows that are not well formed stop the import before anything is
        written; returns the number of rows."""
        reader = csv.DictReader(src)
        if reader.fieldnames != CSV_FIELDS:
            raise ValueError("the header must be " + ",".join(CSV_FIELDS))
        statements = []
        for n, r in enumerate(reader, start=2):
            speed, score, at = r["speed"], r["score"], r["at"]
            if not (protocol.IDENT.match(r["player"]) and protocol.NAME.match(r["name"].ljust(12))
                    and r["name"].strip() and speed.isascii() and speed.isdigit()
                    and 1 <= int(speed) <= protocol.SPEEDS and protocol.NUMBER.match(score)
                    and at.isascii() and at.isdigit() and len(at) <= 18):
                raise ValueError("line %d is not a score row" % n)
            statements.append(("INSERT INTO players (player, name) VALUES (?, ?) ON CONFLICT (player) DO NOTHING",
                               (r["player"], r["name"].rstrip())))
            statements.append(("INSERT INTO best (player, speed, score, at) VALUES (?, ?, ?, ?)"
                               " ON CONFLICT (player, speed) DO UPDATE SET score = excluded.score, at = excluded.at"
                               " WHERE excluded.score > best.score", (r["player"], int(speed), int(score), int(at))))
        self.edit(statements)
        return len(statements) // 2


class SqliteStore(Store):
    """WAL mode: readers never wait for the writer; BEGIN IMMEDIATE takes the
    write lock up front so two writers queue instead of deadlocking."""
    begin = "BEGIN IMMEDIATE"
    errors = (sqlite3.Error,)

    def __init__(self, path, rules=None, synchronous="FULL"):
        super().__init__(rules)
        self.path = path
        if synchronous.upper() not in ("FULL", "NORMAL"):
            raise ValueError("sqlite synchronous must be FULL or NORMAL")
        self.synchronous = synchronous.upper()
        # One writer per process at a time: the others queue here, in order,
        # instead of in SQLite's busy handler, which sleeps and retries.
        self.group = GroupCommit(self.write_batch)
        self.init_schema()

    def connect(self):
        c = sqlite3.connect(self.path, isolation_level=None, check_same_thread=False, timeout=10)
        c.execute("PRAGMA journal_mode=WAL")
        c.execute("PRAGMA synchronous=" + self.synchronous)
        return c

    def migrate(self, c):
        cols = [r[1] for r in c.execute("PRAGMA table_info(best)").fetchall()]
        if "name" not in cols:
            return
        # The first layout kept the name on every score row.
        c.execute("BEGIN IMMEDIATE")
        c.execute("ALTER TABLE best RENAME TO best_old")
        for statement in SCHEMA:
            c.execute(statement)
        c.execute("INSERT INTO players (player, name) SELECT player, MAX(name) FROM best_old GROUP BY player")
        c.execute("INSERT INTO best (player, speed, score, at) SELECT player, speed, score, rowid FROM best_old")
        c.execute("DROP TABLE best_old")
        c.execute("COMMIT")

    def write_transaction(self, c, record, now):
        return self.group.submit(record, now)

    def write_batch(self, batch):
        c = self.conn()
        try:
            self.run(c, self.begin)
            notes = []
            for w in batch:
                self.run(c, "SAVEPOINT one")
                try:
                    notes.append(self.write(c, w.record, w.now))
                except Refused as e:
                    w.error = e
                    notes.append(None)
                    self.run(c, "ROLLBACK TO one")
                self.run(c, "RELEASE one")
            tables = self.tables(c)
            self.run(c, "COMMIT")
        except BaseException as e:
            self.rollback(c)
            for w in batch:
                w.error = e
            return
        self.wrote(c)
        for w, note in zip(batch, notes):
            if w.error is None:
                w.result = (tables, note)

    def cached_tables(self, c):
        # data_version changes when another connection commits; this
        # connection's own commits clear the cache in wrote().
        version = c.execute("PRAGMA data_version").fetchone()[0]
        cache = self.local.cache
        if cache is None or cache[0] != version:
            cache = self.local.cache = (version, self.tables(c))
        return cache[1]

    def wrote(self, c):
        self.local.cache = None


class PostgresStore(Store):
    """Several application servers, one database: row locks order the
    writers of one identity; different identities never wait for each other."""
    placeholder = "%s"
    lock = " FOR UPDATE"

    def __init__(self, dsn, rules=None):
        import psycopg2
        self.psycopg2 = psycopg2
        self.errors = (psycopg2.Error,)
        super().__init__(rules)
        self.dsn = dsn
        self.shared = None
        self.shared_lock = threading.Lock()
        self.generation = 0
        c = self.conn()
        # Several servers starting at once create the schema one at a time.
        self.run(c, "BEGIN")
        self.run(c, "SELECT pg_advisory_xact_lock(7011)")
        for statement in self.schema():
            self.run(c, statement)
        self.run(c, "COMMIT")

    def binary(self, data):
        return self.psycopg2.Binary(data)

    def connect(self):
        c = self.psycopg2.connect(self.dsn)
        c.autocommit = True
        return c

    def cached_tables(self, c):
        # Shared by the process's threads and cleared by their writes, so a
        # process always answers with what it wrote; another server's new
        # scores show within TABLES_SECONDS.
        now = time.monotonic()
        hit = self.shared
        if hit is not None and hit[0] > now:
            return hit[1]
        generation = self.generation
        tables = self.tables(c)
        with self.shared_lock:
            if generation == self.generation:
                self.shared = (now + TABLES_SECONDS, tables)
        return tables

    def wrote(self, c):
        with self.shared_lock:
            self.generation += 1
            self.shared = None


def open_store(database, rules=None, synchronous="FULL"):
    """database: a SQLite file name, or a PostgreSQL connection URI
    (postgresql://...). A database that cannot be opened raises ValueError."""
    try:
        if database.startswith(("postgresql://", "postgres://")):
            return PostgresStore(database, rules)
        return SqliteStore(database, rules, synchronous)
    except Exception as e:
        if isinstance(e, sqlite3.Error) or type(e).__module__.startswith("psycopg2"):
            lines = str(e).strip().splitlines()
            raise ValueError("cannot open the database: %s" % (lines[0] if lines else type(e).__name__)) from None
        raise
