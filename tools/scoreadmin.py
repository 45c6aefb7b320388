#!/usr/bin/env python3
"""Looking after the score service's tables: see server/quillhop_scores/admin.py
or run with --help."""
import sys

import service_env

service_env.prepare()

from quillhop_scores.admin import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main())
