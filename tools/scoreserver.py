#!/usr/bin/env python3
"""Reference score server for Quillhop's online score exchange.

It answers the game's one request,

    GET /Scores.php?Game=0011&Score=<record>

where <record> is the player's score record, scrambled with the deployment's
keyword and escaped with the game's five-character tokens. The server undoes
both, keeps each player's best score per speed in SQLite, and answers with
the online best five of every speed, framed by the game's markers.

Usage:
    python3 tools/scoreserver.py --port 8011 --config Data/11/server.cfg \
        [--db scores.sqlite3] [--game 11] [--chunked]

Replies carry Content-Length; --chunked answers with
Transfer-Encoding: chunked instead, in small chunks, as many web hosts do
(useful for checking a client).

The config file is the game's own deployment config: its keyword= line must
be the game's keyword (the keyword is never printed). Point the game at the
server with host=127.0.0.1 and port=8011 in the game's config. --port 0
picks a free port; the chosen address is printed on the first line.

Standard library only (http.server, sqlite3).
"""
import argparse
import http.server
import sqlite3
import sys
import threading
import urllib.parse

DATA_MARKER = "[-\r\nData-]"
END_MARKER = "[-\r\nEnd-]"

# The game's escape tokens, as the client sends them.
TOKENS = {
    "*!A!*": "&", "*!B!*": "\\", "*!C!*": "'", "*!D!*": "`", "*!E!*": '"',
    "*!F!*": "/", "*!G!*": ">", "*!H!*": "#", "*!I!*": "^", "*!J!*": "{",
    "*!K!*": "}", "*!L!*": "<", "*!M!*": "|", "*!P!*": "%", "*!Q!*": "?",
    "*!R!*": "+", "*!S!*": "$", "*!T!*": ",", "*!U!*": " ",
}
HEX = "0123456789abcdefABCDEF"
NAME_CHARS = set("_-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ")
MAX_SCORE = 999_999_999
SPEEDS = 3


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


def unescape(text):
    """Undoes the client's escaping: %XX for control characters, tokens for
    the characters that would break a URL. One left-to-right pass."""
    out = []
    i = 0
    while i < len(text):
        if text[i] == "%" and i + 2 < len(text) and text[i + 1] in HEX and text[i + 2] in HEX:
            out.append(chr(int(text[i + 1:i + 3], 16)))
            i += 3
        elif text[i] == "*" and text[i:i + 5] in TOKENS:
            out.append(TOKENS[text[i:i + 5]])
            i += 5
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def shift_table(keyword, game):
    """The 64-entry shift table of the keyword and game number."""
    codes = keyword.encode("latin-1")
    return [(codes[i % len(codes)] + i + game) % 92 for i in range(64)]


def unscramble(text, keyword, game):
    """Inverse of the game's scrambler; None for characters it never sends."""
    table = shift_table(keyword, game)
    k = 0
    out = []
    for i, ch in enumerate(text):
        o = ord(ch)
        if o < 32 or o > 123:
            return None
        k = (table[i % 64] + k) % 92
        out.append(chr((o - 32 - k) % 92 + 32))
    return "".join(out)


def scramble(text, keyword, game):
    """The game's scrambler (used by tests and for checking a keyword)."""
    table = shift_table(keyword, game)
    k = 0
    out = []
    for i, ch in enumerate(text):
        c = ord(ch) - 32
        if c < 0 or c > 91:
            c = 0
        k = (table[i % 64] + k) % 92
        out.append(chr((c + k) % 92 + 32))
    return "".join(out)


def parse_record(text, game):
    """identity{name{game{version{extra{best{latest{...ZOLT{ -> dict or None."""
    fields = text.split("{")
    if len(fields) < 8 or fields[-1] != "" or fields[-2] != "ZOLT":
        return None
    ident, name, g, version, extra = fields[:5]
    pairs = fields[5:-2]
    if len(pairs) % 2 or len(pairs) // 2 > 4:
        return None
    if not (1 <= len(ident) <= 18 and ident.isascii() and ident.isalpha() and ident.isupper()):
        return None
    if len(name) != 12 or not set(name) <= NAME_CHARS or not name.strip():
        return None
    for num in (g, version, extra):
        if not (len(num) == 4 and num.isdigit()):
            return None
    if int(g) != game:
        return None
    scores = []
    for i in range(0, len(pairs), 2):
        best, latest = pairs[i], pairs[i + 1]
        if not (best.isdigit() and latest.isdigit() and len(best) <= 9 and len(latest) <= 9):
            return None
        scores.append((int(best), int(latest)))
    return {"id": ident, "name": name.rstrip(), "scores": scores}


