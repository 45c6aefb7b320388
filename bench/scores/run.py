#!/usr/bin/python3
"""Score service benchmark (not a test): the real service (tools/scoreserver.py,
gunicorn with the service's worker) and, side by side in the same run, nginx
serving a static file of the reply's size on the same machine. Game-shaped
requests (GET /Scores.php?Game=0011&Score=<scrambled record>, Connection:
close, one connection each), 1, 16 and 64 connections, with 100,000 players
already stored:

    fetch   a known player's record that brings nothing new (read only)
    submit  a record with a new best (a write, committed before the reply)

Prints requests/s, p50, p99, failed requests and accepted-but-missing
submissions (a 200 whose score is not in the database afterwards), then the
64-connection runs through deploy's nginx site in front of the service
(plain HTTP, without the site's per-address limit; CPU is the service's),
then again directly with one client sending a request one byte a second,
then fetches while a steady stream of 10-minute rounds is uploaded and
verified (--uploaders clients, each uploading again as soon as it has its
answer): fetch p99 next to the rounds verified and turned away (503) per
second, and the verifier's CPU time per round. Every line carries the load
average (/proc/loadavg) at its end.

    bench/scores/run.py [--build build] [--seconds 8] [--players 100000]
                        [--workers 2] [--db sqlite|postgres] [--sync FULL|NORMAL]
                        [--uploaders 2] [--round-minutes 10]
"""
import argparse
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "service"))
from harness import (GAME, KEYWORD, ROOT, VERIFIER, Postgres, Round, Service, exchange, free_port, query,  # noqa: E402
                     upload_raw, wait_for)
from quillhop_scores import protocol, store  # noqa: E402

NAMES = ["P%06d" % i for i in range(1000000)]


def ident(i):
    out = ""
    i += 1
    while i:
        i, r = divmod(i - 1, 26)
        out = chr(65 + r) + out
    return "Q" + out


def process_tree(pid):
    pids = [pid]
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            for child in f.read().split():
                pids += process_tree(int(child))
    except OSError:
        pass
    return pids


def cpu_seconds(pid):
    """User and system CPU time of a process and its children now running."""
    total = 0
    for p in process_tree(pid):
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / os.sysconf("SC_CLK_TCK")


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def prefill(db, players, rng):
    """players players with a score on every speed; returns their scores."""
    scores = [[rng.randint(1, 5000) for _ in range(3)] for _ in range(players)]
    s = store.open_store(db)
    c = s.conn()
    s.run(c, s.begin)
    rows_p = [(ident(i), NAMES[i]) for i in range(players)]
    rows_b = [(ident(i), sp + 1, scores[i][sp], i * 3 + sp) for i in range(players) for sp in range(3)]
    cur = c.cursor()
    cur.executemany(s.sql("INSERT INTO players (player, name) VALUES (?, ?)"), rows_p)
    cur.executemany(s.sql("INSERT INTO best (player, speed, score, at) VALUES (?, ?, ?, ?)"), rows_b)
    s.run(c, "COMMIT")
    s.reset()
    return scores


def target(i, name, bests):
    record = protocol.record_text(ident(i), name, GAME, [(b, b) for b in bests])
    return protocol.request_target(record, KEYWORD, GAME)


def run_load(loadgen, port, conns, seconds, targets, folder, cycle, pid):
    tfile = os.path.join(folder, "targets.txt")
    out = os.path.join(folder, "results.txt")
    with open(tfile, "w") as f:
        f.write("\n".join(targets) + "\n")
    t0 = time.monotonic()
    cpu0 = cpu_seconds(pid)
    subprocess.run([loadgen, str(port), str(conns), str(seconds), tfile, out] + (["--cycle"] if cycle else []),
                   check=True)
    elapsed = time.monotonic() - t0
    cpu = cpu_seconds(pid) - cpu0
    results = []
    with open(out) as f:
        for line in f:
            idx, status, us = line.split()
            results.append((int(idx), int(status), int(us)))
    return results, elapsed, cpu


