"""Arbitrary JSON and headers on all four verbs, against a server process that logs everything."""

import json
import os

import pytest
import requests
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from handlerworkers import tokenmint
from tarvo_host import paths
from tests.support.service import Node, answer, configure
from tests.support.tokens import stored_rows
from utilities import util

# Sent wherever a secret belongs. It is right nowhere, and must show up in no log.
SECRET = "s3cr3t-marker"

ROUTES = [("POST", "/authenticate"), ("POST", "/token"), ("PUT", "/token"), ("DELETE", "/token/j")]
ACTIONS = ["get_status", "logout", "generate_restricted_token"]
HEADERS = ["X-Forwarded-For", "X-Admin-User", "X-Forwarded-Authorization", "Authorization"]

texts = st.text(max_size=20) | st.sampled_from(["\0", "\ud800", "%s{0}", "' OR ''='", "a.b.c"])
anything = st.recursive(
    st.none() | st.booleans() | st.integers() | st.floats() | texts,
    lambda inner: st.lists(inner, max_size=3) | st.dictionaries(texts, inner, max_size=3),
    max_leaves=4,
)
header_texts = st.from_regex(r"((Bearer|Zr) )?[!-~\xa1-\xff]{1,20}", fullmatch=True)


def some_of(**fields):
    """An object with any of the fields, each as the service expects it or not."""
    return st.fixed_dictionaries({}, optional={k: v | anything for k, v in fields.items()})


def bodies(user, token):
    secret = st.just(SECRET)
    tokens = st.sampled_from([SECRET, token[:-9]])
    return anything | some_of(
        credentials=some_of(loginid=st.just("alice"), password=secret, code=secret, token=tokens),
        action=st.sampled_from(ACTIONS),
        data=some_of(email=texts, allowed_iris=texts, invalidate_iri=texts, expiry=st.integers()),
        token=tokens,
        portal_token=secret,
        idKey=secret,
        uuid=st.just(user),
        users=st.lists(anything, max_size=2),
        isReport=st.just(True),
        heartbeat=st.just(True),
    )


@pytest.mark.each_database
@pytest.mark.parametrize(("verb", "path"), ROUTES)
def test_each_gets_one_answer_and_no_session(alice, peer, verb, path):
    configure("SERVER", log_level="debug")
    configure("ACCOUNT", max_failed_logins=10**6)
    configure("EXTENSION", enabled=True, allowed_hosts=peer.host)
    configure("PORTAL", url=peer.url)
    peer.answer = (403, {})
    token = tokenmint.generate_new_token(alice)
    headers = st.fixed_dictionaries(
        {},
        optional={
            **dict.fromkeys(HEADERS, header_texts),
            "Cookie": st.just(SECRET) | header_texts,
            "EXTENSION_CONTAINER_HOSTNAME": st.just(peer.host) | header_texts,
        },
    )

    @settings(
        max_examples=200,
        derandomize=os.environ.get("CI") == "true",
        database=None,
        deadline=None,
        suppress_health_check=[HealthCheck.too_slow],
    )
    @given(bodies(alice, token), headers, st.booleans())
    def check(body, headers, signed):
        data, url = json.dumps(body), node.url + path
        keys = util.APPLIANCE_PUBLIC_KEY, util.APPLIANCE_PRIVATE_KEY
        auth = util.HmacAuth(url, verb, *keys, data) if signed else None
        status, reply = answer(requests.request(verb, url, data=data, headers=headers, auth=auth))
        assert status in (
            {200, 400, 401, 403} if signed and path != "/authenticate" else {400, 401}
        )
        if isinstance(reply, dict) and "token" in reply:
            assert tokenmint.get_unverified_claims(reply["token"])["type"] == "restricted"

    with Node() as node:
        check()
        assert [row.token for row in stored_rows()] == [token]
        assert node.log_in("alice")[0] == 200
        logs = node.output() + paths.AUDIT_LOG.read_text()
    for unwanted in (SECRET, token.split(".")[1], "Uncaught exception"):
        assert unwanted not in logs
