"""Status, refresh, logouts, and what all three verbs share."""

from unittest import mock

import pytest
import requests
from jose.exceptions import (
    ExpiredSignatureError,
    JWSError,
    JWSSignatureError,
    JWTClaimsError,
    JWTError,
)

from handlers import tokenendpoint
from handlerworkers import tokenmint
from tarvo_host import accounts
from tests.support.service import answer, audit_events, configure
from tests.support.tokens import claims_of, forge, stored_rows
from utilities import util

ACTIVE, REVOKED = (200, {"status": "active"}), (401, {"status": "Invalid token"})
FAILED = (400, "The request could not be processed")
NO_DATA = (401, "Required data is missing")
DONE = (200, None)
ADMIN = {"X-Admin-User": "yes"}
FALSE_VERDICTS = [False, None, 0, ""]

issue = tokenmint.generate_new_token


@pytest.mark.each_database
class TestRoads:
    def test_status(self, client, logged):
        token = issue("u")
        assert client.status(token) == client.status(issue("u", "2fa")) == ACTIVE
        assert logged() == [("INFO", "POST request for TokenEndpoint received")] * 2
        tokenmint.invalidate_jti(token)
        assert client.status(token) == REVOKED
        assert logged()[1:] == [("ERROR", "Invalid token in the request")]

    def test_refresh_until_the_session_ends(self, client, alice, clock, logged):
        configure("TOKEN", max_session_minutes=10)
        first = issue(alice)
        clock.shift(599)
        status, body = client.send("PUT", "/token", {"token": first, "portal_token": "ignored"})
        assert (status, claims_of(body["token"])["jti"]) == (200, claims_of(first)["jti"])
        assert claims_of(body["token"])["exp"] == claims_of(first)["exp"] + 599
        assert logged() == [
            ("INFO", "PUT request received for TokenEndpoint"),
            ("INFO", "Token refreshed"),
        ]
        clock.shift(1)
        assert client.refresh(body["token"]) == (401, "Invalid token")
        assert logged()[1:] == [("WARNING", "Token could not be refreshed")]
        assert client.status(first) == REVOKED

    def test_an_unavailable_user_cannot_refresh(self, client, alice, logged):
        token = issue(alice)
        accounts.save("alice", active=False)
        assert client.refresh(token) == (400, "Invalid login id or password")
        assert logged()[1:] == [("ERROR", "Invalid login id or password")]
        assert (len(stored_rows()), client.status(token)) == (1, ACTIVE)

    def test_logout_by_token_id(self, client, alice, add_user):
        ended, other = issue(alice, jti="ended"), issue(alice, jti="other")
        assert client.log_out(alice, "ended") == client.log_out(alice, "ended") == DONE
        assert client.log_out(alice, "purged") == DONE
        event = {"user_id": alice, "source": None, "event": "Logout", "jti": "ended"}
        assert audit_events() == [event, event]
        assert client.log_out(add_user("bob"), "other") == (400, "That session is not this user's")
        assert client.log_out("nobody", "purged") == (400, "No such user")
        assert (client.status(ended), client.status(other)) == (REVOKED, ACTIVE)

    def test_logout_of_users(self, client, alice, add_user, logged):
        bob, admin = add_user("bob"), add_user("admin")
        tokens = [issue(alice), issue(alice), issue(bob), issue(admin)]
        body = {"action": "logout", "users": [alice, bob]}
        assert client.signed(body) == client.signed(body, {"X-Admin-User": ""}) == (403, None)
        assert audit_events() == []

        forwarded = {"X-Forwarded-Authorization": f"Bearer {tokens[3]}", "X-Forwarded-For": "there"}
        assert client.signed(body, {**ADMIN, **forwarded}) == DONE
        assert logged()[-1] == ("DEBUG", f"Request received to logout users {[alice, bob]}")
        assert list(map(client.status, tokens)) == [REVOKED, REVOKED, REVOKED, ACTIVE]
        assert audit_events()[1] == {
            "user_id": bob,
            "source": "there",
            "event": "Logout",
            "jti": None,
            "is_force_logout": True,
            "logout_message": "An administrator has logged you out",
            "requester_uuid": admin,
            "logout_from_ch": True,
        }

    def test_logouts_go_on_after_a_failure_and_without_a_requester(self, client, alice):
        token = issue(alice)
        body = {"action": "logout", "users": ["nobody", {}, alice], "logout_message": None}
        headers = {**ADMIN, "X-Forwarded-Authorization": f"Bearer {forge(exp=1)}"}
        assert client.signed(body, headers) == (400, "No such user")
        assert client.status(token) == REVOKED
        [event] = audit_events()
        assert [event[key] for key in ("requester_uuid", "logout_message", "source")] == [
            None,
            None,
            "",
        ]

    def test_logouts_go_on_while_no_event_can_be_published(self, client, alice, full_disk, caplog):
        tokens = [issue(alice), issue("bob"), issue("eve", jti="j")]
        failure = (400, "Logged out, but the audit log could not be written")
        assert client.signed({"action": "logout", "users": [alice, "bob"]}, ADMIN) == failure
        assert client.log_out("eve", "j") == failure
        assert list(map(client.status, tokens)) == [REVOKED] * 3
        assert "No space left on device" in caplog.text

    def test_bad_input_changes_nothing(self, client, alice):
        token = issue(alice, jti="j")
        before = stored_rows()
        for verb, path in [("POST", "/token"), ("PUT", "/token")]:
            for body in (
                b"{",
                b"[]",
                b'{"token": "\\u0000"}',
                b'{"token": "\\udc00"}',
                b"0" * 10**5,
            ):
                assert client.send(verb, path, body) == FAILED
        for ask in (client.status, client.refresh):
            assert ask(forge(exp=1)) == (400, "Token expired")
            assert ask(forge(nbf=2**40)) == (400, "Invalid token claims")
            assert ask("") == ask(token[:-9]) == ask(forge(type="restricted")) == FAILED
            assert ask(None) == ask([token]) == NO_DATA
        assert client.send("PUT", "/token") == client.send("PUT", "/token", {"a": 1}) == (400, None)
        for users in ({}, {"users": None}, {"users": 1}):
            assert client.signed({"action": "logout", **users}, ADMIN) == FAILED
        malformed_key = {**ADMIN, "X-Forwarded-Authorization": "Zr Ozs="}
        assert client.signed({"action": "logout", "users": [alice]}, malformed_key) == FAILED
        for body in (None, {"user": alice}, [alice]):
            assert client.signed(body, method="DELETE", path="/token/j") == FAILED
        assert client.send("DELETE", "/token")[0] == client.send("PUT", "/token/j")[0] == 405
        assert (stored_rows(), client.status(token)) == (before, ACTIVE)