def summary(results, elapsed, cpu):
    lat = sorted(us for _, _, us in results)
    n = len(lat)
    ok = sum(1 for _, st, _ in results if st == 200)

    def pct(p):
        return lat[min(n - 1, int(p * n))] / 1000.0 if n else 0.0
    return {"rps": ok / elapsed, "p50": pct(0.50), "p99": pct(0.99), "failed": n - ok, "n": n,
            "cpu": cpu * 1e6 / max(1, n)}


class Trickle:
    """One client sending a game request one byte a second."""

    def __init__(self, port, raw):
        self.stop = threading.Event()
        self.sent = 0
        self.thread = threading.Thread(target=self.run, args=(port, raw), daemon=True)
        self.thread.start()

    def run(self, port, raw):
        while not self.stop.is_set():
            try:
                with socket.create_connection(("127.0.0.1", port)) as s:
                    for byte in raw:
                        if self.stop.wait(1.0):
                            return
                        s.sendall(bytes([byte]))
                        self.sent += 1
                    s.recv(65536)
            except OSError:
                pass

    def close(self):
        self.stop.set()
        self.thread.join()


class Uploads:
    """Clients uploading a round back to back, each once it has its answer."""

    def __init__(self, port, rounds):
        self.stop = threading.Event()
        self.codes = {}
        self.lock = threading.Lock()
        self.threads = [threading.Thread(target=self.run, args=(port, i, r), daemon=True)
                        for i, r in enumerate(rounds)]
        for t in self.threads:
            t.start()

    def run(self, port, i, rnd):
        raw = upload_raw(ident(10_000_000 + i), "UPLOADER%d" % i, rnd.scores(), rnd.data)
        while not self.stop.is_set():
            try:
                status = exchange(port, raw)[0]
            except OSError:
                status = 0
            with self.lock:
                self.codes[status] = self.codes.get(status, 0) + 1

    def take(self):
        with self.lock:
            codes, self.codes = self.codes, {}
        return codes

    def close(self):
        self.stop.set()
        for t in self.threads:
            t.join()


def verifier_cpu(rnd, times=3):
    """CPU seconds of one verification of the round, the least of a few."""
    best = None
    for _ in range(times):
        before = os.times()
        subprocess.run([VERIFIER, "verify", rnd.path], check=True, stdout=subprocess.DEVNULL)
        after = os.times()
        cpu = after.children_user + after.children_system - before.children_user - before.children_system
        best = cpu if best is None else min(best, cpu)
    return best


