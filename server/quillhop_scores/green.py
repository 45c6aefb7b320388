"""Database calls that let the other requests of a worker go on while they
wait, under gunicorn's gevent worker: PostgreSQL through psycopg2's wait
callback (its public interface for cooperative event loops), SQLite's
commits in gevent's pool of native threads."""


def event_loop():
    """gevent's hub when gevent has taken over this process's threads and
    sockets (in a gevent worker), else None."""
    try:
        from gevent import monkey
    except ImportError:
        return None
    if not monkey.is_module_patched("threading"):
        return None
    import gevent
    return gevent.get_hub()


def in_thread(fn, *args):
    """fn(*args) in a native thread while the event loop goes on, or in
    place without one. fn must not take gevent's locks (they belong to the
    loop's thread)."""
    hub = event_loop()
    if hub is None:
        return fn(*args)

    def call():
        # The outcome comes back whole; the pool would print a traceback
        # for an exception that is the caller's to handle.
        try:
            return True, fn(*args)
        except BaseException as e:
            return False, e
    ok, value = hub.threadpool.apply(call)
    if not ok:
        raise value
    return value


def cooperative_postgres():
    """Installs the wait callback when gevent has taken over the sockets
    (in a gevent worker); returns whether it did."""
    try:
        from gevent import monkey
    except ImportError:
        return False
    if not monkey.is_module_patched("socket"):
        return False
    import psycopg2
    from psycopg2 import extensions
    from gevent.socket import wait_read, wait_write

    def wait(conn, timeout=None):
        while True:
            state = conn.poll()
            if state == extensions.POLL_OK:
                return
            if state == extensions.POLL_READ:
                wait_read(conn.fileno(), timeout=timeout)
            elif state == extensions.POLL_WRITE:
                wait_write(conn.fileno(), timeout=timeout)
            else:
                raise psycopg2.OperationalError("unexpected poll state %r" % state)

    extensions.set_wait_callback(wait)
    return True
