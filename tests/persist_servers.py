#!/usr/bin/env python3
"""Misbehaving and scripted HTTP servers on 127.0.0.1 for the score
exchange tests. Prints "PORT <n>" first, then serves until killed.

    persist_servers.py reply FILE         header + FILE's bytes in one write
    persist_servers.py split FILE OFFSET  the same, cut at OFFSET of the body,
                                          the two parts 300 ms apart
    persist_servers.py echo               frames the request head it received
    persist_servers.py silence            reads the request, never answers
    persist_servers.py trickle            one byte every 50 ms, forever
    persist_servers.py huge               a data marker, then endless bytes
    persist_servers.py garbage            20,000 random bytes, then closes
"""
import random
import socket
import sys
import time

HEAD = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n"
DATA = b"[-\r\nData-]"
END = b"[-\r\nEnd-]"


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


def serve(conn, mode, args):
    head = read_head(conn)
    if mode == "reply":
        with open(args[0], "rb") as f:
            conn.sendall(HEAD + f.read())
    elif mode == "split":
        with open(args[0], "rb") as f:
            body = f.read()
        cut = int(args[1])
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        conn.sendall(HEAD + body[:cut])
        time.sleep(0.3)
        conn.sendall(body[cut:])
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
    elif mode == "garbage":
        rnd = random.Random(11)
        junk = bytes(rnd.randrange(256) for _ in range(20000))
        conn.sendall(junk[:5000] + DATA[:6] + junk[5000:] + END)


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    srv = socket.create_server(("127.0.0.1", 0), backlog=8)
    print("PORT", srv.getsockname()[1], flush=True)
    while True:
        conn, _ = srv.accept()
        try:
            serve(conn, mode, args)
        except OSError:
            pass
        finally:
            conn.close()


if __name__ == "__main__":
    main()
