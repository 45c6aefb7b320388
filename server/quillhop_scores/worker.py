"""A gunicorn worker that slow clients cannot stall.

gunicorn's threaded worker hands every new connection to a pool thread,
which then blocks reading the request: a few idle or one-byte-a-second
clients take every thread. This worker reads request heads in its event
loop instead, without blocking, with a deadline and a size bound, and hands
a connection to the pool only once its head is complete, and its body too
when it announces one (an upload: at most the application's max_body bytes,
within the same deadline). A slow client costs a file descriptor and a few
bytes until its deadline; the pool threads only ever run complete requests.

    gunicorn --worker-class quillhop_scores.worker.HeadFirstWorker ...

The head deadline is the setting `timeout` capped at HEAD_DEADLINE seconds
(gunicorn's `timeout` otherwise only watches for hung workers).
"""
import concurrent.futures as futures
import errno
import re
import selectors
import socket
import time
from collections import deque
from functools import partial

from gunicorn import http
from gunicorn.http import errors
from gunicorn.workers import gthread

HEAD_DEADLINE = 10.0
MAX_HEAD = 16 * 1024
# Once the head is in, the request is answered from memory; this only bounds
# a client that stops reading its reply.
IO_TIMEOUT = 10.0
LOOP_CHECK = 0.25

CONTENT_LENGTH = re.compile(rb"\r\ncontent-length:[ \t]*([0-9]{1,12})[ \t]*\r\n", re.I)
CHUNKED = re.compile(rb"\r\ntransfer-encoding:", re.I)

LIMIT_ERRORS = {errors.LimitRequestLine: (414, "URI Too Long"),
                errors.LimitRequestHeaders: (431, "Request Header Fields Too Large")}


class Replay:
    """The socket as the request parser sees it: the head already read, then
    the socket itself."""

    def __init__(self, sock, data):
        self.sock = sock
        self.data = data

    def recv(self, n):
        if self.data:
            piece, self.data = self.data[:n], self.data[n:]
            return piece
        return self.sock.recv(n)


class HeadConn(gthread.TConn):
    def __init__(self, cfg, sock, client, server, deadline):
        super().__init__(cfg, sock, client, server)
        self.head = b""
        # Bytes of head and body to read before the request goes to the
        # pool, once the head is in.
        self.need = None
        # Refused before its body came in: what still comes is read and
        # thrown away until the client closes or the deadline, so that the
        # client reads the refusal instead of a reset.
        self.discarding = False
        self.deadline = deadline
        self.reading = True

    def init(self):
        self.sock.setblocking(True)
        self.sock.settimeout(IO_TIMEOUT)
        if self.parser is None:
            self.parser = http.RequestParser(self.cfg, Replay(self.sock, self.head), self.client)


def simple_reply(status, reason, origin):
    body = ("%d %s\n" % (status, reason)).encode("ascii")
    return (b"HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n"
            b"Access-Control-Allow-Origin: %s\r\nConnection: close\r\n\r\n" %
            (status, reason.encode("ascii"), len(body), origin.encode("latin-1"))) + body


