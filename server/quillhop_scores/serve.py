"""Quillhop's score service on one machine, in one command.

    quillhop-scores --port 8011 --config Data/11/server.cfg \\
        [--db scores.sqlite3] [--game 11] [--allow-origin ORIGIN] [--chunked]
    python3 -m quillhop_scores.serve ...   (the same, without installing)

The same application and worker as the deployed service (served by
gunicorn), bound to 127.0.0.1, with one worker process and a SQLite database
by default. --port 0 picks a free port; the chosen address is printed on the
first line of standard output. Log lines go to standard error.

The config file is the game's own deployment config: its keyword= line must
be the game's keyword (the keyword is never printed). It may also hold the
service's own settings (deploy/scores.cfg lists them). --db may name a
PostgreSQL database (postgresql://...). --chunked answers with
Transfer-Encoding: chunked, in small chunks, as many web hosts do (useful for
checking a client).
"""
import argparse
import resource
import sys

from gunicorn.app.base import BaseApplication

from . import gunicorn_defaults
from .config import Settings
from .store import open_store


class Embedded(BaseApplication):
    def __init__(self, settings, options):
        self.settings = settings
        self.options = options
        super().__init__()

    def load_config(self):
        for key, value in self.options.items():
            self.cfg.set(key, value)

    def load(self):
        # In the worker, so that no database connection crosses a fork
        # (and the metrics see the folder the master set up).
        from .app import make_app
        return make_app(self.settings)


def print_address(server):
    host, port = server.LISTENERS[0].sock.getsockname()[:2]
    print("Listening on %s:%d" % (host, port), flush=True)


def main(argv=None):
    ap = argparse.ArgumentParser(prog="quillhop-scores", description="Quillhop score service on one machine")
    ap.add_argument("--port", type=int, required=True, help="TCP port on 127.0.0.1 (0: any free port)")
    ap.add_argument("--config", required=True, help="config file holding keyword= (and optional service settings)")
    ap.add_argument("--db", help="SQLite database file or postgresql:// URI (default scores.sqlite3)")
    ap.add_argument("--game", type=int, help="game number (default 11)")
    ap.add_argument("--allow-origin", help="Access-Control-Allow-Origin of every reply (default *)")
    ap.add_argument("--chunked", action="store_true", help="answer with Transfer-Encoding: chunked")
    ap.add_argument("--workers", type=int, default=1, help="worker processes (default 1)")
    ap.add_argument("--max-connections", type=int,
                    help="connections a worker process holds open at once; more wait in the listen backlog"
                         " (default %d)" % gunicorn_defaults.OPTIONS["worker_connections"])
    ap.add_argument("--worker", choices=["gevent", "head-first"], default="gevent",
                    help="gunicorn's gevent worker (default), or the earlier thread-pool worker (for comparison)")
    args = ap.parse_args(argv)

    try:
        settings = Settings.from_file(args.config, database=args.db, game=args.game,
                                      allow_origin=args.allow_origin, chunked="1" if args.chunked else None)
        # The tables exist before the address is printed; the worker opens
        # its own connections after the fork.
        open_store(settings.database, settings.rules, settings.synchronous).close()
    except (OSError, ValueError) as e:
        sys.exit("quillhop-scores: %s" % e)
    options = dict(gunicorn_defaults.OPTIONS)
    if args.worker == "head-first":
        options.update(gunicorn_defaults.HEAD_FIRST)
    if args.max_connections:
        options["worker_connections"] = args.max_connections
    options["worker_connections"] = file_limit(options["worker_connections"])
    options.update(bind="127.0.0.1:%d" % args.port, workers=args.workers, when_ready=print_address,
                   graceful_timeout=5, proc_name="quillhop-scores")
    Embedded(settings, options).run()


def file_limit(connections):
    """Raises the soft limit on open files so that a worker can hold its
    connections; returns the connections the hard limit allows."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = connections + gunicorn_defaults.SPARE_FILES
    if soft != resource.RLIM_INFINITY and soft < want:
        soft = want if hard == resource.RLIM_INFINITY else min(want, hard)
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
    if soft != resource.RLIM_INFINITY and soft < want:
        connections = max(1, soft - gunicorn_defaults.SPARE_FILES)
        print("quillhop-scores: at most %d open files: %d connections per worker" % (soft, connections),
              file=sys.stderr)
    return connections


if __name__ == "__main__":
    main()
