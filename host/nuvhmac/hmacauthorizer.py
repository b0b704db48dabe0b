"""Checks that a request was signed with this appliance's key pair."""

import hmac
import re
import time

from tarvo_host import signing
from utilities.ha.hanames import APPLIANCE_PRIVATE_KEY, APPLIANCE_PUBLIC_KEY

WINDOW_SECONDS = 60
HEADER = re.compile(signing.SCHEME + r" ([^;]+);([0-9]{1,12});([0-9a-f]{64})")


def authorize(request):
    """(True, "") or (False, why)."""
    header = HEADER.fullmatch(request.headers.get("Authorization", ""))
    if header is None:
        return False, "The request is not signed"
    signer, signed_at, proof = header.groups()
    if abs(time.time() - int(signed_at)) > WINDOW_SECONDS:
        return False, "The signature is stale"

    # A signer with nothing to send signs its public key instead.
    content = request.body or APPLIANCE_PUBLIC_KEY.encode()
    expected = signing.signature(
        APPLIANCE_PRIVATE_KEY, request.method, request.host, request.uri, signed_at, content
    )
    if signer != APPLIANCE_PUBLIC_KEY or not hmac.compare_digest(proof, expected):
        return False, "The signature is wrong"
    return True, ""