class HeadFirstWorker(gthread.ThreadWorker):
    def init_process(self):
        self.reading = deque()
        self.futures = set()
        self.head_deadline = min(float(self.cfg.timeout), HEAD_DEADLINE)
        super().init_process()

    def max_body(self):
        return getattr(self.wsgi, "max_body", 0)

    def origin(self):
        # The application's own setting, so that browsers can read errors too.
        return getattr(self.wsgi, "allow_origin", "*")

    def accept(self, server, listener):
        try:
            sock, client = listener.accept()
        except EnvironmentError as e:
            if e.errno not in (errno.EAGAIN, errno.ECONNABORTED, errno.EWOULDBLOCK):
                raise
            return
        conn = HeadConn(self.cfg, sock, client, server, time.monotonic() + self.head_deadline)
        self.reading.append(conn)
        with self._lock:
            # Finished requests leave the count from the pool threads.
            self.nr_conns += 1
            self.poller.register(sock, selectors.EVENT_READ, partial(self.read_head, conn))

    def stop_reading(self, conn):
        conn.reading = False
        with self._lock:
            try:
                self.poller.unregister(conn.sock)
            except (KeyError, ValueError, OSError):
                pass

    def drop(self, conn, status=0, reason="", note=""):
        """Closes a connection that never sent a usable head, with a last
        reply when there is something to say."""
        linger = False
        if status == 413:
            # The client is still sending its body.
            try:
                conn.sock.send(simple_reply(status, reason, self.origin()))
                conn.sock.shutdown(socket.SHUT_WR)
                linger = True
            except OSError:
                pass
        if linger:
            conn.discarding = True
            conn.head = b""
        else:
            self.stop_reading(conn)
            with self._lock:
                self.nr_conns -= 1
        if status:
            addr = conn.client[0] if conn.client else "?"
            refused = getattr(self.wsgi, "refused", None)
            if status == 413 and refused:
                # Uploads refused for their size go to the application's
                # refusal log, which holds its lines down under a flood.
                refused(addr, status, note or reason)
            else:
                self.log.warning("%s: %d %s", addr, status, note or reason)
            if status != 413:
                try:
                    conn.sock.send(simple_reply(status, reason, self.origin()))
                except OSError:
                    pass
        if not linger:
            conn.close()

    def read_head(self, conn, sock):
        if not conn.reading:
            return
        try:
            data = sock.recv(8192)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        if conn.discarding:
            if not data:
                conn.discarding = False
                self.drop(conn)
            return
        if not data:
            return self.drop(conn)
        conn.head += data
        if conn.need is None:
            end = conn.head.find(b"\r\n\r\n")
            if end < 0:
                if len(conn.head) > MAX_HEAD:
                    self.drop(conn, 431, "Request Header Fields Too Large", "request head over %d bytes" % MAX_HEAD)
                return
            head = conn.head[:end + 2]
            length = CONTENT_LENGTH.search(head)
            length = int(length.group(1)) if length else 0
            if CHUNKED.search(head):
                # A body of unknown length: the application refuses it
                # without reading it.
                length = 0
            if length > self.max_body():
                return self.drop(conn, 413, "Payload Too Large", "request body of %d bytes is over %d"
                                 % (length, self.max_body()))
            conn.need = end + 4 + length
        if len(conn.head) < conn.need:
            return
        self.stop_reading(conn)
        self.enqueue_req(conn)

    def run(self):
        """gunicorn's threaded loop, leaner: the heartbeat, the parent check
        and the deadlines once every LOOP_CHECK seconds instead of after
        every event, and finished requests leave the count from their own
        thread instead of being polled for."""
        listeners = [(sock, partial(self.accept, sock.getsockname())) for sock in self.sockets]
        for sock, _ in listeners:
            sock.setblocking(False)
        accepting = False
        next_check = 0.0
        while self.alive:
            now = time.monotonic()
            if now >= next_check:
                next_check = now + LOOP_CHECK
                self.notify()
                if not self.is_parent_alive():
                    break
                self.murder_keepalived()
            # At worker_connections, stop accepting (new clients wait in the
            # listen backlog) but go on reading the heads already open.
            full = self.nr_conns >= self.worker_connections
            if accepting == full:
                accepting = not full
                with self._lock:
                    for sock, callback in listeners:
                        if accepting:
                            self.poller.register(sock, selectors.EVENT_READ, callback)
                        else:
                            self.poller.unregister(sock)
                if full:
                    self.log.warning("%d connections open: new ones wait", self.nr_conns)
            for key, _ in self.poller.select(LOOP_CHECK):
                key.data(key.fileobj)
        self.tpool.shutdown(False)
        self.poller.close()
        for s in self.sockets:
            s.close()
        futures.wait(list(self.futures), timeout=self.cfg.graceful_timeout)

    def _wrap_future(self, fs, conn):
        fs.conn = conn
        self.futures.add(fs)
        fs.add_done_callback(self.finish_request)

    def finish_request(self, fs):
        self.futures.discard(fs)
        with self._lock:
            super().finish_request(fs)

    def murder_keepalived(self):
        # Close the heads that missed their deadline.
        now = time.monotonic()
        while self.reading and (not self.reading[0].reading or self.reading[0].deadline <= now):
            conn = self.reading.popleft()
            if conn.reading and conn.discarding:
                conn.discarding = False
                self.drop(conn)
            elif conn.reading:
                self.drop(conn, 408, "Request Timeout", "request %s incomplete after %g s (%d bytes)" % (
                    "head" if conn.need is None else "body", self.head_deadline, len(conn.head)))
        super().murder_keepalived()

    def handle_error(self, req, client, addr, exc):
        """Malformed requests: a 4xx that a browser can read, and one log
        line, never a traceback."""
        addr = addr or ("", -1)
        if isinstance(exc, tuple(LIMIT_ERRORS)):
            status, reason = LIMIT_ERRORS[type(exc)]
        elif isinstance(exc, (errors.ParseException, socket.timeout)) or isinstance(exc, errors.NoMoreData):
            status, reason = 400, "Bad Request"
        else:
            return super().handle_error(req, client, addr, exc)
        self.log.warning("%s: %d %s: %s", addr[0], status, reason, type(exc).__name__)
        try:
            client.sendall(simple_reply(status, reason, self.origin()))
        except OSError:
            pass