class TestSignatures:
    def sign(self, client, uuid):
        """A logout, signed and not yet sent."""
        request = requests.Request("DELETE", f"{client.url}/token/j", json={"uuid": uuid}).prepare()
        keys = util.APPLIANCE_PUBLIC_KEY, util.APPLIANCE_PRIVATE_KEY
        return util.HmacAuth(request.url, request.method, *keys, request.body)(request)

    def send(self, request):
        with requests.Session() as session:
            return answer(session.send(request))

    @pytest.mark.parametrize(
        "alter",
        [
            lambda request: setattr(request, "url", request.url + "2"),
            lambda request: setattr(request, "url", request.url + "?x"),
            lambda request: request.headers.update(Host="elsewhere"),
            lambda request: request.prepare_body(None, None, {"uuid": "other"}),
            lambda request: request.prepare_body(None, None, {}),
        ],
        ids=["path", "query", "host", "body", "emptied body"],
    )
    def test_an_altered_request_is_refused(self, client, alice, alter):
        token, request = issue(alice, jti="j"), self.sign(client, alice)
        alter(request)
        assert self.send(request) == (401, "The signature is wrong")
        assert client.status(token) == ACTIVE

    @pytest.mark.parametrize(("seconds", "status"), [(59, 200), (61, 401), (-61, 401)])
    def test_a_signature_holds_for_a_minute(self, client, alice, clock, seconds, status):
        request = self.sign(client, alice)
        clock.shift(seconds)
        assert self.send(request)[0] == status

    def test_the_signature_of_an_empty_request_covers_no_other_body_or_verb(self, client, alice):
        signed = util.make_rest_query(f"{client.url}/token/j", "DELETE").request
        signed.prepare_body(None, None, {"uuid": alice})
        assert self.send(signed) == (401, "The signature is wrong")
        signed = util.make_rest_query(f"{client.url}/token", "PUT").request
        signed.method = "POST"
        assert self.send(signed) == (401, "The signature is wrong")

    @pytest.mark.parametrize("form", [{}, {"payload": {}}, {"payload": 0}, {"files": {"a": b"b"}}])
    def test_every_form_of_query_is_accepted(self, client, form):
        response = util.make_rest_query(f"{client.url}/token/é j?a=b c", "delete", **form)
        assert answer(response) == FAILED  # Admitted, and then found to name no user.

    def test_an_unsigned_request_is_refused(self, client, logged):
        refusal, line = (401, "The request is not signed"), "HMAC authentication failed for request"
        for action in ("logout", "generate_restricted_token", "Get_Status", None):
            assert client.send("POST", "/token", {"action": action}, ADMIN) == refusal
            assert logged()[1:] == [("ERROR", line)]
        assert client.send("DELETE", "/token/j", b"not even parsed") == refusal
        assert logged() == [("INFO", "DELETE request received for TokenEndpoint"), ("DEBUG", line)]

    @pytest.mark.parametrize("verdict", FALSE_VERDICTS)
    def test_any_false_verdict_refuses(self, client, alice, monkeypatch, verdict):
        monkeypatch.setattr(tokenendpoint.hmacauthorizer, "authorize", lambda _: (verdict, "no"))
        assert client.log_out(alice, "j") == client.signed({"action": "logout"}) == (401, "no")


