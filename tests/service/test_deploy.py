"""deploy/ checked for real: the systemd unit's own command (gunicorn with
deploy/gunicorn.conf.py) behind Debian's nginx with deploy's site, HTTP for
the game and HTTPS with a self-signed certificate for browsers."""
import os
import re
import shlex
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import unittest

from harness import (KEYWORD, PYTHON, ROOT, VERIFIER, WAIT, Failed, Service, download, exchange, free_port, game_raw,
                     parse_reply, scoring_round, tables, upload, upload_raw, wait_for)

DEPLOY = os.path.join(ROOT, "deploy")
UNIT = os.path.join(DEPLOY, "quillhop-scores.service")
NGINX = shutil.which("nginx") or "/usr/sbin/nginx"


def unit_command(folder, port):
    """The unit's ExecStart and Environment, pointed at the work tree and a
    folder of the test's own."""
    env = dict(os.environ)
    argv = None
    with open(UNIT) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key == "Environment":
                name, _, val = value.partition("=")
                env[name] = val
            elif key == "ExecStart":
                argv = shlex.split(value)
    cfg = os.path.join(folder, "scores.cfg")
    with open(os.path.join(DEPLOY, "scores.cfg")) as f:
        text = f.read()
    text = re.sub(r"(?m)^keyword=.*$", "keyword=" + KEYWORD, text)
    text = re.sub(r"(?m)^database=.*$", "database=" + os.path.join(folder, "scores.sqlite3"), text)
    # The verifier of the work tree.
    text = re.sub(r"(?m)^verifier=.*$", "verifier=" + VERIFIER, text)
    with open(cfg, "w") as f:
        f.write(text)
    assert env["QUILLHOP_SCORES_CONFIG"] == "/etc/quillhop/scores.cfg"
    env["QUILLHOP_SCORES_CONFIG"] = cfg
    env["PYTHONPATH"] = os.path.join(ROOT, "server")
    # Command-line settings of gunicorn's own: the test's port.
    env["GUNICORN_CMD_ARGS"] = "--bind 127.0.0.1:%d --workers 2" % port
    argv = [os.path.join(DEPLOY, "gunicorn.conf.py") if a == "/etc/quillhop/gunicorn.conf.py" else a for a in argv]
    return argv, env


