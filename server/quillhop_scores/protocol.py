"""The game's side of the score exchange, as the server sees it.

The game sends one request,

    GET /Scores.php?Game=0011&Score=<record>

where <record> is the player's score record, scrambled with the deployment's
keyword and escaped with the game's five-character tokens. This module undoes
both, checks the record's form and frames the reply the game reads. Nothing
here touches the database or the network.
"""
import functools
import re

DATA_MARKER = "[-\r\nData-]"
END_MARKER = "[-\r\nEnd-]"
SPEEDS = 3
MAX_DIGITS = 9

# The game's escape tokens, as the client sends them.
TOKENS = {
    "*!A!*": "&", "*!B!*": "\\", "*!C!*": "'", "*!D!*": "`", "*!E!*": '"',
    "*!F!*": "/", "*!G!*": ">", "*!H!*": "#", "*!I!*": "^", "*!J!*": "{",
    "*!K!*": "}", "*!L!*": "<", "*!M!*": "|", "*!P!*": "%", "*!Q!*": "?",
    "*!R!*": "+", "*!S!*": "$", "*!T!*": ",", "*!U!*": " ",
}
ESCAPES = {v: k for k, v in TOKENS.items()}
HEX = "0123456789abcdefABCDEF"
# str.isdigit() accepts characters such as U+00B2 that int() refuses: every
# number in the exchange is plain ASCII digits.
DIGITS4 = re.compile(r"[0-9]{4}\Z")
NUMBER = re.compile(r"[0-9]{1,%d}\Z" % MAX_DIGITS)
IDENT = re.compile(r"[A-Z]{1,18}\Z")
NAME = re.compile(r"[-_0-9A-Za-z ]{12}\Z")


class BadRequest(Exception):
    """A request the exchange cannot accept; the text goes to the log and the
    reply, so it never quotes the client's data."""

    def __init__(self, reason, status=400):
        super().__init__(reason)
        self.status = status


ESCAPED = re.compile(r"%[0-9a-fA-F]{2}|\*![A-MP-U]!\*")


def unescape(text):
    """Undoes the client's escaping: %XX for control characters, tokens for
    the characters that would break a URL. One left-to-right pass."""
    if "%" not in text and "*" not in text:
        return text
    return ESCAPED.sub(lambda m: TOKENS.get(m.group(0)) or chr(int(m.group(0)[1:], 16)), text)


def escape(text):
    """The game's escaping (for clients built in Python: tests, benchmarks)."""
    return "".join(ESCAPES.get(ch, ch) for ch in text if 1 <= ord(ch) <= 127)


def shift_table(keyword, game):
    """The 64-entry shift table of the keyword and game number."""
    codes = keyword.encode("latin-1")
    return [(codes[i % len(codes)] + i + game) % 92 for i in range(64)]


@functools.lru_cache(maxsize=8)
def running_keys(keyword, game, length=4096):
    """The scrambler's running key at each position: it depends on the
    position only, so it is worked out once."""
    table = shift_table(keyword, game)
    keys = []
    k = 0
    for i in range(length):
        k = (table[i % 64] + k) % 92
        keys.append(k)
    return keys


OUTSIDE = re.compile(r"[^\x20-\x7b]")
# UNSHIFT[k][c]: the character that scrambles to c under running key k.
UNSHIFT = ["".join(chr((c - 32 - k) % 92 + 32) if c >= 32 else "\0" for c in range(124)) for k in range(92)]


def unscramble(text, keyword, game):
    """Inverse of the game's scrambler; None for characters it never sends."""
    if OUTSIDE.search(text):
        return None
    keys = running_keys(keyword, game)
    if len(text) > len(keys):
        keys = running_keys(keyword, game, len(text))
    return "".join([UNSHIFT[k][c] for c, k in zip(text.encode("latin-1"), keys)])


def scramble(text, keyword, game):
    """The game's scrambler (for clients built in Python, and for checking a
    keyword)."""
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


def record_text(ident, name, game, scores, version=1, extra=0):
    """The record as the game builds it; scores is [(best, latest)] per speed."""
    text = "%s{%-12s{%04d{%04d{%04d{" % (ident, name, game, version, extra)
    for best, latest in scores:
        text += "%d{%d{" % (best, latest)
    return text + "ZOLT{"


def request_target(record, keyword, game):
    """The path and query the game requests for a record."""
    return "/Scores.php?Game=%04d&Score=%s" % (game, escape(scramble(record, keyword, game)))


def parse_record(text, game):
    """identity{name{game{version{extra{best{latest{...ZOLT{ -> dict.
    Raises BadRequest naming the first field that is wrong."""
    fields = text.split("{")
    if len(fields) < 8 or fields[-1] != "" or fields[-2] != "ZOLT":
        raise BadRequest("bad record: not a score record")
    ident, name, g, version, extra = fields[:5]
    pairs = fields[5:-2]
    if len(pairs) % 2 or len(pairs) // 2 > 4:
        raise BadRequest("bad record: score fields")
    if not IDENT.match(ident):
        raise BadRequest("bad record: identity")
    if not NAME.match(name) or not name.strip():
        raise BadRequest("bad record: name")
    for num in (g, version, extra):
        if not DIGITS4.match(num):
            raise BadRequest("bad record: number fields")
    if int(g) != game:
        raise BadRequest("bad record: game number")
    scores = []
    for i in range(0, len(pairs), 2):
        best, latest = pairs[i], pairs[i + 1]
        if not (NUMBER.match(best) and NUMBER.match(latest)):
            raise BadRequest("bad record: score")
        scores.append(int(best))
    # Only the speeds the game has; a further pair is the game's own business.
    return {"id": ident, "name": name.rstrip(), "scores": scores[:SPEEDS]}


def parse_query(query, game):
    """The request's query -> the scrambled, escaped record text."""
    params = {}
    for part in query.split("&"):
        key, _, value = part.partition("=")
        if key in params:
            raise BadRequest("bad query: %s given twice" % ("Game" if key == "Game" else "a field"))
        params[key] = value
    g = params.get("Game", "")
    if not DIGITS4.match(g) or int(g) != game:
        raise BadRequest("bad game")
    if "Score" not in params:
        raise BadRequest("bad query: no Score")
    return params["Score"]


def decode_record(query, keyword, game):
    """The whole way from the request's query to the checked record."""
    plain = unscramble(unescape(parse_query(query, game)), keyword, game)
    if plain is None:
        raise BadRequest("bad record: characters the game never sends")
    return parse_record(plain, game)


def reply_text(tables):
    """The framed "OnlineScores" blocks, 22 fields per speed; tables holds
    each speed's [(name, score)], best first."""
    fields = []
    for speed in range(1, SPEEDS + 1):
        rows = tables.get(speed, [])
        fields += ["OnlineScores", str(speed)]
        for k in range(5):
            name, score = rows[k] if k < len(rows) else ("", 0)
            fields += [name, str(score), "", ""]
    return DATA_MARKER + "{".join(fields) + END_MARKER
