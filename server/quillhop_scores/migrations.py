"""Schema versions: the database holds the version of its layout in
schema_version, and the service brings it forward when it starts.

Each step is a small function registered with @migration(N): it receives
the store and a connection inside the transaction that also records N, and
uses SQL that both SQLite and PostgreSQL take (store.blob names the binary
column type). Steps only ever move forward and run once, in order; a
database newer than this code is refused rather than guessed at. A new step
gets the next number; a released step is never edited.
"""
import logging

log = logging.getLogger(__name__)

MIGRATIONS = []


def migration(version, what):
    def register(fn):
        if MIGRATIONS and MIGRATIONS[-1][0] != version - 1:
            raise RuntimeError("migration %d follows %d" % (version, MIGRATIONS[-1][0]))
        MIGRATIONS.append((version, what, fn))
        return fn
    return register


def latest():
    return MIGRATIONS[-1][0] if MIGRATIONS else 0


def current(db, c):
    """The database's schema version: 0 for a database that has never been
    versioned (new, or from a server before versions)."""
    try:
        row = db.run(c, "SELECT version FROM schema_version").fetchone()
    except db.errors:
        # No such table (outside a transaction: nothing to roll back).
        return 0
    return row[0] if row else 0


def run(db, upto=None):
    """Brings the database to version `upto` (default: the latest). Reads
    only when it is there already, so a read-only database of the current
    layout still opens. Returns the version the database is at."""
    target = latest() if upto is None else upto
    with db.connection() as c:
        have = current(db, c)
        if have > latest():
            raise ValueError("the database's schema version %d is newer than this service's %d" % (have, latest()))
        if have >= target:
            return have
        db.run(c, db.begin)
        try:
            # Several servers starting at once on one database: one
            # migrates, the others find it done.
            db.migration_lock(c)
            db.run(c, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")
            have = current(db, c)
            steps = [(v, what, fn) for v, what, fn in MIGRATIONS if have < v <= target]
            for version, what, fn in steps:
                log.info("schema version %d: %s", version, what)
                fn(db, c)
            if steps:
                db.run(c, "DELETE FROM schema_version")
                db.run(c, "INSERT INTO schema_version (version) VALUES (?)", (steps[-1][0],))
                have = steps[-1][0]
            db.run(c, "COMMIT")
        except BaseException:
            db.rollback(c)
            raise
        db.wrote(c)
    return have


# -- the steps ----------------------------------------------------------------

@migration(1, "players, best scores and banned names")
def base_layout(db, c):
    first_layout = db.kind == "sqlite" and "name" in db.columns(c, "best")
    if first_layout:
        # The first server kept the name on every score row.
        db.run(c, "ALTER TABLE best RENAME TO best_old")
    db.run(c, "CREATE TABLE IF NOT EXISTS players ("
              " player TEXT PRIMARY KEY, name TEXT NOT NULL,"
              " renamed_at BIGINT NOT NULL DEFAULT 0, banned INTEGER NOT NULL DEFAULT 0,"
              " writes_since BIGINT NOT NULL DEFAULT 0, writes INTEGER NOT NULL DEFAULT 0)")
    db.run(c, "CREATE TABLE IF NOT EXISTS best ("
              " player TEXT NOT NULL, speed INTEGER NOT NULL, score BIGINT NOT NULL,"
              " at BIGINT NOT NULL, PRIMARY KEY (player, speed))")
    # The top five of a speed reads five entries of this index, however
    # many players there are.
    db.run(c, "CREATE INDEX IF NOT EXISTS best_rank ON best (speed, score DESC, at)")
    db.run(c, "CREATE TABLE IF NOT EXISTS banned_names (name TEXT PRIMARY KEY)")
    if first_layout:
        db.run(c, "INSERT INTO players (player, name) SELECT player, MAX(name) FROM best_old GROUP BY player")
        db.run(c, "INSERT INTO best (player, speed, score, at) SELECT player, speed, score, rowid FROM best_old")
        db.run(c, "DROP TABLE best_old")


@migration(2, "name bans match the name's letters, not its exact text")
def name_ban_keys(db, c):
    from .store import name_key
    db.run(c, "CREATE TABLE name_bans (name_key TEXT PRIMARY KEY, name TEXT NOT NULL)")
    for (name,) in db.run(c, "SELECT name FROM banned_names ORDER BY name").fetchall():
        key = name_key(name)
        if key:
            db.run(c, "INSERT INTO name_bans (name_key, name) VALUES (?, ?) ON CONFLICT (name_key) DO NOTHING",
                   (key, name))
    db.run(c, "DROP TABLE banned_names")


@migration(3, "verified rounds, the best of each identity and speed, and who uploaded each round first")
def verified_rounds(db, c):
    db.run(c, "CREATE TABLE replays ("
              " player TEXT NOT NULL, speed INTEGER NOT NULL, score BIGINT NOT NULL, ticks BIGINT NOT NULL,"
              " round TEXT NOT NULL, version TEXT NOT NULL, name TEXT NOT NULL, at BIGINT NOT NULL,"
              " data %s NOT NULL, PRIMARY KEY (player, speed))" % db.blob)
    # The verified top five of a speed reads five entries of this index.
    db.run(c, "CREATE INDEX replays_rank ON replays (speed, score DESC, at, player)")
    # A round is its speed, the random-number state it starts from (the
    # verifier's seed token) and its outcome: the game seeds from its own
    # clock, so two players' rounds may start alike, but not also end alike.
    db.run(c, "CREATE TABLE rounds ("
              " speed INTEGER NOT NULL, round TEXT NOT NULL, ticks BIGINT NOT NULL, score BIGINT NOT NULL,"
              " player TEXT NOT NULL, at BIGINT NOT NULL, PRIMARY KEY (speed, round, ticks, score))")
