import socket
import threading
from pathlib import Path
from unittest import mock

import pytest
from jose import ExpiredSignatureError, JWSError, JWTError
from ldap3.core.exceptions import LDAPBindError, LDAPInvalidPortError, LDAPPasswordIsMandatoryError
from pyrad import packet

from exceptions.zrexceptions import ZrException
from handlers import loginendpoint
from handlerworkers import accountstate
from tarvo_host import accounts
from tests.support.servers import free_port
from tests.support.service import PASSWORD, audit_events, configure
from tests.support.tokens import claims_of, stored_rows
from utilities import credcheck, util

WRONG = (400, "Invalid login id or password")
UNAVAILABLE = (400, "User inactive or locked")
FAILED = (400, "The login could not be processed")


@pytest.fixture
def ldap(slapd, authority):
    configure("LDAP", url=f"ldaps://localhost:{slapd.tls_port}", ca_file=authority.path)


@pytest.fixture
def radius(freeradius):
    configure("RADIUS", host="127.0.0.1", port=freeradius.port, secret=freeradius.secret)


@pytest.mark.each_database
@pytest.mark.parametrize(
    ("kind", "login_id", "check"),
    [
        ("local", "alice", "DB"),
        ("dashboard", "wall", "DB"),
        ("ldap", "lena", "LDAP"),
        ("ldap", "doe, j+x", "LDAP"),
        ("radius", "ray", "RADIUS"),
    ],
)
def test_each_type_of_user_logs_in(request, client, add_user, logged, kind, login_id, check):
    if check != "DB":
        request.getfixturevalue(kind)
    uuid = add_user(login_id, kind)
    configure("ACCOUNT", max_failed_logins=10)

    wrong_passwords = ["wrong", "", "\N{SOFT HYPHEN}", "x" * 300, None, [PASSWORD]]
    for password in wrong_passwords:
        assert client.log_in(login_id, password) == WRONG
    failure = f"{check} Login Failed for user [{login_id}]"
    assert logged() == [("ERROR", failure)] * len(wrong_passwords)
    assert accounts.by_uuid(uuid).failed_logins == len(wrong_passwords)

    status, body = client.log_in(login_id, headers={"X-Forwarded-For": "192.0.2.1"})
    claims = claims_of(body["token"])
    assert (status, claims["uuid"], claims["type"]) == (200, uuid, "auth")
    assert (accounts.by_uuid(uuid).failed_logins, logged()) == (0, [])
    success = failure.replace("Failed", "Success")
    assert audit_events()[-2:] == [
        {"user_id": uuid, "source": "", "event": "Login Failed", "message": failure},
        {"user_id": uuid, "source": "192.0.2.1", "event": "Login Success", "message": success},
    ]


def refusal_event(who, login_id, reason):
    message = f"DB Login Failed for user [{login_id}]"
    return {**who, "source": "", "event": "Login Failed", "message": message, "reason": reason}


def test_an_unknown_login_id_looks_like_a_wrong_password(client, alice, logged):
    assert client.log_in(" Alice") == WRONG
    reason = "User  Alice does not exist in the system"
    assert logged() == [("ERROR", reason)]
    assert audit_events() == [refusal_event({"user": " Alice"}, " Alice", reason)]


def test_an_inactive_user_is_refused(client, add_user, logged, monkeypatch):
    uuid = add_user("ida", active=False)
    assert client.log_in("ida") == UNAVAILABLE
    reason = "User ida is either inactive or locked"
    assert logged() == [("ERROR", reason)]
    assert audit_events() == [refusal_event({"user_id": uuid}, "ida", reason)]

    monkeypatch.setattr(accountstate, "is_uuid_available", lambda _: None)
    assert client.log_in("ida") == UNAVAILABLE


@pytest.mark.each_database
def test_wrong_passwords_lock_the_account_for_a_time(client, alice, clock):
    configure("ACCOUNT", max_failed_logins=2, lock_minutes=10)
    assert [client.log_in("alice", "wrong") for _ in range(3)] == [WRONG, WRONG, UNAVAILABLE]
    clock.shift(599)
    assert client.log_in("alice") == UNAVAILABLE
    clock.shift(1)
    assert client.log_in("alice", "wrong") == WRONG
    assert client.log_in("alice")[0] == 200


def test_wrong_passwords_count_while_no_event_can_be_published(client, alice, full_disk):
    configure("ACCOUNT", max_failed_logins=2)
    assert [client.log_in("alice", "wrong") for _ in range(2)] == [FAILED, FAILED]
    assert not accountstate.is_uuid_available(alice)


def test_a_single_sign_on_user_has_no_password(client, add_user, logged):
    configure("ACCOUNT", max_failed_logins=1)
    uuid = add_user("sam", "sso")
    assert client.log_in("sam") == WRONG
    assert logged() == [("ERROR", "SSO user can not be authenticated directly on Molvaren.")]
    assert accountstate.is_uuid_available(uuid), "anyone can lock them out"


def test_a_forced_password_change_gives_only_a_reset_token(client, add_user):
    add_user("rita", must_change_password=True)
    status, body = client.log_in("rita")
    assert (status, body["next"], claims_of(body["token"])["type"]) == (202, "reset", "reset")
    assert client.send_code(body["token"], None) == (202, body)
    assert [row.type for row in stored_rows()] == ["reset"]