class TestLadder:
    @pytest.mark.parametrize(
        ("error", "expected"),
        [
            (JWTClaimsError("claims"), (400, "Invalid token claims")),
            (JWSSignatureError("signature"), (400, "Invalid token signature")),
            (ExpiredSignatureError("old"), (400, "Token expired")),
            (JWSError("other"), (400, "Invalid token")),
            (AttributeError("absent"), NO_DATA),
            (JWTError("Invalid token type"), FAILED),
        ],
        ids=repr,
    )
    def test_is_the_same_for_each_verb(self, client, monkeypatch, caplog, error, expected):
        monkeypatch.setattr(tokenendpoint.ZrParser, "parse", mock.Mock(side_effect=error))
        assert client.status("t") == client.refresh("t") == client.log_out("u", "j") == expected
        errors = [record for record in caplog.records if record.levelname == "ERROR"]
        assert [(record.msg, record.exc_info[1]) for record in errors] == [(error, error)] * 3

    @pytest.fixture
    def sender(self, monkeypatch):
        """Our host's sender would hide a second answer, so the calls to it are counted."""
        spy = mock.Mock(wraps=tokenendpoint.ResponseSender.sendresponse)
        monkeypatch.setattr(tokenendpoint.ResponseSender, "sendresponse", spy)
        return spy

    def test_never_answers_twice(self, client, monkeypatch, sender, logged):
        outcomes = [(0, "first"), (False, "second"), OSError("third")]
        monkeypatch.setattr(tokenendpoint, "logout_user_sessions", mock.Mock(side_effect=outcomes))
        assert client.signed({"action": "logout", "users": [1, 2, 3]}, ADMIN) == (400, "first")
        assert (sender.call_count, logged()[-1]) == (1, ("ERROR", "third"))

    def test_sees_the_answer_of_a_private_method(self, client, monkeypatch, sender):
        refuse = tokenendpoint.TokenEndpoint._handle_portal_login

        def refuse_and_fail(*arguments):
            refuse(*arguments)
            raise OSError

        monkeypatch.setattr(tokenendpoint.TokenEndpoint, "_handle_portal_login", refuse_and_fail)
        assert (client.send("PUT", "/token", {"portal_token": ""})[0], sender.call_count) == (
            401,
            1,
        )

    def test_a_refusal_that_could_not_be_sent_is_no_success(self, client, sender):
        sender.side_effect = [OSError("lost"), mock.DEFAULT]
        assert client.log_out("nobody", "j") == FAILED
