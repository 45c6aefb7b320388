"""gunicorn settings shared by the deployed service (deploy/gunicorn.conf.py)
and the one-command server (tools/scoreserver.py)."""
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
}
