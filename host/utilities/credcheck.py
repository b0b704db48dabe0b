"""Password checks. Each gives (ok, message); a server that gives no verdict raises instead,
so that its failure is not counted against the user."""

import contextlib
import io
import ssl

import argon2
import ldap3
from ldap3.core.exceptions import LDAPBindError, LDAPException
from ldap3.core.results import RESULT_INVALID_CREDENTIALS
from ldap3.utils.dn import escape_rdn
from pyrad import packet
from pyrad.client import Client
from pyrad.dictionary import Dictionary

from tarvo_host import HostError, accounts, settings

USER_NAME, USER_PASSWORD, NAS_IDENTIFIER = 1, 2, 32
RADIUS_DICTIONARY = Dictionary(io.StringIO("ATTRIBUTE Message-Authenticator 80 octets"))
RADIUS_MAX_PASSWORD_BYTES = 128
RADIUS_TRIES = 2


class AuthUtil:
    def isdblogin(self, lp, uuid):
        return _verdict("DB", lp, lambda _, password: _matches_stored_hash(uuid, password))

    def isldaplogin(self, lp):
        return _verdict("LDAP", lp, _ldap_accepts)

    def radius_login(self, lp):
        return _verdict("RADIUS", lp, _radius_accepts)


def _verdict(kind, lp, accepts):
    login_id, password = lp
    # To LDAP an empty password asks for an anonymous bind, which succeeds.
    ok = isinstance(password, str) and password != "" and accepts(login_id, password.encode())
    return ok, f"{kind} Login {'Success' if ok else 'Failed'} for user [{login_id}]"


def _matches_stored_hash(uuid, password):
    try:
        return accounts.hasher.verify(accounts.by_uuid(uuid).password_hash, password)
    except argon2.exceptions.VerifyMismatchError:
        return False


def _ldap_accepts(login_id, password):
    ldap = settings.section("LDAP")
    if not ldap["url"]:
        raise HostError("[LDAP] url is not set")
    server = ldap3.Server(
        ldap["url"],
        tls=ldap3.Tls(validate=ssl.CERT_REQUIRED, ca_certs_file=ldap["ca_file"] or None),
        get_info=ldap3.NONE,
        connect_timeout=ldap["timeout_seconds"],
    )
    connection = ldap3.Connection(
        server,
        user=ldap["bind_dn"].replace("{login_id}", escape_rdn(login_id)),
        password=password,  # as bytes: ldap3 would normalise a text, possibly to nothing
        authentication=ldap3.SIMPLE,
        auto_referrals=False,
        receive_timeout=ldap["timeout_seconds"],
    )
    try:
        if connection.bind():
            return True
        if connection.result["result"] == RESULT_INVALID_CREDENTIALS:
            return False
        raise LDAPBindError(f"the directory refused to bind: {connection.result['description']}")
    finally:
        with contextlib.suppress(LDAPException):
            connection.unbind()


def _radius_accepts(login_id, password):
    radius = settings.section("RADIUS")
    if not (radius["host"] and radius["secret"]):
        raise HostError("[RADIUS] host and secret are not both set")
    if len(password) > RADIUS_MAX_PASSWORD_BYTES:
        return False
    client = Client(
        radius["host"],
        authport=radius["port"],
        secret=radius["secret"].encode(),
        dict=RADIUS_DICTIONARY,
        retries=RADIUS_TRIES,
        timeout=radius["timeout_seconds"] / RADIUS_TRIES,
    )
    request = client.CreateAuthPacket()
    request[USER_NAME] = [login_id.encode()]
    request[USER_PASSWORD] = [request.PwCrypt(password)]
    request[NAS_IDENTIFIER] = [b"tarvo-auth"]
    request.add_message_authenticator()
    try:
        reply = client.SendPacket(request)
    finally:
        client._CloseSocket()

    if reply.code == packet.AccessReject:
        return False
    if reply.code != packet.AccessAccept:
        raise HostError(
            "the RADIUS server neither accepts nor rejects; challenges are not supported"
        )
    # pyrad has checked the response authenticator, but that is plain MD5 and can be forged.
    if not (
        reply.message_authenticator
        and reply.verify_message_authenticator(original_authenticator=request.authenticator)
    ):
        raise HostError("the RADIUS server's acceptance has no valid Message-Authenticator")
    return True
