"""The database engine: SQLite under the root, or whatever TARVO_DATABASE_URL names."""

import functools
import os
import select
import warnings

from sqlalchemy import create_engine, event
from sqlalchemy.engine import make_url
from sqlalchemy.exc import DisconnectionError, RemovedIn20Warning
from sqlalchemy.pool import QueuePool

from tarvo_host import paths

CONNECT_SECONDS = 5

# It asks that SQLAlchemy be held below 2.0, which pyproject.toml does.
warnings.filterwarnings("ignore", category=RemovedIn20Warning)


def engine():
    return _engine_for(_url())


def _url():
    return os.environ.get("TARVO_DATABASE_URL") or f"sqlite:///{paths.SQLITE}"


@functools.cache
def _engine_for(url, **options):
    # Without hide_parameters an error's text would repeat whole bound values, such as tokens.
    create = functools.partial(create_engine, url, hide_parameters=True, **options)
    if make_url(url).get_backend_name() == "sqlite":
        made = create(poolclass=QueuePool, connect_args={"check_same_thread": False})
        event.listen(made, "connect", _prepare_sqlite)
    else:
        made = create(connect_args={"connect_timeout": CONNECT_SECONDS})
        event.listen(made, "checkout", _replace_if_closed)
    return made


def _prepare_sqlite(connection, _record):
    connection.execute("PRAGMA journal_mode = WAL")
    connection.execute("PRAGMA foreign_keys = ON")


def _replace_if_closed(connection, _record, _proxy):
    """An idle connection has something to read only if the server hung up. That spares a ping."""
    watch = select.poll()
    watch.register(connection, select.POLLIN)
    if watch.poll(0):
        raise DisconnectionError


def _lone_statement():
    """A connection that spends no round trips on beginning and ending a transaction."""
    return _engine_for(_url(), isolation_level="AUTOCOMMIT").connect()


def fetch_one(statement, **parameters):
    with _lone_statement() as connection:
        return connection.execute(statement, parameters).first()


def change(statement):
    """Runs and commits one statement; gives the number of rows it changed."""
    with _lone_statement() as connection:
        return connection.execute(statement).rowcount
