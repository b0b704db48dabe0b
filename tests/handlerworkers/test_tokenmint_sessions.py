import base64
import time

import pytest
from jose import ExpiredSignatureError, JWTError

from handlerworkers import tokenmint
from tarvo_host import database, schema
from tests.support.service import configure
from tests.support.tokens import claims_of, forge, stored_rows

pytestmark = pytest.mark.each_database

issue = tokenmint.generate_new_token


def is_revoked(token):
    return tokenmint.is_token_revoked(claims_of(token))


class TestRefresh:
    def test_continues_the_session(self, alice, clock):
        old = issue(alice, "saml", custom_claims={"cookie": None, "other": 1})
        clock.shift(600)
        new = tokenmint.refresh_token(old)
        expected = {**claims_of(old), "type": "auth"}
        expected.update(exp=expected["exp"] + 600, nbf=expected["nbf"] + 600)
        del expected["other"]
        assert claims_of(new) == expected
        assert "cookie" not in claims_of(tokenmint.refresh_token(issue(alice)))

        assert (is_revoked(old), is_revoked(new)) == (False, False)
        tokenmint.invalidate_jti(token=old)
        assert (is_revoked(old), is_revoked(new)) == (True, True)

    def test_one_revoked_row_is_enough_to_refuse(self, db):
        token = issue("u")
        tokenmint.invalidate_jti(token)
        later = issue("u", jti=claims_of(token)["jti"])
        assert tokenmint.refresh_token(later) is None
        assert len(stored_rows()) == 2

    @pytest.mark.parametrize(("kind", "minutes"), [("local", 10), ("dashboard", 5)])
    def test_ends_with_the_session_length(self, add_user, clock, kind, minutes):
        configure("TOKEN", max_session_minutes=10, max_dashboard_session_minutes=5)
        token = issue(add_user("user", kind))
        clock.shift(minutes * 60 - 0.5)
        token = tokenmint.refresh_token(token)
        clock.shift(0.25)  # Exactly the length, counted from the whole second of the first issue.
        assert tokenmint.refresh_token(token) is None
        assert is_revoked(token)

    def test_an_unset_session_length_is_half_an_hour(self, db, clock, monkeypatch):
        monkeypatch.setattr(tokenmint.zrp, "P_MAX_SESSION", "unset")
        for age, refreshable in [(1799, True), (1800, False)]:
            claims = {"type": "auth", "uuid": "u", "iat": int(time.time()) - age}
            assert tokenmint.is_token_refreshable(claims) is refreshable

    @pytest.mark.parametrize("kind", ["2fa", "reset"])
    def test_never_turns_another_kind_into_an_access_token(self, db, kind):
        token = issue("u", kind)
        assert tokenmint.refresh_token(token) is None
        assert is_revoked(token)


class TestRevocation:
    @pytest.mark.parametrize(
        ("arguments", "revoked"),
        [
            ({}, ""),
            ({"jti": "a", "uuid": "other"}, "a"),
            ({"token": forge(jti="b", exp=2**32), "jti": "a"}, "b"),
            ({"token": "", "uuid": "user"}, "ab"),
            ({"token": forge(jti=None, exp=2**32)}, ""),
            ({"jti": "' OR ''='"}, ""),
        ],
    )
    def test_takes_the_first_argument_given(self, db, arguments, revoked):
        issue("user", jti="a")
        issue("user", "reset", jti="b")
        issue("other", custom_claims={"jti": None})
        tokenmint.invalidate_jti(**arguments)
        assert [row.jti for row in stored_rows() if not row.jti_available] == list(revoked)

    def test_needs_a_token_that_verifies(self, db):
        issue("user", jti="j")
        with pytest.raises(ExpiredSignatureError):
            tokenmint.invalidate_jti(forge(jti="j", exp=1))
        assert tokenmint.is_token_revoked({"jti": "j"}) is False
        assert tokenmint.is_token_revoked({"jti": "never stored"}) is False


