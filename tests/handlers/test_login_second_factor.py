import itertools
import json
import re
import time
from concurrent.futures import ThreadPoolExecutor
from datetime import datetime
from unittest import mock

import pyotp
import pytest

from handlers import loginendpoint
from handlerworkers import tokenmint
from handlerworkers.twofauser import ZrTWOFAUser
from handlerworkers.twofausercfg import ZrTWOFAUserCfg
from tarvo_host import accounts, database, schema
from tests.support.servers import free_port
from tests.support.service import audit_events, configure
from tests.support.tokens import claims_of, forge, stored_rows

WRONG_CODE = (400, "Invalid verification code")
INVALID_TOKEN = (400, "Invalid token")
FAILED = (400, "The login could not be processed")


@pytest.fixture
def tom(add_user):
    return add_user("tom", factors=["authenticator"])


def app_code(uuid, seconds_ago=0):
    """What an authenticator app shows that was set up from the provisioning URI."""
    return pyotp.parse_uri(ZrTWOFAUserCfg.get_provisioning_uri(uuid)).at(time.time() - seconds_ago)


def mailed_code(mailbox):
    return re.search(rb"code is (\d{6})", mailbox[-1].content)[1].decode()


@pytest.mark.each_database
class TestWithTheRealSequencer:
    def test_one_factor(self, client, tom, logged):
        status, body = client.log_in("tom")
        token = body["token"]
        assert (status, body["next"], claims_of(token)["type"]) == (202, "authenticator", "2fa")

        assert client.send_code(token, "wrong") == WRONG_CODE
        status, body = client.send_code(token, app_code(tom))
        assert (status, claims_of(body["token"])["type"]) == (200, "auth")

        failure = "2FA Code Verification Failed for user [tom]"
        assert logged() == [("ERROR", failure)]
        assert [(event["event"], event["message"]) for event in audit_events()[1:]] == [
            ("Login Failed", failure),
            ("Login Success", "2FA Code Verification Successful for user [tom]"),
        ]
        assert accounts.by_uuid(tom).failed_logins == 0

    def test_two_factors_come_in_turn(self, client, add_user, mailbox, logged):
        uuid = add_user("eve", factors=["email", "authenticator"], must_change_password=True)
        token = client.token_for("eve")
        assert mailbox == []
        assert client.send_code(token, app_code(uuid)) == (202, {"token": token, "next": "email"})
        assert ([mail.rcpt_tos for mail in mailbox], len(audit_events())) == (
            [["eve@example.org"]],
            1,
        )

        status, body = client.send_code(token, mailed_code(mailbox))
        assert (status, claims_of(body["token"])["type"]) == (200, "auth")
        assert logged() == []

    def test_an_app_code_works_once_and_only_while_fresh_and_awaited(self, client, tom, clock):
        token = client.token_for("tom")
        assert client.send_code(token, app_code(tom, seconds_ago=60)) == WRONG_CODE
        assert client.send_code(token, used := app_code(tom))[0] == 200
        assert client.send_code(client.token_for("tom"), used) == WRONG_CODE

        clock.shift(30)
        assert client.send_code(token, app_code(tom))[0] == 200
        clock.shift(30)
        assert client.send_code(token, app_code(tom)) == WRONG_CODE  # No password came before it.

        configure("TOKEN", lifetime_seconds=7200)
        token = client.token_for("tom")
        clock.shift(1800)
        assert client.send_code(token, app_code(tom)) == WRONG_CODE

    def test_a_mailed_code_works_once_and_only_until_it_expires(self, client, add_user, mailbox):
        uuid = add_user("eve", factors=["email"])
        token = client.token_for("eve")
        assert client.send_code(token, mailed_code(mailbox))[0] == 200
        ZrTWOFAUser().update_processed_flag_for_auth_method(uuid)  # Pending, but no new code.
        assert client.send_code(token, mailed_code(mailbox)) == WRONG_CODE

        token = client.token_for("eve")
        database.change(schema.twofaresponse.update().values(expiration=datetime.utcnow()))
        assert client.send_code(token, mailed_code(mailbox)) == WRONG_CODE

    def test_neither_the_password_nor_a_first_factor_buys_more_guesses(
        self, client, add_user, mailbox, clock, logged
    ):
        configure("ACCOUNT", max_wrong_codes=3, lock_minutes=10)
        uuid = add_user("eve", factors=["authenticator", "email"])
        for guess in ("wrong", None, 123456):
            token = client.token_for("eve")
            assert client.send_code(token, app_code(uuid))[0] == 202
            assert client.send_code(token, guess) == WRONG_CODE
            clock.shift(30)
        assert client.send_code(token, mailed_code(mailbox)) == WRONG_CODE
        written = repr((logged(), audit_events()))
        assert token not in written
        assert not re.search(rf"\b{mailed_code(mailbox)}\b", written)
        clock.shift(570)
        assert client.send_code(token, mailed_code(mailbox))[0] == 200


