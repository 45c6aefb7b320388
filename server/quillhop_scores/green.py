"""PostgreSQL calls that let the other requests of a worker go on while they
wait for the database, under gunicorn's gevent worker (psycopg2's wait
callback: its public interface for cooperative event loops)."""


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
