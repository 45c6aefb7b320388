"""Backups that keep everything: every table of the service's schema (scores,
players with their names, rename times and bans, banned names, and whatever
later schema versions add), read in one consistent snapshot, as JSON lines:

    {"quillhop_scores_backup": 1, "schema_version": V}
    {"table": "best", "columns": ["player", ...]}
    ["ALICEA", 1, 300, 1765432100000000]
    ...

Binary values are written as {"b64": "..."}. A backup restores into an
empty database of either kind (SQLite or PostgreSQL): the layout is built up
to the backup's schema version, the rows go in in one transaction, and the
later migrations bring it to this service's version.
"""
import base64
import json

from . import migrations, store

FORMAT = 1


def encode(value):
    if isinstance(value, (bytes, bytearray, memoryview)):
        return {"b64": base64.b64encode(bytes(value)).decode("ascii")}
    return value


def decode(value):
    if isinstance(value, dict):
        return base64.b64decode(value["b64"])
    return value


def table_names(db, c):
    if db.kind == "sqlite":
        rows = db.run(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'").fetchall()
    else:
        rows = db.run(c, "SELECT tablename FROM pg_tables WHERE schemaname = current_schema()").fetchall()
    return sorted(name for (name,) in rows if name != "schema_version")


def columns(db, c, table):
    return [d[0] for d in db.run(c, "SELECT * FROM %s LIMIT 0" % table).description]


def backup(db, out):
    """Writes the whole database to the text stream out; returns
    {table: rows}."""
    counts = {}
    with db.connection() as c:
        db.run(c, db.snapshot)
        try:
            version = migrations.current(db, c)
            out.write(json.dumps({"quillhop_scores_backup": FORMAT, "schema_version": version}) + "\n")
            for table in table_names(db, c):
                cols = columns(db, c, table)
                out.write(json.dumps({"table": table, "columns": cols}) + "\n")
                cur = db.run(c, "SELECT * FROM %s ORDER BY %s" % (table, ", ".join(
                    str(i) for i in range(1, len(cols) + 1))))
                n = 0
                while True:
                    rows = cur.fetchmany(1000)
                    if not rows:
                        break
                    for row in rows:
                        out.write(json.dumps([encode(v) for v in row]) + "\n")
                    n += len(rows)
                counts[table] = n
        finally:
            db.run(c, "COMMIT")
    return counts


def restore(database, src):
    """Restores a backup from the text stream src into `database` (a SQLite
    file or a PostgreSQL URI), which must hold no scores yet. Returns
    {table: rows}. Raises ValueError for a backup it cannot take."""
    head = json.loads(src.readline() or "null")
    if not isinstance(head, dict) or head.get("quillhop_scores_backup") != FORMAT:
        raise ValueError("not a backup of the score service")
    version = head.get("schema_version")
    if not isinstance(version, int) or version > migrations.latest():
        raise ValueError("the backup's schema version %r is newer than this service's %d"
                         % (version, migrations.latest()))
    db = store.open_store(database, upto=version)
    try:
        with db.connection() as c:
            for table in table_names(db, c):
                if db.run(c, "SELECT 1 FROM %s LIMIT 1" % table).fetchone():
                    raise ValueError("the database already holds data (table %s): restore into an empty one" % table)
            db.run(c, db.begin)
            counts = {}
            try:
                known = set(table_names(db, c))
                table = insert = None
                for n, line in enumerate(src, start=2):
                    item = json.loads(line)
                    if isinstance(item, dict) and set(item) == {"table", "columns"}:
                        table, cols = item["table"], item["columns"]
                        if table not in known or columns(db, c, table) != cols:
                            raise ValueError("line %d: table %s does not match schema version %d"
                                             % (n, table, version))
                        insert = "INSERT INTO %s (%s) VALUES (%s)" % (table, ", ".join(cols),
                                                                      ", ".join("?" * len(cols)))
                        counts[table] = 0
                    elif isinstance(item, list) and insert and len(item) == len(cols):
                        db.run(c, insert, tuple(decode(v) for v in item))
                        counts[table] += 1
                    else:
                        raise ValueError("line %d is not a row of the backup" % n)
                db.run(c, "COMMIT")
            except db.errors as e:
                db.rollback(c)
                raise ValueError("the backup's rows do not fit the database: %s" % str(e).strip().splitlines()[0])
            except BaseException:
                db.rollback(c)
                raise
            db.wrote(c)
    finally:
        db.close()
    # The later steps, as for any database of that version.
    store.open_store(database).close()
    return counts
