#!/usr/bin/env python3
"""Quillhop's score service on one machine, in one command, from the source
tree: quillhop_scores.serve (see there, or run with --help)."""
import service_env

service_env.prepare()

from quillhop_scores.serve import main  # noqa: E402

if __name__ == "__main__":
    main()