class TestResetTokens:
    @pytest.fixture(autouse=True)
    def _tokens_outlive_the_lock(self, db):
        configure("TOKEN", lifetime_seconds=7200, reset_lock_hours=1, max_reset_attempts=3)

    def request(self):
        """The next token's (count, seconds of lock), or None."""
        token = tokenmint.generate_reset_token("u")
        if token is None:
            return None
        *_, (_, count), (_, locked_until) = claims_of(token).items()
        return count, locked_until and locked_until - int(time.time())

    def test_a_series_ends_in_a_lock_and_then_starts_again(self, clock, logged):
        assert [self.request() for _ in range(4)] == [(1, None), (2, None), (3, 3600), None]
        assert logged() == [("WARNING", "Password reset is blocked for uuid: u")]
        valid = [tokenmint.validate_reset_token(row.token) for row in stored_rows()]
        assert valid == [False, False, True]
        assert tokenmint.generate_reset_token("someone else")

        clock.shift(3599)
        assert self.request() is None
        clock.shift(1)
        assert self.request() == (1, None)

    def test_the_lock_goes_with_its_token(self, clock):
        configure("TOKEN", lifetime_seconds=60, max_reset_attempts=2)
        assert [self.request(), self.request()] == [(1, None), (2, 3600)]
        clock.shift(60)
        assert [self.request(), self.request()] == [(1, None), (2, 3600)]
        tokenmint.invalidate_reset_token(stored_rows()[-1].token)
        assert self.request() == (1, None)

    def test_a_limit_of_one_locks_from_the_issue(self, clock):
        configure("TOKEN", max_reset_attempts=1)
        assert self.request() == (1, None)
        clock.shift(3599)
        assert self.request() is None
        clock.shift(1)
        assert self.request() == (1, None)

    def test_the_newest_token_counts_even_above_the_limit_or_without_a_count(self, clock):
        issue("u", "reset", custom_claims={"count": 3, "locked_until": 2**32})
        clock.shift(1)
        issue("u", "reset", custom_claims={"count": 4})
        assert self.request() == (5, None)
        clock.shift(1)
        issue("u", "reset")
        assert self.request() == (1, None)

    def test_only_a_stored_reset_token_is_valid(self):
        assert tokenmint.validate_reset_token(issue("u")) is False
        assert tokenmint.validate_reset_token(forge(type="reset")) is False
        with pytest.raises(JWTError, match="Invalid token type"):
            tokenmint.validate_reset_token(tokenmint.generate_temporary_token("/"))


class TestLiveSessions:
    def test_count_only_valid_access_tokens(self, add_user, clock):
        names = ("busy", "guest", "expired", "revoked", "pending")
        busy, guest, expired, revoked, pending = (add_user(name, "ldap") for name in names)
        add_user("guest", "ldap", access_type="concurrent")
        issue(expired)
        clock.shift(1)
        tokens = [issue(busy, jti="b"), issue(guest, jti="g")]
        clock.shift(1)
        tokens.append(tokenmint.refresh_token(tokens[0]))
        tokenmint.invalidate_jti(issue(revoked))
        for kind in ("saml", "2fa", "reset"):
            issue(pending, kind)
        issue("not in the directory")
        clock.shift(897.75)  # The very moment at which the first token expires.

        count = tokenmint.get_logged_in_user_count
        assert [count(), count(""), count(access_type="concurrent"), count("other")] == [2, 2, 1, 0]
        users = [busy, guest, expired, revoked, pending]
        assert list(map(tokenmint.is_user_logged_in, users)) == [True, True, False, False, False]
        assert tokenmint.get_sessions_for_users([]).all() == []

        query = tokenmint.get_sessions_for_users(users)
        clock.shift(3600)
        assert set(query) == set(zip([busy, guest, busy], "bgb", tokens))
        assert database.engine().pool.checkedout() == 0

    def test_lookups_ignore_expiry(self, db, clock):
        issue("u", jti="older")
        clock.shift(1)
        newer = issue("u", jti="newer")
        clock.shift(1)
        revoked = issue("u", jti="revoked")
        tokenmint.invalidate_jti(jti="revoked")
        issue("u", "2fa")
        clock.shift(3600)
        assert tokenmint.get_logged_in_token_for_user("u") == ("newer", newer)
        assert tokenmint.get_logged_in_token_for_user("other") == (None, None)
        assert tokenmint.get_token_for_jti("revoked") == revoked
        assert tokenmint.get_token_for_jti("other") is None


def api_key(fields):
    return "Zr " + base64.b64encode(fields).decode()


class TestCaller:
    @pytest.mark.parametrize(
        ("value", "claims", "uuid"),
        [
            ("Bearer {}", {}, "u"),
            ("Bearer  Bearer {}\n", {"type": "reset"}, "u"),
            ("Bearer {}", {"exp": 1}, None),
            ("Bearer {}", {"type": "restricted"}, None),
            ("Bearer {}x", {}, None),
            ("bearer {}", {}, None),
            ("", {}, None),
        ],
    )
    def test_behind_a_bearer_token(self, value, claims, uuid):
        assert tokenmint.get_user_from_token(value.format(forge(**claims))) == uuid

    def test_behind_an_api_key(self, alice):
        database.change(schema.api_keys.insert().values(public_key="key", uuid=alice))
        assert tokenmint.get_user_from_token(api_key(b"any;thing;key;else") + "\né") == alice
        assert tokenmint.get_user_from_token(api_key(b"key;key;other;key")) is None

    @pytest.mark.parametrize("value", [*map(api_key, [b";;", b";;;;", b";;\xff;"]), "Zr abcde"])
    def test_a_malformed_api_key_raises(self, value):
        with pytest.raises(ValueError):  # noqa: PT011  Each has its own text.
            tokenmint.get_user_from_token(value)

    def test_unverified_claims_are_read_from_any_well_formed_token(self):
        assert tokenmint.get_unverified_claims(f" {forge(None, 'none', exp=1)}\n")["exp"] == 1
        with pytest.raises(JWTError):
            tokenmint.get_unverified_claims("malformed")
