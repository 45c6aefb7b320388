"""The application gunicorn serves, its settings read from the file named by
QUILLHOP_SCORES_CONFIG when a worker starts, so a broken config stops the
worker at boot instead of failing requests."""
import os

from .app import Settings, make_app

application = make_app(Settings.from_file(os.environ["QUILLHOP_SCORES_CONFIG"]))
