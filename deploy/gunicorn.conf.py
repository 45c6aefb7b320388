# gunicorn settings of the deployed score service (/etc/quillhop/gunicorn.conf.py).
# The worker class (gunicorn's gevent worker), timeouts, request bounds, log
# format and metrics hooks are the service's own
# (quillhop_scores/gunicorn_defaults.py); this file adds the deployment's.
import multiprocessing

from quillhop_scores.gunicorn_defaults import OPTIONS

globals().update(OPTIONS)

# nginx in front (deploy/nginx-quillhop-scores.conf) talks to this address.
bind = "127.0.0.1:8011"
# One process per core: the requests of one process share one interpreter.
workers = multiprocessing.cpu_count()
# Each worker holds up to worker_connections (4000) connections; the unit's
# LimitNOFILE leaves room for them.
# Only nginx on this host may set the client's address (X-Real-IP); the
# service's trusted_proxies= says the same to the application.
forwarded_allow_ips = "127.0.0.1"
proc_name = "quillhop-scores"
# Log lines to the journal.
errorlog = "-"
loglevel = "info"
