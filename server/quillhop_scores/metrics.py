"""The service's figures for Prometheus (GET /metrics, text format).

With several worker processes, PROMETHEUS_MULTIPROC_DIR names a folder the
processes share (set before this module is first imported: the one-command
server and deploy's gunicorn settings do it), and every process answers with
the sum over all of them.

Other parts of the service add their figures here:
    VERIFICATIONS.labels(outcome="verified").inc()
    VERIFY_SECONDS.observe(seconds)
    add_queue("verification", lambda: len(queue))   # shown by /health
"""
import os
import time

from prometheus_client import CONTENT_TYPE_LATEST, CollectorRegistry, Counter, Gauge, Histogram, generate_latest
from prometheus_client import REGISTRY, multiprocess

MULTIPROCESS = bool(os.environ.get("PROMETHEUS_MULTIPROC_DIR"))

REQUESTS = Counter("quillhop_scores_requests", "Requests answered, by outcome", ["outcome"])
LATENCY = Histogram("quillhop_scores_request_seconds", "Time from a complete request to its reply",
                    buckets=(0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 10.0))
SUBMISSIONS = Counter("quillhop_scores_submissions", "Well-formed score records, by what they did", ["result"])
VERIFICATIONS = Counter("quillhop_scores_verifications", "Replays verified, by outcome", ["outcome"])
VERIFY_SECONDS = Histogram("quillhop_scores_verify_seconds", "Time to verify one replay",
                           buckets=(0.01, 0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0, 30.0))
QUEUE = Gauge("quillhop_scores_queue_length", "Work waiting in a queue of the service", ["queue"],
              multiprocess_mode="livesum")
WARNINGS_DROPPED = Counter("quillhop_scores_log_lines_suppressed", "Warning lines left out of the log by its limit",
                           ["kind"])

# Outcome of a reply, by status.
OUTCOMES = {200: "ok", 204: "ok", 403: "refused", 409: "refused", 422: "refused", 429: "limited",
            503: "unavailable", 500: "error"}

QUEUES = {}


def outcome(status):
    return OUTCOMES.get(status, "bad_request" if 400 <= status < 500 else "error")


def observe(status, started):
    REQUESTS.labels(outcome=outcome(status)).inc()
    LATENCY.observe(time.monotonic() - started)


def add_queue(name, length):
    """length(): the queue's length now, read when /health or /metrics asks."""
    QUEUES[name] = length


def queue_lengths():
    return {name: length() for name, length in sorted(QUEUES.items())}


def exposition():
    """(content type, body) of the figures of every worker process."""
    for name, length in queue_lengths().items():
        QUEUE.labels(queue=name).set(length)
    if MULTIPROCESS:
        registry = CollectorRegistry()
        multiprocess.MultiProcessCollector(registry)
    else:
        registry = REGISTRY
    return CONTENT_TYPE_LATEST, generate_latest(registry)
