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
then fetches while a steady stream of bot rounds is uploaded and verified
(--uploaders clients, each uploading again as soon as it has its answer):
fetch p99 next to the rounds verified and turned away (503) per second, and
the verifier's CPU time per round. Every line carries the load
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
import signal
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
    rows_p = [(ident(i), NAMES[i]) for i in range(players)]
    rows_b = [(ident(i), sp + 1, scores[i][sp], i * 3 + sp) for i in range(players) for sp in range(3)]
    with s.connection() as c:
        s.run(c, s.begin)
        cur = c.cursor()
        cur.executemany(s.sql("INSERT INTO players (player, name) VALUES (?, ?)"), rows_p)
        cur.executemany(s.sql("INSERT INTO best (player, speed, score, at) VALUES (?, ?, ?, ?)"), rows_b)
        s.run(c, "COMMIT")
    s.close()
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


class Backend:
    """One service under test: a database kind and a worker, its service
    process and the database's scores."""

    def __init__(self, name, db, svc, scores):
        self.name, self.db, self.svc, self.scores = name, db, svc, scores


def hold_idle(port, count):
    """count connections that send nothing (a client holding sockets)."""
    socks = []
    for _ in range(count):
        s = socket.socket()
        s.setblocking(False)
        try:
            s.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        socks.append(s)
    return socks


