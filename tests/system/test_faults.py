"""Real server processes, and what happens to them."""

import contextlib
import time
from concurrent.futures import ThreadPoolExecutor

import pyotp
import pytest
import requests
from sqlalchemy import create_engine
from sqlalchemy.exc import DBAPIError
from sqlalchemy.pool import NullPool

from handlerworkers.twofausercfg import ZrTWOFAUserCfg
from tests.support.servers import wait_until
from tests.support.service import Node, id_key
from tests.support.tokens import claims_of, stored_rows
from utilities.zrsessionmanager import ZrSessionManager

on_postgresql = pytest.mark.parametrize("db", ["postgresql"], indirect=True)

ACTIVE, REVOKED = (200, {"status": "active"}), (401, {"status": "Invalid token"})


@on_postgresql
def test_two_nodes_act_as_one(alice, add_user):
    tom = add_user("tom", factors=["authenticator"])
    with Node() as one, Node() as other:
        first = one.token_for("alice")
        second = other.refresh(first)[1]["token"]
        assert one.status(second) == ACTIVE
        assert one.log_out(alice, claims_of(first)["jti"]) == (200, None)
        assert (other.status(second), other.refresh(second)[0]) == (REVOKED, 401)

        pending = one.token_for("tom")
        app = pyotp.parse_uri(ZrTWOFAUserCfg.get_provisioning_uri(tom))
        assert other.send_code(pending, app.now())[0] == 200

        # The same code arrives at both at once, and lets one of them in.
        pending, code = one.token_for("tom"), app.at(time.time() + 30)
        with ThreadPoolExecutor() as pool:
            statuses = pool.map(lambda node: node.send_code(pending, code)[0], [one, other] * 2)
        assert sorted(statuses) == [200, 400, 400, 400]


@pytest.mark.each_database
def test_what_was_answered_survives_a_kill(alice):
    issued, ended = [], []

    def work(node):
        with contextlib.suppress(requests.RequestException):
            for turn in range(1000):
                issued.append(token := node.token_for("alice"))
                if turn % 2 and node.log_out(alice, claims_of(token)["jti"]) == (200, None):
                    ended.append(token)

    with Node() as node, ThreadPoolExecutor() as pool:
        workers = [pool.submit(work, node) for _ in range(4)]
        wait_until(lambda: len(ended) >= 6)
        node.process.kill()
    for worker in workers:
        worker.result()

    with Node() as node:
        assert set(issued) <= {row.token for row in stored_rows()}
        assert [node.status(token) for token in ended] == [REVOKED] * len(ended)
        assert node.status(issued[0]) == ACTIVE


@on_postgresql
def test_a_node_that_freezes_in_a_transaction_loses_its_locks(alice):
    with Node() as node:
        token = node.token_for("alice")
        with ZrSessionManager() as frozen:
            frozen.session.execute("DELETE FROM token")
            assert node.log_out(alice, claims_of(token)["jti"]) == (200, None)
            with pytest.raises(DBAPIError):
                frozen.session.commit()
            frozen.session.rollback()
        assert node.status(token) == REVOKED


@on_postgresql
def test_a_node_gives_up_on_a_lock_that_is_never_released(alice, postgresql):
    with Node() as node, create_engine(postgresql.url, poolclass=NullPool).begin() as stranger:
        token = node.token_for("alice")
        stranger.execute("SELECT 1 FROM token FOR UPDATE")
        assert node.log_out(alice, claims_of(token)["jti"])[0] == 400
        assert node.status(token) == ACTIVE


@on_postgresql
def test_nothing_succeeds_while_the_database_is_away(alice, postgresql):
    with Node() as node:
        token = node.token_for("alice")
        requests_that_need_it = [
            lambda: node.log_in("alice"),
            lambda: node.status(token),
            lambda: node.refresh(token),
            lambda: node.signed({"idKey": id_key(), "isReport": True, "uuid": alice}),
            lambda: node.log_out(alice, claims_of(token)["jti"]),
            lambda: node.signed({"action": "logout", "users": [alice]}, {"X-Admin-User": "yes"}),
        ]
        postgresql.stop()
        try:
            assert [send()[0] for send in requests_that_need_it] == [400] * 6
        finally:
            postgresql.start()
        assert [send()[0] for send in requests_that_need_it] == [200] * 6

        postgresql.stop()  # And after an outage that no request noticed.
        postgresql.start()
        assert node.log_in("alice")[0] == 200
        assert token not in node.output()
