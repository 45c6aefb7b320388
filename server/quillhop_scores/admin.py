"""Looking after the score tables.

    scoreadmin.py (--db DATABASE | --config FILE) COMMAND ...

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
                                identities keep their names; - is stdin

DATABASE is a SQLite file or a postgresql:// URI; --config reads database=
from the service's config file.
"""
import argparse
import sys

from . import protocol, replays, store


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
    for name in ("export", "import"):
        sub.add_parser(name).add_argument("file")
    args = ap.parse_args(argv)

    database = args.db
    mode = "verified"
    if args.config:
        conf = protocol.read_config(args.config)
        database = conf.get("database", "") or "scores.sqlite3"
        mode = conf.get("online_tables", "") or mode
    if getattr(args, "plain", False):
        mode = "plain"
    try:
        db = store.open_store(database)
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
        print("imported %d rows" % n)
    return 0