def run_nginx(folder, name, http, port, what):
    """Starts nginx with `http` as its http block's content (temporary
    files and logs in folder, prefixed name), waits until it listens on
    port and returns the process."""
    temp = " ".join("%s_temp_path %s/%s_%s;" % (k, folder, name, k) for k in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    conf = os.path.join(folder, name + ".conf")
    with open(conf, "w") as f:
        f.write("worker_processes auto; error_log %s/%s-error.log; pid %s/%s.pid;\n"
                "events { worker_connections 1024; }\nhttp { access_log off; %s %s }\n"
                % (folder, name, folder, name, temp, http))
    proc = subprocess.Popen(["nginx", "-p", folder, "-c", conf, "-g", "daemon off;"])

    def up():
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            return False
    wait_for(up, what)
    return proc


def start_nginx(folder, body):
    static = os.path.join(folder, "static")
    os.makedirs(static)
    with open(os.path.join(static, "static.txt"), "w") as f:
        f.write(body)
    port = free_port()
    server = "server { listen 127.0.0.1:%d; root %s; keepalive_timeout 0; }" % (port, static)
    return run_nginx(folder, "nginx", server, port, "nginx to listen"), port


def start_proxy(folder, backend):
    """deploy's nginx site in front of the service, plain HTTP only and
    without its per-address limit (every request here comes from one
    address)."""
    with open(os.path.join(ROOT, "deploy", "nginx-quillhop-scores.conf")) as f:
        site = f.read()
    site = re.sub(r"(?m)^\s*(listen \[::\]|listen 443|ssl_|limit_req).*\n", "", site)
    port = free_port()
    site = site.replace("listen 80;", "listen 127.0.0.1:%d;" % port)
    site = site.replace("server 127.0.0.1:8011;", "server 127.0.0.1:%d;" % backend)
    return run_nginx(folder, "proxy", site, port, "the nginx proxy to listen"), port


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--seconds", type=float, default=8)
    ap.add_argument("--players", type=int, default=100000)
    ap.add_argument("--workers", type=int, default=2)
    ap.add_argument("--db", choices=["sqlite", "postgres"], default="sqlite")
    ap.add_argument("--sync", choices=["FULL", "NORMAL"], default="FULL")
    ap.add_argument("--conns", default="1,16,64")
    ap.add_argument("--uploaders", type=int, default=2, help="clients uploading rounds back to back")
    ap.add_argument("--round-minutes", type=float, default=10, help="length of the uploaded rounds")
    args = ap.parse_args()
    loadgen = os.path.join(args.build, "bench", "scores_loadgen")
    if not os.path.exists(loadgen):
        sys.exit("build the load generator first: cmake --build %s --target scores_loadgen" % args.build)
    rng = random.Random(11)
    folder = tempfile.mkdtemp(prefix="qh-scorebench-")
    os.chmod(folder, 0o755)
    pg = None
    procs = []
    try:
        if args.db == "postgres":
            pg = Postgres()
            db = pg.new_database()
        else:
            db = os.path.join(folder, "scores.sqlite3")
        t0 = time.monotonic()
        scores = prefill(db, args.players, rng)
        print("# %d players stored in %.1f s; %s, %d worker processes; load average %s"
              % (args.players, time.monotonic() - t0, args.db if args.db == "postgres" else
                 "SQLite (synchronous=%s)" % args.sync, args.workers, loadavg()), flush=True)
        svc = Service(folder, db, ["--workers", str(args.workers)], requests_per_minute=0,
                      writes_per_hour=10 ** 9, score_cap="999999999,999999999,999999999",
                      sqlite_synchronous=args.sync, verifier=VERIFIER, refused_uploads_per_minute=0,
                      # The prefilled scores are plain ones: show them.
                      online_tables="plain")
        procs.append(svc)
        fetch = [target(i, NAMES[i], scores[i]) for i in rng.sample(range(args.players), min(20000, args.players))]
        reply = protocol.reply_text(store.SqliteStore(db).tables() if args.db == "sqlite" else {})
        nginx, nginx_port = start_nginx(folder, reply)
        procs.append(nginx)
        round_no = [0]

        def submissions(count):
            # Each a new best for a stored player: above anything earlier.
            round_no[0] += 1
            base = 100_000_000 * round_no[0]
            out = []
            for k in range(count):
                i = k % args.players
                bests = list(scores[i])
                bests[0] = base + k
                out.append((i, base + k, target(i, NAMES[i], bests)))
            return out

        def missing(results, subs):
            accepted = {}
            for idx, status, _ in results:
                if status == 200:
                    i, score, _ = subs[idx]
                    accepted[ident(i)] = max(score, accepted.get(ident(i), 0))
            stored = dict(query(db, "SELECT player, score FROM best WHERE speed = 1 AND score >= ?",
                                (100_000_000 * round_no[0],)))
            return sum(1 for p, s in accepted.items() if stored.get(p, 0) < s)

        print("%-12s %5s %8s %8s %8s %7s %8s %9s  %s" % ("what", "conns", "req/s", "p50 ms", "p99 ms", "failed",
                                                         "missing", "CPU us/rq", "load average"))

        def line(what, conns, res, elapsed, cpu, miss="-"):
            s = summary(res, elapsed, cpu)
            print("%-12s %5d %8.0f %8.1f %8.1f %7d %8s %9.0f  %s" % (
                what, conns, s["rps"], s["p50"], s["p99"], s["failed"], miss, s["cpu"], loadavg()), flush=True)
            return s

        def level(conns, label=""):
            res, el, cpu = run_load(loadgen, nginx_port, conns, args.seconds, ["/static.txt"], folder, True, nginx.pid)
            base = line("static", conns, res, el, cpu)
            res, el, cpu = run_load(loadgen, svc.port, conns, args.seconds, fetch, folder, True, svc.proc.pid)
            f = line("fetch" + label, conns, res, el, cpu)
            subs = submissions(int(args.seconds * 6000) + 1000)
            res, el, cpu = run_load(loadgen, svc.port, conns, args.seconds, [t for _, _, t in subs], folder, False,
                                    svc.proc.pid)
            s = line("submit" + label, conns, res, el, cpu, str(missing(res, subs)))
            return base, f, s

        figures = {}
        for conns in [int(c) for c in args.conns.split(",")]:
            figures[conns] = level(conns)
        top = max(figures)
        base, f, s = figures[top]
        proxy, proxy_port = start_proxy(folder, svc.port)
        procs.append(proxy)
        print("# through deploy's nginx site in front of the service:")
        res, el, cpu = run_load(loadgen, proxy_port, top, args.seconds, fetch, folder, True, svc.proc.pid)
        line("fetch/nginx", top, res, el, cpu)
        subs = submissions(int(args.seconds * 6000) + 1000)
        res, el, cpu = run_load(loadgen, proxy_port, top, args.seconds, [t for _, _, t in subs], folder, False,
                                svc.proc.pid)
        line("submit/nginx", top, res, el, cpu, str(missing(res, subs)))
        print("# at %d: fetch %.2f x static (goal 0.3), p99 %.1f ms (goal 100); submit %.2f x static (goal 0.15),"
              " p99 %.1f ms (goal 250)" % (top, f["rps"] / base["rps"], f["p99"], s["rps"] / base["rps"], s["p99"]))
        raw = ("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" % fetch[0]).encode("latin-1")
        slow = Trickle(svc.port, raw)
        wait_for(lambda: slow.sent >= 2, "the slow client to start sending")
        print("# with one client sending a request one byte a second:")
        level(top, "+slow")
        print("# the slow client sent %d bytes meanwhile" % slow.sent)
        slow.close()

        if args.uploaders > 0:
            if not os.access(VERIFIER, os.X_OK):
                sys.exit("build the verifier first: cmake --build %s --target quillhop-replay" % args.build)
            ticks = int(args.round_minutes * 60 * 60)
            made = [Round(folder, 1 + i % 3, 100 + i, ticks) for i in range(args.uploaders)]
            print("# %d-minute rounds: %s bytes; verifying one takes %.2f s of CPU (goal 1 s); load average %s"
                  % (args.round_minutes, "/".join(str(len(r.data)) for r in made), verifier_cpu(made[0]), loadavg()))
            ups = Uploads(svc.port, made)
            wait_for(lambda: ups.codes, "the first upload to be answered")
            ups.take()
            t0 = time.monotonic()
            res, el, cpu = run_load(loadgen, svc.port, top, args.seconds, fetch, folder, True, svc.proc.pid)
            codes = ups.take()
            span = time.monotonic() - t0
            ups.close()
            print("# with %d clients uploading %d-minute rounds back to back:" % (args.uploaders, args.round_minutes))
            f = line("fetch+verify", top, res, el, cpu)
            print("# meanwhile %.1f rounds verified a second, %.1f turned away (503) a second, other answers %s;"
                  " fetch p99 %.1f ms (goal 100); load average %s"
                  % (codes.get(200, 0) / span, codes.get(503, 0) / span,
                     {k: v for k, v in codes.items() if k not in (200, 503)} or "none", f["p99"], loadavg()))
    finally:
        for p in procs:
            if isinstance(p, Service):
                p.stop()
            else:
                p.terminate()
                p.wait()
        if pg:
            pg.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
