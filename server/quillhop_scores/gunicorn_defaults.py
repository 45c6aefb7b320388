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
    if not os.environ.get("PROMETHEUS_MULTIPROC_DIR"):
        os.environ["PROMETHEUS_MULTIPROC_DIR"] = tempfile.mkdtemp(prefix="quillhop-scores-metrics-")
        os.environ["QUILLHOP_SCORES_OWN_METRICS_DIR"] = "1"
    # Imported here, not in child_exit: that runs in a signal handler.
    global multiprocess
    from prometheus_client import multiprocess


multiprocess = None


def child_exit(server, worker):
    # The exited worker's live gauges (queue lengths) leave the sum.
    if multiprocess is not None:
        multiprocess.mark_process_dead(worker.pid)


def on_exit(server):
    if os.environ.pop("QUILLHOP_SCORES_OWN_METRICS_DIR", ""):
        shutil.rmtree(os.environ.pop("PROMETHEUS_MULTIPROC_DIR"), ignore_errors=True)


OPTIONS = {
    # Heads are read in the worker's event loop (see worker.py); only
    # complete requests take a pool thread.
    "worker_class": "quillhop_scores.worker.HeadFirstWorker",
    "threads": 8,
    # Watchdog for a hung worker, and the deadline for a request head.
    "timeout": 10,
    # The game closes after every exchange; browsers reach the service
    # through nginx, which keeps their connections.
    "keepalive": 0,
    "backlog": 2048,
    "worker_connections": 1000,
    "limit_request_line": 2048,
    "limit_request_fields": 32,
    "limit_request_field_size": 4096,
    "logconfig_dict": LOGGING,
    "on_starting": on_starting,
    "child_exit": child_exit,
    "on_exit": on_exit,
}
