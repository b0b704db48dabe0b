"""The signature that the HMAC signer makes and the authorizer checks."""

import hmac

SCHEME = "HMAC-SHA256"


def signature(private_key, method, host, path, time, content):
    """`path` includes the query. The URL's scheme is left out: a proxy may end the TLS."""
    host = host.lower().removesuffix(":80").removesuffix(":443")
    head = f"{method.upper()}\n{host}\n{path}\n{time}\n"
    return hmac.new(private_key.encode(), head.encode() + content, "sha256").hexdigest()
