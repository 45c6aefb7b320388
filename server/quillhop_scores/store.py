"""Each player's best score per speed, in SQLite (the embedded default) or in
PostgreSQL (one database shared by several application servers).

Requests that bring nothing new only read. A request that does bring
something writes in one short transaction that re-reads what it decides on,
so concurrent submissions of the same player merge instead of racing, and a
repeated submission (a client retrying after a lost answer) changes nothing.
"""
import contextlib
import csv
import logging
import os
import re
import sqlite3
import threading
import time
import urllib.parse

from . import migrations, protocol
from .config import Rules

log = logging.getLogger(__name__)

TOP = ("SELECT p.name, b.score, b.player FROM best b JOIN players p ON p.player = b.player"
       " WHERE b.speed = ? ORDER BY b.score DESC, b.at LIMIT ?")
# The five best rows of each speed are picked from the index first and only
# then joined to their names: the planner cannot choose to walk the join
# for the ordering (PostgreSQL did, at 60-100 ms a read with 100,000 players).
TOP_ALL = " UNION ALL ".join(
    "SELECT * FROM (SELECT %d AS speed, p.name, t.score FROM (SELECT player, score, at FROM best WHERE speed = %d"
    " ORDER BY score DESC, at LIMIT 5) t JOIN players p ON p.player = t.player ORDER BY t.score DESC, t.at) t%d"
    % (s, s, s) for s in range(1, protocol.SPEEDS + 1))

# Whether an identity has verified rounds (replays.py): its name then follows them.
VERIFIED = "EXISTS (SELECT 1 FROM replays r WHERE r.player = p.player)"
LOOK = ("SELECT (SELECT 1 FROM name_bans WHERE name_key = ?), p.name, p.renamed_at, p.banned, p.writes_since, p.writes, "
        + VERIFIED + ", "
        + ", ".join("(SELECT score FROM best WHERE player = ? AND speed = %d)" % s for s in range(1, protocol.SPEEDS + 1))
        + " FROM (SELECT 1) one LEFT JOIN players p ON p.player = ?")

LOCKED_LOOK = ("SELECT p.name, p.renamed_at, p.banned, p.writes_since, p.writes, " + VERIFIED + ", "
               + ", ".join("(SELECT score FROM best b WHERE b.player = p.player AND b.speed = %d)" % s
                           for s in range(1, protocol.SPEEDS + 1))
               + " FROM players p WHERE p.player = ?")

# How long a PostgreSQL server may answer with the tables it read last.
TABLES_SECONDS = 1.0

CSV_FIELDS = ["player", "name", "speed", "score", "at"]


class Refused(Exception):
    """A well-formed request the service will not store: status and reason."""

    def __init__(self, status, reason):
        super().__init__(reason)
        self.status = status


# Names are banned by their letters: case, spaces, punctuation and digits
# standing in for letters do not make a banned name new.
LOOKALIKE = str.maketrans("0123456789", "OIZEASGTBG")
NOT_LETTER = re.compile(r"[^A-Z]")


def name_key(name):
    """The form in which names are compared for bans ("F0rged-0" and
    "FORGED  O" are one name)."""
    return NOT_LETTER.sub("", name.upper().translate(LOOKALIKE))


def now_us():
    return int(time.time() * 1_000_000)


class Change:
    """What one submission did: the scores it raised ({speed: score}),
    whether it wrote at all (a new player, a rename, new scores), and a note
    for the log."""

    def __init__(self, wrote=False, new=None, note=""):
        self.wrote = wrote
        self.new = new or {}
        self.note = note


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

    def submit(self, record, now, c):
        """c: the caller's connection, which writes the batch if the caller
        gets the turn."""
        me = Waiter(record, now)
        with self.queue_lock:
            self.queue.append(me)
        with self.turn:
            with self.queue_lock:
                batch, self.queue = self.queue, []
            if batch:
                self.write_batch(batch, c)
        # Whoever took me into a batch answered me before giving up the turn.
        if me.error is not None:
            raise me.error
        return me.result