class Reloader:
    """Sends SIGHUP to the service's master every `every` seconds."""

    def __init__(self, pid, every):
        self.stop = threading.Event()
        self.count = 0
        self.thread = threading.Thread(target=self.run, args=(pid, every), daemon=True)
        self.thread.start()

    def run(self, pid, every):
        while not self.stop.wait(every):
            os.kill(pid, signal.SIGHUP)
            self.count += 1

    def close(self):
        self.stop.set()
        self.thread.join()
        return self.count


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--seconds", type=float, default=8)
    ap.add_argument("--players", type=int, default=100000)
    ap.add_argument("--workers", type=int, default=2)
    ap.add_argument("--db", default="sqlite,postgres", help="sqlite, postgres or both (comma), run interleaved")
    ap.add_argument("--worker", default="gevent", help="gevent, head-first or both (comma), run interleaved")
    ap.add_argument("--sync", choices=["FULL", "NORMAL"], default="FULL")
    ap.add_argument("--conns", default="1,16,64")
    ap.add_argument("--idle", type=int, default=2000, help="idle connections held during the +idle rows")
    ap.add_argument("--reloads", type=float, default=2.0, help="seconds between SIGHUPs in the +reload rows")
    ap.add_argument("--sections", default="nginx,idle,reload,verify",
                    help="which of the rows after the connection levels to run (nginx, idle, reload, verify)")
    ap.add_argument("--uploaders", type=int, default=2, help="clients uploading rounds back to back (verify rows)")
    ap.add_argument("--round-minutes", type=float, default=10, help="length asked of the uploaded bot rounds")
    args = ap.parse_args()
    loadgen = os.path.join(args.build, "bench", "scores_loadgen")
    if not os.path.exists(loadgen):
        sys.exit("build the load generator first: cmake --build %s --target scores_loadgen" % args.build)
    kinds = args.db.split(",")
    workers = args.worker.split(",")
    rng = random.Random(11)
    folder = tempfile.mkdtemp(prefix="qh-scorebench-")
    os.chmod(folder, 0o755)
    pg = None
    procs = []
    backends = []
    try:
        if "postgres" in kinds:
            pg = Postgres()
        for kind in kinds:
            db = pg.new_database() if kind == "postgres" else os.path.join(folder, "scores.sqlite3")
            t0 = time.monotonic()
            scores = prefill(db, args.players, rng)
            print("# %d players stored in %.1f s in %s; load average %s" % (
                args.players, time.monotonic() - t0,
                "PostgreSQL (its default durability)" if kind == "postgres" else
                "SQLite (synchronous=%s)" % args.sync, loadavg()), flush=True)
            for worker in workers:
                svc = Service(folder, db, ["--workers", str(args.workers), "--worker", worker],
                              requests_per_minute=0, writes_per_hour=10 ** 9,
                              score_cap="999999999,999999999,999999999", sqlite_synchronous=args.sync,
                              warnings_per_minute=0, verifier=VERIFIER, refused_uploads_per_minute=0,
                              # The prefilled scores are plain ones: show them.
                              online_tables="plain")
                procs.append(svc)
                name = kind if len(workers) == 1 else "%s/%s" % (kind, worker)
                backends.append(Backend(name, db, svc, scores))
        print("# %d worker processes each; %s s per row" % (args.workers, args.seconds))
        sample = rng.sample(range(args.players), min(20000, args.players))
        reply = protocol.reply_text(store.open_store(backends[0].db).tables())
        nginx, nginx_port = start_nginx(folder, reply)
        procs.append(nginx)
        round_no = [0]

        def fetches(b):
            return [target(i, NAMES[i], b.scores[i]) for i in sample]

        def submissions(b, count):
            # Each a new best for a stored player: above anything earlier
            # (stored scores are at most 5000, a round sends under 100,000).
            round_no[0] += 1
            base = 100_000 * (round_no[0] + 1)
            out = []
            for k in range(count):
                i = k % args.players
                bests = list(b.scores[i])
                bests[0] = base + k
                out.append((i, base + k, target(i, NAMES[i], bests)))
            return out, base

        def missing(b, results, subs, base):
            accepted = {}
            for idx, status, _ in results:
                if status == 200:
                    i, score, _ = subs[idx]
                    accepted[ident(i)] = max(score, accepted.get(ident(i), 0))
            stored = dict(query(b.db, "SELECT player, score FROM best WHERE speed = 1 AND score >= ?", (base,)))
            return sum(1 for p, s in accepted.items() if stored.get(p, 0) < s)

        width = max(len("submit/%s+reload" % b.name) for b in backends) + 1
        print("%-*s %5s %8s %8s %8s %7s %8s %9s  %s" % (width, "what", "conns", "req/s", "p50 ms", "p99 ms", "failed",
                                                        "missing", "CPU us/rq", "load average"))

        def line(what, conns, res, elapsed, cpu, miss="-"):
            s = summary(res, elapsed, cpu)
            print("%-*s %5d %8.0f %8.1f %8.1f %7d %8s %9.0f  %s" % (
                width, what, conns, s["rps"], s["p50"], s["p99"], s["failed"], miss, s["cpu"], loadavg()), flush=True)
            return s

        def fetch_row(b, conns, label="", port=None):
            res, el, cpu = run_load(loadgen, port or b.svc.port, conns, args.seconds, fetches(b), folder, True,
                                    b.svc.proc.pid)
            return line("fetch/%s%s" % (b.name, label), conns, res, el, cpu)

        def submit_row(b, conns, label="", port=None):
            subs, base = submissions(b, int(args.seconds * 6000) + 1000)
            res, el, cpu = run_load(loadgen, port or b.svc.port, conns, args.seconds, [t for _, _, t in subs],
                                    folder, False, b.svc.proc.pid)
            return line("submit/%s%s" % (b.name, label), conns, res, el, cpu, str(missing(b, res, subs, base)))

        figures = {}
        for conns in [int(c) for c in args.conns.split(",")]:
            res, el, cpu = run_load(loadgen, nginx_port, conns, args.seconds, ["/static.txt"], folder, True, nginx.pid)
            line("static", conns, res, el, cpu)
            for b in backends:
                figures[(b.name, "fetch", conns)] = fetch_row(b, conns)
            for b in backends:
                figures[(b.name, "submit", conns)] = submit_row(b, conns)
        top = max(int(c) for c in args.conns.split(","))

        sections = args.sections.split(",")
        if "nginx" in sections:
            print("# through deploy's nginx site in front of the service:")
        for b in backends if "nginx" in sections else []:
            proxy, proxy_port = start_proxy(folder, b.svc.port)
            procs.append(proxy)
            fetch_row(b, top, "/nginx", proxy_port)
            submit_row(b, top, "/nginx", proxy_port)
            proxy.terminate()
            proxy.wait()
            procs.remove(proxy)

        if "idle" in sections:
            print("# with %d idle connections straight to the service and one client sending a request"
                  " one byte a second:" % args.idle)
        for b in backends if "idle" in sections else []:
            idle = hold_idle(b.svc.port, args.idle)
            raw = ("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" % fetches(b)[0]).encode()
            slow = Trickle(b.svc.port, raw)
            wait_for(lambda: slow.sent >= 2, "the slow client to start sending")
            figures[(b.name, "idle", top)] = fetch_row(b, top, "+idle")
            submit_row(b, top, "+idle")
            slow.close()
            for s in idle:
                s.close()

        if "reload" in sections:
            print("# with a reload (SIGHUP to gunicorn's master) every %g s:" % args.reloads)
        for b in backends if "reload" in sections else []:
            reloader = Reloader(b.svc.proc.pid, args.reloads)
            s = submit_row(b, top, "+reload")
            print("#   %s: %d reloads, %d requests without a reply (CPU per request not comparable: the"
                  " workers were replaced)" % (b.name, reloader.close(), s["failed"]))

        if "verify" in sections and args.uploaders > 0:
            if not os.access(VERIFIER, os.X_OK):
                sys.exit("build the verifier first: cmake --build %s --target quillhop-replay" % args.build)
            ticks = int(args.round_minutes * 60 * 60)
            # The bot's rounds end when it is caught: the longest of a few.
            made = [max((Round(folder, 1 + i % 3, 100 + 20 * i + k, ticks) for k in range(20)), key=lambda r: r.ticks)
                    for i in range(args.uploaders)]
            print("# with %d clients uploading rounds back to back (%s ticks, %s bytes; verifying the first takes"
                  " %.3f s of CPU):" % (args.uploaders, "/".join(str(r.ticks) for r in made),
                                        "/".join(str(len(r.data)) for r in made), verifier_cpu(made[0])))
        for b in backends if "verify" in sections and args.uploaders > 0 else []:
            ups = Uploads(b.svc.port, made)
            wait_for(lambda: ups.codes, "the first upload to be answered")
            ups.take()
            t0 = time.monotonic()
            figures[(b.name, "verify", top)] = fetch_row(b, top, "+verify")
            codes = ups.take()
            span = time.monotonic() - t0
            ups.close()
            print("#   %s: meanwhile %.1f rounds verified a second, %.1f turned away (503) a second, other answers"
                  " %s; load average %s" % (b.name, codes.get(200, 0) / span, codes.get(503, 0) / span,
                                            {k: v for k, v in codes.items() if k not in (200, 503)} or "none",
                                            loadavg()))

        print("# at %d connections:" % top)
        for b in backends:
            f, s = figures[(b.name, "fetch", top)], figures[(b.name, "submit", top)]
            i = figures.get((b.name, "idle", top), {"p99": float("nan")})
            v = figures.get((b.name, "verify", top), {"p99": float("nan")})
            print("#   %s: fetch p99 %.1f ms, with %d idle connections %.1f ms, while rounds are verified %.1f ms"
                  " (goal 100); submit %.0f/s p99 %.1f ms (goal 250)"
                  % (b.name, f["p99"], args.idle, i["p99"], v["p99"], s["rps"], s["p99"]))
        for worker in workers:
            sq = [b for b in backends if b.name in ("sqlite", "sqlite/" + worker)]
            pq = [b for b in backends if b.name in ("postgres", "postgres/" + worker)]
            if sq and pq:
                ratio = figures[(pq[0].name, "submit", top)]["rps"] / max(1, figures[(sq[0].name, "submit", top)]["rps"])
                print("#   %s: PostgreSQL submissions %.2f x SQLite's (goal 0.8)" % (worker, ratio))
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