def test_a_factor_counts_only_for_the_login_that_passed_it(client, add_user, mailbox):
    uuid = add_user("eve", factors=["authenticator", "email"])
    intruder, owner = client.token_for("eve"), client.token_for("eve")
    assert client.send_code(owner, app_code(uuid))[0] == 202
    assert client.send_code(intruder, mailed_code(mailbox)) == WRONG_CODE
    assert client.send_code(owner, mailed_code(mailbox))[0] == 200


@pytest.mark.parametrize("moment", ["all_twofa_methods_satisfied", "get_next_twofa_method"])
def test_a_password_login_gains_nothing_from_a_code_at_another_node(
    client, tom, monkeypatch, moment
):
    """The user's code is accepted in the very middle of an intruder's password login."""
    token, real = client.token_for("tom"), getattr(ZrTWOFAUser, moment)
    body = json.dumps({"credentials": {"token": token}}).encode()
    accepted = []

    def interrupted(sequencer, uuid):
        with ThreadPoolExecutor() as elsewhere:
            check = elsewhere.submit(
                sequencer.verify_twofa_code, uuid, app_code(uuid), mock.Mock(body=body)
            )
        accepted.append(check.result())
        return real(sequencer, uuid)

    monkeypatch.setattr(ZrTWOFAUser, moment, interrupted)
    assert (client.log_in("tom")[0], accepted) == (202, [True])


def test_a_method_that_is_switched_off_does_not_open_the_account(client, tom):
    database.change(schema.twofa.update().values(available=False))
    assert client.log_in("tom") == (500, "None of this user's second factors is available")


def test_a_code_that_cannot_be_sent_fails_the_login(client, add_user):
    add_user("eve", factors=["email"])
    configure("SMTP", host="127.0.0.1", port=free_port())
    assert client.log_in("eve") == (500, "The verification code could not be sent")


def test_the_token_is_checked_before_the_code(client, tom, logged):
    revoked = client.token_for("tom")
    tokenmint.invalidate_jti(revoked)
    for token, answer, line in [
        (revoked, INVALID_TOKEN, "Token revoked"),
        (
            forge(uuid=tom, type="reset"),
            INVALID_TOKEN,
            "status is reset, but reset token not valid",
        ),
        (forge(uuid=tom, exp=1), (403, "Token expired"), "Signature has expired."),
        (forge(uuid=tom, type="temporary"), FAILED, "Invalid token type"),
        (forge(uuid=tom)[:-9], FAILED, mock.ANY),
        (forge(uuid=None), FAILED, "'uuid'"),
    ]:
        assert client.send_code(token, app_code(tom)) == answer
        assert logged() == [("ERROR", line)]
    assert [row.type for row in stored_rows()] == ["2fa"]


def test_a_user_who_was_deactivated_midway_is_refused(client, tom, logged):
    token = client.token_for("tom")
    accounts.save("tom", active=False)
    assert client.send_code(token, app_code(tom)) == (400, "User inactive or locked")
    assert logged() == [("ERROR", "User tom is either inactive or locked")]


def test_an_error_after_the_answer_is_logged_and_leaves_it_standing(
    client, tom, monkeypatch, logged
):
    token = client.token_for("tom")
    monkeypatch.setattr(
        loginendpoint.publisher, "publish_event", mock.Mock(side_effect=OSError("full"))
    )
    assert client.send_code(token, app_code(tom))[0] == 200
    assert logged() == [("ERROR", "full")]


@pytest.mark.parametrize(
    ("steps", "status", "issued", "errors"),
    [
        ([(1, "remembered"), (2, "other", "auth")], 200, ["2fa", "auth"], []),
        (itertools.repeat((1, "remembered")), 400, ["2fa"], [RuntimeError]),
        ([("too short",)], 400, ["2fa"], [IndexError]),
    ],
    ids=["passed over", "endless", "malformed"],
)
def test_a_sequencer_that_defers_methods(
    client, tom, monkeypatch, caplog, steps, status, issued, errors
):
    monkeypatch.setattr(ZrTWOFAUser, "get_next_twofa_method", mock.Mock(side_effect=steps))
    monkeypatch.setattr(ZrTWOFAUser, "method_timeout_has_expired", lambda *_: False)
    assert client.log_in("tom")[0] == status
    assert [row.type for row in stored_rows()] == issued
    assert [record.exc_info[0] for record in caplog.records if record.exc_info] == errors