class ScoreStore:
    """Each player's best score per speed, in SQLite."""

    def __init__(self, path):
        self.lock = threading.Lock()
        self.db = sqlite3.connect(path, check_same_thread=False)
        self.db.execute(
            "CREATE TABLE IF NOT EXISTS best ("
            " player TEXT NOT NULL, speed INTEGER NOT NULL, name TEXT NOT NULL,"
            " score INTEGER NOT NULL, PRIMARY KEY (player, speed))")
        self.db.commit()

    def submit(self, record):
        with self.lock, self.db:
            for speed, (best, _latest) in enumerate(record["scores"], start=1):
                if best <= 0 or best > MAX_SCORE:
                    continue
                self.db.execute(
                    "INSERT INTO best (player, speed, name, score) VALUES (?, ?, ?, ?) "
                    "ON CONFLICT (player, speed) DO UPDATE SET name = excluded.name, "
                    "score = MAX(score, excluded.score)",
                    (record["id"], speed, record["name"], best))
            # The name is the player's latest choice for every speed.
            self.db.execute("UPDATE best SET name = ? WHERE player = ?", (record["name"], record["id"]))

    def top_five(self, speed):
        with self.lock:
            rows = self.db.execute(
                "SELECT name, score FROM best WHERE speed = ? ORDER BY score DESC, rowid ASC LIMIT 5",
                (speed,)).fetchall()
        return rows


def reply_text(store):
    """The framed "OnlineScores" blocks: 22 fields per speed."""
    fields = []
    for speed in range(1, SPEEDS + 1):
        rows = store.top_five(speed)
        fields += ["OnlineScores", str(speed)]
        for k in range(5):
            name, score = rows[k] if k < len(rows) else ("", 0)
            fields += [name, str(score), "", ""]
    return DATA_MARKER + "{".join(fields) + END_MARKER


CHUNK = 64


def chunked(data):
    """data in Transfer-Encoding: chunked form, CHUNK bytes a chunk."""
    out = b""
    for i in range(0, len(data), CHUNK):
        piece = data[i:i + CHUNK]
        out += b"%x\r\n" % len(piece) + piece + b"\r\n"
    return out + b"0\r\n\r\n"


def make_handler(store, keyword, game, use_chunked=False, allow_origin="*"):
    class Handler(http.server.BaseHTTPRequestHandler):
        timeout = 10
        server_version = "QuillhopScores/1"

        # Pages on other origins (the browser build) may read every reply,
        # errors included.
        def end_headers(self):
            self.send_header("Access-Control-Allow-Origin", allow_origin)
            super().end_headers()

        def answer(self, code, body):
            data = body.encode("latin-1", "replace")
            framing = "Transfer-Encoding: chunked" if use_chunked else f"Content-Length: {len(data)}"
            head = (f"HTTP/1.1 {code} {'OK' if code == 200 else 'Bad Request'}\r\n"
                    f"Content-Type: text/plain\r\n{framing}\r\n"
                    f"Access-Control-Allow-Origin: {allow_origin}\r\n"
                    "Connection: close\r\n\r\n").encode("ascii")
            self.wfile.write(head + (chunked(data) if use_chunked else data))
            self.close_connection = True

        def do_GET(self):
            path, _, query = self.path.partition("?")
            if path != "/Scores.php":
                return self.answer(400, "unknown path\n")
            params = {}
            for part in query.split("&"):
                key, _, value = part.partition("=")
                params.setdefault(key, value)
            g = params.get("Game", "")
            if not (len(g) == 4 and g.isdigit() and int(g) == game) or "Score" not in params:
                return self.answer(400, "bad game\n")
            plain = unscramble(unescape(params["Score"]), keyword, game)
            record = parse_record(plain, game) if plain is not None else None
            if record is None:
                return self.answer(400, "bad record\n")
            store.submit(record)
            return self.answer(200, reply_text(store))

        def log_message(self, fmt, *args):
            sys.stderr.write("scoreserver: %s %s\n" % (self.address_string(), fmt % args))

    return Handler


def main():
    ap = argparse.ArgumentParser(description="Quillhop reference score server")
    ap.add_argument("--port", type=int, required=True, help="TCP port on 127.0.0.1 (0: any free port)")
    ap.add_argument("--config", required=True, help="deployment config holding keyword=")
    ap.add_argument("--db", default="scores.sqlite3", help="SQLite database file")
    ap.add_argument("--game", type=int, default=11, help="game number")
    ap.add_argument("--chunked", action="store_true", help="answer with Transfer-Encoding: chunked")
    ap.add_argument("--allow-origin", default="*", metavar="ORIGIN",
                    help="Access-Control-Allow-Origin of every reply (default *)")
    args = ap.parse_args()
    if not args.allow_origin or any(not (32 < ord(c) < 127) for c in args.allow_origin):
        sys.exit("scoreserver: --allow-origin must be one printable word")

    keyword = read_config(args.config).get("keyword", "")
    if not keyword:
        sys.exit("scoreserver: no keyword= in the config")
    store = ScoreStore(args.db)
    handler = make_handler(store, keyword, args.game, args.chunked, args.allow_origin)
    server = http.server.HTTPServer(("127.0.0.1", args.port), handler)
    print("Listening on 127.0.0.1:%d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
