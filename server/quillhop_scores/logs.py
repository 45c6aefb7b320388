"""Warnings that one client cannot turn into a flood: at most `per_minute`
lines of each kind in a minute; the rest are counted (in the metrics as they
happen, and in one log line with the first warning of that kind after the
minute)."""
import threading
import time

from . import metrics


class LimitedWarnings:
    def __init__(self, log, per_minute, clock=time.monotonic):
        self.log = log
        self.per_minute = per_minute
        self.clock = clock
        self.lock = threading.Lock()
        # kind -> [start of its minute, lines logged, lines left out]
        self.windows = {}

    def warning(self, kind, message, *args):
        now = self.clock()
        with self.lock:
            window = self.windows.get(kind)
            left_out = 0
            if window is None or now - window[0] >= 60:
                if window is not None:
                    left_out = window[2]
                window = self.windows[kind] = [now, 0, 0]
            logged = self.per_minute <= 0 or window[1] < self.per_minute
            if logged:
                window[1] += 1
            else:
                window[2] += 1
        if left_out:
            self.log.warning("%d further %s warnings left out of the log in the last minute", left_out, kind)
        if logged:
            self.log.warning(message, *args)
        else:
            metrics.WARNINGS_DROPPED.labels(kind=kind).inc()
        return logged
