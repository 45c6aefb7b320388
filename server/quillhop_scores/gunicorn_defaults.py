"""gunicorn settings shared by the deployed service (deploy/gunicorn.conf.py)
and the one-command server (quillhop_scores.serve)."""
import os
import shutil
import tempfile

from gunicorn.glogging import CONFIG_DEFAULTS

# The service's own lines (loggers named after its modules) go to standard
# error beside gunicorn's, with the logger's name; nothing else is added to
# the root logger, so standard output stays free.
LOGGING = {
    "root": {"level": "WARNING", "handlers": []},
    "loggers": {"quillhop_scores": {"level": "INFO", "handlers": ["quillhop_scores"], "propagate": False}},
    "handlers": dict(CONFIG_DEFAULTS["handlers"], quillhop_scores={
        "class": "logging.StreamHandler", "formatter": "quillhop_scores", "stream": "ext://sys.stderr"}),
    "formatters": dict(CONFIG_DEFAULTS["formatters"], quillhop_scores={
        "format": "%(asctime)s [%(process)d] [%(levelname)s] %(name)s: %(message)s",
        "datefmt": "[%Y-%m-%d %H:%M:%S %z]", "class": "logging.Formatter"}),
}



def on_starting(server):
    """The worker processes' figures meet in one folder (see metrics.py):
    a fresh one for each start of the service unless the environment names
    one. Before any worker imports the metrics."""
    global metrics_dir, own_metrics_dir, multiprocess
    metrics_dir = os.environ.get("PROMETHEUS_MULTIPROC_DIR")
    if not metrics_dir:
        metrics_dir = os.environ["PROMETHEUS_MULTIPROC_DIR"] = tempfile.mkdtemp(prefix="quillhop-scores-metrics-")
        own_metrics_dir = True
    # Imported here, not in child_exit: that runs in a signal handler.
    from prometheus_client import multiprocess


metrics_dir = None
own_metrics_dir = False
multiprocess = None


def child_exit(server, worker):
    # The exited worker's live gauges (queue lengths) leave the sum.
    if multiprocess is not None and os.path.isdir(metrics_dir):
        multiprocess.mark_process_dead(worker.pid, metrics_dir)


def on_exit(server):
    if own_metrics_dir:
        shutil.rmtree(metrics_dir, ignore_errors=True)


OPTIONS = {
    # gunicorn's own event-loop worker: an idle or slow connection costs a
    # socket and a small coroutine, not a thread, and requests are read and
    # answered by gunicorn's parser and writer.
    "worker_class": "gevent",
    # Connections one worker process holds at once; more wait in the listen
    # backlog. Each takes a file descriptor (see RLIMIT below).
    "worker_connections": 4000,
    # Watchdog for a hung worker.
    "timeout": 10,
    # The gevent worker's deadline for each request head, the first one
    # included (and how long a kept-alive connection waits for the next):
    # idle and one-byte-a-second clients are closed after this many seconds.
    "keepalive": 10,
    "backlog": 2048,
    "limit_request_line": 2048,
    "limit_request_fields": 32,
    "limit_request_field_size": 4096,
    "logconfig_dict": LOGGING,
    "on_starting": on_starting,
    "child_exit": child_exit,
    "on_exit": on_exit,
}

# The worker that read request heads in its own loop before handing them to
# a thread pool (kept for the benchmark's comparison).
HEAD_FIRST = {"worker_class": "quillhop_scores.worker.HeadFirstWorker", "threads": 8, "keepalive": 0,
              "worker_connections": 1000}

# File descriptors a worker needs beyond its connections (listener,
# database, log, metrics files).
SPARE_FILES = 64