def test_a_right_password_can_acknowledge_a_configuration_failure(client, alice):
    state = Path(util.MOL_STATE_FILE)
    client.log_in("alice", "wrong", vm_config_failure_acknowledged=True)
    client.log_in("alice", vm_config_failure_acknowledged=0)
    assert not state.exists()
    assert client.log_in("alice", vm_config_failure_acknowledged=True)[0] == 200
    assert "acknowledged" in state.read_text()
    state.unlink()


class TestServersThatGiveNoVerdict:
    @pytest.fixture
    def assert_no_verdict(self, client, add_user, caplog):
        def check(login_id, kind, error):
            uuid = add_user(login_id, kind)
            assert client.log_in(login_id) == FAILED
            assert error in caplog.text
            assert (accounts.by_uuid(uuid).failed_logins, audit_events()) == (0, [])

        return check

    def test_ldap_is_down(self, assert_no_verdict):
        configure("LDAP", url=f"ldap://127.0.0.1:{free_port()}")
        assert_no_verdict("lena", "ldap", "refused")

    @pytest.mark.parametrize("scheme", ["ldap", "ldaps"])
    def test_ldap_is_silent(self, assert_no_verdict, scheme):
        with socket.create_server(("127.0.0.1", 0)) as silent:
            url = f"{scheme}://127.0.0.1:{silent.getsockname()[1]}"
            configure("LDAP", url=url, timeout_seconds=1)
            assert_no_verdict("lena", "ldap", "timed out")

    def test_ldap_has_an_untrusted_certificate(self, assert_no_verdict, ldap):
        configure("LDAP", ca_file="")
        assert_no_verdict("lena", "ldap", "CERTIFICATE_VERIFY_FAILED")

    def test_ldap_has_another_hosts_certificate(self, assert_no_verdict, ldap, slapd):
        configure("LDAP", url=f"ldaps://127.0.0.1:{slapd.tls_port}")
        assert_no_verdict("lena", "ldap", "match")

    def test_radius_is_down(self, assert_no_verdict, radius):
        configure("RADIUS", port=free_port(socket.SOCK_DGRAM), timeout_seconds=1)
        assert_no_verdict("ray", "radius", "Timeout")

    @pytest.mark.parametrize(
        ("secret", "error"), [(b"guessed", "Timeout"), (b"shared", "Message-Authenticator")]
    )
    def test_a_radius_acceptance_is_not_authentic(self, assert_no_verdict, secret, error):
        def accept_anyone():
            data, sender = forger.recvfrom(4096)
            asked = packet.AuthPacket(packet=data, secret=secret, dict=credcheck.RADIUS_DICTIONARY)
            forger.sendto(asked.CreateReply().ReplyPacket(), sender)

        with socket.socket(type=socket.SOCK_DGRAM) as forger:
            forger.bind(("127.0.0.1", 0))
            port = forger.getsockname()[1]
            configure("RADIUS", host="127.0.0.1", port=port, secret="shared", timeout_seconds=2)
            threading.Thread(target=accept_anyone, daemon=True).start()
            assert_no_verdict("ray", "radius", error)


@pytest.mark.parametrize(
    ("error", "answer"),
    [
        (LDAPBindError("bind failed - invalidCredentials"), WRONG),
        (LDAPBindError("busy"), FAILED),
        (LDAPInvalidPortError("port"), WRONG),
        (LDAPPasswordIsMandatoryError("password"), WRONG),
        (ExpiredSignatureError("old"), (403, "Token expired")),
        (JWSError("bad"), (403, "Invalid token")),
        (ZrException("for the client"), (500, "for the client")),
        (JWTError("Invalid token type"), FAILED),
        (MemoryError(), FAILED),
    ],
    ids=repr,
)
def test_the_ladder_logs_each_error_with_its_trace(
    client, alice, monkeypatch, caplog, error, answer
):
    monkeypatch.setattr(credcheck.AuthUtil, "isdblogin", mock.Mock(side_effect=error))
    assert client.log_in("alice") == answer
    [record] = [record for record in caplog.records if record.name == loginendpoint.__name__]
    assert (record.levelname, record.msg, record.exc_info[1]) == ("ERROR", error, error)
    assert "raise effect" in caplog.text


@pytest.mark.each_database
def test_bad_input_gets_one_error_and_no_token(client, alice, caplog):
    def credentials(text):
        return b'{"credentials": %s}' % text.replace("PW", f'"{PASSWORD}"').encode()

    unstorable = (400, "The body holds a value that cannot be stored")
    for body, answer in [
        (b"", FAILED),
        (b"{", (400, "The body is not JSON")),
        (b"\xff", (400, "The body is not JSON")),
        (b"[" * 50_000, (400, "The body is not JSON")),
        (b"[]", (400, "The body is not a JSON object")),
        (b" " * 100_000, (413, "The body is too large")),
        (credentials("null"), FAILED),
        (credentials('"code"'), FAILED),
        (credentials('["loginid"]'), FAILED),
        (credentials('{"password": PW}'), FAILED),
        (credentials('{"loginid": "alice"}'), FAILED),
        (credentials('{"loginid": ["alice"], "password": PW}'), FAILED),
        (credentials('{"loginid": "alice", "password": PW, "code": ""}'), FAILED),
        (credentials('{"loginid": "alice\\u0000", "password": PW}'), unstorable),
        (credentials('{"loginid": "alice", "password": "\\ud800"}'), unstorable),
        (credentials('{"loginid": NaN}'), unstorable),
    ]:
        assert client.send("POST", "/authenticate", body) == answer, body[:80]
    assert stored_rows() == []
    assert client.log_in("alice")[0] == 200
    assert PASSWORD not in caplog.text
