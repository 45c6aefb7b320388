"""Looking after the score tables.

    quillhop-scoreadmin (--db DATABASE | --config FILE) COMMAND ...
    python3 -m quillhop_scores.admin ...   (the same, without installing)

    top [--count N] [--plain]   the top of each speed as the online tables show it:
                                rank, score, name, identity; with online_tables=
                                verified (the default) the verified scores,
                                --plain (or online_tables=plain) every score
    remove --id ID | --name N   remove an identity (or every identity going by a
                                name) with its scores
    ban --id ID | --name N      remove, and refuse its submissions from now on
    unban --id ID | --name N
    bans                        the banned identities and names
    export FILE                 every score as CSV (player,name,speed,score,at); - is stdout
    import FILE                 merge such a CSV: higher scores win, known
                                identities keep their names, banned identities
                                and names are left out; - is stdin
    backup FILE                 everything (scores, players, names, bans, rename
                                times, ...) in one consistent snapshot; - is stdout
    restore FILE                a backup into an empty or new database (SQLite or
                                PostgreSQL, either way round); - is stdin
    prune [--days N]            remove players that hold no score (and are not
                                banned) and wrote nothing for N days [7]

DATABASE is a SQLite file or a postgresql:// URI; --config reads database=
from the service's config file. The database must exist and hold the score
tables (the service creates them).
"""
import argparse
import logging
import os
import sys
import time

from . import backup, config, protocol, replays, store


def main(argv=None):
    ap = argparse.ArgumentParser(prog="scoreadmin", description="Quillhop score tables")
    where = ap.add_mutually_exclusive_group(required=True)
    where.add_argument("--db", help="SQLite file or postgresql:// URI")
    where.add_argument("--config", help="the service's config file (its database= line)")
    sub = ap.add_subparsers(dest="command", required=True)
    top = sub.add_parser("top")
    top.add_argument("--count", type=int, default=10)
    top.add_argument("--plain", action="store_true", help="every score, verified or not")
    for name in ("remove", "ban", "unban"):
        p = sub.add_parser(name)
        who = p.add_mutually_exclusive_group(required=True)
        who.add_argument("--id")
        who.add_argument("--name")
    sub.add_parser("bans")
    for name in ("export", "import", "backup", "restore"):
        sub.add_parser(name).add_argument("file")
    sub.add_parser("prune").add_argument("--days", type=int, default=7)
    args = ap.parse_args(argv)

    database = args.db
    mode = "verified"
    if args.config:
        conf = config.read_config(args.config)
        database = conf.get("database", "") or config.DEFAULT_DATABASE
        mode = conf.get("online_tables", "") or mode
    if getattr(args, "plain", False):
        mode = "plain"
    logging.basicConfig(level=logging.INFO, format="%(name)s: %(message)s")
    try:
        if args.command == "restore":
            return restore(database, args.file)
        db = store.open_store(database, create=False)
        if mode == "verified":
            db.top_query = replays.TOP
        return run(db, args)
    except (OSError, ValueError) as e:
        print("scoreadmin: %s" % e, file=sys.stderr)
        return 1


def run(db, args):
    if args.command == "top":
        for speed in range(1, protocol.SPEEDS + 1):
            print("Speed %d" % speed)
            for rank, (name, score, player) in enumerate(db.top(speed, args.count), start=1):
                print("%4d %11d  %-12s  %s" % (rank, score, name, player))
    elif args.command in ("remove", "ban"):
        if args.id is not None and not protocol.IDENT.match(args.id):
            raise ValueError("an identity is 1 to 18 capital letters")
        n = db.remove(ident=args.id, name=args.name, ban=args.command == "ban")
        print("%s %d identit%s" % ("banned" if args.command == "ban" else "removed", n, "y" if n == 1 else "ies"))
    elif args.command == "unban":
        n = db.unban(ident=args.id, name=args.name)
        print("unbanned %d" % n)
    elif args.command == "bans":
        ids, names = db.bans()
        for ident in ids:
            print("identity %s" % ident)
        for name in names:
            print("name %s" % name)
    elif args.command == "export":
        if args.file == "-":
            n = db.export_csv(sys.stdout)
        else:
            with open(args.file, "w", newline="", encoding="ascii") as f:
                n = db.export_csv(f)
        print("exported %d rows" % n, file=sys.stderr)
    elif args.command == "import":
        if args.file == "-":
            n = db.import_csv(sys.stdin)
        else:
            with open(args.file, newline="", encoding="ascii") as f:
                n = db.import_csv(f)
        print("imported %d rows" % n[0] + (", left out %d of banned identities or names" % n[1] if n[1] else ""))
    elif args.command == "backup":
        if args.file == "-":
            counts = backup.backup(db, sys.stdout)
        else:
            # Written beside, then renamed: a failed backup never replaces a good one.
            part = args.file + ".part"
            with open(part, "w", encoding="utf-8") as f:
                counts = backup.backup(db, f)
                f.flush()
                os.fsync(f.fileno())
            os.replace(part, args.file)
        print("backed up " + ", ".join("%s %d" % item for item in sorted(counts.items())), file=sys.stderr)
    elif args.command == "prune":
        n = db.prune(time.time() - args.days * 86400)
        print("pruned %d player%s without scores" % (n, "" if n == 1 else "s"))
    return 0


def restore(database, path):
    if path == "-":
        counts = backup.restore(database, sys.stdin)
    else:
        with open(path, encoding="utf-8") as f:
            counts = backup.restore(database, f)
    print("restored " + ", ".join("%s %d" % item for item in sorted(counts.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
