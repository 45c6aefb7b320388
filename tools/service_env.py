"""Puts the score service's package on the path, and runs the caller on
Debian's Python when another one (a virtualenv, pyenv) came first: gunicorn
and the database drivers are Debian packages."""
import os
import sys

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "server")


def prepare():
    sys.path.insert(0, SERVER)
    try:
        import gunicorn  # noqa: F401
    except ImportError:
        if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        raise
