#!/usr/bin/env python3
"""A score server on 127.0.0.1 for the tests of rounds on the network: it
answers the score exchange, round uploads and round downloads as scripted,
and keeps every request it received, byte for byte, as DIR/<n>.req.

    round_server.py DIR [--upload STATUS] [--download FILE] [--port N]

Prints "PORT <n>" first, then serves until killed.
  GET  /Scores.php?...   200, framed tables whose first speed-1 place is EXCH 500
  POST /Replay.php?...   STATUS (default 200): 200 carries framed tables whose
                         first speed-1 place is UPLD 900, others a short text
  GET  /Replay.php?...   FILE's bytes as application/octet-stream, or 404
                         without --download
  OPTIONS                204 allowing GET and POST with a Content-Type
Every reply may be read by a page of any origin (the browser test).
"""
import argparse
import os
import socket
import threading

DATA = b"[-\r\nData-]"
END = b"[-\r\nEnd-]"
CORS = b"Access-Control-Allow-Origin: *\r\n"
REASONS = {200: "OK", 204: "No Content", 404: "Not Found", 409: "Conflict", 413: "Payload Too Large",
           422: "Unprocessable Entity", 503: "Service Unavailable"}
MAX_REQUEST = 1 << 20


def tables(name, score):
    out = b""
    for s in range(3):
        fields = ["OnlineScores", "x"]
        for k in range(5):
            fields += ["%s%d" % (name, k + 1), str(score - 100 * s - k), "", ""]
        out += ("{".join(fields) + "{").encode()
    return DATA + out + END


def reply(conn, status, body, kind=b"text/plain", extra=b""):
    head = b"HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n%s%sConnection: close\r\n\r\n" % (
        status, REASONS[status].encode(), kind, len(body), CORS, extra)
    conn.sendall(head + body)


def serve(conn, args, number):
    conn.settimeout(10)
    raw = b""
    while b"\r\n\r\n" not in raw and len(raw) < MAX_REQUEST:
        part = conn.recv(65536)
        if not part:
            break
        raw += part
    head, _, body = raw.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        key, _, value = line.partition(b":")
        if key.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length and len(raw) < MAX_REQUEST:
        part = conn.recv(65536)
        if not part:
            break
        body += part
        raw += part
    with open(os.path.join(args.dir, "%03d.req" % number), "wb") as f:
        f.write(raw)
    line = head.split(b"\r\n")[0]
    method, _, rest = line.partition(b" ")
    target = rest.rpartition(b" ")[0]
    if method == b"OPTIONS":
        reply(conn, 204, b"", extra=b"Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
                                    b"Access-Control-Allow-Headers: Content-Type\r\n")
    elif target.startswith(b"/Scores.php"):
        reply(conn, 200, tables("EXCH", 500))
    elif method == b"POST" and target.startswith(b"/Replay.php"):
        if args.upload == 200:
            reply(conn, 200, tables("UPLD", 900))
        else:
            reply(conn, args.upload, b"round not taken\n")
    elif target.startswith(b"/Replay.php") and args.download:
        with open(args.download, "rb") as f:
            reply(conn, 200, f.read(), b"application/octet-stream")
    else:
        reply(conn, 404, b"no such round\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--upload", type=int, default=200)
    ap.add_argument("--download")
    ap.add_argument("--port", type=int, default=0)
    args = ap.parse_args()
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    count = 0
    lock = threading.Lock()
    while True:
        conn, _ = listener.accept()
        with lock:
            count += 1
            number = count

        def run(c=conn, n=number):
            try:
                serve(c, args, n)
            except OSError:
                pass
            finally:
                c.close()

        threading.Thread(target=run, daemon=True).start()


if __name__ == "__main__":
    main()