def site_config(folder, http_port, https_port, backend_port):
    """deploy's nginx site on the test's ports and certificate, inside a main
    config that keeps every file in the folder."""
    with open(os.path.join(DEPLOY, "nginx-quillhop-scores.conf")) as f:
        site = f.read()
    site = re.sub(r"(?m)^\s*listen \[::\].*\n", "", site)
    site = site.replace("listen 80;", "listen 127.0.0.1:%d;" % http_port)
    site = site.replace("listen 443 ssl http2;", "listen 127.0.0.1:%d ssl http2;" % https_port)
    site = site.replace("server 127.0.0.1:8011;", "server 127.0.0.1:%d;" % backend_port)
    site = re.sub(r"ssl_certificate .*;", "ssl_certificate %s/cert.pem;" % folder, site)
    site = re.sub(r"ssl_certificate_key .*;", "ssl_certificate_key %s/key.pem;" % folder, site)
    with open(os.path.join(folder, "site.conf"), "w") as f:
        f.write(site)
    temp = " ".join("%s_temp_path %s/%s;" % (k, folder, k) for k in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    main = ("error_log %s/error.log; pid %s/nginx.pid;\nevents { worker_connections 256; }\n"
            "http { access_log %s/access.log; %s include %s/site.conf; }\n" % (folder, folder, folder, temp, folder))
    path = os.path.join(folder, "nginx.conf")
    with open(path, "w") as f:
        f.write(main)
    return path


def answers(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class DeployTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qh-deploy-")
        os.chmod(self.tmp, 0o755)
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def spawn(self, argv, name, **kw):
        log = open(os.path.join(self.tmp, name + ".log"), "wb")
        self.addCleanup(log.close)
        proc = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, **kw)

        def stop():
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(WAIT)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.addCleanup(stop)
        return proc

    def log(self, name):
        with open(os.path.join(self.tmp, name + ".log"), "rb") as f:
            return f.read().decode("latin-1")

    def test_the_package_installs_with_its_commands(self):
        # server/ as an ordinary package: built into a wheel, installed in a
        # virtual environment (Debian's packages for gunicorn and the rest),
        # its two commands run from there, away from the source tree.
        venv = os.path.join(self.tmp, "venv")
        if subprocess.run([PYTHON, "-m", "venv", "--system-site-packages", venv], capture_output=True).returncode:
            self.skipTest("python3 -m venv does not work here (package python3-venv)")
        source = shutil.copytree(os.path.join(ROOT, "server"), os.path.join(self.tmp, "source"))
        wheels = os.path.join(self.tmp, "wheels")
        for cmd in ([PYTHON, "-m", "pip", "wheel", "--no-deps", "--no-build-isolation", "-w", wheels, source],
                    [os.path.join(venv, "bin", "python"), "-m", "pip", "install", "--no-deps", "--no-index",
                     "--find-links", wheels, "quillhop-scores"]):
            r = subprocess.run(cmd, capture_output=True, text=True, cwd=self.tmp)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        db = os.path.join(self.tmp, "scores.sqlite3")
        svc = Service(self.tmp, db, command=[os.path.join(venv, "bin", "quillhop-scores")], online_tables="plain")
        self.addCleanup(svc.stop)
        status, _, body = exchange(svc.port, game_raw("ALICEA", "ALICE", [300, 0, 0]))
        self.assertEqual((status, tables(body)[1]), (200, [("ALICE", 300)]))
        self.module_file(venv)
        r = subprocess.run([os.path.join(venv, "bin", "quillhop-scoreadmin"), "--db", db, "top", "--count", "1", "--plain"],
                           capture_output=True, text=True, cwd=self.tmp)
        self.assertEqual(r.stdout.splitlines()[:2], ["Speed 1", "   1         300  ALICE         ALICEA"], r.stderr)

    def module_file(self, venv):
        r = subprocess.run([os.path.join(venv, "bin", "python"), "-c",
                            "import quillhop_scores; print(quillhop_scores.__file__)"],
                           capture_output=True, text=True, cwd="/")
        self.assertTrue(r.stdout.startswith(venv), "the package came from %s, not the installed one" % r.stdout)
        return r.stdout

    def test_the_systemd_unit_verifies(self):
        tool = shutil.which("systemd-analyze")
        if not tool:
            self.skipTest("systemd-analyze is not installed (package systemd)")
        r = subprocess.run([tool, "verify", UNIT], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))

    def test_nginx_in_front_of_the_units_command(self):
        if not os.path.exists(NGINX):
            self.skipTest("nginx is not installed (scripts/deps.sh installs it)")
        backend = free_port()
        argv, env = unit_command(self.tmp, backend)
        service = self.spawn(argv, "service", env=env, cwd=self.tmp)
        wait_for(lambda: service.poll() is None and "Booting worker" in self.log("service") and answers(backend),
                 "the unit's command to listen (log: %s)" % os.path.join(self.tmp, "service.log"))

        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=scores.example.org", "-addext", "subjectAltName=DNS:scores.example.org",
                        "-keyout", os.path.join(self.tmp, "key.pem"), "-out", os.path.join(self.tmp, "cert.pem")],
                       check=True, capture_output=True)
        http_port, https_port = free_port(), free_port()
        conf = site_config(self.tmp, http_port, https_port, backend)
        check = subprocess.run([NGINX, "-t", "-p", self.tmp, "-c", conf], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stderr)
        nginx = self.spawn([NGINX, "-p", self.tmp, "-c", conf, "-g", "daemon off;"], "nginx")
        wait_for(lambda: nginx.poll() is None and answers(http_port) and answers(https_port),
                 "nginx to listen (log: %s)" % self.log("nginx"))

        # The game: plain HTTP, the root path, no redirect. With deploy's
        # settings only verified rounds show.
        rnd = scoring_round(self.tmp, 1)
        status, head, body = exchange(http_port, game_raw("ALICEA", "ALICE", rnd.scores(), host="scores.example.org"))
        self.assertEqual((status, tables(body)[1]), (200, []), body)
        self.assertEqual(head["access-control-allow-origin"], "*")
        status, head, body = upload(http_port, "ALICEA", "ALICE", rnd.scores(), rnd.data)
        self.assertEqual(status, 200, body)
        self.assertEqual(tables(body)[1], [("ALICE", rnd.score)])
        self.assertEqual(download(http_port, 1, 1)[2], rnd.data)
        status, head, _ = exchange(http_port, upload_raw("BOBBYB", "BOB", rnd.scores(), b"\0" * (64 * 1024 + 1)))
        self.assertEqual(status, 413)

        # A browser: HTTPS, the certificate checked.
        ctx = ssl.create_default_context(cafile=os.path.join(self.tmp, "cert.pem"))
        raw = game_raw("BOBBYB", "BOB", [500, 0, 0], host="scores.example.org").replace(
            b"Connection: close\r\n", b"Origin: https://play.example.org\r\nConnection: close\r\n")
        with socket.create_connection(("127.0.0.1", https_port), timeout=WAIT) as s:
            with ctx.wrap_socket(s, server_hostname="scores.example.org") as tls:
                tls.sendall(raw)
                data = b""
                while True:
                    piece = tls.recv(65536)
                    if not piece:
                        break
                    data += piece
        status, head, body = parse_reply(data)
        self.assertEqual(status, 200, body)
        self.assertEqual(tables(body)[1], [("ALICE", rnd.score)])
        self.assertEqual(head["access-control-allow-origin"], "*")

        # The service's own refusals come through, readable by browsers;
        # other paths are nginx's.
        status, head, _ = exchange(http_port, b"GET /Scores.php?Game=0011&Score=x HTTP/1.1\r\nHost: a\r\n\r\n")
        self.assertEqual((status, head.get("access-control-allow-origin")), (400, "*"))
        self.assertEqual(exchange(http_port, b"GET /admin HTTP/1.1\r\nHost: a\r\n\r\n")[0], 404)
        # What nginx keeps from the service: lower-case methods, unknown
        # versions; and the monitoring endpoints stay on the host.
        good = game_raw("ALICEA", "ALICE", [300, 0, 0], host="scores.example.org")
        self.assertEqual(exchange(http_port, b"get" + good[3:])[0], 400)
        self.assertEqual(exchange(http_port, good.replace(b"HTTP/1.1", b"HTTP/9.9"))[0], 505)
        for path in (b"/health", b"/metrics"):
            self.assertEqual(exchange(http_port, b"GET %s HTTP/1.1\r\nHost: a\r\n\r\n" % path)[0], 404)
            self.assertEqual(exchange(backend, b"GET %s HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"
                                      % path)[0], 200)
        if "Traceback" in self.log("service"):
            raise Failed("the service logged a traceback:\n" + self.log("service"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
