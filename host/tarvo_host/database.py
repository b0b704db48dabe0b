"""The database engine: SQLite under the root, or whatever TARVO_DATABASE_URL names."""

import functools
import os
import select
import warnings

from psycopg2.extensions import STATUS_READY
from sqlalchemy import create_engine, event
from sqlalchemy.engine import make_url
from sqlalchemy.exc import DisconnectionError, RemovedIn20Warning
from sqlalchemy.pool import QueuePool

from tarvo_host import paths

CONNECT_SECONDS = 5
IDLE_TRANSACTION_SECONDS = 5
LOCK_WAIT_SECONDS = 10

# It asks that SQLAlchemy be held below 2.0, which pyproject.toml does.
warnings.filterwarnings("ignore", category=RemovedIn20Warning)


def engine():
    return _engine_for(os.environ.get("TARVO_DATABASE_URL") or f"sqlite:///{paths.SQLITE}")


@functools.cache
def _engine_for(url):
    # Without hide_parameters an error's text would repeat whole bound values, such as tokens.
    create = functools.partial(create_engine, url, hide_parameters=True)
    if make_url(url).get_backend_name() == "sqlite":
        made = create(poolclass=QueuePool, connect_args={"check_same_thread": False})
        event.listen(made, "connect", _prepare_sqlite)
    else:
        made = create(connect_args={"connect_timeout": CONNECT_SECONDS})
        event.listen(made, "connect", _prepare_postgresql)
        event.listen(made, "checkout", _replace_if_closed)
        event.listen(made, "before_cursor_execute", _begin_at_first_write)
    return made


def _prepare_sqlite(connection, _record):
    connection.execute("PRAGMA journal_mode = WAL")
    connection.execute("PRAGMA foreign_keys = ON")


def _prepare_postgresql(connection, _record):
    """A node that freezes in a transaction loses its locks before the others give up on them."""
    with connection, connection.cursor() as cursor:
        cursor.execute(f"SET idle_in_transaction_session_timeout = '{IDLE_TRANSACTION_SECONDS}s'")
        cursor.execute(f"SET lock_timeout = '{LOCK_WAIT_SECONDS}s'")


def _replace_if_closed(connection, _record, _proxy):
    """An idle connection has something to read only if the server hung up. That spares a ping."""
    watch = select.poll()
    watch.register(connection, select.POLLIN)
    if watch.poll(0):
        raise DisconnectionError


def _begin_at_first_write(_connection, cursor, statement, *_):
    """As SQLite's driver does. Under READ COMMITTED a plain read gains nothing from a transaction,
    and beginning and ending one would triple its round trips."""
    if cursor.connection.status == STATUS_READY:
        cursor.connection.autocommit = statement.startswith("SELECT") and " FOR " not in statement


def fetch_one(statement, **parameters):
    with engine().connect() as connection:
        return connection.execute(statement, parameters).first()


def change(statement):
    """Runs and commits one statement; gives the number of rows it changed."""
    with engine().begin() as connection:
        return connection.execute(statement).rowcount
