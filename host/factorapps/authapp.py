"""Authenticator apps."""

import pyotp

from tarvo_host import accounts


def get_qrc_provisioning_uri(email, uuid, service_mask):
    """The otpauth:// URI, secret included, that sets an app up for this user."""
    totp = pyotp.TOTP(accounts.factor_of(uuid, service_mask).secret)
    return totp.provisioning_uri(name=email or accounts.by_uuid(uuid).login_id, issuer_name="tarvo")
