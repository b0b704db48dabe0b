import json
import socket

import pytest

from handlers import tokenendpoint
from handlerworkers import tokenmint
from tarvo_host import accounts, schema
from tests.support.service import audit_events, configure
from tests.support.tokens import claims_of, forge, stored_rows

FAILED = (400, "The request could not be processed")
INVALID_SESSION = (401, {"status": "Invalid session"})
FALSE_VERDICTS = [None, 0, ""]
COOKIE = "session=abc; theme=dark"

PORTAL_USER = {"user_email": "pat@example.org", "portals": ["p"], "logout_url": "https://out"}


@pytest.fixture
def portal_login(client, peer):
    """Logs in with a token for which the portal answers with these fields."""
    configure("PORTAL", url=peer.url)

    def log_in(status=200, without=None, **fields):
        user = {key: value for key, value in {**PORTAL_USER, **fields}.items() if key != without}
        peer.answer = (status, {"result": user})
        return client.send("PUT", "/token", {"portal_token": "pt"}, {"X-Forwarded-For": "there"})

    return log_in


@pytest.fixture
def cookie_login(client, peer, monkeypatch):
    """Logs in with a cookie for which the appliance answers with these fields."""
    monkeypatch.setattr(tokenendpoint, "is_mol_running_as_extension", True)
    configure("EXTENSION", allowed_hosts=f"other.example, {peer.host.upper()} ,,")

    def log_in(status=200, host=peer.host, body=None, token=None, **fields):
        peer.answer = (status, {"result": [{"data": {"login_user": "hal", **fields}}]})
        headers = {"Cookie": COOKIE, "EXTENSION_CONTAINER_HOSTNAME": host}
        if token:
            headers["X-Forwarded-Authorization"] = f"Bearer {token}"
        return client.send("PUT", "/token", body, headers)

    return log_in


def names(answer):
    attributes = answer[1]["user_details"]["attributes"]
    return attributes["firstName"], attributes["lastName"]


def is_administrator(answer):
    return answer[1]["user_details"]["roles"] == ["Administrator"]


class TestPortal:
    @pytest.mark.each_database
    def test_the_first_login_creates_the_user(self, portal_login, peer):
        status, body = portal_login(user_name="Pat Doe", post_params={"a": 1})
        user, claims = accounts.by_login_id("pat@example.org"), claims_of(body.pop("token"))
        assert json.loads(peer.requests[0].body) == {"token": "pt"}
        assert (status, claims["uuid"], claims["user_type"]) == (200, user.uuid, 4)
        assert claims["cookie"] is None
        assert body == {
            "status": "active",
            "user_details": {
                "userId": user.uuid,
                "overrideRbac": True,
                "attributes": {
                    "firstName": "Pat",
                    "lastName": "Doe",
                    "email": "pat@example.org",
                    "accessType": "concurrent",
                },
                "roles": ["Viewer"],
                "teams": ["Users"],
            },
            "post_params": {"a": 1},
            "portals": ["p"],
            "logout_url": "https://out",
        }
        message = "SSO Login Success for user [pat@example.org]"
        assert audit_events() == [
            {"user_id": user.uuid, "source": "there", "event": "Login Success", "message": message}
        ]

    @pytest.mark.each_database
    def test_a_returning_user_must_be_available(self, portal_login, add_user, logged):
        uuid = add_user("pat@example.org", active=False)
        assert portal_login() == (400, "Invalid login id or password")
        assert logged()[-1] == ("ERROR", "Invalid login id or password")
        assert (stored_rows(), audit_events()) == ([], [])

        accounts.save("pat@example.org", active=True)
        details = portal_login()[1]["user_details"]
        assert (details["userId"], details["attributes"]["accessType"]) == (uuid, "named")

    def test_a_malformed_proxy_is_not_quoted(self, portal_login, monkeypatch, caplog):
        monkeypatch.setenv("https_proxy", "http://bob:hunter2#t@host:1")
        assert portal_login()[0] == 401
        assert ("hunter2" in caplog.text, "InvalidURL" in caplog.text) == (False, True)

    def test_names_split_at_single_spaces(self, portal_login):
        for full_name, parts in [
            ("A B C", ("A", "B")),
            ("A  B", ("A", "")),
            (" A", ("", "A")),
            ("A\tB", ("A\tB", "")),
            ("  ", ("  ", "")),
            (None, (None, "")),
        ]:
            assert names(portal_login(user_name=full_name)) == parts

    def test_roles_and_teams(self, portal_login):
        for permission, admin in [("AdMin", True), (" admin", False), ("administrator", False)]:
            assert is_administrator(portal_login(user_permission=permission)) is admin
        configure("PORTAL", full_access_roles="a, b,,c", full_access_teams="")
        details = portal_login(user_permission="admin")[1]["user_details"]
        assert (details["roles"], "teams" in details) == (["a", " b", "", "c"], False)

    def test_a_refusal_names_the_portal(self, portal_login, peer, impostor, logged):
        assert portal_login(403) == (401, {"status": "Invalid token", "portal_url": peer.url})
        assert logged()[1:] == [("ERROR", "Invalid portal token in the request")]

        impostor.answer = (200, {"result": PORTAL_USER})
        configure("PORTAL", url=impostor.url)
        assert (portal_login()[0], impostor.requests) == (401, [])
        configure("PORTAL", url="")
        assert portal_login() == (401, {"status": "Invalid token"})
        with socket.create_server(("127.0.0.1", 0)) as silent:
            configure(
                "PORTAL", url=f"https://127.0.0.1:{silent.getsockname()[1]}", timeout_seconds=1
            )
            assert portal_login()[0] == 401
        assert stored_rows(schema.users) == []

    @pytest.mark.parametrize("verdict", FALSE_VERDICTS)
    def test_any_false_verdict_refuses(self, portal_login, monkeypatch, verdict):
        outcome = (verdict, {"result": PORTAL_USER})
        monkeypatch.setattr(tokenendpoint.PortalClient, "is_valid_portal_token", lambda *_: outcome)
        assert portal_login()[0] == 401

    def test_a_malformed_record_creates_nobody(self, portal_login):
        for field in PORTAL_USER:
            assert portal_login(without=field) == FAILED
        assert portal_login(user_email=None) == portal_login(user_email="") == FAILED
        assert portal_login(user_permission=None) == (401, "Required data is missing")
        assert stored_rows(schema.users) == []


