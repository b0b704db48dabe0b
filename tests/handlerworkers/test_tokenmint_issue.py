import base64
import hmac
import re
import time
from datetime import datetime
from unittest import mock

import jose.jwk
import pytest
from jose import ExpiredSignatureError, JWSError, JWTError
from jose.exceptions import JWKError, JWTClaimsError

from handlerworkers import directory, tokenmint
from tests.support.tokens import (
    OTHER_KEY,
    OTHER_PRIVATE,
    PRIVATE_KEY,
    PUBLIC_KEY,
    claims_of,
    forge,
    stored_rows,
)

pytestmark = pytest.mark.each_database


class TestStoredTokens:
    def test_claims_and_row(self, add_user, clock):
        uuid, now = add_user("ray", "radius"), int(time.time())
        token = tokenmint.generate_new_token(uuid)

        claims = claims_of(token)
        assert re.fullmatch("[0-9a-f]{32}", jti := claims["jti"])
        assert list(claims.items()) == [
            *{"uuid": uuid, "iss": "tarvo-auth", "exp": now + 900, "nbf": now, "iat": now}.items(),
            *{"type": "auth", "jti": jti, "user_type": 3}.items(),
        ]
        created, expires = datetime(2031, 3, 4, 5, 6, 7), datetime(2031, 3, 4, 5, 21, 7)
        [row] = stored_rows()
        assert row[1:] == (token, created, expires, uuid, jti, True, None, "auth")

    def test_custom_claims_come_last_and_may_replace(self, db):
        custom = {"cookie": None, "type": "other", "jti": "mine"}
        claims = claims_of(tokenmint.generate_new_token("u", "saml", "", 0, custom))
        assert list(claims)[5:] == ["type", "jti", "user_type", "cookie"]
        assert (claims["type"], claims["iat"]) == ("other", claims["nbf"])
        assert [(row.jti, row.type) for row in stored_rows()] == [("mine", "saml")]

    @pytest.mark.parametrize(
        ("records", "user_type"), [([], 2), (None, 2), ([{}], 2), ([{"user_type": None}], None)]
    )
    def test_the_type_of_a_user_without_one(self, db, monkeypatch, records, user_type):
        monkeypatch.setattr(directory.ZrUsers, "get_user_info", lambda *_: records)
        claims = claims_of(tokenmint.generate_2fa_token("u"))
        assert (claims["user_type"], claims["type"]) == (user_type, "2fa")

    def test_the_purge_is_committed_even_when_the_issue_fails(self, db, clock, monkeypatch):
        tokenmint.generate_new_token("expires")
        clock.shift(1)
        tokenmint.generate_new_token("stays")
        clock.shift(900 + 300)
        monkeypatch.setattr(tokenmint.zrp, "P_TOKEN_LIFETIME", "unset")
        with pytest.raises(TypeError):
            tokenmint.generate_new_token("fails")
        assert [row.uuid for row in stored_rows()] == ["stays"]

    def test_a_revoked_token_cannot_be_revived_in_its_last_second(self, db, clock):
        token = tokenmint.generate_new_token("victim")
        tokenmint.invalidate_jti(token)
        clock.shift(900.5)
        tokenmint.generate_new_token("anyone")  # Purges.
        assert tokenmint.verify_token(token)
        assert tokenmint.refresh_token(token) is None

    def test_a_token_that_cannot_be_stored_is_neither_returned_nor_quoted(self, db):
        with pytest.raises(Exception, match=r"(?i)not.null") as caught:
            tokenmint.generate_new_token(None)
        assert not re.search(r"eyJ[\w-]+\.[\w-]+\.\w", str(caught.value))
        assert stored_rows() == []


def hs256_with_the_public_key():
    header = base64.urlsafe_b64encode(b'{"alg":"HS256"}').rstrip(b"=")
    signed = header + b"." + forge().split(".")[1].encode()
    mac = hmac.digest(PUBLIC_KEY.encode(), signed, "sha256")
    return (signed + b"." + base64.urlsafe_b64encode(mac).rstrip(b"=")).decode()


def signed_with_the_wrong_hash():
    signed = forge().rpartition(".")[0]
    signature = jose.jwk.construct(PRIVATE_KEY, "RS512").sign(signed.encode())
    return signed + "." + base64.urlsafe_b64encode(signature).decode().rstrip("=")


def with_another_payload():
    header, _, signature = forge().split(".")
    return ".".join([header, forge(uuid="admin").split(".")[1], signature])


