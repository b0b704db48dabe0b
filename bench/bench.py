"""`make bench`: speed and memory, measured side by side on loopback with a 2048-bit key.

Exits with status 1 when a figure misses its bound.
"""

import contextlib
import http.client
import itertools
import json
import os
import re
import sys
import time
from pathlib import Path

from tests.support import PROJECT  # Sets up the root that the imports below read.

# isort: split
import jwt
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import padding
from jose import JWTError
from sqlalchemy import create_engine

from handlerworkers import tokenmint
from tarvo_host import accounts, database, schema
from tests.support import servers, service, tokens

LOGIN = {"credentials": {"loginid": "alice", "password": service.PASSWORD}}
misses = []


def show(what, figure, bound=None, detail=""):
    verdict = (
        "" if bound is None else f"at most {bound:<6.3g}" + ("" if figure <= bound else "MISSED")
    )
    print(f"{what:<52}{figure:>9.3f}  {verdict:<16}{detail}".rstrip(), flush=True)
    if bound is not None and figure > bound:
        misses.append(what)


def seconds_per_call(call, count):
    start = time.perf_counter()
    for _ in range(count):
        call()
    return (time.perf_counter() - start) / count


def compare(what, ours, other, bound, counts, rounds=25):
    """The two take turns, and each one's best round counts: a busy machine only ever adds time."""
    ours(), other()
    times = [
        (seconds_per_call(ours, counts[0]), seconds_per_call(other, counts[1]))
        for _ in range(rounds)
    ]
    first, second = (min(side) * 1000 for side in zip(*times))
    show(what, first / second, bound, f"{first:.3f} ms against {second:.3f} ms")


def resident_megabytes(pid="self"):
    return int(re.search(r"VmRSS:\s*(\d+)", Path(f"/proc/{pid}/status").read_text())[1]) / 1024


class Client:
    """One kept-alive connection to a node, on which many sessions take turns."""

    def __init__(self, node):
        self.node = node
        self.connection = http.client.HTTPConnection(node.url.removeprefix("http://"))
        user = tokens.claims_of(self.log_in()["token"])["uuid"]
        report = {"idKey": service.id_key(), "isReport": True, "uuid": user}
        self.tokens = itertools.cycle([node.signed(report)[1]["token"] for _ in range(100)])

    def send(self, method, path, body):
        self.connection.request(method, path, json.dumps(body).encode())
        response = self.connection.getresponse()
        assert response.status == 200, response.read()
        return json.load(response)

    def log_in(self):
        return self.send("POST", "/authenticate", LOGIN)

    def status(self):
        self.send("POST", "/token", {"action": "get_status", "token": next(self.tokens)})

    def refresh(self):
        self.send("PUT", "/token", {"token": next(self.tokens)})


def measure_library():
    token, public_key = tokens.forge(exp=2**32), tokens.PRIVATE_KEY.public_key()
    compare(
        "verify_token / PyJWT's decode",
        lambda: tokenmint.verify_token(token),
        lambda: jwt.decode(token, public_key, algorithms=["RS256"]),
        1.3,
        (300, 300),
    )
    compare(
        "generate_temporary_token / one RSA signature",
        lambda: tokenmint.generate_temporary_token("/"),
        lambda: tokens.PRIVATE_KEY.sign(b"x" * 250, padding.PKCS1v15(), hashes.SHA256()),
        1.2,
        (60, 60),
    )


def measure_memory():
    """One call in twenty goes to the database, and half of all are refusals."""
    valid, expired = tokenmint.generate_new_token("u"), tokens.forge(exp=1)
    calls = [
        *[lambda: tokenmint.verify_token(valid)] * 8,
        *[lambda: tokenmint.verify_token(expired)] * 4,
        *[lambda: tokenmint.verify_token(valid, "reset")] * 3,
        *[lambda: tokenmint.get_user_from_token("Bearer malformed")] * 3,
        lambda: tokenmint.generate_temporary_token("/"),
        lambda: tokenmint.is_token_revoked({"jti": "j"}),
    ]

    def megabytes_after(count):
        for call in calls * (count // len(calls)):
            with contextlib.suppress(JWTError):
                call()
        return resident_megabytes()

    early = megabytes_after(10_000)
    for _ in range(9):
        late = megabytes_after(10_000)
    show("MB gained from call 10,000 to call 100,000", late - early, 2)


def make_database(postgresql, name, live_rows):
    """Gives its URL, and makes it this process's database."""
    create_engine(postgresql.url, isolation_level="AUTOCOMMIT").execute(f"CREATE DATABASE {name}")
    url = os.environ["TARVO_DATABASE_URL"] = f"{postgresql.url.rpartition('/')[0]}/{name}"
    schema.create(database.engine())
    accounts.save("alice", password=service.PASSWORD)
    with database.engine().begin() as connection:
        connection.execute(
            "INSERT INTO token (token, token_create, token_expire, uuid, jti, jti_available, type)"
            " SELECT repeat('x', 630), now(), now() + interval '2 days', (n / 10)::text,"
            " md5(n::text), true, 'auth' FROM generate_series(1, %s) AS n",
            live_rows,
        )
        connection.execute("ANALYZE token; CHECKPOINT")
    return url


def measure_service(postgresql):
    large = make_database(postgresql, "large", 1_000_000)
    small = make_database(postgresql, "small", 1_000)
    reparse = (sys.executable, PROJECT / "bench/reparsing_server.py", "serve")
    with contextlib.ExitStack() as stack:
        normal, crowded, reparsing = (
            Client(stack.enter_context(node))
            for node in (
                service.Node(TARVO_DATABASE_URL=small),
                service.Node(TARVO_DATABASE_URL=large),
                service.Node(reparse, TARVO_DATABASE_URL=small),
            )
        )
        for road in ("status", "refresh"):
            ours, many, slow = (getattr(each, road) for each in (normal, crowded, reparsing))
            compare(f"{road} over HTTP / parsing the key each time", ours, slow, 1 / 15, (10, 1))
            compare(f"{road} with 1,000,000 live rows / with 1,000", many, ours, 1.5, (10, 10))

        show("status checks a second", 1 / seconds_per_call(normal.status, 1000))
        show("refreshes a second", 1 / seconds_per_call(normal.refresh, 300))
        show("password logins a second", 1 / seconds_per_call(normal.log_in, 20))
        show("MB resident in the server", resident_megabytes(normal.node.process.pid), 120)


if __name__ == "__main__":
    # Client, server and database only ever take turns. On one core, which the children inherit,
    # none of them waits for an idle core to wake, and on a virtual machine that wait is erratic.
    os.sched_setaffinity(0, [max(os.sched_getaffinity(0))])
    measure_library()
    with servers.PostgreSQL() as server:
        measure_service(server)
        measure_memory()
    sys.exit(1 if misses else 0)