class TestAppliance:
    @pytest.mark.each_database
    def test_login_heartbeats_and_refresh(self, cookie_login, client, peer, logged):
        status, body = cookie_login(body={"heartbeat": 0})
        token = body["token"]
        assert peer.requests[0].headers["Cookie"] == COOKIE
        assert (status, claims_of(token)["uuid"]) == (200, accounts.by_login_id("hal").uuid)
        assert body["user_details"]["attributes"]["email"] == tokenendpoint.DEFAULT_SSO_EMAIL

        beat = {"heartbeat": "yes"}
        assert cookie_login(body=beat) == cookie_login(body=beat, token=token) == (200, None)
        assert cookie_login(body=beat, token=forge(cookie=COOKIE, exp=1)) == (200, None)
        assert cookie_login(body=beat, token=forge(cookie="other")) == (401, None)
        assert logged()[-1] == ("ERROR", "cookie did not match. logging out")
        assert cookie_login(body=beat, token="malformed") == FAILED
        assert cookie_login(403, body=beat, token=token) == INVALID_SESSION
        assert logged()[-1] == ("ERROR", "Invalid cookie in the request")
        assert len(stored_rows()) == 1

        assert tokenmint.verify_token(client.refresh(token)[1]["token"])["cookie"] == COOKIE

    def test_names_and_administrators(self, cookie_login):
        assert names(cookie_login(first_name="A", last_name="B")) == ("A", "B")
        assert names(cookie_login(last_name="B")) == ("", "B")
        assert names(cookie_login(first_name=" ")) == ("hal", "")
        assert cookie_login(first_name=None) == FAILED
        assert is_administrator(cookie_login(admin_prof=""))
        assert not is_administrator(cookie_login(admin_prof=None))
        assert not is_administrator(cookie_login())

    def test_an_inactive_user_gets_no_token(self, cookie_login, add_user):
        add_user("hal", "sso", active=False)
        assert (cookie_login(), stored_rows()) == ((400, "Invalid login id or password"), [])

    def test_the_forms_of_an_allowed_host(self, cookie_login, peer):
        for form in ("https://{}", "{}/", "{}/molvaren", "https://{}/molvaren"):
            assert cookie_login(host=form.format(peer.host.title()))[0] == 200, form

    def test_no_other_host_is_asked(self, cookie_login, peer, logged):
        tricks = """other.example@{0} {0}@other.example {0}.other.example x{0} {0}0 localhost
            {0}/x {0}// {0}/molvaren/ {0}/x/molvaren {0}?a {0}#a {0}\\ {0},{0} http://{0}
            HTTPS://{0} https://https://{0} //{0} other.example:1 https:// /"""
        for host in ["", *tricks.format(peer.host).split()]:
            assert cookie_login(host=host) == INVALID_SESSION, host
            assert logged()[1:] == [("ERROR", "Invalid cookie in the request")], host
        configure("EXTENSION", allowed_hosts="")
        assert cookie_login() == cookie_login(body={"heartbeat": True}) == INVALID_SESSION
        assert peer.requests == []

    @pytest.mark.parametrize("verdict", FALSE_VERDICTS)
    def test_any_false_verdict_refuses(self, cookie_login, monkeypatch, verdict):
        outcome = (verdict, {"result": [{"data": {"login_user": "hal"}}]})
        monkeypatch.setattr(tokenendpoint, "is_valid_extn_container_cookie", lambda *_: outcome)
        assert cookie_login() == INVALID_SESSION

    def test_needs_the_mode_a_cookie_and_a_host(self, cookie_login, client, monkeypatch):
        assert client.send("PUT", "/token") == (401, None)
        assert client.send("PUT", "/token", headers={"Cookie": COOKIE}) == FAILED
        assert cookie_login(body={"portal_token": ""}) == (401, {"status": "Invalid token"})
        monkeypatch.setattr(tokenendpoint, "is_mol_running_as_extension", False)
        assert cookie_login() == (400, None)