class TestVerification:
    @pytest.mark.parametrize("algorithm", ["RS256", "RS512"])
    def test_accepts_what_another_library_signed(self, algorithm, recwarn):
        assert tokenmint.verify_token(forge(algorithm=algorithm, uuid="x"))["uuid"] == "x"
        assert not recwarn

    @pytest.mark.parametrize(
        ("make", "error"),
        [
            (lambda: forge(None, "none"), JWTError),
            (hs256_with_the_public_key, JWTError),
            (signed_with_the_wrong_hash, JWTError),
            (with_another_payload, JWTError),
            (lambda: forge(algorithm="RS384"), JWTError),
            (lambda: forge(OTHER_KEY), JWTError),
            (lambda: forge()[:-9], JWTError),
            (lambda: "", JWTError),
            (lambda: forge(exp=1), ExpiredSignatureError),
            (lambda: forge(nbf=2**40), JWTClaimsError),
            (lambda: None, AttributeError),
        ],
    )
    def test_refuses(self, make, error):
        with pytest.raises(error) as caught:
            tokenmint.verify_token(make())
        assert caught.type is error

    @pytest.mark.parametrize(
        "kind", ["auth", "saml", "reset", "2fa", "restricted", "temporary", None]
    )
    @pytest.mark.parametrize("wanted", [None, "", "reset", "restricted"])
    def test_the_type_rule(self, kind, wanted):
        token = forge(type=kind)
        if kind == wanted if wanted else kind not in ("restricted", "temporary"):
            assert tokenmint.verify_token(token, token_type=wanted).get("type") == kind
        else:
            with pytest.raises(JWTError, match=r"^Invalid token type$"):
                tokenmint.verify_token(token, token_type=wanted)


class TestServiceKey:
    def test_is_parsed_once_and_again_when_rebound(self, monkeypatch):
        old = tokenmint.generate_temporary_token("/")
        construct = mock.Mock(wraps=jose.jwk.construct)
        monkeypatch.setattr(jose.jwk, "construct", construct)
        tokenmint.verify_token(tokenmint.generate_temporary_token("/"), "temporary")
        tokenmint.verify_token(forge(algorithm="RS512"))
        construct.assert_not_called()

        monkeypatch.setattr(tokenmint, "jwt_private_key", OTHER_PRIVATE)
        assert claims_of(tokenmint.generate_temporary_token("/"), OTHER_KEY.public_key())
        with pytest.raises(JWTError, match="Signature verification failed"):
            tokenmint.verify_token(old, "temporary")

    def test_an_unusable_one_fails_as_the_library_makes_it_fail(self, monkeypatch):
        monkeypatch.setattr(tokenmint, "jwt_private_key", "no key")
        with pytest.raises(JWSError):
            tokenmint.generate_temporary_token("/")
        with pytest.raises(JWKError):
            tokenmint.verify_token(forge())
        with pytest.raises(JWTError, match="Not enough segments"):
            tokenmint.verify_token("malformed")


class TestTokensWithoutASession:
    CLAIMS = ("iss", "exp", "nbf", "iat", "type", "jti")
    REQUESTED = ("email", "allowed_iris", "invalidate_iri")

    def restricted(self, **request):
        return tokenmint.generate_restricted_type_token({"expiry": 2**32, **request})

    def test_a_temporary_token(self, db, clock):
        claims, now = claims_of(tokenmint.generate_temporary_token(["/a"])), int(time.time())
        assert tuple(claims) == (*self.CLAIMS, "allowed_uri")
        assert [claims[name] for name in ("exp", "nbf", "iat")] == [now + 300, now, now]
        assert (claims["type"], claims["allowed_uri"], stored_rows()) == ("temporary", ["/a"], [])

    def test_a_restricted_token(self, db, logged):
        claims = claims_of(self.restricted(email="e", id="unused", agent_id=0))
        assert tuple(claims) == self.CLAIMS + self.REQUESTED
        assert [claims[name] for name in self.REQUESTED] == ["e", None, None]
        assert (claims["exp"], claims["type"]) == (2**32, "restricted")
        assert (stored_rows(), logged()) == ([], [])

    def test_an_agents_key_is_read_for_each_token(self, install_agent):
        folder = install_agent("7")
        claims = claims_of(self.restricted(agent_id=7, id="x"), OTHER_KEY.public_key())
        assert list(claims.items())[9:] == [("id", "x"), ("pub_key", "public text\n")]

        install_agent("7", private="no key")
        with pytest.raises(JWSError):
            self.restricted(agent_id=7)
        (folder / "APPLIANCE_PUBLIC_KEY").unlink()
        with pytest.raises(FileNotFoundError):
            self.restricted(agent_id=7)

    @pytest.mark.parametrize("agent", ["absent", ".", "..", "../agents/7", "7/", "7\0"])
    def test_any_other_agent_gets_the_service_key(self, install_agent, logged, agent):
        for trap in ("7", ".", ".."):
            install_agent(trap)
        assert "pub_key" not in claims_of(self.restricted(agent_id=agent))
        assert logged() == [("WARNING", f"Appliance key not found for agent {agent}")]
