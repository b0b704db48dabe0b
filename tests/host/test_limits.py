"""What one request can take from a node: memory, a connection, room in the logs."""

import socket

import pytest

from tarvo_host import app, paths
from tests.support import service

HEAD = b"POST /any HTTP/1.1\r\nHost: here\r\nContent-Length: %d\r\n\r\n"


def status_after(client, data):
    """The status that the server sends for `data`, if any, once it has hung up."""
    host, port = client.url.removeprefix("http://").split(":")
    with socket.create_connection((host, port), timeout=20) as connection:
        connection.sendall(data)
        return connection.makefile("rb").read()[9:12]


def test_a_body_over_the_limit_is_not_read(client):
    assert client.send("POST", "/authenticate", b" " * 256 * 1024)[0] == 413
    assert status_after(client, HEAD % (256 * 1024 + 1)) == b"400"


@pytest.mark.parametrize(
    ("limit", "data", "status"),
    [
        ("BODY_SECONDS", HEAD % 10 + b"half", b""),
        ("IDLE_SECONDS", b"", b""),
        ("IDLE_SECONDS", HEAD % 0, b"404"),
    ],
    ids=["unfinished body", "silent", "kept alive"],
)
def test_a_stalled_connection_is_closed(monkeypatch, limit, data, status):
    monkeypatch.setattr(app, limit, 1)
    with service.in_thread() as client:
        assert status_after(client, data) == status


@pytest.mark.parametrize(
    "login_id", [b"\x7f" * 65_000, "\N{KEY}".encode() * 16_000], ids=["escaped", "wide"]
)
def test_a_refused_login_writes_little(db, login_id):
    body = b'{"credentials": {"loginid": "%s", "password": ""}}' % login_id
    with service.Node() as node:
        assert node.send("POST", "/authenticate", body, {"X-Forwarded-For": "ÿ" * 60_000})[0] == 400
        logs = node.output().encode(), paths.AUDIT_LOG.read_bytes()
    assert max(map(len, logs)) < 16 * 1024
    [event] = service.audit_events()
    assert (event["event"], event["reason"][-28:]) == (
        "Login Failed",
        "does not exist in the system",
    )