class Store:
    """Common logic. Connections come from a pool of at most `connections`
    for one unit of work each (a thread's or, under an event-loop worker, a
    request's)."""
    placeholder = "?"
    begin = "BEGIN"
    # The queries of the online tables; replays.add_hooks sets the verified ones.
    top_all = TOP_ALL
    top_query = TOP
    lock = ""

    def __init__(self, rules=None, connections=16):
        self.rules = rules or Rules()
        self.free = []
        self.pool_lock = threading.Lock()
        self.slots = threading.BoundedSemaphore(connections)
        # Per connection: what it may keep between units of work.
        self.state = {}
        # Submissions of this process waiting for or in a write transaction.
        self.pending = 0
        self.pending_lock = threading.Lock()
        # One writer per process at a time: the others queue here, in
        # order, and go into the next transaction together (SQLite would
        # otherwise queue them in its busy handler, which sleeps and
        # retries; PostgreSQL would flush each commit on its own).
        self.group = GroupCommit(self.write_batch)

    # -- connections ---------------------------------------------------
    def sql(self, text):
        return text.replace("?", self.placeholder)

    def run(self, c, text, args=()):
        cur = c.cursor()
        cur.execute(self.sql(text), args)
        return cur

    @contextlib.contextmanager
    def connection(self):
        """A connection of the pool for one unit of work. One that failed (or
        was interrupted) is closed instead of going back."""
        with self.slots:
            with self.pool_lock:
                c = self.free.pop() if self.free else None
            if c is None:
                c = self.connect()
                self.state[id(c)] = {}
            try:
                yield c
            except Refused:
                self.give_back(c)
                raise
            except BaseException:
                self.discard(c)
                raise
            self.give_back(c)

    def give_back(self, c):
        with self.pool_lock:
            self.free.append(c)

    def discard(self, c):
        self.state.pop(id(c), None)
        try:
            c.close()
        except self.errors:
            pass

    def close(self):
        """Closes the connections not in use."""
        with self.pool_lock:
            free, self.free = self.free, []
        for c in free:
            self.discard(c)

    def init_schema(self, create=True, upto=None):
        """Brings the layout to this code's schema version (or to `upto`).
        Without create, a database that holds no score tables is refused
        instead of set up (an administration command given a mistyped name)."""
        if not create and not self.has_table("best"):
            raise ValueError("no score tables in %s" % self.where())
        self.version = migrations.run(self, upto)

    def ping(self):
        """The schema version, read from the database (raises self.errors
        when it cannot be reached)."""
        with self.connection() as c:
            return self.run(c, "SELECT version FROM schema_version").fetchone()[0]

    def has_table(self, table):
        try:
            with self.connection() as c:
                self.run(c, "SELECT 1 FROM %s LIMIT 1" % table).fetchall()
            return True
        except self.errors:
            return False

    def migration_lock(self, c):
        pass

    # -- the exchange --------------------------------------------------
    def tables(self, c=None):
        """{speed: [(name, score)]}, best first."""
        if c is None:
            with self.connection() as c:
                return self.tables(c)
        out = {s: [] for s in range(1, protocol.SPEEDS + 1)}
        for speed, name, score in self.run(c, self.top_all).fetchall():
            out[speed].append((name, score))
        return out

    def cached_tables(self, c):
        return self.tables(c)

    def look(self, c, ident, lock=""):
        """The identity's row (None if unknown) and {speed: best}, in one
        round trip; lock: FOR UPDATE of the row where the database has it."""
        r = self.run(c, LOCKED_LOOK + lock, (ident,)).fetchone()
        if r is None:
            return None, {}
        return r[:6], {s: v for s, v in zip(range(1, protocol.SPEEDS + 1), r[6:]) if v is not None}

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
        read in the committed transaction, and the Change. Raises Refused."""
        now = int(time.time()) if now is None else now
        self.check(record)
        with self.connection() as c:
            return self.submit_on(c, record, now)

    def submit_on(self, c, record, now):
        name_banned, row, stored = self.first_look(c, record)
        if name_banned:
            raise Refused(403, "banned name")
        if row is not None and row[2]:
            raise Refused(403, "banned identity")
        new, rename, raises = self.plan(record, row, stored, now)
        if not (new or rename or raises):
            return self.cached_tables(c), Change(note=self.name_note(row, record, rename))
        with self.pending_lock:
            self.pending += 1
        try:
            return self.write_transaction(c, record, now)
        finally:
            with self.pending_lock:
                self.pending -= 1

    def write_transaction(self, c, record, now):
        return self.group.submit(record, now, c)

    def transaction(self, c, body):
        """body() in one transaction of its own; returns the tables read in
        it, and what body returned."""
        self.run(c, self.begin)
        try:
            result = body()
            tables = self.tables(c)
            self.run(c, "COMMIT")
        except BaseException:
            self.rollback(c)
            raise
        self.wrote(c)
        return tables, result

    def binary(self, data):
        return data

    def write_batch(self, batch, c):
        """Writes the submissions that queued up together in one
        transaction: one commit (one flush to disk) and one read of the
        tables for all of them. A submission that is refused raises before
        it writes anything, so the others go on without it."""
        # In identity order, so that two servers' batches take their row
        # locks in the same order and never wait for each other in a circle.
        batch = sorted(batch, key=lambda w: w.record["id"])
        try:
            self.run(c, self.begin)
            changes = []
            for w in batch:
                try:
                    changes.append(self.write(c, w.record, w.now))
                except Refused as e:
                    w.error = e
                    changes.append(None)
            tables = self.tables(c)
            self.run(c, "COMMIT")
        except BaseException as e:
            self.rollback(c)
            for w in batch:
                w.error = e
            return
        self.wrote(c)
        for w, change in zip(batch, changes):
            if w.error is None:
                w.result = (tables, change)

    def rollback(self, c):
        # A failure here leaves the connection to be discarded by the pool
        # with the error that brought us here.
        try:
            self.run(c, "ROLLBACK")
        except self.errors:
            pass

    def wrote(self, c):
        pass

    def write(self, c, record, now):
        """One submission's part of the write transaction; returns the
        Change. Everything that can refuse it is checked before it writes."""
        ident = record["id"]
        row, stored = self.look(c, ident, self.lock)
        if row is None:
            _, _, raises = self.plan(record, None, {}, now)
            if self.rules.writes_per_hour < 1:
                raise Refused(429, "too many new scores from one identity")
            if self.run(c, "INSERT INTO players (player, name, renamed_at, writes_since, writes)"
                        " VALUES (?, ?, ?, ?, 1) ON CONFLICT (player) DO NOTHING",
                        (ident, record["name"], now, now)).rowcount == 1:
                self.write_scores(c, ident, raises)
                return Change(True, raises)
            # Another server stored the identity since we looked.
            row, stored = self.look(c, ident, self.lock)
        if row[2]:
            raise Refused(403, "banned identity")
        _, rename, raises = self.plan(record, row, stored, now)
        if not (rename or raises):
            return Change()
        # An hour from the first write counted, not a clock hour, so that a
        # burst across the full hour is counted whole.
        since = row[3] if now - row[3] < 3600 else now
        writes = row[4] + 1 if since == row[3] else 1
        if writes > self.rules.writes_per_hour:
            raise Refused(429, "too many new scores from one identity")
        name, renamed_at = (record["name"], now) if rename else row[:2]
        self.run(c, "UPDATE players SET writes_since = ?, writes = ?, name = ?, renamed_at = ? WHERE player = ?",
                 (since, writes, name, renamed_at, ident))
        self.write_scores(c, ident, raises)
        return Change(True, raises, self.name_note(row, record, rename))

    @staticmethod
    def name_note(row, record, rename):
        if row[0] == record["name"] or rename:
            return ""
        return "name change refused" + (" (the name follows its verified rounds)" if row[5] else "")

    def write_scores(self, c, ident, raises):
        if not raises:
            return
        at = now_us()
        rows = sorted(raises.items())
        self.run(c, "INSERT INTO best (player, speed, score, at) VALUES " + ", ".join(["(?, ?, ?, ?)"] * len(rows))
                 + " ON CONFLICT (player, speed) DO UPDATE SET score = excluded.score, at = excluded.at"
                 " WHERE excluded.score > best.score",
                 tuple(v for speed, score in rows for v in (ident, speed, score, at)))

    # -- administration ------------------------------------------------
    def top(self, speed, count):
        with self.connection() as c:
            return [(name, score, player) for name, score, player in self.run(c, self.top_query, (speed, count)).fetchall()]

    def edit(self, statements):
        with self.connection() as c:
            return self.edit_on(c, statements)

    def edit_on(self, c, statements):
        self.run(c, self.begin)
        try:
            counts = [self.run(c, text, args).rowcount for text, args in statements]
            self.run(c, "COMMIT")
        except BaseException:
            self.rollback(c)
            raise
        self.wrote(c)
        return counts

    def players_named(self, c, name):
        """The identities whose name matches `name` as bans compare names."""
        key = name_key(name)
        return [p for p, n in self.run(c, "SELECT player, name FROM players").fetchall() if name_key(n) == key]

    def remove(self, ident=None, name=None, ban=False):
        """Removes an identity (or every identity whose name matches, as
        bans compare names) and its scores; with ban, refuses them from now
        on. Returns the number of identities removed."""
        if name is not None and not name_key(name):
            raise ValueError("a name to match needs letters or digits")
        with self.connection() as c:
            idents = [ident] if ident is not None else self.players_named(c, name)
        statements = []
        for who in idents:
            statements.append(("DELETE FROM best WHERE player = ?", (who,)))
            if ban and ident is not None:
                statements.append(("INSERT INTO players (player, name) VALUES (?, '') ON CONFLICT (player) DO NOTHING",
                                   (who,)))
                statements.append(("UPDATE players SET banned = 1 WHERE player = ?", (who,)))
            else:
                statements.append(("DELETE FROM players WHERE player = ?", (who,)))
        if ban and name is not None:
            statements.append(("INSERT INTO name_bans (name_key, name) VALUES (?, ?) ON CONFLICT (name_key) DO NOTHING",
                               (name_key(name), name.strip())))
        # Their verified rounds go too (after the statements counted below).
        statements += [("DELETE FROM replays WHERE player = ?", (who,)) for who in idents]
        counts = self.edit(statements)
        if ban and ident is not None:
            return counts[2]
        return sum(counts[1:2 * len(idents):2])

    def prune(self, before):
        """Removes the players that hold no score and are not banned, whose
        last counted write began before `before` (seconds since the epoch).
        Returns how many."""
        return self.edit([("DELETE FROM players WHERE banned = 0 AND writes_since < ? AND NOT EXISTS"
                           " (SELECT 1 FROM best WHERE best.player = players.player)", (before,))])[0]

    def unban(self, ident=None, name=None):
        if ident is not None:
            return self.edit([("DELETE FROM players WHERE player = ? AND banned = 1", (ident,))])[0]
        return self.edit([("DELETE FROM name_bans WHERE name_key = ?", (name_key(name),))])[0]

    def bans(self):
        with self.connection() as c:
            ids = [r[0] for r in self.run(c, "SELECT player FROM players WHERE banned = 1 ORDER BY player").fetchall()]
            names = [r[0] for r in self.run(c, "SELECT name FROM name_bans ORDER BY name_key").fetchall()]
        return ids, names

    def export_csv(self, out):
        w = csv.writer(out, lineterminator="\n")
        w.writerow(CSV_FIELDS)
        with self.connection() as c:
            rows = self.run(c, "SELECT b.player, p.name, b.speed, b.score, b.at FROM best b"
                            " JOIN players p ON p.player = b.player ORDER BY b.player, b.speed").fetchall()
        w.writerows(rows)
        return len(rows)

    def import_csv(self, src):
        """Merges rows into the store: a player's name is taken only for an
        identity the store does not know, a score only where it is higher.
        Rows of banned identities and of names a ban matches are left out
        (an export from before a ban does not undo it). Rows that are not
        well formed stop the import before anything is written; returns
        (rows imported, rows left out for bans)."""
        reader = csv.DictReader(src)
        if reader.fieldnames != CSV_FIELDS:
            raise ValueError("the header must be " + ",".join(CSV_FIELDS))
        rows = []
        for n, r in enumerate(reader, start=2):
            speed, score, at = r["speed"], r["score"], r["at"]
            if not (protocol.IDENT.match(r["player"]) and protocol.NAME.match(r["name"].ljust(12))
                    and r["name"].strip() and speed.isascii() and speed.isdigit()
                    and 1 <= int(speed) <= protocol.SPEEDS and protocol.NUMBER.match(score)
                    and at.isascii() and at.isdigit() and len(at) <= 18):
                raise ValueError("line %d is not a score row" % n)
            rows.append((r["player"], r["name"].rstrip(), int(speed), int(score), int(at)))
        with self.connection() as c:
            self.run(c, self.begin)
            try:
                banned_ids = {p for (p,) in self.run(c, "SELECT player FROM players WHERE banned = 1").fetchall()}
                banned_names = {k for (k,) in self.run(c, "SELECT name_key FROM name_bans").fetchall()}
                # A known identity keeps its stored name: that is the one bans
                # are checked against.
                known = dict(self.run(c, "SELECT player, name FROM players").fetchall())
                kept = [r for r in rows if r[0] not in banned_ids
                        and name_key(known.get(r[0], r[1])) not in banned_names]
                for player, name, speed, score, at in kept:
                    self.run(c, "INSERT INTO players (player, name) VALUES (?, ?) ON CONFLICT (player) DO NOTHING",
                             (player, name))
                    self.run(c, "INSERT INTO best (player, speed, score, at) VALUES (?, ?, ?, ?)"
                             " ON CONFLICT (player, speed) DO UPDATE SET score = excluded.score, at = excluded.at"
                             " WHERE excluded.score > best.score", (player, speed, score, at))
                self.run(c, "COMMIT")
            except BaseException:
                self.rollback(c)
                raise
            self.wrote(c)
        return len(kept), len(rows) - len(kept)


class SqliteStore(Store):
    """WAL mode: readers never wait for the writer; BEGIN IMMEDIATE takes the
    write lock up front so two writers queue instead of deadlocking."""
    kind = "sqlite"
    blob = "BLOB"
    begin = "BEGIN IMMEDIATE"
    # Reads in one transaction see one state of the file.
    snapshot = "BEGIN"
    errors = (sqlite3.Error,)

    def __init__(self, path, rules=None, synchronous="FULL", create=True, upto=None):
        super().__init__(rules)
        self.path = path
        self.read_only = False
        if not create and not os.path.exists(path):
            raise ValueError("no database file %s" % path)
        if synchronous.upper() not in ("FULL", "NORMAL"):
            raise ValueError("sqlite synchronous must be FULL or NORMAL")
        self.synchronous = synchronous.upper()
        self.init_schema(create, upto)

    def where(self):
        return self.path

    def connect(self):
        if self.read_only:
            return self.connect_read_only()
        c = sqlite3.connect(self.path, isolation_level=None, check_same_thread=False, timeout=10)
        try:
            c.execute("PRAGMA journal_mode=WAL")
            c.execute("PRAGMA synchronous=" + self.synchronous)
        except sqlite3.OperationalError:
            c.close()
            # WAL needs its shared-memory file beside the database; on a
            # read-only file system it cannot be made, but nothing can
            # change the file either, so it is read as it is.
            if not on_read_only_file_system(self.path):
                raise
            self.read_only = True
            log.warning("%s is on a read-only file system: scores are read from it, new ones refused (503)",
                        self.path)
            return self.connect_read_only()
        return c

    def connect_read_only(self):
        uri = "file:%s?mode=ro&immutable=1" % urllib.parse.quote(os.path.abspath(self.path))
        return sqlite3.connect(uri, uri=True, isolation_level=None, check_same_thread=False)

    def columns(self, c, table):
        return [r[1] for r in c.execute("PRAGMA table_info(%s)" % table).fetchall()]

    def cached_tables(self, c):
        # data_version changes when another connection commits; this
        # connection's own commits clear the cache in wrote().
        version = c.execute("PRAGMA data_version").fetchone()[0]
        state = self.state[id(c)]
        cache = state.get("tables")
        if cache is None or cache[0] != version:
            cache = state["tables"] = (version, self.tables(c))
        return cache[1]

    def wrote(self, c):
        self.state[id(c)].pop("tables", None)


class PostgresStore(Store):
    """Several application servers, one database: row locks order the
    writers of one identity; different identities never wait for each other."""
    kind = "postgresql"
    blob = "BYTEA"
    snapshot = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
    placeholder = "%s"
    lock = " FOR UPDATE"

    def __init__(self, dsn, rules=None, create=True, upto=None):
        import psycopg2
        from .green import cooperative_postgres
        cooperative_postgres()
        self.psycopg2 = psycopg2
        self.errors = (psycopg2.Error,)
        super().__init__(rules)
        self.dsn = dsn
        self.shared = None
        self.shared_lock = threading.Lock()
        self.generation = 0
        self.init_schema(create, upto)

    def where(self):
        # Never the URI itself: it may hold a password.
        return "the PostgreSQL database"

    def migration_lock(self, c):
        # Held to the end of the migrating transaction.
        self.run(c, "SELECT pg_advisory_xact_lock(7011)")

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


def on_read_only_file_system(path):
    try:
        return bool(os.statvfs(os.path.dirname(os.path.abspath(path))).f_flag & os.ST_RDONLY)
    except OSError:
        return False


def open_store(database, rules=None, synchronous="FULL", create=True, upto=None):
    """database: a SQLite file name, or a PostgreSQL connection URI
    (postgresql://...). A database that cannot be opened raises ValueError;
    without create, so does one that holds no score tables yet. upto: the
    schema version to bring it to (default: this code's)."""
    try:
        if database.startswith(("postgresql://", "postgres://")):
            return PostgresStore(database, rules, create, upto)
        return SqliteStore(database, rules, synchronous, create, upto)
    except Exception as e:
        if isinstance(e, sqlite3.Error) or type(e).__module__.startswith("psycopg2"):
            lines = str(e).strip().splitlines()
            raise ValueError("cannot open the database: %s" % (lines[0] if lines else type(e).__name__)) from None
        raise
