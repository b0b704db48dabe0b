import logging
import shutil
from datetime import datetime, timezone

import pytest
import time_machine
import trustme

import tests.support  # noqa: F401  Sets up the root that the imports below read.

# isort: split
from tarvo_host import accounts, database, paths, schema, settings
from tarvo_host.__main__ import FACTORS, USER_TYPES
from tests.support import servers, service, tokens


@pytest.fixture(autouse=True)
def _fresh_files():
    paths.SETTINGS.write_text(settings.SHIPPED.read_text())
    paths.AUDIT_LOG.write_text("")


@pytest.fixture
def logged(caplog):
    """Gives the product's log so far, as (level, message), and empties it."""
    caplog.set_level(logging.DEBUG)

    def take():
        ours = [r for r in caplog.records if r.name.startswith(("handler", "utilities"))]
        caplog.clear()
        return [(record.levelname, record.getMessage()) for record in ours]

    return take


@pytest.fixture
def full_disk(monkeypatch):
    """The audit log cannot be written."""
    monkeypatch.setattr(paths, "AUDIT_LOG", "/dev/full")


@pytest.fixture
def clock():
    """A clock that stands a quarter past a whole second until it is shifted."""
    start = datetime(2031, 3, 4, 5, 6, 7, 250000, timezone.utc)
    with time_machine.travel(start.timestamp(), tick=False) as traveller:
        yield traveller


@pytest.fixture(autouse=True)
def _clock_outlives_the_servers(request):
    """A thread that reads the time just as the clock is swapped would crash."""
    if "clock" in request.fixturenames:
        request.getfixturevalue("clock")


@pytest.fixture
def install_agent():
    """Installs a routing agent's key pair and gives its folder."""
    home = paths.ROOT / "opt/tarvo-routing-agent"

    def install(name, private=tokens.OTHER_PRIVATE):
        folder = home / "postman/configs/agents" / name
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "APPLIANCE_PRIVATE_KEY").write_text(private)
        (folder / "APPLIANCE_PUBLIC_KEY").write_text("public text\n")
        return folder

    yield install
    shutil.rmtree(home)


# Databases


@pytest.fixture(scope="session")
def postgresql():
    with servers.PostgreSQL() as server:
        yield server


@pytest.fixture
def db(request, monkeypatch):
    """An empty database: SQLite, or each kind in turn under the mark `each_database`."""
    if getattr(request, "param", "sqlite") == "postgresql":
        monkeypatch.setenv("TARVO_DATABASE_URL", request.getfixturevalue("postgresql").url)
    engine = database.engine()
    schema.create(engine)
    yield engine
    assert engine.pool.checkedout() == 0, "a connection was not given back"
    with engine.begin() as connection:
        for table in reversed(schema.metadata.sorted_tables):
            connection.execute(table.delete())


def pytest_generate_tests(metafunc):
    if metafunc.definition.get_closest_marker("each_database") and "db" in metafunc.fixturenames:
        metafunc.parametrize("db", ["sqlite", "postgresql"], indirect=True)


@pytest.fixture
def add_user(db):
    """Makes a user and gives the uuid. Types and second factors go by their command-line names."""

    def add(login_id, kind="local", factors=(), **columns):
        return accounts.save(
            login_id,
            password=service.PASSWORD if kind in ("local", "dashboard") else None,
            user_type=USER_TYPES[kind],
            factors=[FACTORS[name] for name in factors],
            email=f"{login_id}@example.org",
            **columns,
        )

    return add


@pytest.fixture
def alice(add_user):
    return add_user("alice")


# Servers


@pytest.fixture
def client(db):
    with service.in_thread() as running:
        yield running


@pytest.fixture(scope="session")
def authority(tmp_path_factory):
    """A test CA; `path` is its certificate."""
    ca = trustme.CA()
    ca.path = str(tmp_path_factory.mktemp("ca") / "ca.pem")
    ca.cert_pem.write_to_path(ca.path)
    return ca


@pytest.fixture
def peer(authority, monkeypatch):
    """An HTTPS server that the service trusts: a portal, an appliance, another service."""
    monkeypatch.setenv("REQUESTS_CA_BUNDLE", authority.path)
    with servers.https_server(authority.issue_cert("localhost")) as server:
        yield server


@pytest.fixture
def impostor(peer):
    """The same with a certificate from a CA that the service does not trust."""
    with servers.https_server(trustme.CA().issue_cert("localhost")) as server:
        yield server


@pytest.fixture
def mailbox():
    with servers.smtp_server() as server:
        service.configure("SMTP", host=server.hostname, port=server.port)
        yield server.messages


@pytest.fixture(scope="session")
def slapd(authority):
    people = dict.fromkeys(("lena", "doe, j+x"), service.PASSWORD)
    with servers.Slapd(people, authority.issue_cert("localhost")) as server:
        yield server


@pytest.fixture(scope="session")
def freeradius():
    with servers.FreeRadius({"ray": service.PASSWORD}) as server:
        yield server
