#!/usr/bin/env python3
"""Misbehaving and scripted HTTP servers on 127.0.0.1 for the score
exchange tests. As a program it prints "PORT <n>" first, then serves until
killed; as a module, start(...) serves from a daemon thread.

Connections are served in order by the given modes, separated by "+";
the last mode serves every later connection:

    persist_servers.py reset + drip FILE     first a reset, then the reply

Modes (FILE holds a reply body unless said otherwise):
    reply FILE            200 head + body in one write, read to the close
    sized FILE            200 with Content-Length, one write
    split FILE OFFSET     like reply, cut at OFFSET of the body, 300 ms apart
    raw FILE [--cut N]..  FILE's bytes as they are (a whole reply), cut at
                          each offset N, 300 ms apart
    drip FILE             sized reply; every byte of both markers goes in a
                          write of its own, so the reads split the reply at
                          every position of the markers
    chunked FILE          200 with Transfer-Encoding: chunked, 7-byte chunks
                          in separate writes
    status CODE [FILE]    that status (301 and 302 carry a Location) with
                          FILE as its body, or an HTML page
    echo                  frames the request head it received
    silence               reads the request, never answers
    trickle               one byte every 50 ms, forever
    huge                  a data marker, then endless bytes
    big                   a sized 5 MiB reply (markers around the bytes)
    garbage               20,000 random bytes, then closes
    reset                 half a status line, then a connection reset
"""
import random
import socket
import struct
import sys
import threading
import time

# Every reply may be read by a page of any origin (the browser tests).
CORS = b"Access-Control-Allow-Origin: *\r\n"
HEAD = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + CORS + b"Connection: close\r\n\r\n"
DATA = b"[-\r\nData-]"
END = b"[-\r\nEnd-]"
REASONS = {200: "OK", 301: "Moved Permanently", 302: "Found", 404: "Not Found", 500: "Internal Server Error"}


def read_head(conn):
    conn.settimeout(5)
    got = b""
    while b"\r\n\r\n" not in got and len(got) < 65536:
        part = conn.recv(4096)
        if not part:
            break
        got += part
    return got


def wait_for_close(conn, limit):
    conn.settimeout(limit)
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def sized_head(code, length, extra=b""):
    return (b"HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n" %
            (code, REASONS.get(code, "Status").encode(), length)) + CORS + extra + b"Connection: close\r\n\r\n"


def pieces(conn, parts, pause):
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    for i, part in enumerate(parts):
        if i:
            time.sleep(pause)
        conn.sendall(part)


def serve(conn, mode, args):
    head = read_head(conn)
    if mode == "reply":
        conn.sendall(HEAD + read_file(args[0]))
    elif mode == "sized":
        body = read_file(args[0])
        conn.sendall(sized_head(200, len(body)) + body)
    elif mode == "split":
        body, cut = read_file(args[0]), int(args[1])
        pieces(conn, [HEAD + body[:cut], body[cut:]], 0.3)
    elif mode == "raw":
        raw = read_file(args[0])
        cuts = [int(args[i + 1]) for i in range(1, len(args) - 1) if args[i] == "--cut"]
        bounds = [0] + sorted(cuts) + [len(raw)]
        pieces(conn, [raw[a:b] for a, b in zip(bounds, bounds[1:])], 0.3)
    elif mode == "drip":
        body = read_file(args[0])
        whole = sized_head(200, len(body)) + body
        marked = set()
        for marker in (DATA, END):
            at = whole.find(marker)
            marked.update(range(at, at + len(marker)) if at >= 0 else [])
        parts, at = [], 0
        for i in sorted(marked):
            if i > at:
                parts.append(whole[at:i])
            parts.append(whole[i:i + 1])
            at = i + 1
        parts.append(whole[at:])
        pieces(conn, parts, 0.02)
    elif mode == "chunked":
        body = read_file(args[0])
        parts = [HEAD.replace(b"\r\n\r\n", b"\r\nTransfer-Encoding: chunked\r\n\r\n")]
        for i in range(0, len(body), 7):
            piece = body[i:i + 7]
            parts.append(b"%x\r\n" % len(piece) + piece + b"\r\n")
        parts.append(b"0\r\n\r\n")
        pieces(conn, parts, 0.005)
    elif mode == "status":
        code = int(args[0])
        body = read_file(args[1]) if len(args) > 1 else b"<html><body>%d</body></html>" % code
        extra = b"Location: https://scores.example.org/Scores.php\r\n" if code in (301, 302) else b""
        conn.sendall(sized_head(code, len(body), extra) + body)
    elif mode == "echo":
        conn.sendall(HEAD + DATA + head.split(b"\r\n\r\n")[0] + END)
    elif mode == "silence":
        wait_for_close(conn, 60)
    elif mode == "trickle":
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        text = HEAD + DATA + b"TRICKLE{77{{{" + END
        i = 0
        while True:
            conn.sendall(text[i % len(text):i % len(text) + 1])
            i += 1
            time.sleep(0.05)
    elif mode == "huge":
        conn.sendall(HEAD + DATA)
        chunk = b"x" * 65536
        while True:
            conn.sendall(chunk)
    elif mode == "big":
        body = DATA + b"OnlineScores{x{BIG{1{{{" + b"x" * (5 << 20) + END
        conn.sendall(sized_head(200, len(body)) + body)
    elif mode == "garbage":
        rnd = random.Random(11)
        junk = bytes(rnd.randrange(256) for _ in range(20000))
        conn.sendall(junk[:5000] + DATA[:6] + junk[5000:] + END)
    elif mode == "reset":
        conn.sendall(b"HTTP/1.1 2")
        time.sleep(0.2)
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


def parse_modes(argv):
    modes, current = [], []
    for a in argv:
        if a == "+":
            modes.append(current)
            current = []
        else:
            current.append(a)
    modes.append(current)
    return [(m[0], m[1:]) for m in modes if m]


def listen():
    return socket.create_server(("127.0.0.1", 0), backlog=8)


def run(srv, modes, log=None):
    count = 0
    while True:
        try:
            conn, _ = srv.accept()
        except OSError:
            return
        mode, args = modes[min(count, len(modes) - 1)]
        count += 1
        if log is not None:
            log.append(mode)
        try:
            serve(conn, mode, args)
        except (ConnectionError, TimeoutError):
            pass  # the client went away or never spoke: expected here
        except OSError as e:
            sys.stderr.write("persist_servers: %s: %s\n" % (mode, e))
        finally:
            conn.close()


def start(argv):
    """Serves the modes from a daemon thread; returns (port, server socket,
    list of the modes served so far)."""
    srv = listen()
    served = []
    threading.Thread(target=run, args=(srv, parse_modes(argv), served), daemon=True).start()
    return srv.getsockname()[1], srv, served


def main():
    srv = listen()
    print("PORT", srv.getsockname()[1], flush=True)
    run(srv, parse_modes(sys.argv[1:]))


if __name__ == "__main__":
    main()
