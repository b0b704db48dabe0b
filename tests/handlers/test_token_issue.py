"""Restricted, report and reset tokens."""

import http.client
import json
from datetime import datetime

import pytest
import requests

from handlers import tokenendpoint
from handlerworkers import accountstate
from tarvo_host import paths
from tests.support import service
from tests.support.service import configure, id_key
from tests.support.tokens import OTHER_KEY, claims_of, stored_rows
from utilities import util

FAILED = (400, "The request could not be processed")
MANDATORY = "email, expiry, allowed_iris and invalidate_url are mandatory parameters"
TOO_LATE = "Escalation interval defined is higher than the permitted max token lifetime."
NOT_SET = "Restricted token lifetime not set"
REQUEST = {"email": "e@example.org", "allowed_iris": ["/a"], "invalidate_iri": "/b"}


def now():
    return datetime.now().timestamp()


class TestRestrictedTokenCheck:
    def check(self, expiry=None, **changes):
        return tokenendpoint.validate_restricted_token_params(
            expiry=expiry, **{**REQUEST, **changes}
        )

    @pytest.mark.parametrize("field", REQUEST)
    def test_mandatory_fields(self, logged, field):
        assert (self.check(**{field: []}), logged()) == ((False, MANDATORY, None), [])

    def test_the_expiry_may_be_a_minute_over_the_lifetime(self, clock, logged):
        start = now()
        assert self.check() == self.check("") == (True, "", start + 3600)
        assert self.check(1) == (True, "", 1)
        assert self.check(start + 3660) == (True, "", start + 3660)
        assert self.check(start + 3660.01) == (False, TOO_LATE, None)
        assert logged() == [("ERROR", TOO_LATE)]

    @pytest.mark.parametrize(
        ("first", "fallback", "minutes"),
        [("5", 30, 5), ("", "30", 30), (None, 30, 30), ("0", 30, None), (None, None, None)],
    )
    def test_the_lifetimes_two_sources(self, monkeypatch, clock, logged, first, fallback, minutes):
        key = ("TOKEN", "restricted_token_lifetime")
        monkeypatch.setattr(tokenendpoint.config, "get", lambda *asked: {key: first}[asked])
        monkeypatch.setattr(tokenendpoint, "get_config", lambda *asked: {key: fallback}[asked])
        if minutes:
            assert self.check() == (True, "", now() + minutes * 60)
        else:
            assert (self.check(), logged()) == ((False, NOT_SET, None), [("ERROR", NOT_SET)])


@pytest.mark.each_database
class TestRestrictedTokens:
    def ask(self, client, data):
        return client.signed({"action": "generate_restricted_token", "data": data})

    def test_with_the_service_key(self, client, clock):
        status, body = self.ask(client, REQUEST)
        claims = claims_of(body["token"])
        assert (status, claims["exp"], claims["type"]) == (200, now() + 3600, "restricted")
        assert claims.items() >= REQUEST.items()

    def test_with_an_agents_key(self, client, install_agent):
        install_agent("a1")
        _, body = self.ask(client, {**REQUEST, "agent_id": "a1", "id": 9})
        claims = claims_of(body["token"], OTHER_KEY.public_key())
        assert (claims["id"], claims["pub_key"]) == (9, "public text\n")

    def test_refusals(self, client):
        assert self.ask(client, {}) == (400, MANDATORY)
        assert self.ask(client, {**REQUEST, "expiry": 2**40}) == (400, TOO_LATE)
        assert self.ask(client, {**REQUEST, "expiry": "1"}) == FAILED
        assert self.ask(client, None) == self.ask(client, [1]) == (401, "Required data is missing")


def not_allowed(source):
    return 400, f"Request is not allowed from this source: {source}"


class TestLocalCallerProof:
    @pytest.mark.parametrize(
        "alter", [lambda _: None, lambda key: key + "\n", lambda key: [key], str.lower]
    )
    def test_needs_the_exact_key(self, client, logged, alter):
        body = {"idKey": alter(id_key()), "isReport": True, "uuid": "u"}
        assert client.signed(body) == not_allowed("127.0.0.1")
        assert logged()[1:] == [("WARNING", not_allowed("127.0.0.1")[1])]

    def test_reads_the_key_file_for_each_request(self, client):
        body = {"idKey": id_key(), "isReport": True, "uuid": "u"}
        paths.LOCAL_CALLER_KEY.unlink()
        missing = client.signed(body)
        paths.LOCAL_CALLER_KEY.write_text("a new key that is longer than one line of base64 " * 3)
        assert (missing, client.signed(body)) == (FAILED, not_allowed("127.0.0.1"))
        assert client.signed({**body, "idKey": id_key()})[0] == 200

    def test_believes_no_proxy_header(self, db, caplog):
        configure("SERVER", trust_proxy_headers=True)
        body = json.dumps({"idKey": id_key(), "isReport": True, "uuid": "u"})
        spoofed = {"X-Real-Ip": "127.0.0.1", "X-Forwarded-For": "127.0.0.1"}
        with service.in_thread() as client:
            request = requests.Request("POST", f"{client.url}/token", spoofed).prepare()
            keys = util.APPLIANCE_PUBLIC_KEY, util.APPLIANCE_PRIVATE_KEY
            headers = util.HmacAuth(request.url, "POST", *keys, body)(request).headers
            del headers["Content-Length"]
            remote = http.client.HTTPConnection(client.url[7:], source_address=("127.0.0.2", 0))
            remote.request("POST", "/token", body, headers)
            response = remote.getresponse()
            assert (response.status, json.load(response)) == not_allowed("127.0.0.2")
            remote.close()
        assert "400 POST /token (127.0.0.1)" in caplog.text, "the headers were not even trusted"
        assert stored_rows() == []


@pytest.mark.each_database
class TestLocalTokens:
    def ask(self, client, **body):
        return client.signed({"idKey": id_key(), **body})

    def test_a_report_token_checks_no_account(self, client, logged):
        status, body = self.ask(client, isReport="false", uuid="unknown", action="anything")
        claims = claims_of(body["token"])
        assert (status, claims["uuid"], claims["type"]) == (200, "unknown", "auth")
        assert logged()[1:] == [("DEBUG", "Generated a new token for report schedule")]
        assert self.ask(client, isReport=True) == FAILED
        assert [client.log_out("unknown", claims["jti"]) for _ in range(2)] == [(200, None)] * 2

    def test_reset_tokens_up_to_the_lock_out(self, client, alice, logged):
        for count in (1, 2, 3):
            status, body = self.ask(client, uuid=alice)
            assert (status, claims_of(body["token"])["count"]) == (200, count)
            assert logged()[1:] == [("DEBUG", f"Generated a new token for uuid: {alice}")]
        assert self.ask(client, uuid=alice) == (
            401,
            "Reset password is blocked for this user for 24 hours due to multiple reset attempts",
        )

    def test_only_an_available_local_user_can_reset(self, client, add_user, monkeypatch, logged):
        refusal = "This user's password cannot be changed here"
        for uuid in (add_user("lena", "ldap"), add_user("wall", "dashboard"), "unknown", None):
            assert self.ask(client, uuid=uuid) == (400, refusal)
            assert logged()[1:] == [("WARNING", refusal)]

        uuid = add_user("ida", active=False)
        assert self.ask(client, uuid=uuid) == (400, "Invalid login id or password")
        assert logged()[1:] == [("ERROR", "User is not active")]
        monkeypatch.setattr(accountstate, "is_uuid_available", lambda _: None)
        assert self.ask(client, uuid=uuid) == (400, "Invalid login id or password")
        assert stored_rows() == []
