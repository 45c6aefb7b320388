"""The service's settings: a key=value file (the game's own deployment
config works, as it holds keyword=) with overrides from the command line.

deploy/scores.cfg is the commented template of every setting.
"""

from . import protocol, verify

DEFAULT_DATABASE = "scores.sqlite3"


def read_config(path):
    """key=value lines; blank lines and # comments skipped."""
    conf = {}
    with open(path, "r", encoding="latin-1") as f:
        for line in f:
            line = line.strip(" \t\r\n")
            if not line or line.startswith("#") or "=" not in line:
                continue
            key, value = line.split("=", 1)
            conf[key.strip()] = value.strip(" \t")
    return conf


class Rules:
    """What the service accepts from a well-formed record."""

    def __init__(self, score_cap=(1_000_000,) * protocol.SPEEDS, writes_per_hour=30, rename_interval=3600):
        self.score_cap = list(score_cap)
        self.writes_per_hour = writes_per_hour
        self.rename_interval = rename_interval


class Settings:
    """Every setting of the service, checked once when it starts."""

    def __init__(self, conf):
        def number(key, default):
            value = conf.get(key, "")
            if value == "":
                return default
            if not (value.isascii() and value.isdigit()):
                raise ValueError("%s= must be a whole number" % key)
            return int(value)

        self.keyword = conf.get("keyword", "")
        if not self.keyword:
            raise ValueError("no keyword= in the config")
        self.game = number("game", 11)
        self.database = conf.get("database", "") or DEFAULT_DATABASE
        self.allow_origin = conf.get("allow_origin", "") or "*"
        caps = [c.strip() for c in conf.get("score_cap", "").split(",") if c.strip()]
        if caps and (len(caps) != protocol.SPEEDS or not all(c.isascii() and c.isdigit() for c in caps)):
            raise ValueError("score_cap= must be %d whole numbers, one per speed" % protocol.SPEEDS)
        self.rules = Rules(
            score_cap=[int(c) for c in caps] or Rules().score_cap,
            writes_per_hour=number("writes_per_hour", 30),
            rename_interval=number("rename_interval", 3600))
        self.requests_per_minute = number("requests_per_minute", 120)
        self.trusted_proxies = {a.strip() for a in conf.get("trusted_proxies", "").split(",") if a.strip()}
        self.synchronous = conf.get("sqlite_synchronous", "") or "FULL"
        self.chunked = conf.get("chunked", "") in ("1", "yes", "true")
        # At most this many warnings a minute per kind (refusals, client
        # errors) reach the log; the rest are counted and summed up.
        self.warnings_per_minute = number("warnings_per_minute", 60)
        self.replays = ReplaySettings(conf, number)

    @classmethod
    def from_file(cls, path, **overrides):
        conf = read_config(path)
        conf.update({k: str(v) for k, v in overrides.items() if v is not None})
        return cls(conf)


class ReplaySettings:
    """Uploads of rounds and their verification (replays.py, verify.py)."""

    def __init__(self, conf, number):
        self.mode = conf.get("online_tables", "") or "verified"
        if self.mode not in ("verified", "plain"):
            raise ValueError("online_tables= must be verified or plain")
        self.verifier = conf.get("verifier", "") or verify.default_verifier()
        self.max_bytes = number("replay_max_bytes", 64 * 1024)
        self.cpu_seconds = number("verify_cpu_seconds", 5)
        self.memory_mb = number("verify_memory_mb", 512)
        self.wall_seconds = number("verify_timeout", 15)
        self.running = number("verify_concurrency", 1)
        self.waiting = number("verify_queue", 3)
        self.nice = number("verify_nice", 10)
        self.refused_per_address = number("refused_uploads_per_minute", 10)
        self.folder = conf.get("upload_folder", "") or None
        if not 1 <= self.running <= 64 or self.waiting > 1024:
            raise ValueError("verify_concurrency= must be 1 to 64 and verify_queue= at most 1024")
        if self.cpu_seconds < 1 or self.wall_seconds < 1 or self.memory_mb < 16:
            raise ValueError("verify_cpu_seconds=, verify_timeout= must be at least 1, verify_memory_mb= 16")


def database_of(path):
    """The database= of a config file (for the administration commands)."""
    return read_config(path).get("database", "") or DEFAULT_DATABASE
